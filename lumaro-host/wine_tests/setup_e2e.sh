#!/usr/bin/env bash
# Installs, upgrades and removes Lumaro from the release archive, the way a
# user does it (install.cmd, uninstall.cmd), in a fresh Wine prefix of its
# own: its own wineserver is its own session, so the hosts it starts never
# meet those of the other tests. What each step left behind is read back:
# files, the logon start and the browser keys (reg query), running hosts.
# usage: setup_e2e.sh ARCHIVE.zip   (DISPLAY set, as by tools/wine-env.sh)
set -uo pipefail
archive=${1:?archive}
if [ ! -f "$archive" ]; then
  echo "FAIL no archive $archive: run tools/package.sh after the win64 and win32 builds"
  exit 1
fi

work=$(mktemp -d /tmp/lumaro-setup-e2e.XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LUMARO_NO_PAUSE=1
cleanup() {
  wineserver -k >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
trap "exit 1" INT TERM  # a time-out still stops the prefix's processes
wineboot -i >/dev/null 2>&1
wineserver -p 60 >/dev/null 2>&1
unzip -q "$archive" -d "$work/package" || { echo "FAIL cannot unzip $archive"; exit 1; }

win_local_app_data=$(wine cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
local_app_data=$(winepath -u "$win_local_app_data" 2>/dev/null)
[ -d "$local_app_data" ] || { echo "FAIL no LOCALAPPDATA in the prefix ($win_local_app_data)"; exit 1; }
win_program="$win_local_app_data\\Programs\\Lumaro"
program=$local_app_data/Programs/Lumaro
data=$local_app_data/Lumaro
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
apps_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Lumaro'
browser_keys=(
  'HKCU\Software\Microsoft\Edge\NativeMessagingHosts\com.lumaro.browser'
  'HKCU\Software\Chromium\NativeMessagingHosts\com.lumaro.browser'
  'HKCU\Software\Google\Chrome\NativeMessagingHosts\com.lumaro.browser'
)

failures=0
check() {  # description, then a command that succeeds when it holds
  local what=$1; shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}

# Process ids of resident hosts in this prefix: a Wine process's command line
# is its Windows path, and its environment names its prefix. The short-lived
# actions ("--quit" and the like) carry an argument and are not counted.
resident_hosts() {
  local dir pid args
  for dir in /proc/[0-9]*; do
    pid=${dir#/proc/}
    # Processes come and go while the list is read.
    args=$({ tr '\0' '\n' <"$dir/cmdline"; } 2>/dev/null | sed 's/ *$//') || continue
    [ "$(grep -c . <<<"$args")" -eq 1 ] || continue
    grep -qi 'lumaro-host\.exe$' <<<"$args" || continue
    { tr '\0' '\n' <"$dir/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" || continue
    echo "$pid"
  done
}
host_count_is() { [ "$(resident_hosts | grep -c .)" -eq "$1" ]; }
# The host window appears before its process has settled; wait a little.
wait_host_count() { local i; for i in $(seq 50); do host_count_is "$1" && return 0; sleep 0.2; done; return 1; }

reg_has() { wine reg query "$@" >/dev/null 2>&1; }
reg_lacks() { ! reg_has "$@"; }
run_value_is_installed_host() {
  wine reg query "$run_key" /v Lumaro 2>/dev/null | tr -d '\r' | grep -qF "\"$win_program\\x64\\lumaro-host.exe\""
}
# Each key's default value names the manifest beside the installed host.
all_browser_keys() {
  local k
  for k in "${browser_keys[@]}"; do
    wine reg query "$k" /ve 2>/dev/null | tr -d '\r' | grep -qF "$win_program\x64\com.lumaro.browser.json" || return 1
  done
}
apps_entry_runs_uninstall() {
  wine reg query "$apps_key" /v UninstallString 2>/dev/null | tr -d '\r' | grep -qF "\"$win_program\uninstall.cmd\""
}
no_browser_keys() { local k; for k in "${browser_keys[@]}"; do reg_lacks "$k" || return 1; done; }
said() { grep -qF "$1" "$2"; }
no_staging_left() { [ ! -e "$program.new" ] && [ ! -e "$program.old" ]; }
same_bytes() { cmp -s "$1" "$2"; }
installed_files() {
  local f
  for f in x64/lumaro-host.exe x64/lumaro-hook.dll x64/lumaro-setup.exe x86/lumaro-host.exe x86/lumaro-hook.dll \
           x86/lumaro-setup.exe uninstall.cmd uninstall-all.cmd 사용-안내.md user-guide.md 사용-안내.html \
           user-guide.html; do
    same_bytes "$work/package/$f" "$program/$f" || { echo "     differs or missing: $f"; return 1; }
  done
  [ ! -e "$program/install.cmd" ]
}

run_cmd() {  # output file, Windows path of the script, arguments...
  local out=$1; shift
  wine cmd /c "$@" </dev/null >"$out" 2>&1
}

echo "== install.cmd without the rest of the archive (run from inside the zip)"
mkdir -p "$work/alone" && cp "$work/package/install.cmd" "$work/alone/"
run_cmd "$work/alone.txt" "$(winepath -w "$work/alone/install.cmd")"
code=$?
sed 's/^/     | /' "$work/alone.txt"
check "it fails (exit 1)" [ "$code" -eq 1 ]
# Its Korean lines are not checked: Wine's cmd reads a batch file in its ANSI
# code page whatever "chcp 65001" says (Windows 10 and later read it as UTF-8).
check "it says what to do, in English" said "Extract the whole archive, then run install.cmd" "$work/alone.txt"
check "nothing installed" test ! -e "$program"

echo "== install into a fresh prefix"
run_cmd "$work/install1.txt" "$(winepath -w "$work/package/install.cmd")"
code=$?
sed 's/^/     | /' "$work/install1.txt"
check "every package file in $program" installed_files
check "no staging or backup folder left" no_staging_left
check "logon start names the installed 64-bit host" run_value_is_installed_host
check "one resident host running" wait_host_count 1
check "the three browser keys exist" all_browser_keys
check "the browser manifest is beside the host" test -f "$program/x64/com.lumaro.browser.json"
check "Settings > Apps lists it with uninstall.cmd" apps_entry_runs_uninstall
check "install reports success (exit 0)" [ "$code" -eq 0 ]
check "its last lines point to the guide's web page" said "User guide (open it in a browser): $win_program\user-guide.html" "$work/install1.txt"
check "the guide's web page is a whole HTML page" grep -q '</html>' "$program/user-guide.html"
first_host=$(resident_hosts | head -n 1)

# What the quit action logs, over every log file of the prefix's data folder.
quit_logs() { cat "$data"/log/*.log* 2>/dev/null | tr -d '\r' | grep -c "^.*종료 요청 host 1개$"; }

echo "== install again over the running host"
echo stale >"$program/x64/left-by-an-old-version.txt"
mkdir -p "$program/gemini" && echo "@echo gemini" >"$program/gemini/gemini.cmd"
printf 'panel_width = 400\r\nanim = slide\r\n' >"$data/settings.txt"
printf 'hwp.exe\r\nmyeditor.exe\r\n' >"$data/targets.txt"
cp "$data/settings.txt" "$work/settings-before.txt"
cp "$data/targets.txt" "$work/targets-before.txt"
quits_before=$(quit_logs)
run_cmd "$work/install2.txt" "$(winepath -w "$work/package/install.cmd")"
code=$?
sed 's/^/     | /' "$work/install2.txt"
check "upgrade reports success (exit 0)" [ "$code" -eq 0 ]
check "the running host was asked to close by --quit (its log)" [ "$(quit_logs)" -eq $((quits_before + 1)) ]
# The setup waits for the host's window to go; its process ends a moment later.
process_gone() { local i; for i in $(seq 50); do [ -e "/proc/$1" ] || return 0; sleep 0.2; done; return 1; }
check "the first host process has ended" process_gone "$first_host"
check "the settings file is as the user left it" same_bytes "$work/settings-before.txt" "$data/settings.txt"
check "the target list is as the user left it" same_bytes "$work/targets-before.txt" "$data/targets.txt"
check "old files gone, package files in place" bash -c "[ ! -e '$program/x64/left-by-an-old-version.txt' ]"
check "package files identical to the archive" installed_files
check "what the user put into the program folder came along" test -f "$program/gemini/gemini.cmd"
check "no staging or backup folder left" no_staging_left
check "exactly one resident host running" wait_host_count 1
check "it is a new host process" bash -c "[ '$(resident_hosts | head -n 1)' != '$first_host' ]"
running_host=$(resident_hosts | head -n 1)

echo "== install when the install folder cannot be written"
# The copy of the new files fails part way (a file size limit makes every
# write past 64 KiB fail, as a full disk does); the running installation
# must not notice.
cp "$program/x64/lumaro-host.exe" "$work/host-before.exe"
(
  trap '' XFSZ
  ulimit -f 128
  run_cmd "$work/install3.txt" "$(winepath -w "$work/package/install.cmd")"
)
code=$?
sed 's/^/     | /' "$work/install3.txt"
check "install fails (exit 1)" [ "$code" -eq 1 ]
check "the error names the folder, in Korean" said "설치 폴더에 쓸 수 없습니다: $win_program.new" "$work/install3.txt"
check "the error names the folder, in English" said "Cannot write to the install folder $win_program.new" "$work/install3.txt"
check "it says the previous installation is untouched" said "Nothing was changed; the previous installation keeps working." "$work/install3.txt"
check "no staging folder left" no_staging_left
check "the installed files are unchanged" installed_files
check "the same host is still running" bash -c "[ '$(resident_hosts | head -n 1)' = '$running_host' ] && [ $(resident_hosts | grep -c .) -eq 1 ]"
check "logon start still in place" run_value_is_installed_host

temp_dir=$(winepath -u "$(wine cmd /c 'echo %TEMP%' 2>/dev/null | tr -d '\r')")
relay_origin=chrome-extension://pgfkdmhabnclojiepkfndgamhbceloij/

echo "== uninstall while a browser's relay holds x64\\lumaro-host.exe"
# A browser with the extension open runs the installed host as its relay for
# as long as the port is open; the running program cannot be deleted.
mkfifo "$work/port-in"
wine "$win_program\\x64\\lumaro-host.exe" "$relay_origin" <"$work/port-in" >/dev/null 2>&1 &
relay=$!
exec 7>"$work/port-in"
relay_running() {
  local i
  for i in $(seq 50); do cat "$data"/log/*.log 2>/dev/null | grep -q "NM 중계 시작" && return 0; sleep 0.2; done
  return 1
}
check "the relay runs" relay_running
mkdir -p "$data/claude" && echo '{"token":"x"}' >"$data/claude/.credentials.json"
run_cmd "$work/uninstall1.txt" "$win_program\\uninstall.cmd"
code=$?
sed 's/^/     | /' "$work/uninstall1.txt"
check "it reports an unfinished removal (exit 2)" [ "$code" -eq 2 ]
check "it names the held file" said "Could not remove $win_program\\x64\\lumaro-host.exe: another program has it open" "$work/uninstall1.txt"
check "it says what to close" said "Close every window of the browser that uses the Lumaro extension" "$work/uninstall1.txt"
check "it says how to finish" said "then remove it again: run \"$win_program\\uninstall.cmd\"" "$work/uninstall1.txt"
check "no host running" wait_host_count 0
# Left: the held file, the user's own entry, and what a second run needs (the scripts and the
# setup programs they start).
check "everything else is gone" bash -c "cd '$program' && [ \"\$(find . -type f | LC_ALL=C sort | tr '\n' ' ')\" = './gemini/gemini.cmd ./uninstall-all.cmd ./uninstall.cmd ./x64/lumaro-host.exe ./x64/lumaro-setup.exe ./x86/lumaro-setup.exe ' ]"
check "uninstall.cmd and uninstall-all.cmd are still there" test -f "$program/uninstall.cmd" -a -f "$program/uninstall-all.cmd"
check "Settings > Apps still lists it with uninstall.cmd" apps_entry_runs_uninstall
check "logon start still in place" run_value_is_installed_host
check "browser keys removed" no_browser_keys

echo "== the browser is closed; uninstall again"
exec 7>&-
wait "$relay"
run_cmd "$work/uninstall2.txt" "$win_program\\uninstall.cmd"
code=$?
sed 's/^/     | /' "$work/uninstall2.txt"
check "uninstall reports success (exit 0)" [ "$code" -eq 0 ]
check "no host running" wait_host_count 0
check "logon start removed" reg_lacks "$run_key" /v Lumaro
check "browser keys removed" no_browser_keys
check "Settings > Apps entry removed" reg_lacks "$apps_key"
check "only what the user put there is left in the program folder" bash -c "[ \"\$(ls -A '$program')\" = gemini ] && [ -f '$program/gemini/gemini.cmd' ]"
check "it says what it kept" said "Kept what you put there yourself: gemini" "$work/uninstall2.txt"
check "the temporary copy of the setup program is gone" bash -c "! ls '$temp_dir'/lumaro-uninstall-* >/dev/null 2>&1"
check "the user's settings file kept" same_bytes "$work/settings-before.txt" "$data/settings.txt"
check "it says the sign-ins stay with the data" said "Your settings, target list, logs and the AI tools' sign-ins (Claude, Gemini) stay in $win_local_app_data\\Lumaro" "$work/uninstall2.txt"
check "the script it points to for removing them is in the archive" test -f "$work/package/uninstall-all.cmd"

echo "== the archive's uninstall.cmd --remove-data after the program is gone"
rm -rf "$program"
wine reg add "$run_key" /v Lumaro /d '"C:\gone\lumaro-host.exe"' /f >/dev/null 2>&1
wine reg add "${browser_keys[0]}" /ve /d 'C:\gone\com.lumaro.browser.json' /f >/dev/null 2>&1
run_cmd "$work/remove-data.txt" "$(winepath -w "$work/package/uninstall.cmd")" --remove-data
code=$?
sed 's/^/     | /' "$work/remove-data.txt"
check "it reports success (exit 0)" [ "$code" -eq 0 ]
check "the data folder with the sign-ins is gone" test ! -e "$data"
check "the leftover logon start is gone" reg_lacks "$run_key" /v Lumaro
check "the leftover browser key is gone" no_browser_keys
check "it says the data is removed" said "Your data is removed." "$work/remove-data.txt"

echo "== the archive's uninstall-all.cmd"
mkdir -p "$data/gemini-home" && echo '{}' >"$data/gemini-home/oauth_creds.json"
run_cmd "$work/uninstall-all.txt" "$(winepath -w "$work/package/uninstall-all.cmd")"
code=$?
sed 's/^/     | /' "$work/uninstall-all.txt"
check "it reports success (exit 0)" [ "$code" -eq 0 ]
check "the data folder is gone" test ! -e "$data"

echo "setup e2e: $failures failed"
[ "$failures" -eq 0 ]
