"""The browser relay of the real lumaro-host.exe under Wine, driven from the
browser's side (browser_port.py) with a real resident host (mock provider)
behind it that starts late and restarts while the port stays open.

usage: relay_test.py LINUX-PATH-OF-lumaro-host.exe
"""
import subprocess
import sys
import time
import unittest

import wine_support as ws
from browser_port import BrowserPort

HOST = None

NOT_RUNNING_DONE = "Lumaro 본체가 실행 중이 아닙니다. lumaro-host.exe 를 실행하십시오."
NOT_RUNNING_CONN = "Lumaro 본체가 실행 중이 아닙니다"


def of(events, kind, w=None):
    return [e for e in events if e["t"] == kind and (w is None or e.get("w") == w)]


class RelayTest(unittest.TestCase):
    def setUp(self):
        self.hosts = []
        self.port = None

    def tearDown(self):
        if self.port:
            self.port.kill()
        for host in self.hosts:
            host.kill()

    def start_host(self):
        host = ws.ResidentHost(HOST)
        self.hosts.append(host)
        return host

    def test_browser_port_through_a_late_and_restarting_host(self):
        port = self.port = BrowserPort(HOST)
        port.send({"t": "hello", "browser": "Edge Beta!", "pid": 1, "exe": "C:\\x.exe"})
        port.send({"t": "open", "w": 5, "title": "탭 A"})
        port.send({"t": "send", "w": 5, "text": "질문", "context": "", "provider": "claude", "model": ""})

        # No host: the question is answered at once, and the notice comes
        # once, not at every retry (1.5 s apart).
        events = []
        while not (of(events, "done") and of(events, "conn")):
            events += port.collect_until(lambda e: True, seconds=30)
        events += port.collect_for(3.2)
        self.assertEqual(of(events, "done"), [{"t": "done", "w": 5, "error": NOT_RUNNING_DONE}], events)
        self.assertEqual(of(events, "conn"), [{"t": "conn", "w": 0, "ok": False, "text": NOT_RUNNING_CONN}], events)
        self.assertEqual(len(events), 2, events)
        self.assertTrue(ws.wait_for_log(port.tag, "NM 중계. 본체 파이프 없음 \\\\.\\pipe\\lumaro-"))
        relay_pid = ws.run_pid(port.tag)

        # The host starts: the relay connects by itself and introduces the
        # browser and its open panel.
        host = self.start_host()
        events = port.collect_until(lambda e: e["t"] == "conn" and e["w"] == 5, seconds=30)
        self.assertTrue(of(events, "state"), events)
        self.assertEqual(of(events, "conn", 5)[0]["ok"], True)
        self.assertTrue(ws.wait_for_log(host.tag, f"pid={relay_pid} 64비트 browser:EdgeBeta"), host.log())

        # A question with 40000 bytes of Korean context: the host reads 10922
        # characters (32766 bytes) and the mock answer streams back.
        port.send({"t": "open", "w": 6, "title": "탭 B"})
        port.send({"t": "send", "w": 6, "text": "요약", "context": "한" * 13334, "provider": "claude", "model": ""})
        events = port.collect_until(lambda e: e["t"] == "done" and e["w"] == 6, seconds=30)
        self.assertEqual(of(events, "tool", 6), [{"t": "tool", "w": 6, "name": "read_document", "args": "10922자"}])
        texts = of(events, "text", 6)
        self.assertTrue(texts and texts[0]["new"], events)
        self.assertEqual("".join(t["text"] for t in texts), "○ " + "한" * 10922)
        self.assertEqual(of(events, "done", 6), [{"t": "done", "w": 6, "error": ""}])

        # "apply" stays with the extension (the host would answer it with a
        # note); a message over 512 KiB is skipped and the next one goes on.
        port.send({"t": "apply", "w": 6, "text": "answer"})
        port.send_raw(b"{" + b" " * (524289 - 2) + b"}")
        port.send({"t": "open", "w": 7, "title": "탭 C"})
        events = port.collect_until(lambda e: e["t"] == "conn" and e["w"] == 7)
        self.assertEqual(of(events, "note"), [], events)

        # The host goes away and comes back: the relay reconnects and the new
        # host hears the hello and one open per open panel.
        host.kill()
        self.assertTrue(ws.wait_for_log(port.tag, "NM 중계. 본체 파이프 끊김"))
        port.send({"t": "close", "w": 6})
        host = self.start_host()
        events = port.collect_until(lambda e: e["t"] == "conn" and e["w"] == 7, seconds=30)
        self.assertEqual([e["w"] for e in of(events, "conn")], [5, 7], events)
        self.assertTrue(of(events, "state"), events)
        self.assertTrue(ws.wait_for_log(host.tag, f"pid={relay_pid} 64비트 browser:EdgeBeta"), host.log())
        self.assertEqual(sum("browser:EdgeBeta" in line for line in host.log()), 1, host.log())

        # The browser closes the port: the relay closes the panels still open
        # (5 and 7, not 6, closed while no host was there) before it ends.
        self.assertEqual(port.close(), 0)
        self.assertEqual(port.next_event(5), None)
        log = ws.run_log(port.tag)
        self.assertEqual(log[-1], "NM 중계 끝", log)
        self.assertEqual(log.count("NM 중계. 본체 파이프 접속"), 2, log)
        closed = []
        deadline = time.monotonic() + 15
        while len(closed) < 2 and time.monotonic() < deadline:
            time.sleep(0.2)
            closed = [line.split(" 창 ")[-1] for line in host.log() if line.startswith("패널 닫힘 연결 ")]
        self.assertEqual(closed, ["0x5", "0x7"], host.log())


if __name__ == "__main__":
    HOST = sys.argv.pop(1)
    unittest.main(verbosity=2)
