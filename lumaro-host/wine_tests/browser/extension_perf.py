"""Measures the panel page in a real Chromium against the stand-in native
host (standin_native_host.py): the longest main-thread task while a
10,000-event answer streams in (PerformanceObserver "longtask"), and the time
from a first text piece's arrival in the page to the frame after it was put
into the transcript (median of 200 answers). Run by hand, never as a test:

    /usr/bin/python3 lumaro-host/wine_tests/browser/extension_perf.py browser-extension
"""
import os
import statistics
import sys
import time

import chromium

EXTENSION_ID = "dncicbhlnkcdfphjnldnbkpmkmnhlmgc"
HERE = os.path.dirname(os.path.abspath(__file__))


def ask(panel, text):
    panel.eval("document.getElementById('input').focus()")
    panel.call("Input.insertText", {"text": text})
    for kind in ("keyDown", "keyUp"):
        panel.call("Input.dispatchKeyEvent", {"type": kind, "key": "Enter", "code": "Enter",
                                              "windowsVirtualKeyCode": 13, "text": "\r" if kind == "keyDown" else ""})


def renderer_tasks(browser):
    """(longest wall time, longest CPU time) in ms of the tasks traced on the
    renderers' main threads."""
    browser.cdp.call("Tracing.end")
    events = []
    while True:
        message = browser.cdp.events.get(timeout=60)
        if message is None or message.get("method") == "Tracing.tracingComplete":
            break
        if message.get("method") == "Tracing.dataCollected":
            events += message["params"]["value"]
    mains = {(e["pid"], e["tid"]) for e in events
             if e.get("ph") == "M" and e.get("name") == "thread_name" and e["args"].get("name") == "CrRendererMain"}
    tasks = [e for e in events if e.get("name") == "RunTask" and e.get("ph") == "X" and (e["pid"], e["tid"]) in mains]
    wall = max((e.get("dur", 0) for e in tasks), default=0) / 1000
    cpu = max((e.get("tdur", 0) for e in tasks), default=0) / 1000
    return wall, cpu


def main(extension):
    manifest = {"name": "com.lumaro.browser", "description": "stand-in", "type": "stdio",
                "path": os.path.join(HERE, "standin_native_host.py"),
                "allowed_origins": [f"chrome-extension://{EXTENSION_ID}/"]}
    browser = chromium.Browser(os.path.abspath(extension), manifest)
    try:
        page = browser.new_page("data:text/html,<title>perf</title><p>page</p>", new_window=True)
        page.wait_for("document.title === 'perf'")
        window = browser.cdp.call("Browser.getWindowForTarget", {"targetId": page.target_id})["windowId"]
        panel = browser.new_page(f"chrome-extension://{EXTENSION_ID}/panel.html?window={window}", new_window=True)
        panel.wait_for("typeof lumaroPanel === 'object' && document.getElementById('status').textContent.includes('연결됨')", seconds=60)
        panel.eval("""(() => { window.longest = 0; window.longtasks = 0;
            new PerformanceObserver(l => { for (const e of l.getEntries()) {
              window.longtasks += 1; window.longest = Math.max(window.longest, e.duration); } })
              .observe({type: 'longtask', buffered: false}); })()""")

        # A trace beside the observer: on a loaded machine a task's wall time
        # includes the time its thread waited for a core, its CPU time does not.
        browser.cdp.call("Tracing.start", {"categories": "toplevel,devtools.timeline,disabled-by-default-devtools.timeline", "transferMode": "ReportEvents"})
        started = time.monotonic()
        ask(panel, "stream 10000")
        panel.wait_for("lumaroPanel.current.busy === false && lumaroPanel.answers().length === 1", seconds=300)
        took = time.monotonic() - started
        wall, cpu = renderer_tasks(browser)
        chars = panel.eval("lumaroPanel.answers()[0].length")
        time.sleep(0.5)  # the observer reports after the task
        longest = panel.eval("window.longest")
        count = panel.eval("window.longtasks")
        print(f"10000-event answer: {chars} characters in {took:.2f} s; "
              f"longest task {longest:.0f} ms ({count} tasks over 50 ms); traced on the renderer main threads: "
              f"longest task {wall:.0f} ms of wall time, most CPU time in one task {cpu:.1f} ms")

        panel.eval("lumaroPanel.firstPiece.length = 0")
        for i in range(200):
            ask(panel, f"q{i}")
            panel.wait_for(f"lumaroPanel.current.busy === false && lumaroPanel.firstPiece.length === {i + 1}")
        samples = panel.eval("lumaroPanel.firstPiece")
        print(f"first piece to frame, 200 answers: median {statistics.median(samples):.1f} ms, "
              f"p90 {sorted(samples)[179]:.1f} ms, max {max(samples):.1f} ms")
    finally:
        browser.close()


if __name__ == "__main__":
    main(sys.argv[1])
