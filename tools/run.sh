#!/usr/bin/env bash
# Shows the product: builds the 64-bit host and panel DLL, then runs Wine's
# Notepad with the resident host (mock provider, so no AI tool is needed) in a
# Wine desktop window, and opens the panel in Notepad's window.
#   - With DISPLAY set, the desktop window appears on that display; click the
#     round icon in Notepad's caption to close and open the panel.
#   - Without a display, everything runs on a virtual display and a
#     screenshot of the panel is written to build/run-screenshot.png.
# Then lumaro-console, a panel in this terminal, talks to the same host:
# type a question and watch the answer stream. An empty line ends it and
# stops the host ("lumaro-host.exe --quit").
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
./tools/install-deps.sh
cmake --preset win64 >/dev/null
cmake --build build/win64 -j2 --target lumaro-host lumaro-hook lumaro-console

screenshot=""
if [ -n "${DISPLAY:-}" ]; then
  export LUMARO_KEEP_DISPLAY=1
else
  screenshot=$root/build/run-screenshot.png
fi
source tools/wine-env.sh
wine_env_start "$root/build/wineprefix-run"
host=$root/dist/x64/lumaro-host.exe
# Wine draws window captions (and so the panel's icon) inside its own desktop
# window. Notepad, the host and the host's commands share it: the commands
# find the resident host's window only on the same desktop.
desktop=/desktop=Lumaro,1280x900
in_desktop() { wine explorer "$desktop" "$@"; }
trap 'in_desktop "$host" --quit >/dev/null 2>&1 || true; wine_env_stop' EXIT

export LUMARO_MOCK=1
logdir=$WINEPREFIX/drive_c/users/${USER:-$(id -un)}/AppData/Local/Lumaro/log
in_desktop notepad.exe >/dev/null 2>&1 &
# Under Wine the host hears of no window that other processes show later, so
# it starts once Notepad's window is up.
for _ in $(seq 1 60); do pgrep -f 'notepad.exe' >/dev/null && break; sleep 0.5; done
sleep 4
in_desktop "$host" >/dev/null 2>&1 &
for _ in $(seq 1 60); do
  grep -qs "붙음 확인" "$logdir"/*.log && break
  sleep 0.5
done
in_desktop "$host" --toggle >/dev/null 2>&1 || true  # open the panel in every target
sleep 3  # its opening animation
if [ -n "$screenshot" ]; then
  if import -window root "$screenshot" 2>/dev/null; then
    echo "Screenshot of Notepad with the panel: $screenshot"
  else
    echo "No screenshot: ImageMagick's import failed on display $DISPLAY"
  fi
fi

cat <<TXT
The resident host runs under Wine (mock provider on, DISPLAY=$DISPLAY).
Its log: $logdir/lumaro-<pid>.log
Type a question and press Enter; "/stop" stops an answer; lines starting with
"{" are sent as raw requests, e.g. {"t":"select","provider":"gemini","model":""}
An empty line ends the console and stops the host (lumaro-host.exe --quit).
TXT
wine "$root/build/win64/lumaro-host/lumaro-console.exe"
