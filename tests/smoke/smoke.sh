#!/usr/bin/env bash
# smoke.sh KIVPM_BINARY
# Runs kivpm on a private Xvfb with an empty profile: its window must carry
# the product title, and F3 must end it with exit code 0 within a few seconds.
set -u
bin=${1:?usage: smoke.sh KIVPM_BINARY}
title="Talvex 32-bit KIV for PM"
[ -x "$bin" ] || { echo "FAIL: no program $bin" >&2; exit 1; }
. "$(dirname "$0")/../e2e/xlib.sh"

start_xvfb
start_app "$title"
shown=$(xdotool getwindowname "$wid")
[ "$shown" = "$title" ] || fail "title is \"$shown\", expected \"$title\""

xdotool key F3
wait_app
[ "$rc" -eq 0 ] || fail "exit code $rc; output: $(cat "$work/out.log")"
echo "PASS: title \"$shown\", F3 ended kivpm with exit code 0"
