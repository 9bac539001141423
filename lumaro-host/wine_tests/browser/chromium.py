"""A real Chromium (Debian's package) with the extension loaded, driven
through the DevTools protocol over its WebSocket (python3-websocket).

Each run gets a throw-away profile folder; the native-messaging host
manifest for the run goes into that folder's NativeMessagingHosts, where
Chromium on Linux looks for per-user hosts.
"""
import json
import os
import queue
import shutil
import subprocess
import tempfile
import threading
import time

import websocket

CHROMIUM = os.environ.get("LUMARO_CHROMIUM", "/usr/bin/chromium")

FLAGS = [
    "--headless=new", "--no-sandbox", "--disable-gpu",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--no-first-run", "--no-default-browser-check", "--disable-quic",
    "--disable-features=DisableLoadExtensionCommandLineSwitch",
    "--remote-debugging-port=0", "--window-size=1200,900",
]


class CdpError(Exception):
    pass


class Cdp:
    """One WebSocket to the browser; pages and workers are reached through
    flat sessions (Target.attachToTarget with flatten)."""

    def __init__(self, url):
        self.ws = websocket.create_connection(url, timeout=60, suppress_origin=True)
        self.next_id = 0
        self.lock = threading.Lock()
        self.replies = {}
        self.events = queue.Queue()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        while True:
            try:
                message = json.loads(self.ws.recv())
            except Exception:
                self.events.put(None)
                for slot in list(self.replies.values()):
                    slot.put({"error": {"message": "connection closed"}})
                return
            if "id" in message:
                slot = self.replies.get(message["id"])
                if slot:
                    slot.put(message)
            else:
                self.events.put(message)

    def call(self, method, params=None, session=None, seconds=60):
        with self.lock:
            self.next_id += 1
            n = self.next_id
            slot = queue.Queue()
            self.replies[n] = slot
        body = {"id": n, "method": method, "params": params or {}}
        if session:
            body["sessionId"] = session
        self.ws.send(json.dumps(body))
        try:
            reply = slot.get(timeout=seconds)
        except queue.Empty:
            raise CdpError(f"{method}: no reply in {seconds} s")
        finally:
            self.replies.pop(n, None)
        if "error" in reply:
            raise CdpError(f"{method}: {reply['error']}")
        return reply.get("result", {})

    def close(self):
        try:
            self.ws.close()
        except Exception:
            pass


class Browser:
    def __init__(self, extension_dir, native_host_manifest=None):
        self.profile = tempfile.mkdtemp(prefix="lumaro-chromium-")
        if native_host_manifest is not None:
            folder = os.path.join(self.profile, "NativeMessagingHosts")
            os.makedirs(folder)
            with open(os.path.join(folder, "com.lumaro.browser.json"), "w", encoding="utf-8") as f:
                json.dump(native_host_manifest, f, indent=2)
        self.stderr = open(os.path.join(self.profile, "chromium-stderr.txt"), "wb")
        self.process = subprocess.Popen(
            [CHROMIUM, *FLAGS, f"--user-data-dir={self.profile}",
             f"--load-extension={extension_dir}", f"--disable-extensions-except={extension_dir}",
             "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self.stderr,
            start_new_session=True)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + 60
        while True:
            if os.path.exists(port_file):
                with open(port_file) as f:
                    lines = f.read().split()
                if len(lines) >= 2:
                    break
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise CdpError("chromium did not start: " + self.stderr_text())
            time.sleep(0.05)
        self.cdp = Cdp(f"ws://127.0.0.1:{lines[0]}{lines[1]}")

    def stderr_text(self):
        self.stderr.flush()
        with open(os.path.join(self.profile, "chromium-stderr.txt"), "rb") as f:
            return f.read().decode("utf-8", "replace")[-4000:]

    def targets(self):
        return self.cdp.call("Target.getTargets")["targetInfos"]

    def wait_target(self, match, seconds=30):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            for t in self.targets():
                if match(t):
                    return t
            time.sleep(0.1)
        raise CdpError(f"no such target; have {self.targets()}")

    def attach(self, target_id):
        session = self.cdp.call("Target.attachToTarget", {"targetId": target_id, "flatten": True})["sessionId"]
        return Session(self.cdp, session, target_id)

    def new_page(self, url, new_window=False):
        target = self.cdp.call("Target.createTarget", {"url": url, "newWindow": new_window})["targetId"]
        return self.attach(target)

    def close(self):
        self.cdp.close()
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, 15)
            except ProcessLookupError:
                pass
            try:
                self.process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, 9)
                self.process.wait()
        self.stderr.close()
        shutil.rmtree(self.profile, ignore_errors=True)


class Session:
    def __init__(self, cdp, session, target_id):
        self.cdp = cdp
        self.session = session
        self.target_id = target_id

    def call(self, method, params=None, seconds=60):
        return self.cdp.call(method, params, session=self.session, seconds=seconds)

    def eval(self, expression, seconds=60):
        """The value of `expression` (awaited when it is a promise)."""
        result = self.call("Runtime.evaluate", {"expression": expression, "awaitPromise": True,
                                                "returnByValue": True, "userGesture": True}, seconds=seconds)
        if "exceptionDetails" in result:
            raise CdpError(f"{expression[:80]}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait_for(self, expression, seconds=30, what=None):
        """Polls `expression` until it is truthy and returns its value; the
        failure shows the last value of `what` (an expression) when given."""
        deadline = time.monotonic() + seconds
        while True:
            try:
                value = self.eval(expression)
            except CdpError as e:  # e.g. the page is still loading
                value = e
            if value and not isinstance(value, CdpError):
                return value
            if time.monotonic() > deadline:
                seen = self.eval(what) if what else value
                raise AssertionError(f"not true in {seconds} s: {expression}; saw {seen!r}")
            time.sleep(0.05)
