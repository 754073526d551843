#!/usr/bin/env bash
# records_auto.sh KIVPM_BINARY
# A fixed-length EBCDIC data set of 133-byte customer records, whose packed
# fields hold NL (0x15) and LF (0x25) bytes, chosen the code page 037 by
# keys: Automatic recognises its length, so End puts the top row near the
# last of its 3000 records (cut at those bytes it would make twice as many
# rows), and File Info opens over it.
set -u
bin=${1:?usage: records_auto.sh KIVPM_BINARY}
. "$(dirname "$0")/xlib.sh"
start_xvfb

file="$work/customers.bin"
python3 - "$file" <<'PY'
import sys
names = ["SMITH JOHN", "JONES MARY", "ROSSI LUCA", "NOVAK EVA", "TANAKA KEN"]
with open(sys.argv[1], "wb") as f:
    for i in range(3000):
        rec = ("%08d" % i).encode("cp037")
        rec += names[i % len(names)].ljust(30).encode("cp037")
        rec += bytes([0x00, 0x15, 0x25, (i % 10) << 4 | 0x0C])  # a packed balance
        rec += ("%05d" % (i * 7 % 100000)).encode("cp037")
        rec += b"\x40" * (133 - len(rec))
        f.write(rec)
PY
title="KIVPM : $file"

start_app "$title" "$file"
sleep 0.5
xdotool key alt+o
sleep 0.3
xdotool key p
sleep 0.3
xdotool key e
sleep 0.3
xdotool key u
sleep 1
xdotool key alt+f
sleep 0.3
xdotool key i
dlg=$(dlg_wait "File Information")
[ -n "$dlg" ] || fail "no File Information dialog; output: $(cat "$work/out.log")"
xdotool key Return
wait_gone "File Information" || fail "the File Information dialog stayed"
xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
sleep 0.3
xdotool key ctrl+End
sleep 0.5
xdotool key F3
wait_app
[ "$rc" -eq 0 ] || fail "kivpm ended with $rc; output: $(cat "$work/out.log")"

list=$(record_hex Talvex.kivPM32 Filelist)
[ -n "$list" ] || fail "no Filelist stored; profile: $(cat "$(profile_path)" 2>/dev/null)"
top=$(le32 "$list" 4)
[ "$top" -gt 2900 ] && [ "$top" -lt 3000 ] || fail "top row $top after End on 3000 fixed records"
echo "PASS: Automatic made 3000 rows of 133 bytes (top row $top after End)"
