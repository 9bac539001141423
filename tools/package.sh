#!/usr/bin/env bash
# Makes the release archive build/lumaro-<version>-windows.zip from the two
# Windows builds (dist/x64 and dist/x86: host, panel DLL, setup program),
# the install and uninstall scripts (uninstall.cmd also as uninstall-all.cmd,
# which removes the user's data too), the user guides (in Markdown and as
# HTML pages) and the browser extension. The version is the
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
sed 's/\r*$/\r/' "tools/package/uninstall.cmd" >"$stage/uninstall-all.cmd"
cp "docs/사용-안내.md" "docs/user-guide.md" "$stage/"
# The guides also as web pages: a double-click on a .md file shows raw text
# or nothing at all. Debian's python3-markdown converts them (the python3 on
# PATH may be another one without it).
markdown_python=
for candidate in python3 /usr/bin/python3; do
  if command -v "$candidate" >/dev/null && "$candidate" -c 'import markdown' 2>/dev/null; then
    markdown_python=$candidate
    break
  fi
done
[ -n "$markdown_python" ] || { echo "package: python3-markdown missing; run tools/install-deps.sh" >&2; exit 1; }
"$markdown_python" tools/package/guide_html.py "docs/사용-안내.md" "$stage/사용-안내.html" ko
"$markdown_python" tools/package/guide_html.py "docs/user-guide.md" "$stage/user-guide.html" en

# The browser extension, unpacked, for the browsers' "load unpacked"; its
# unit tests and their Node settings stay behind.
cp -r browser-extension "$stage/browser-extension"
rm -rf "$stage/browser-extension/tests" "$stage/browser-extension/package.json"

# The same inputs give the same archive: every entry carries the time of the
# last commit (or a fixed one outside git) and entries go in in name order.
# Python's zipfile marks the names as UTF-8 (general purpose flag bit 11), so
# Windows shows the Korean guide's name right; Info-ZIP's zip does not.
stamp=$(git log -1 --format=%ct 2>/dev/null || echo 1767225600)
rm -f "$archive" "$archive.tmp"
python3 - "$stage" "$archive.tmp" "$stamp" <<'PY'
import os, sys, time, zipfile
stage, out, stamp = sys.argv[1], sys.argv[2], int(sys.argv[3])
when = time.gmtime(max(stamp, 315532800))[:6]  # zip times start in 1980
names = []
for folder, _, files in os.walk(stage):
    names += [os.path.relpath(os.path.join(folder, f), stage).replace(os.sep, "/") for f in files]
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
    for name in sorted(names):
        entry = zipfile.ZipInfo(name, date_time=when)
        entry.compress_type = zipfile.ZIP_DEFLATED
        entry.external_attr = 0o644 << 16
        with open(os.path.join(stage, name), "rb") as f:
            archive.writestr(entry, f.read())
PY
mv "$archive.tmp" "$archive"
echo "package: ${archive#"$root"/}"
