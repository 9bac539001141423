#!/usr/bin/env bash
# Installs what is missing, builds every configuration and runs every test:
#   extension    the browser extension's pure logic, node --test
#   native       pure logic, GoogleTest
#   native-clang the same built by clang with its thread-safety analysis
#   native-asan  the same under AddressSanitizer and UndefinedBehaviorSanitizer
#   native-x86   the same as static 32-bit programs, run through qemu-i386
#   fuzz         libFuzzer harnesses, each for LUMARO_FUZZ_SECONDS (default 30)
#   bench        benchmarks, built only (run them by hand, see README)
#   win64        mingw-w64 x86_64, tests under Wine on a virtual display, two
#                at a time (those that need the session's resident host take
#                turns, see cmake/LumaroTesting.cmake)
#   win32        mingw-w64 i686, compiled, import check only (never run here)
#   win-locks    after the win64 build: every Win32 source parsed again by
#                clang for the mingw target with -Wthread-safety -Werror
#                (tools/check-win-locks.py), one test
#   package      after both Windows builds: the release archive
#                build/lumaro-<version>-windows.zip (tools/package.sh), which
#                the win64 tests install from
# Every preset treats compiler warnings as errors.
# Ends with one summary line: "tests: N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
start=$(date +%s)
"$root/tools/install-deps.sh" || { echo "tests: 0 passed, 1 failed"; exit 1; }

passed=0
failed=0
log_dir=$root/build/test-logs
mkdir -p "$log_dir"

# Adds the counts of a ctest log to the totals.
count_ctest() {
  local line total bad
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n 1)
  if [ -z "$line" ]; then
    echo "  (no ctest summary in $1)"
    failed=$((failed + 1))
    return
  fi
  bad=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
}

build() {  # preset
  echo "== build $1"
  cmake --preset "$1" >"$log_dir/$1-configure.log" 2>&1 &&
    cmake --build "build/$1" -j2 >"$log_dir/$1-build.log" 2>&1 ||
    { echo "  build of $1 failed, see $log_dir/$1-*.log"; tail -n 30 "$log_dir/$1-build.log" "$log_dir/$1-configure.log" 2>/dev/null; failed=$((failed + 1)); return 1; }
}

run_ctest() {  # preset [extra ctest args]
  local preset=$1; shift
  echo "== test $preset"
  ctest --test-dir "build/$preset" --output-on-failure -j2 "$@" >"$log_dir/$preset-test.log" 2>&1
  grep -E '(\*\*\*|tests passed)' "$log_dir/$preset-test.log" | tail -n 15
  count_ctest "$log_dir/$preset-test.log"
}

# The browser extension's pure logic, with Node's own test runner; its
# summary lines ("# pass N", "# fail N") go into the totals.
echo "== test browser-extension"
node --test --test-reporter=tap browser-extension/tests/ >"$log_dir/extension-test.log" 2>&1
ext_pass=$(sed -nE 's/^# pass ([0-9]+)$/\1/p' "$log_dir/extension-test.log" | tail -n 1)
ext_fail=$(sed -nE 's/^# fail ([0-9]+)$/\1/p' "$log_dir/extension-test.log" | tail -n 1)
if [ -z "$ext_pass" ] || [ -z "$ext_fail" ]; then
  echo "  (no node test summary in $log_dir/extension-test.log)"
  tail -n 20 "$log_dir/extension-test.log"
  failed=$((failed + 1))
else
  echo "  $ext_pass passed, $ext_fail failed"
  ((ext_fail)) && grep -E '^not ok' "$log_dir/extension-test.log"
  passed=$((passed + ext_pass))
  failed=$((failed + ext_fail))
fi

build native && run_ctest native
build native-clang && run_ctest native-clang
build native-asan && ASAN_OPTIONS=detect_leaks=1 run_ctest native-asan
build native-x86 && run_ctest native-x86

if build fuzz; then
  seconds=${LUMARO_FUZZ_SECONDS:-30}
  for harness in build/fuzz/*/fuzz/fuzz_*; do
    name=$(basename "$harness")
    corpus=$root/build/fuzz/corpus-$name
    mkdir -p "$corpus"
    # Seeds kept in the source tree, or written by the build from fixtures.
    seeds=()
    for dir in "$root"/lumaro-*/fuzz/corpus/"${name#fuzz_}" "$(dirname "$harness")/seeds/${name#fuzz_}"; do
      [ -d "$dir" ] && seeds+=("$dir")
    done
    echo "== fuzz $name for ${seconds}s"
    if "$harness" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=700000 -timeout=10 \
         "$corpus" "${seeds[@]}" >"$log_dir/$name.log" 2>&1; then
      passed=$((passed + 1))
      grep -E '^#[0-9]+.*DONE' "$log_dir/$name.log" | tail -n 1
    else
      failed=$((failed + 1))
      tail -n 40 "$log_dir/$name.log"
    fi
  done
fi

build bench

source "$root/tools/wine-env.sh"
win64_built=0
win32_built=0
build win64 && win64_built=1
# The thread-safety analysis of the Win32 layer, which native-clang never
# compiles; it reads the win64 build's commands and header dependencies.
if ((win64_built)); then
  echo "== check win-locks"
  if python3 "$root/tools/check-win-locks.py" "$root/build/win64" >"$log_dir/win-locks.log" 2>&1; then
    passed=$((passed + 1))
    tail -n 1 "$log_dir/win-locks.log"
  else
    failed=$((failed + 1))
    tail -n 40 "$log_dir/win-locks.log"
  fi
fi
build win32 && win32_built=1
# The release archive needs both Windows builds; the win64 tests install from it.
if ((win64_built && win32_built)); then
  echo "== package"
  if ! "$root/tools/package.sh" >"$log_dir/package.log" 2>&1; then
    echo "  packaging failed, see $log_dir/package.log"
    tail -n 20 "$log_dir/package.log"
    failed=$((failed + 1))
  fi
fi
if ((win64_built)); then
  wine_env_start "$root/build/wineprefix-test"
  run_ctest win64
  wine_env_stop
fi
((win32_built)) && run_ctest win32

echo "test run took $(( $(date +%s) - start )) s"
echo "tests: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
