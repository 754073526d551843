#!/usr/bin/env bash
# pipe.sh KIVPM_BINARY
# Standard input shown as it arrives: `printf ... | kivpm` opens titled
# "(standard input)" and "(following)" while the writer is open, End goes
# to the rows that came later, the note goes when the writer closes, a
# search finds the last line, and the pipe is not put on the file list.
set -u
bin=${1:?usage: pipe.sh KIVPM_BINARY}
. "$(dirname "$0")/xlib.sh"
. "$(dirname "$0")/xwin.sh"
start_xvfb
export XDG_CACHE_HOME="$work/cache"

{
    printf 'line %d\n' $(seq 1 2000)
    # More comes while the window is open; the writer closes when told.
    while [ ! -e "$work/more" ]; do sleep 0.1; done
    printf 'line %d\n' $(seq 2001 5000)
    printf 'the needle at the end\n'
    while [ ! -e "$work/close" ]; do sleep 0.1; done
} | "$bin" >>"$work/out.log" 2>&1 &
app_pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^KIVPM : \(standard input\) \(following\)$' | head -n1)
[ -n "$wid" ] || fail "no window titled \"KIVPM : (standard input) (following)\"; output: $(cat "$work/out.log")"
focus "$wid"
touch "$work/more"
sleep 1
xdotool key End
sleep 0.5
touch "$work/close"
wait_title "$wid" "KIVPM : (standard input)" ||
    fail "the title stayed \"$(xdotool getwindowname "$wid")\" after the writer closed"

focus "$wid"
xdotool key alt+s
sleep 0.3
xdotool key s
dlg=$(wait_window "Text Search" "$wid") || fail "Alt+S, S showed no Text Search dialog"
xdotool type --delay 20 "needle"
xdotool key Return
res=$(wait_window "Search Result" "$wid") || fail "no Search Result for a word on the last line"
xdotool key Escape
wait_gone "Search Result" "$res" || fail "Stop did not close the result dialog"

focus "$wid"
xdotool key F3
wait_app
[ "$rc" -eq 0 ] || fail "kivpm ended with $rc; output: $(cat "$work/out.log")"
list=$(record_hex Talvex.kivPM32 Filelist)
case "$list" in
*"$(hex_of /proc/)"*) fail "the pipe's spool went on the file list" ;;
esac
# Nothing of the spool is left behind in the cache folder.
[ -z "$(ls -A "$work/cache" 2>/dev/null)" ] || fail "files left in the cache: $(ls -A "$work/cache")"
echo "PASS: standard input shown as it came, followed until it closed, searched, not on the list"
