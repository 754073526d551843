#!/usr/bin/env bash
# wrap.sh KIVPM_BINARY
# Wrapped lines by real keys: Options, View, Wrap long lines (Alt+O, V, W),
# then Down three times moves by rows on screen inside the first line; F3
# stores the setting in the Settings record's tail and the place inside the
# line in the Filelist entry's tail. The next start without arguments comes
# back there (and stores it again); Ctrl+Down then goes on by a whole line,
# whose place needs no tail.
set -u
bin=${1:?usage: wrap.sh KIVPM_BINARY}
. "$(dirname "$0")/xlib.sh"
start_xvfb

file="$work/long.txt"
for i in $(seq 1 200); do
    printf 'line %d:' "$i"
    for k in $(seq 1 150); do printf ' word%d' "$k"; done
    printf '\n'
done >"$file"
title="KIVPM : $file"
path_hex=$(hex_of "$file")
tail_at=$(((16 + ${#file} + 1) * 2))

start_app "$title" "$file"
sleep 0.5
xdotool key alt+o v w
sleep 0.3
for _ in 1 2 3; do
    xdotool key Down
    sleep 0.1
done
xdotool key F3
wait_app
[ "$rc" -eq 0 ] || fail "first run ended with $rc; output: $(cat "$work/out.log")"

settings=$(record_hex Talvex.kivPM32 Settings)
[ "${#settings}" -eq 184 ] || fail "the Settings record is $((${#settings} / 2)) bytes: $settings"
[ "$(le32 "$settings" 88)" -eq 4 ] || fail "the Settings record's flags are $(le32 "$settings" 88), not the wrapping bit 4"
list=$(record_hex Talvex.kivPM32 Filelist)
[ "${list:32:${#path_hex}}" = "$path_hex" ] || fail "the Filelist does not hold $file: $list"
[ "$(le32 "$list" 4)" -eq 0 ] || fail "the top row is $(le32 "$list" 4), not the first line"
[ "${list:$tail_at:4}" = "0408" ] || fail "no place inside the line in the entry's tail: $list"
sub=$(le32 "$list" $((tail_at / 2 + 2)))
[ "$sub" -gt 0 ] || fail "the place inside the line is $sub after three rows down"

start_app "$title"
sleep 0.5
xdotool key F3
wait_app
list2=$(record_hex Talvex.kivPM32 Filelist)
[ "${list2:$tail_at:4}" = "0408" ] && [ "$(le32 "$list2" $((tail_at / 2 + 2)))" -eq "$sub" ] ||
    fail "the place $sub was not read back and stored again: $list2"

start_app "$title"
sleep 0.5
xdotool key ctrl+Down
sleep 0.2
xdotool key F3
wait_app
list3=$(record_hex Talvex.kivPM32 Filelist)
[ "$(le32 "$list3" 4)" -eq 1 ] || fail "Ctrl+Down left the top row at $(le32 "$list3" 4)"
[ $((${#list3} / 2)) -eq $(((16 + ${#file} + 1 + 3) / 4 * 4)) ] ||
    fail "a place at a line's start still has a tail: $list3"
echo "PASS: wrapped, three rows down stored as $sub inside line 1, read back, Ctrl+Down to line 2"
