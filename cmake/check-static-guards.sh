#!/usr/bin/env bash
# Fails when a link pulled in the C++ runtime's static guards: a function-local
# static that needs dynamic initialisation calls __cxa_guard_acquire, and the
# statically linked runtime then makes a semaphore that it never closes. The
# panel DLL is mapped and unmapped again and again inside other people's
# programs, so it must not have one (use a constinit object or an atomic).
# Reads the linker's map with its cross reference table (-Map=FILE,--cref);
# on failure removes the linked file, so that no build goes on with it.
# usage: check-static-guards.sh MAP LINKED_FILE
set -u
map=$1
linked=$2
if ! grep -q '^Cross Reference Table' "$map"; then
  echo "check-static-guards: no cross reference table in $map (link with -Wl,-Map=$map,--cref)" >&2
  rm -f "$linked"
  exit 1
fi
# The table lists a symbol and the file that defines it, then one line per
# file that refers to it (32-bit names carry one more leading underscore).
users=$(awk '
  /^Cross Reference Table/ { table = 1; next }
  !table { next }
  /^[^ \t]/ { guard = $1 ~ /^_+cxa_guard_(acquire|release|abort)$/; next }
  guard && NF > 0 { print $1 }
' "$map" | sort -u)
if [ -n "$users" ]; then
  echo "FAIL $linked uses C++ static guards (make the static constinit, or an atomic):" >&2
  printf '%s\n' "$users" >&2
  rm -f "$linked"
  exit 1
fi
exit 0
