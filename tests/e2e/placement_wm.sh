#!/usr/bin/env bash
# placement_wm.sh KIVPM_BINARY
# Under a window manager that draws title bars, a stored placement is the
# frame's outer rectangle: started three times, the program must put its
# frame at the same place each time and store the same rectangle again,
# not creep by the height of its title bar.
set -u
bin=${1:?usage: placement_wm.sh KIVPM_BINARY}
command -v openbox >/dev/null 2>&1 || { echo "FAIL: openbox is not installed (scripts/install-deps.sh installs it)" >&2; exit 1; }
. "$(dirname "$0")/xlib.sh"
start_xvfb
openbox --sm-disable >"$work/wm.log" 2>&1 &
wm_pid=$!
trap 'kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null; cleanup' EXIT
# The window manager is ready when it has announced itself on the root window.
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
sleep 2

file="$work/sample.txt"
echo "one line" >"$file"
le() { printf '%08x' "$1" | sed 's/\(..\)\(..\)\(..\)\(..\)/\4\3\2\1/'; }
# fl 0, cy 500, cx 600, y 150, x 200 (lower-left origin on a 1024x768 screen).
placed="00000000$(le 500)$(le 600)$(le 150)$(le 200)0000000000000000"
mkdir -p "$(dirname "$(profile_path)")"
printf '[Talvex.kivPM32]\nWindow=%s\n' "$placed" >"$(profile_path)"

for run in 1 2 3; do
    start_app "KIVPM : $file" "$file"
    # The frame is decorated once the window manager has told its extents
    # (left, right, top, bottom); its outer corner must then come to 200, 118
    # (768 - 150 - 500), the client inside the decorations.
    ext=""
    for _ in $(seq 100); do
        ext=$(xprop -id "$wid" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
        [ -n "$ext" ] && break
        sleep 0.1
    done
    [ -n "$ext" ] || fail "run $run: the window manager gave no frame extents"
    IFS=, read -r ext_l _ ext_t _ <<<"$ext"
    want="$((200 + ext_l)),$((118 + ext_t))"
    got_pos=""
    for _ in $(seq 100); do
        got_pos=$(xwininfo -id "$wid" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x "," y}')
        [ "$got_pos" = "$want" ] && break
        sleep 0.1
    done
    [ "$got_pos" = "$want" ] || fail "run $run: the client is at $got_pos, not at $want (frame extents $ext)"
    xdotool key F3
    wait_app
    [ "$rc" -eq 0 ] || fail "run $run ended with $rc; output: $(cat "$work/out.log")"
    got=$(record_hex Talvex.kivPM32 Window)
    [ "$got" = "$placed" ] || fail "run $run stored the placement $got, not $placed"
done
echo "placement kept over three runs"
