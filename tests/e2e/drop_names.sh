#!/usr/bin/env bash
# drop_names.sh KIVPM_BINARY DRAG_SOURCE_BINARY
# Drags a file whose name is not valid UTF-8 from another program onto
# kivpm (a real X drag-and-drop of a percent-encoded file URI): kivpm must
# open that very file, and keep its exact name in the profile.
set -u
bin=${1:?usage: drop_names.sh KIVPM_BINARY DRAG_SOURCE_BINARY}
source_bin=${2:?usage: drop_names.sh KIVPM_BINARY DRAG_SOURCE_BINARY}
. "$(dirname "$0")/xlib.sh"
start_xvfb

file="$work/bad"$'\xff\xfe'".txt"
printf 'a file with a Latin-1 name\n' >"$file"

start_app "Talvex 32-bit KIV for PM" -n
kivpm_wid=$wid
xdotool windowmove "$kivpm_wid" 400 200
start_source "file://$work/bad%FF%FE.txt"
drag ""
for _ in $(seq 50); do
    shown=$(xdotool getwindowname "$kivpm_wid")
    [ "${shown#KIVPM : }" != "$shown" ] && break
    sleep 0.1
done
[ "${shown#KIVPM : }" != "$shown" ] || fail "the dropped file was not opened: title \"$shown\"; output: $(cat "$work/out.log")"
kill "$source_pid" 2>/dev/null

xdotool windowfocus --sync "$kivpm_wid" 2>/dev/null || xdotool windowfocus "$kivpm_wid"
xdotool key F3
wait_app
[ "$rc" -eq 0 ] || fail "kivpm ended with $rc"
list=$(record_hex Talvex.kivPM32 Filelist)
[ "${list:32:$((${#file} * 2))}" = "$(hex_of "$file")" ] ||
    fail "the profile keeps another name: $list"
echo "PASS: a dropped file whose name is not UTF-8 opened and is kept by its exact name"
