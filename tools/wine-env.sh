# Sourced by the scripts that run Windows programs: a private Wine prefix and
# a virtual display, both torn down by wine_env_stop.
# usage: source tools/wine-env.sh; wine_env_start DIR; ...; wine_env_stop
wine_env_start() {
  export WINEPREFIX="$1"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  rm -rf "$WINEPREFIX"
  mkdir -p "$(dirname "$WINEPREFIX")"
  if [ -z "${LUMARO_KEEP_DISPLAY:-}" ]; then
    local n
    for n in $(seq 90 120); do [ -e /tmp/.X11-unix/X$n ] || break; done
    Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
    LUMARO_XVFB_PID=$!
    export DISPLAY=":$n"
  fi
  wineboot -i >/dev/null 2>&1 || true
  wine_env_fonts
  # Services started by the prefix's first boot do not answer start requests
  # (RpcSs times out, so COM's running object table is unreachable); a fresh
  # server starts them normally.
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  wineserver -p 600 >/dev/null 2>&1 || true  # keep one server for the whole run
  # Start them here, so that no test's output pipe is inherited by a service
  # that outlives it.
  wine net start rpcss >/dev/null 2>&1 || true
}

wine_env_stop() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "${LUMARO_XVFB_PID:-}" ] && kill "$LUMARO_XVFB_PID" 2>/dev/null || true
}

# The panel asks for faces that Windows ships and Wine does not; map them to
# installed ones (fonts-nanum covers Korean and the send button's arrows).
wine_env_fonts() {
  local key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
  local face
  for face in "Malgun Gothic" "Segoe UI Symbol"; do
    wine reg add "$key" /v "$face" /d "NanumGothic" /f >/dev/null 2>&1 || true
  done
  wine reg add "$key" /v "Segoe UI" /d "Tahoma" /f >/dev/null 2>&1 || true
  # Debian's Wine does not find fonts-wine's faces (Marlett draws the caption
  # buttons) where they are installed; the prefix's own Fonts folder it scans.
  cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
}

# The DPI (LogPixels) of programs started from now on, e.g. 144 for 150 %.
wine_env_dpi() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1 || true
}
