#!/usr/bin/env bash
# arguments.sh KIVPM_BINARY VERSION
# -h, --help and --version as the only argument answer on standard output and
# end with 0 without a window (no display is there to open one); files named
# -h and --help given as ./-h and ./--help are shown like any other file.
# Without a display every start that needs a window says so in one line on
# standard error and ends with 1 (no abort).
set -u
bin=${1:?usage: arguments.sh KIVPM_BINARY VERSION}
version=${2:?usage: arguments.sh KIVPM_BINARY VERSION}
[ -x "$bin" ] || { echo "FAIL: no program $bin" >&2; exit 1; }
. "$(dirname "$0")/../e2e/xlib.sh"

for arg in -h --help --version; do
    rc=0
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$bin" "$arg" >"$work/out" 2>"$work/err" || rc=$?
    [ "$rc" -eq 0 ] || fail "$arg: exit code $rc; stderr: $(cat "$work/err")"
    [ -s "$work/err" ] && fail "$arg wrote to standard error: $(cat "$work/err")"
    case "$arg" in
    -h | --help) head -n1 "$work/out" | grep -q '^Usage: kivpm ' || fail "$arg printed: $(cat "$work/out")" ;;
    --version) [ "$(cat "$work/out")" = "kivpm $version" ] || fail "--version printed: $(cat "$work/out")" ;;
    esac
done

# No display set, or one nobody serves: one line naming the display, exit 1.
printf 'x\n' >"$work/plain.txt"
nodisplay() {
    local label=$1
    shift
    for args in -V "$work/plain.txt" "" "-h extra"; do
        rc=0
        # shellcheck disable=SC2086
        env "$@" XDG_CONFIG_HOME="$work/nodisplay" "$bin" $args >"$work/out" 2>"$work/err" || rc=$?
        [ "$rc" -eq 1 ] || fail "$label, kivpm $args: exit code $rc; stderr: $(cat "$work/err")"
        [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$label, kivpm $args: not one line: $(cat "$work/err")"
        grep -q 'display' "$work/err" || fail "$label, kivpm $args: no word of the display: $(cat "$work/err")"
        [ -s "$work/out" ] && fail "$label, kivpm $args wrote to standard output: $(cat "$work/out")"
    done
}
nodisplay "no DISPLAY" -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb
grep -q 'DISPLAY and WAYLAND_DISPLAY' "$work/err" || fail "no DISPLAY: the line does not say it is unset: $(cat "$work/err")"
# A display number no server listens on.
nodisplay "a display nobody serves" -u WAYLAND_DISPLAY DISPLAY=:4093 QT_QPA_PLATFORM=xcb
grep -q 'DISPLAY=:4093' "$work/err" || fail "a display nobody serves: the line does not name it: $(cat "$work/err")"

# Not the only argument: the viewer takes it as the file.
start_xvfb
mkdir -p "$work/files"
cd "$work/files"
for name in --help -h; do
    printf 'a file named like an option\n' >"$work/files/$name"
    start_app "KIVPM : $name" "$name" extra
    xdotool key F3
    wait_app
    [ "$rc" -eq 0 ] || fail "kivpm $name extra: exit code $rc"
    start_app "KIVPM : ./$name" "./$name"
    xdotool key F3
    wait_app
    [ "$rc" -eq 0 ] || fail "kivpm ./$name: exit code $rc"
done
echo "PASS: -h, --help and --version answer without a window; ./-h and ./--help are shown as files; no display: one line, exit 1"
