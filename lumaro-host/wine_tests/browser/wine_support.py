"""Running lumaro-host.exe under Wine from the Linux side, for the browser
tests: Windows paths of Linux files, the registry through Wine's reg.exe, and
the log of one run of the host.

The caller's environment names the Wine prefix (WINEPREFIX) and, for tests
that need one, the display; the tests never start or stop wineserver.
"""
import glob
import os
import subprocess
import time
import uuid

WINE = os.environ.get("WINE", "wine")


def wine_env():
    env = dict(os.environ)
    env.setdefault("WINEDEBUG", "-all")
    env.setdefault("WINEDLLOVERRIDES", "mscoree,mshtml=")
    return env


def windows_path(linux_path):
    """The Z: drive path Wine gives a Linux path."""
    return "Z:" + os.path.abspath(linux_path).replace("/", "\\")


def run_tag():
    """An argument the host ignores but logs, so its log can be found."""
    return "--test-run=" + uuid.uuid4().hex


def log_folders():
    prefix = os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine"))
    return glob.glob(os.path.join(prefix, "drive_c", "users", "*", "AppData", "Local", "Lumaro", "log"))


def run_log_path(tag):
    """The log file of the host run started with `tag`, or None."""
    for folder in log_folders():
        for path in glob.glob(os.path.join(folder, "lumaro-*.log")):
            with open(path, encoding="utf-8", errors="replace") as f:
                if tag in f.read():
                    return path
    return None


def run_pid(tag):
    """The Windows process id of the host run started with `tag` (its log
    file is named after it), or None."""
    path = run_log_path(tag)
    if not path:
        return None
    return int(os.path.basename(path)[len("lumaro-"):-len(".log")])


def run_log(tag):
    """The log lines of the host run started with `tag`, without time stamps
    and tags; empty until the run has logged its start. Log files are named by
    process id and ids are reused, so only the text from the tagged start line
    on counts."""
    for folder in log_folders():
        for path in glob.glob(os.path.join(folder, "lumaro-*.log")):
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            at = text.rfind(tag)
            if at < 0:
                continue
            start = text.rfind("\n", 0, at) + 1
            lines = []
            for line in text[start:].splitlines():
                # "2026-01-01 10:00:00.000 [host x64] text"
                close = line.find("] ")
                lines.append(line[close + 2:] if close >= 0 else line)
            return lines
    return []


def wait_for_log(tag, text, seconds=15):
    """True once the tagged run has logged a line containing `text`."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if any(text in line for line in run_log(tag)):
            return True
        time.sleep(0.05)
    return False


def registry_defaults(keys):
    """{key: default value of HKCU\\key, or None when the key does not exist}
    for keys under HKCU\\Software, read with one run of reg.exe (each run
    costs a Wine start)."""
    done = subprocess.run([WINE, "reg", "query", "HKCU\\Software", "/s"], env=wine_env(),
                          capture_output=True, timeout=120)
    found = {}
    current = None
    for line in done.stdout.decode("utf-8", "replace").splitlines():
        if line.startswith("HKEY_CURRENT_USER\\"):
            current = line[len("HKEY_CURRENT_USER\\"):].strip()
            found.setdefault(current, "")
            continue
        parts = line.strip().split(None, 2)
        if current and len(parts) == 3 and parts[0] == "(Default)" and parts[1] == "REG_SZ":
            found[current] = parts[2]
    return {key: found.get(key) for key in keys}


class ResidentHost:
    """A resident host (the executable `host`) with the mock provider, ready
    once its pipe is served."""

    def __init__(self, host, seconds=30):
        self.tag = run_tag()
        env = wine_env()
        env["LUMARO_MOCK"] = "1"
        self.process = subprocess.Popen([WINE, host, self.tag], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_for_log(self.tag, "파이프 서버 ", seconds=seconds):
            self.kill()
            raise AssertionError(f"host not serving: {run_log(self.tag)}")

    def log(self):
        return run_log(self.tag)

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
