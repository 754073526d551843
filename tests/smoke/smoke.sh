#!/usr/bin/env bash
# smoke.sh KIVPM_BINARY
# Runs kivpm on a private Xvfb with an empty profile: its window must carry
# the product title, and F3 must end it with exit code 0 within a few seconds.
set -u
bin=${1:?usage: smoke.sh KIVPM_BINARY}
title="Talvex 32-bit KIV for PM"
[ -x "$bin" ] || { echo "FAIL: no program $bin" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Xvfb picks a display that nobody uses and tells us its number, so two
# tests starting at once never fight over one.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb gave no display"
export DISPLAY=":$(head -n1 "$work/display")"

export XDG_CONFIG_HOME="$work/config"
export QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_CONFIG_HOME"
"$bin" >"$work/out.log" 2>&1 &
app_pid=$!

wid=$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" | head -n1)
[ -n "$wid" ] || fail "no window titled \"$title\" appeared; output: $(cat "$work/out.log")"
shown=$(xdotool getwindowname "$wid")
[ "$shown" = "$title" ] || fail "title is \"$shown\", expected \"$title\""

# There is no window manager, so give the window the focus ourselves.
xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
xdotool key F3

for _ in $(seq 50); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$app_pid" 2>/dev/null; then
    fail "kivpm still runs 5 s after F3"
fi
wait "$app_pid"
rc=$?
app_pid=""
[ "$rc" -eq 0 ] || fail "exit code $rc; output: $(cat "$work/out.log")"
echo "PASS: title \"$shown\", F3 ended kivpm with exit code 0"
