#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that
# are missing. Never installs wine32: this kernel cannot run 32-bit programs.
# The 32-bit Linux tests run through qemu-user's qemu-i386 named on the command
# line; its recommended qemu-user-binfmt (a kernel handler) is left out.
set -euo pipefail
packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  g++-multilib qemu-user  # the native-x86 preset: -m32 -static, run by qemu-i386
  clang-16  # the thread-safety analysis follows locks returned from calls only since 16
  mingw-w64 g++-mingw-w64-x86-64-win32 g++-mingw-w64-i686-win32
  wine wine64 xvfb xauth
  fonts-wine fonts-nanum  # caption glyphs and the Korean faces the panel tests map its fonts to
  python3  # the browser stand-in of the relay tests and the release archive (tools/package.sh)
  python3-markdown  # the guides' HTML pages in the release archive
  unzip  # the install test unpacks the release archive
  nodejs  # the browser extension's unit tests (node --test)
  chromium python3-websocket  # the browser extension in a real browser, driven over DevTools
  nlohmann-json3-dev libgtest-dev libbenchmark-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
