#!/bin/sh
# Writes the starting corpora of the host's fuzzers into OUT_DIR:
#   stream_parser/  each stream fixture behind the byte that picks its tool
#                   (plain text once for every tool);
#   command_line/   a few hostile argument lists for both encodings.
# Usage: make_seeds.sh OUT_DIR STREAM_FIXTURE_DIR
set -eu
out=$1
fixtures=$2
rm -rf "$out/stream_parser" "$out/command_line"
mkdir -p "$out/stream_parser" "$out/command_line"

for f in "$fixtures"/*; do
  name=$(basename "$f")
  case $name in
    claude_*) kinds=0 ;;
    codex_*) kinds=1 ;;
    gemini_*) kinds=2 ;;
    agy_*) kinds=3 ;;
    *) kinds="0 1 2 3" ;;
  esac
  for k in $kinds; do
    { printf '%s' "$k"; cat "$f"; } >"$out/stream_parser/$k-$name"
  done
done
# Standard error text after the NUL, for a tool that printed nothing.
printf '1\000error: not logged in\r\n\342\200\246 retry later  ' >"$out/stream_parser/1-stderr-only"

# Arguments are separated by 0xFF; byte 0 is 0 (direct) or 1 (through cmd.exe).
for mode in 0 1; do
  printf '%s-p\377say "hi" \\\377C:\\Program Files\\x\\\377\377%%PATH%% & calc\377a|b^c(d)\377\\\\\\"' "$mode" \
    >"$out/command_line/$mode-hostile"
  printf '%s\353\254\270\354\204\234 \"\353\224\260\354\230\264\355\221\234\" \\\377100%%\377%%cd:~,%%!VAR!' "$mode" \
    >"$out/command_line/$mode-text"
done
