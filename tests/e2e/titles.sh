#!/usr/bin/env bash
# titles.sh KIVPM_BINARY DRAG_SOURCE_BINARY
# The title bar shows the file's name exactly: the bytes of a name that is
# not UTF-8 show as \xHH instead of replacement characters, and "[*]" in a
# name stays (Qt would take it for its "modified" mark). The second name is
# dropped from another program, since a name with "*" on the command line
# is taken for a pattern.
set -u
bin=${1:?usage: titles.sh KIVPM_BINARY DRAG_SOURCE_BINARY}
source_bin=${2:?usage: titles.sh KIVPM_BINARY DRAG_SOURCE_BINARY}
. "$(dirname "$0")/xlib.sh"
start_xvfb

latin1="$work/$(printf 'caf\xe9.txt')"
echo "text" >"$latin1"
"$bin" "$latin1" >>"$work/out.log" 2>&1 &
app_pid=$!
wid=""
for _ in $(seq 100); do
    wid=$(xdotool search --onlyvisible --class kivpm 2>/dev/null | head -n1)
    [ -n "$wid" ] && break
    sleep 0.1
done
[ -n "$wid" ] || fail "no window for $latin1; output: $(cat "$work/out.log")"
want="KIVPM : $work/caf\\xE9.txt"
wait_title "$wid" "$want" || fail "title \"$shown\", not \"$want\""
xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
xdotool key F3
wait_app

placeholder="$work/a[*]b.txt"
echo "text" >"$placeholder"
start_app "Talvex 32-bit KIV for PM" -n
xdotool windowmove "$wid" 400 200
start_source "$placeholder"
drag ""
wait_title "$wid" "KIVPM : $placeholder" || fail "title \"$shown\" for $placeholder"
kill "$source_pid" 2>/dev/null
wait "$source_pid" 2>/dev/null
xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
xdotool key F3
wait_app
[ "$rc" -eq 0 ] || fail "kivpm ended with $rc; output: $(cat "$work/out.log")"
echo "PASS: titles \"$want\" and \"KIVPM : $placeholder\" shown exactly"
