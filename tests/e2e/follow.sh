#!/usr/bin/env bash
# follow.sh KIVPM_BINARY PIXEL_BINARY
# The real program follows a growing file: End puts the view at the end and
# the title says "following"; lines another process appends come in at the
# bottom (a long last line draws ink where no earlier line reaches); F5
# reads the file again and keeps the view at the end.
set -u
bin=${1:?usage: follow.sh KIVPM_BINARY PIXEL_BINARY}
pixel=${2:?usage: follow.sh KIVPM_BINARY PIXEL_BINARY}
. "$(dirname "$0")/xlib.sh"
start_xvfb

log="$work/app.log"
for i in $(seq 0 99); do echo "line $i"; done >"$log"
start_app "KIVPM : $log" "$log"
size=$("$pixel" "$wid") || fail "cannot read the window"
width=${size% *}
height=${size#* }
x=$((width * 2 / 3))
# Every line so far is short: the middle of the window at x is background.
back=$("$pixel" "$wid" "$x" $((height / 2)))

# ink_at_x X: "yes" when some pixel in column X of the bottom rows (above
# the horizontal scroll bar and the status line) differs from the background.
ink_at_x() {
    local y
    for y in $(seq $((height - 80)) 2 $((height - 38))); do
        [ "$("$pixel" "$wid" "$1" "$y")" != "$back" ] && { echo yes; return; }
    done
    echo no
}
[ "$(ink_at_x "$x")" = no ] || fail "ink at x=$x before any long line was written"

xdotool key End
wait_title "$wid" "KIVPM : $log (following)" || fail "after End the title is \"$shown\""

# Another process appends lines, the last one long.
(
    for i in $(seq 100 149); do echo "line $i"; done
    # "=" strokes cross every column of its cell.
    printf 'last %s\n' "$(printf '=%.0s' $(seq 200))"
) >>"$log"
for _ in $(seq 20); do
    [ "$(ink_at_x "$x")" = yes ] && break
done
[ "$(ink_at_x "$x")" = yes ] || fail "the long last line did not appear at the bottom"
# Still following: the view stayed at the end as the file grew.
wait_title "$wid" "KIVPM : $log (following)" || fail "after growth the title is \"$shown\""

# A move away ends following; F5 reads the file again in place.
xdotool key Home
wait_title "$wid" "KIVPM : $log" || fail "after Home the title is \"$shown\""
xdotool key End
wait_title "$wid" "KIVPM : $log (following)" || fail "after End again: \"$shown\""
xdotool key F5
wait_title "$wid" "KIVPM : $log (following)" || fail "after F5 the title is \"$shown\""
[ "$(ink_at_x "$x")" = yes ] || fail "after F5 the last line is not at the bottom"

# Deleted: what was shown stays, and the title says so.
rm -f "$log"
wait_title "$wid" "KIVPM : $log (no longer on disk)" || fail "after delete: \"$shown\""
[ "$(ink_at_x "$x")" = yes ] || fail "the shown rows went with the file"

xdotool key F3
wait_app
[ "$rc" -eq 0 ] || fail "kivpm ended with $rc; output: $(cat "$work/out.log")"
echo "PASS: End follows, appended lines shown at the bottom, F5 keeps the end, a deleted file told"
