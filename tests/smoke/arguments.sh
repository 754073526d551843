#!/usr/bin/env bash
# arguments.sh KIVPM_BINARY VERSION
# --help and --version as the only argument answer on standard output and end
# with 0 without a window (no display is there to open one); a file named
# --help given as ./--help is shown like any other file.
set -u
bin=${1:?usage: arguments.sh KIVPM_BINARY VERSION}
version=${2:?usage: arguments.sh KIVPM_BINARY VERSION}
[ -x "$bin" ] || { echo "FAIL: no program $bin" >&2; exit 1; }
. "$(dirname "$0")/../e2e/xlib.sh"

for arg in --help --version; do
    rc=0
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$bin" "$arg" >"$work/out" 2>"$work/err" || rc=$?
    [ "$rc" -eq 0 ] || fail "$arg: exit code $rc; stderr: $(cat "$work/err")"
    [ -s "$work/err" ] && fail "$arg wrote to standard error: $(cat "$work/err")"
    case "$arg" in
    --help) head -n1 "$work/out" | grep -q '^Usage: kivpm ' || fail "--help printed: $(cat "$work/out")" ;;
    --version) [ "$(cat "$work/out")" = "kivpm $version" ] || fail "--version printed: $(cat "$work/out")" ;;
    esac
done

# Not the only argument: the viewer takes it as the file (here a missing
# one), so a window with the product title opens.
start_xvfb
mkdir -p "$work/files"
cd "$work/files"
start_app "Talvex 32-bit KIV for PM" --help extra
xdotool key F3
wait_app
[ "$rc" -eq 0 ] || fail "kivpm --help extra: exit code $rc"

printf 'a file named like an option\n' >"$work/files/--help"
start_app "KIVPM : ./--help" ./--help
xdotool key F3
wait_app
[ "$rc" -eq 0 ] || fail "kivpm ./--help: exit code $rc"
echo "PASS: --help and --version answer without a window; ./--help is shown as a file"
