#!/usr/bin/env bash
# huge_line.sh KIVPM_BINARY
# One line of 5 GiB of NULs (a sparse file) opened through the Open dialog:
# End, Right arrows, the numbered and the hex view, Ctrl+End, every one
# painted, and then F3 ends the program within 10 s; its resident memory
# stays far below the line's length.
set -u
bin=${1:?usage: huge_line.sh KIVPM_BINARY}
. "$(dirname "$0")/xlib.sh"
. "$(dirname "$0")/xwin.sh"
start_xvfb

printf 'a line\n' >"$work/f.txt"
truncate -s 5G "$work/big.bin" || fail "no sparse file of 5 GiB could be made"

start_app "KIVPM : $work/f.txt" "$work/f.txt"
sleep 0.5
menu_item "$wid" o
dlg=$(timeout 10 xdotool search --sync --onlyvisible --name '^Open File$' | head -n1)
[ -n "$dlg" ] || fail "Alt+F O opened no Open File dialog"
sleep 0.5
xdotool type --delay 10 "$work/big.bin"
xdotool key Return
wait_gone 'Open File' "$dlg" || fail "the Open File dialog stayed"
for _ in $(seq 100); do
    [ "$(xdotool getwindowname "$wid")" = "KIVPM : $work/big.bin" ] && break
    sleep 0.1
done
[ "$(xdotool getwindowname "$wid")" = "KIVPM : $work/big.bin" ] ||
    fail "the title became \"$(xdotool getwindowname "$wid")\""

focus "$wid"
xdotool key End
for _ in $(seq 40); do xdotool key Right; done
xdotool key alt+v l
for _ in $(seq 20); do xdotool key Right; done
xdotool key alt+v h ctrl+End
sleep 1
kill -0 "$app_pid" 2>/dev/null || fail "kivpm ended on the 5 GiB line; output: $(cat "$work/out.log")"
rss_kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$app_pid/status")
[ "${rss_kb:-0}" -lt $((512 * 1024)) ] || fail "kivpm holds ${rss_kb} KiB for a line of NULs"
focus "$wid"
xdotool key F3
wait_app
[ "$rc" -eq 0 ] || fail "kivpm ended with $rc"
echo "PASS: a 5 GiB line opens, scrolls in every view and F3 ends the program (${rss_kb} KiB resident)"
