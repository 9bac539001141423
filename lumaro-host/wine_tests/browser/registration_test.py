"""--register-browser and --unregister-browser of the real lumaro-host.exe
under Wine: the manifest on disk, the three keys in Wine's registry, the log
lines and exit codes, and the read-only folder that stops registration before
any key is written.

usage: registration_test.py LINUX-PATH-OF-lumaro-host.exe
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import wine_support as ws

HOST = None

KEYS = [
    ("Edge", r"Software\Microsoft\Edge\NativeMessagingHosts\com.lumaro.browser"),
    ("Chromium(Orlo, Verso 후보 1)", r"Software\Chromium\NativeMessagingHosts\com.lumaro.browser"),
    ("Chrome(Orlo, Verso 후보 2)", r"Software\Google\Chrome\NativeMessagingHosts\com.lumaro.browser"),
]


def run_host(exe, *args):
    tag = ws.run_tag()
    done = subprocess.run([ws.WINE, exe, *args, tag], env=ws.wine_env(), capture_output=True, timeout=60)
    return done.returncode, ws.run_log(tag)


def expected_manifest(exe):
    path = ws.windows_path(exe).replace("\\", "\\\\")
    return ("{\n"
            "  \"allowed_origins\": [\n"
            "    \"chrome-extension://pgfkdmhabnclojiepkfndgamhbceloij/\",\n"
            "    \"chrome-extension://kbhnaegpcdlfiomjhkbgenlapfcdiohm/\",\n"
            "    \"chrome-extension://dncicbhlnkcdfphjnldnbkpmkmnhlmgc/\"\n"
            "  ],\n"
            "  \"description\": \"Lumaro host bridge for browser extension\",\n"
            "  \"name\": \"com.lumaro.browser\",\n"
            f"  \"path\": \"{path}\",\n"
            "  \"type\": \"stdio\"\n"
            "}").encode()


def make_read_only(folder):
    """Makes `folder` refuse new files, also for root (whom the mode bits do
    not stop); False when this machine offers no way to."""
    os.chmod(folder, 0o555)
    if os.geteuid() == 0:
        subprocess.run(["chattr", "+i", folder], capture_output=True)
    try:
        with open(os.path.join(folder, "probe"), "w"):
            pass
    except OSError:
        return True
    os.remove(os.path.join(folder, "probe"))
    return False


def make_writable(folder):
    if os.geteuid() == 0:
        subprocess.run(["chattr", "-i", folder], capture_output=True)
    os.chmod(folder, 0o755)


class RegistrationTest(unittest.TestCase):
    def setUp(self):
        # A copy of the host, so the manifest goes into a folder of the test's own.
        self.folder = tempfile.mkdtemp(prefix="lumaro-nm-")
        self.exe = os.path.join(self.folder, "lumaro-host.exe")
        shutil.copy(HOST, self.exe)
        self.manifest = os.path.join(self.folder, "com.lumaro.browser.json")
        run_host(self.exe, "--unregister-browser")  # keys of an earlier, interrupted run

    def tearDown(self):
        make_writable(self.folder)
        run_host(self.exe, "--unregister-browser")
        shutil.rmtree(self.folder, ignore_errors=True)

    def test_register_writes_manifest_and_keys_then_unregister_removes_them(self):
        code, log = run_host(self.exe, "--register-browser")
        self.assertEqual(code, 0, log)
        with open(self.manifest, "rb") as f:
            self.assertEqual(f.read(), expected_manifest(self.exe))
        values = ws.registry_defaults([key for _, key in KEYS])
        for label, key in KEYS:
            self.assertEqual(values[key], ws.windows_path(self.manifest), key)
            self.assertIn(f"NM 등록 {label} HKCU\\{key}", log)

        code, log = run_host(self.exe, "--unregister-browser")
        self.assertEqual(code, 0, log)
        self.assertFalse(os.path.exists(self.manifest))
        self.assertEqual(ws.registry_defaults([key for _, key in KEYS]), {key: None for _, key in KEYS})
        self.assertEqual([line for line in log if line.startswith("NM 등록 해제 ")],
                         [f"NM 등록 해제 {label}" for label, _ in KEYS])

        # Nothing left to remove is still a success.
        code, log = run_host(self.exe, "--unregister-browser")
        self.assertEqual(code, 0, log)

    def test_read_only_folder_fails_before_any_key(self):
        if not make_read_only(self.folder):
            self.skipTest("no way to make a folder read-only here")
        code, log = run_host(self.exe, "--register-browser")
        self.assertEqual(code, 1, log)
        self.assertTrue(any(line.startswith("NM 매니페스트 쓰기 실패 ") for line in log), log)
        self.assertFalse(any(line.startswith("NM 등록 ") for line in log), log)
        self.assertEqual(ws.registry_defaults([key for _, key in KEYS]), {key: None for _, key in KEYS})


if __name__ == "__main__":
    HOST = sys.argv.pop(1)
    unittest.main(verbosity=2)
