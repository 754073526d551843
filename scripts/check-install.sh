#!/usr/bin/env bash
# Checks what kivpm installs (run by scripts/test.sh): makes the package tree
# and the Debian package (scripts/package.sh: prefix /usr, built without
# GoogleTest), installs into a temporary folder, and checks every file is
# there, the desktop entry, the AppStream file and the man page validate, the
# installed program answers --version, and the package lists the same files.
#   scripts/check-install.sh
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(bash scripts/package.sh | tail -n1)
version=$(sed -n 's/^project(kivpm VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "check-install: FAIL: $*" >&2; exit 1; }

DESTDIR="$root/dest" cmake --install build-package >/dev/null
files=(
  usr/bin/kivpm
  usr/share/applications/kivpm.desktop
  usr/share/metainfo/kivpm.metainfo.xml
  usr/share/man/man1/kivpm.1
  usr/share/doc/kivpm/README.md
  usr/share/doc/kivpm/LICENSE
  usr/share/kivpm/kivpm.hlp
  usr/share/icons/hicolor/scalable/apps/kivpm.svg
)
for s in 16 32 48 128 256; do files+=("usr/share/icons/hicolor/${s}x${s}/apps/kivpm.png"); done
for f in "${files[@]}"; do
  [ -s "$root/dest/$f" ] || fail "cmake --install put no /$f"
done
[ -x "$root/dest/usr/bin/kivpm" ] || fail "/usr/bin/kivpm is not executable"
for s in 16 32 48 128 256; do
  file "$root/dest/usr/share/icons/hicolor/${s}x${s}/apps/kivpm.png" | grep -q "PNG image data, $s x $s," ||
    fail "the ${s}x${s} icon is not a $s by $s PNG"
done
shown=$(env -u DISPLAY "$root/dest/usr/bin/kivpm" --version) || fail "the installed kivpm --version failed"
[ "$shown" = "kivpm $version" ] || fail "the installed kivpm --version printed \"$shown\""

# Hints of desktop-file-validate are suggestions; warnings and errors fail.
out=$(desktop-file-validate "$root/dest/usr/share/applications/kivpm.desktop" 2>&1) ||
  fail "desktop-file-validate: $out"
if printf '%s\n' "$out" | grep -v ': hint: ' | grep -q .; then fail "desktop-file-validate: $out"; fi
appstreamcli validate --no-net "$root/dest/usr/share/metainfo/kivpm.metainfo.xml" >"$root/as.log" 2>&1 ||
  fail "appstreamcli validate: $(cat "$root/as.log")"
warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z "$root/dest/usr/share/man/man1/kivpm.1" 2>&1)
[ -z "$warnings" ] || fail "the man page: $warnings"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/dest/usr/share/man/man1/kivpm.1" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the man page: $warnings"
grep -q '^\.TH KIVPM 1 .*"kivpm '"$version"'"' "$root/dest/usr/share/man/man1/kivpm.1" ||
  fail "the man page does not carry version $version"

# The package: its name, its shared-library dependencies, the same files.
case "$(basename "$deb")" in
  "kivpm_${version}_$(dpkg --print-architecture).deb") ;;
  *) fail "the package is named $(basename "$deb")" ;;
esac
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "the package depends on no Qt library: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -f "$deb" Description | grep -q 'read-only file viewer' || fail "the package has no description"
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's#^\./##' >"$root/listed"
for f in "${files[@]}"; do
  grep -qx "$f" "$root/listed" || fail "the package lacks /$f"
done
echo "check-install: PASS: ${#files[@]} files installed and packaged in $(basename "$deb")"
