"""A browser's side of a native-messaging port: starts lumaro-host.exe the way
a browser does (the extension's origin as the first argument, standard input
and output as pipes) and speaks the length-prefixed framing: a 32-bit
little-endian length, then that many bytes of UTF-8 JSON."""
import json
import queue
import struct
import subprocess
import threading
import time

import wine_support as ws

ORIGIN = "chrome-extension://pgfkdmhabnclojiepkfndgamhbceloij/"


class BrowserPort:
    def __init__(self, host_exe, origin=ORIGIN):
        self.tag = ws.run_tag()
        self.process = subprocess.Popen([ws.WINE, host_exe, origin, self.tag], env=ws.wine_env(),
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.events = queue.Queue()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        out = self.process.stdout
        while True:
            header = out.read(4)
            if len(header) < 4:
                self.events.put(None)  # the relay closed its standard output
                return
            (n,) = struct.unpack("<I", header)
            body = out.read(n)
            self.events.put((time.monotonic(), json.loads(body.decode("utf-8"))))

    def send_raw(self, body):
        self.process.stdin.write(struct.pack("<I", len(body)) + body)
        self.process.stdin.flush()

    def send(self, message):
        self.send_raw(json.dumps(message, ensure_ascii=False).encode("utf-8"))

    def next_event(self, seconds=15):
        """The next event from the relay, None when its output ended, or
        raises queue.Empty after `seconds`."""
        item = self.events.get(timeout=seconds)
        return None if item is None else item[1]

    def collect_until(self, done, seconds=15):
        """Events until done(event) holds (that event included)."""
        seen = []
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"no matching event in {seconds} s; got {seen}")
            event = self.next_event(left)
            if event is None:
                raise AssertionError(f"relay output ended; got {seen}")
            seen.append(event)
            if done(event):
                return seen

    def collect_for(self, seconds):
        """Every event that arrives within `seconds`."""
        seen = []
        deadline = time.monotonic() + seconds
        while (left := deadline - time.monotonic()) > 0:
            try:
                event = self.next_event(left)
            except queue.Empty:
                break
            if event is None:
                break
            seen.append(event)
        return seen

    def close(self, seconds=15):
        """Closes the port as a browser does; the relay's exit code."""
        self.process.stdin.close()
        return self.process.wait(timeout=seconds)

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.reader.join(5)
        self.process.stdout.close()
