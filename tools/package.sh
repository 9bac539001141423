#!/usr/bin/env bash
# Makes the release archive build/lumaro-<version>-windows.zip from the two
# Windows builds (dist/x64 and dist/x86: host, panel DLL, setup program),
# the install and uninstall scripts and the user guides. The version is the
# top CMakeLists.txt project VERSION. The test command runs this after the
# win64 and win32 builds; the install tests under Wine install from it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

version=$(sed -nE 's/^project\(lumaro VERSION ([0-9]+(\.[0-9]+)*).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "package: no project VERSION in CMakeLists.txt" >&2; exit 1; }
name=lumaro-$version-windows
archive=$root/build/$name.zip

for arch in x64 x86; do
  for file in lumaro-host.exe lumaro-hook.dll lumaro-setup.exe; do
    [ -f "dist/$arch/$file" ] || { echo "package: dist/$arch/$file missing; build the win64 and win32 presets first" >&2; exit 1; }
  done
done

stage=$root/build/package/$name
rm -rf "$root/build/package"
mkdir -p "$stage/x64" "$stage/x86"
for arch in x64 x86; do
  cp "dist/$arch/lumaro-host.exe" "dist/$arch/lumaro-hook.dll" "dist/$arch/lumaro-setup.exe" "$stage/$arch/"
done
# cmd reads batch files reliably only with CRLF line ends, whatever the
# checkout did to them.
for script in install.cmd uninstall.cmd; do
  sed 's/\r*$/\r/' "tools/package/$script" >"$stage/$script"
done
cp "docs/사용-안내.md" "docs/user-guide.md" "$stage/"

# The same inputs give the same archive: every entry carries the time of the
# last commit (or a fixed one outside git) and entries go in in name order.
stamp=$(git log -1 --format=%ct 2>/dev/null || echo 1767225600)
find "$stage" -exec touch -h -d "@$stamp" {} +
rm -f "$archive" "$archive.tmp"
(cd "$stage" && find . -mindepth 1 | LC_ALL=C sort | sed 's|^\./||' | zip -q -X -D -@ "$archive.tmp")
mv "$archive.tmp" "$archive"
echo "package: ${archive#"$root"/}"
