#!/usr/bin/env bash
# reopen.sh KIVPM_BINARY
# Starts kivpm on a generated file, pages down three times and ends it with
# F3: the profile's Filelist must hold the file with its top row. A second
# start without an argument must show the same file, and after F3 the same
# top row must be stored again.
set -u
bin=${1:?usage: reopen.sh KIVPM_BINARY}
. "$(dirname "$0")/xlib.sh"
start_xvfb

file="$work/sample.txt"
for i in $(seq 1 3000); do echo "line $i of the sample file"; done >"$file"
title="KIVPM : $file"

start_app "$title" "$file"
sleep 0.5
for _ in 1 2 3; do
    xdotool key Next
    sleep 0.2
done
xdotool key F3
wait_app
[ "$rc" -eq 0 ] || fail "first run ended with $rc; output: $(cat "$work/out.log")"

list=$(record_hex Talvex.kivPM32 Filelist)
[ -n "$list" ] || fail "no Filelist stored; profile: $(cat "$(profile_path)" 2>/dev/null)"
path_hex=$(hex_of "$file")
[ "${list:32:${#path_hex}}" = "$path_hex" ] || fail "the Filelist does not hold $file: $list"
[ "$(le32 "$list" 0)" -eq 0 ] || fail "the Filelist holds more than the one file: $list"
top=$(le32 "$list" 4)
[ "$top" -gt 0 ] || fail "the stored top row is $top after three pages down"
settings=$(record_hex Talvex.kivPM32 Settings)
[ "$(le32 "$settings" 80)" -eq $((${#list} / 2)) ] || fail "Settings do not give the Filelist's length"

start_app "$title"
xdotool key F3
wait_app
[ "$rc" -eq 0 ] || fail "second run ended with $rc; output: $(cat "$work/out.log")"
list2=$(record_hex Talvex.kivPM32 Filelist)
[ "${list2:32:${#path_hex}}" = "$path_hex" ] || fail "the second run stored $list2"
top2=$(le32 "$list2" 4)
[ "$top2" -eq "$top" ] || fail "top row $top2 stored after the reopening, $top before"
echo "PASS: $file stored at top row $top, reopened by a start without arguments and stored again at $top2"
