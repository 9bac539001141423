#!/usr/bin/env python3
"""A stand-in for the relay, for measuring the panel page alone: speaks the
browser's native-messaging framing and answers like a host would, with
answers of a given size sent as fast as the pipe takes them.

A question whose text is "stream N" is answered with N text events of
10 characters each; any other question with one text event. Every answer
ends with "done".
"""
import json
import struct
import sys


def read():
    header = sys.stdin.buffer.read(4)
    if len(header) < 4:
        return None
    (n,) = struct.unpack("<I", header)
    return json.loads(sys.stdin.buffer.read(n).decode("utf-8"))


def write(message):
    body = json.dumps(message, ensure_ascii=False).encode("utf-8")
    sys.stdout.buffer.write(struct.pack("<I", len(body)) + body)


def main():
    while True:
        m = read()
        if m is None:
            return
        t = m.get("t")
        if t == "hello":
            write({"t": "state", "provider": "claude", "model": "",
                   "providers": [{"key": "claude", "name": "Claude", "login": "in"}],
                   "models": [{"provider": "claude", "model": "", "label": "기본"}]})
        elif t == "open":
            write({"t": "conn", "w": m["w"], "ok": True, "text": "Chromium 연결됨 · " + m.get("title", "")[:40]})
        elif t == "send":
            words = m.get("text", "").split()
            count = int(words[1]) if len(words) == 2 and words[0] == "stream" and words[1].isdigit() else 1
            count = min(count, 100000)
            for i in range(count):
                write({"t": "text", "w": m["w"], "text": f"{i % 100000:05d}abcd" + ("\n" if i % 8 == 7 else " "),
                       "new": i == 0})
            write({"t": "done", "w": m["w"], "error": ""})
        sys.stdout.buffer.flush()


if __name__ == "__main__":
    main()
