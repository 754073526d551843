#!/usr/bin/env bash
# Takes the README's screenshots: starts kivpm on docs/sample.txt under a
# private Xvfb with an empty profile and saves one PNG a view into docs/.
#   scripts/screenshots.sh [KIVPM_BINARY]    (default: builds build/kivpm)
# Each line of the table below is one picture: its file name under docs/ and
# the keys typed (xdotool key names) before it is taken.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
bash "$repo/scripts/install-deps.sh" --screenshots
if [ $# -gt 0 ]; then
  bin=$(command -v "$1" || true)
  [ -z "$bin" ] || bin=$(realpath "$bin")
  [ -n "$bin" ] || { echo "screenshots.sh: no program $1" >&2; exit 2; }
else
  cmake -S "$repo" -B "$repo/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$repo/build" --target kivpm -j"$(nproc)"
  bin="$repo/build/kivpm"
fi

# name|keys before|text typed|keys after
shots=(
  "screenshot-1-text.png|"
  "screenshot-2-numbered.png|alt+o v l"
  "screenshot-3-hex.png|alt+o v h"
  "screenshot-4-search.png|alt+o v t alt+s s|End pressed|Return"
)

. "$repo/tests/e2e/xlib.sh"
start_xvfb
cp "$repo/docs/sample.txt" "$work/sample.txt"
cd "$work"
start_app "KIVPM : sample.txt" sample.txt
xdotool windowsize --sync "$wid" 760 420 2>/dev/null || xdotool windowsize "$wid" 760 420
xdotool windowmove "$wid" 0 0
# The sample's accented names are UTF-8.
xdotool key --delay 150 alt+o p u 8
for shot in "${shots[@]}"; do
  IFS='|' read -r name keys text after <<<"$shot"
  # shellcheck disable=SC2086  # the keys are separate words
  [ -n "$keys" ] && xdotool key --delay 150 $keys
  if [ -n "$text" ]; then
    sleep 0.5
    xdotool type --delay 30 "$text"
  fi
  # shellcheck disable=SC2086
  [ -n "$after" ] && xdotool key --delay 150 $after
  sleep 0.8
  if [ -n "$text" ]; then
    import -window root -crop 760x420+0+0 "$repo/docs/$name"
    xdotool key Escape
  else
    import -window "$wid" "$repo/docs/$name"
  fi
  echo "docs/$name"
done
xdotool key F3
wait_app
