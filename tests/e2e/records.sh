#!/usr/bin/env bash
# records.sh KIVPM_BINARY
# A data set transferred in binary (fixed records of 80 bytes, no CR or LF
# anywhere) is one row by its line ends; Options > Record format > Fixed
# length ... with the proposed 80 makes every record a row: End then puts
# the top row near the last of the 2000 records, and the place stored at
# the end says so.
set -u
bin=${1:?usage: records.sh KIVPM_BINARY}
. "$(dirname "$0")/xlib.sh"
start_xvfb

file="$work/dataset.bin"
python3 - "$file" <<'PY'
import sys
with open(sys.argv[1], "wb") as f:
    for i in range(2000):
        rec = ("%05d" % i).encode("cp037") + bytes((i + k) % 256 for k in range(75))
        f.write(bytes(b if b not in (10, 13) else 0x40 for b in rec))
PY
title="KIVPM : $file"

start_app "$title" "$file"
sleep 0.5
xdotool key alt+o
sleep 0.3
xdotool key r
sleep 0.3
xdotool key f
dlg=$(dlg_wait "Fixed Length")
[ -n "$dlg" ] || fail "no Fixed Length dialog; output: $(cat "$work/out.log")"
xdotool key Return
wait_gone "Fixed Length" || fail "the Fixed Length dialog stayed"
xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
sleep 0.5
xdotool key ctrl+End
sleep 0.5
xdotool key F3
wait_app
[ "$rc" -eq 0 ] || fail "kivpm ended with $rc; output: $(cat "$work/out.log")"

list=$(record_hex Talvex.kivPM32 Filelist)
[ -n "$list" ] || fail "no Filelist stored; profile: $(cat "$(profile_path)" 2>/dev/null)"
top=$(le32 "$list" 4)
# One row by line ends would leave the top at 0; 2000 records put it a
# window's height above the last.
[ "$top" -gt 1900 ] && [ "$top" -lt 2000 ] || fail "top row $top after End on 2000 fixed records"
echo "PASS: Fixed length 80 made 2000 rows of the data set (top row $top after End)"
