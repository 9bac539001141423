"""The browser extension in a real Chromium (Debian's package), talking to the
real lumaro-host.exe under Wine: Chromium starts the relay through native
messaging (a wrapper script runs it under Wine), the relay reaches a resident
host with the mock provider, and the panel page is driven and read back
through the DevTools protocol.

usage: extension_test.py LINUX-PATH-OF-lumaro-host.exe PATH-OF-browser-extension

LUMARO_PANEL_SCREENSHOT names where the panel's picture after 「적용」 is
written (default: lumaro-panel-after-apply.png in the current folder).
"""
import functools
import http.server
import json
import os
import shutil
import socketserver
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import base64

import wine_support as ws
import chromium

HOST = None
EXTENSION = None
EXTENSION_ID = "dncicbhlnkcdfphjnldnbkpmkmnhlmgc"
PAGE_TITLE = "Lumaro 시험 페이지"
PAGE = f"""<!doctype html>
<html lang="ko"><head><meta charset="utf-8"><title>{PAGE_TITLE}</title></head>
<body><p>첫째 줄</p><p>  둘째 줄  </p><textarea id="field" rows="4" cols="40">원래 글</textarea>
<div id="editor" contenteditable="true">편집 글</div></body></html>
"""
# The mock provider answers with the lines of the page text it was given.
PAGE_ANSWER = "○ 첫째 줄\n○ 둘째 줄\n○ 편집 글"
HOST_MISSING = "Lumaro 본체가 실행 중이 아닙니다"
HOST_MISSING_DONE = "Lumaro 본체가 실행 중이 아닙니다. lumaro-host.exe 를 실행하십시오."


class PageServer:
    """The test page on a loopback port."""

    def __init__(self, folder):
        with open(os.path.join(folder, "page.html"), "w", encoding="utf-8") as f:
            f.write(PAGE)
        handler = functools.partial(Quiet, directory=folder)
        self.server = socketserver.TCPServer(("127.0.0.1", 0), handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/page.html"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def relay_wrapper(folder, tag):
    """The program Chromium starts for the native host: the real host under
    Wine with the browser's arguments (the extension's origin first)."""
    path = os.path.join(folder, "lumaro-relay.sh")
    env = ws.wine_env()
    lines = ["#!/bin/sh"]
    for name in ("WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES", "DISPLAY"):
        if env.get(name):
            lines.append(f"export {name}='{env[name]}'")
    lines.append(f"exec '{ws.WINE}' '{HOST}' \"$@\" '{tag}'")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    os.chmod(path, 0o755)
    return path


# Reads of the panel page, as expressions.
STATUS = "document.getElementById('status').textContent"
BANNER = "(document.getElementById('banner').hidden ? '' : document.getElementById('banner-title').textContent)"
SEND_BUTTON = "document.getElementById('send').textContent"
ANSWERS = "lumaroPanel.answers()"
ITEMS = "[...document.querySelectorAll('#transcript .item')].map(n => n.className.slice(5) + ':' + n.innerText)"


class ExtensionTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="lumaro-ext-test-")
        self.pages = PageServer(self.folder)
        self.relay_tag = ws.run_tag()
        manifest = {
            "name": "com.lumaro.browser",
            "description": "Lumaro host bridge for browser extension",
            "path": relay_wrapper(self.folder, self.relay_tag),
            "type": "stdio",
            "allowed_origins": [f"chrome-extension://{EXTENSION_ID}/"],
        }
        self.hosts = []
        self.host = self.start_host()
        self.browser = chromium.Browser(EXTENSION, manifest)

    def tearDown(self):
        self.browser.close()
        for host in self.hosts:
            host.kill()
        self.pages.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def start_host(self):
        host = ws.ResidentHost(HOST, seconds=60)
        self.hosts.append(host)
        return host

    def ask(self, panel, text):
        """Types a question into the panel and presses Enter, as a user does."""
        panel.eval("document.getElementById('input').focus()")
        panel.call("Input.insertText", {"text": text})
        for kind in ("keyDown", "keyUp"):
            panel.call("Input.dispatchKeyEvent", {"type": kind, "key": "Enter", "code": "Enter",
                                                  "windowsVirtualKeyCode": 13, "text": "\r" if kind == "keyDown" else ""})

    def wait_idle(self, panel):
        panel.wait_for(f"{SEND_BUTTON} === '↑'", seconds=60, what=ITEMS)

    def test_panel_against_the_real_relay_and_host(self):
        page = self.browser.new_page(self.pages.url, new_window=True)
        page.wait_for(f"document.readyState === 'complete' && document.title === '{PAGE_TITLE}'")
        window = self.browser.cdp.call("Browser.getWindowForTarget", {"targetId": page.target_id})["windowId"]
        panel = self.browser.new_page(f"chrome-extension://{EXTENSION_ID}/panel.html?window={window}",
                                      new_window=True)
        # A side panel's width, for the picture taken after 「적용」.
        panel.call("Emulation.setDeviceMetricsOverride", {"width": 400, "height": 720, "deviceScaleFactor": 1,
                                                          "mobile": False})
        panel.wait_for("typeof lumaroPanel === 'object'", seconds=60)
        # The panel page is an extension page: it works the tabs for the test.
        tab = panel.eval(f"chrome.tabs.query({{windowId: {window}, active: true}}).then(t => t[0].id)")

        # 1. The panel connects: the host classifies it as a browser panel
        # and names the tab; the state fills the provider choice.
        status = panel.wait_for(f"{STATUS}.includes('연결됨') && {STATUS}", seconds=90, what=STATUS)
        self.assertEqual(status, f"Chromium 연결됨 · {PAGE_TITLE}")
        providers = panel.wait_for("[...document.getElementById('provider').options].map(o => o.value)")
        self.assertEqual(providers, ["claude", "chatgpt", "gemini"])
        self.assertEqual(panel.eval("document.getElementById('provider').value"), "claude")
        self.assertTrue(ws.wait_for_log(self.host.tag, "browser:chromium"), self.host.log())
        # The account, through the host's "§account:" note.
        panel.eval("document.getElementById('account').click()")
        account = panel.wait_for("(t => t.startsWith('Claude: ') && t)(document.getElementById('account-text').textContent)",
                                 what="document.getElementById('account-text').textContent")
        self.assertIn(account, ["Claude: 로그인됨", "Claude: 도구가 설치되어 있지 않습니다", "Claude: 로그인되어 있지 않습니다"])
        panel.eval("document.getElementById('account').click()")
        # Requests the panel sends from here on, read back at the end.
        panel.eval("""(() => { const p = lumaroPanel.port; const post = p.postMessage.bind(p);
                       window.sentRequests = []; p.postMessage = m => { sentRequests.push(m); post(m); }; })()""")

        # 2. A question with the page's text: the mock answer, made of the
        # page's lines, streams into the transcript exactly.
        panel.eval("document.getElementById('with-page').click()")
        self.ask(panel, "이 페이지를 정리해 줘")
        panel.wait_for(f"{ANSWERS}.length === 1 && {SEND_BUTTON} === '↑'", seconds=60, what=ITEMS)
        self.assertEqual(panel.eval(ANSWERS), [PAGE_ANSWER])
        items = panel.eval(ITEMS)
        self.assertEqual(items[0], "question:이 페이지를 정리해 줘")
        page_text = page.eval("document.body.innerText")
        self.assertEqual(items[1], f"context:페이지 내용 {len(page_text)}자 함께 보냄")
        self.assertEqual(items[2], f"tool:⚙ read_document  {len(page_text)}자")
        length = len(page_text.encode("utf-8"))
        self.assertTrue(any(f"문맥 {length}바이트" in line for line in self.host.log()), (length, self.host.log()))

        # 3. 「적용」 writes the answer into the field the user last focused;
        # the page's own undo takes it back.
        page.eval("(() => { const f = document.getElementById('field'); f.focus(); "
                  "f.setSelectionRange(f.value.length, f.value.length); })()")
        panel.eval("[...document.querySelectorAll('.answer .apply')].pop().click()")
        field = "document.getElementById('field').value"
        page.wait_for(f"{field} !== '원래 글'", what=field)
        self.assertEqual(page.eval(field), "원래 글" + PAGE_ANSWER)
        panel.wait_for(f"{ITEMS}.pop().startsWith('note:입력란에 적용했습니다')", what=ITEMS)
        page.call("Page.bringToFront")
        page.eval("document.getElementById('field').focus()")
        for kind in ("rawKeyDown", "keyUp"):
            page.call("Input.dispatchKeyEvent", {"type": kind, "key": "z", "code": "KeyZ", "modifiers": 2,
                                                 "windowsVirtualKeyCode": 90})
        page.wait_for(f"{field} === '원래 글'", what=field)
        # The same into an editable region, after its text.
        page.eval("(() => { const e = document.getElementById('editor'); e.focus(); const r = document.createRange(); "
                  "r.selectNodeContents(e); r.collapse(false); const s = getSelection(); s.removeAllRanges(); "
                  "s.addRange(r); })()")
        panel.eval("[...document.querySelectorAll('.answer .apply')].pop().click()")
        editor = "document.getElementById('editor').innerText"
        page.wait_for(f"{editor} !== '편집 글'", what=editor)
        self.assertEqual(page.eval(editor), "편집 글" + PAGE_ANSWER)
        self.assertEqual(page.eval(field), "원래 글")
        shot = panel.call("Page.captureScreenshot", {"format": "png"})["data"]
        with open(os.environ.get("LUMARO_PANEL_SCREENSHOT", "lumaro-panel-after-apply.png"), "wb") as f:
            f.write(base64.b64decode(shot))

        # 4. Stop in the middle of an answer; a second tab has a conversation
        # of its own; closing it tells the host.
        panel.eval("document.getElementById('with-page').click()")
        self.ask(panel, "두 번째 질문")
        # Stop is clicked inside the page as soon as the first piece shows,
        # so the answer cannot have finished in between.
        panel.eval(f"""new Promise(resolve => {{
            const stopOnText = () => {{
              if ({ANSWERS}.length !== 2 || {ANSWERS}[1].length === 0) return false;
              document.getElementById('send').click();
              resolve(true);
              return true;
            }};
            if (stopOnText()) return;
            const watch = new MutationObserver(() => {{ if (stopOnText()) watch.disconnect(); }});
            watch.observe(document.getElementById('transcript'), {{childList: true, subtree: true, characterData: true}});
        }})""", seconds=60)
        self.wait_idle(panel)
        items = panel.eval(ITEMS)
        self.assertEqual(items[-1], "error:■ 멈췄습니다", items)
        self.assertLess(len(panel.eval(ANSWERS)[1]), len("가짜 공급자 응답입니다. 문서 내용이 없어 요청만 확인했습니다."))

        second = panel.eval(f"chrome.tabs.create({{windowId: {window}, url: '{self.pages.url}?2'}}).then(t => t.id)")
        panel.wait_for(f"lumaroPanel.current && lumaroPanel.current.w === {second} && {STATUS}.includes('연결됨')",
                       what=STATUS)
        self.assertEqual(panel.eval(ITEMS), [])
        self.ask(panel, "다른 탭")
        panel.wait_for(f"{ANSWERS}.length === 1 && {SEND_BUTTON} === '↑'", seconds=60, what=ITEMS)
        self.assertEqual(panel.eval(ANSWERS), ["가짜 공급자 응답입니다. 문서 내용이 없어 요청만 확인했습니다."])
        panel.eval(f"chrome.tabs.update({tab}, {{active: true}}).then(() => true)")
        panel.wait_for(f"lumaroPanel.current.w === {tab}")
        self.assertEqual(panel.eval(ANSWERS)[0], PAGE_ANSWER)
        self.assertEqual(len(panel.eval(ANSWERS)), 2)
        panel.eval(f"chrome.tabs.remove({second}).then(() => true)")
        panel.wait_for(f"sentRequests.some(m => m.t === 'close' && m.w === {second})", what="sentRequests")

        # 5. The host goes away: the panel says so at once, and a question is
        # answered with the relay's message. The host comes back: the relay
        # re-announces the panel and a question works again.
        self.host.kill()
        panel.wait_for(f"{BANNER} === '{HOST_MISSING}'", seconds=30, what=BANNER)
        self.assertEqual(panel.eval(STATUS), HOST_MISSING)
        self.ask(panel, "본체 없이")
        self.wait_idle(panel)
        self.assertEqual(panel.eval(ITEMS)[-1], "error:" + HOST_MISSING_DONE)
        self.host = self.start_host()
        panel.wait_for(f"{BANNER} === '' && {STATUS} === 'Chromium 연결됨 · {PAGE_TITLE}'", seconds=60,
                       what=STATUS)
        self.ask(panel, "다시 연결됨")
        panel.wait_for(f"{ANSWERS}.length === 3 && {SEND_BUTTON} === '↑'", seconds=60, what=ITEMS)
        self.assertEqual(panel.eval(ANSWERS)[2], "가짜 공급자 응답입니다. 문서 내용이 없어 요청만 확인했습니다.")


if __name__ == "__main__":
    EXTENSION = os.path.abspath(sys.argv.pop(2))
    HOST = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
