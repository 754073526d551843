#!/usr/bin/env bash
# The search on a 3 GB log as a user sees it, through the real program on a
# private X server: Enter in the Text Search dialog to the Search Result
# dialog mapped (kv_mapwait sees the map; the time starts just before the
# key is sent), for a literal on the log's last line, with the file loaded
# (End first) and right after the open (the index still being built);
# beside `grep -F -c` and `rg -c` on the same file in the same run.
# KV_BIG_LOG names the log (default: one made as bench/bigsearch makes it).
#   bench/biggui/run.sh BUILD_DIR
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR}"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../peer_time.sh"
mapwait="$(bench_binary "$build" bigsearch kv_mapwait)"
bin="$build/kivpm"
[ -x "$bin" ] || { echo "no kivpm in $build" >&2; exit 1; }
. "$here/../../tests/e2e/xlib.sh"
log="${KV_BIG_LOG:-}"
target=XYZZY
if [ -z "$log" ]; then
  log="$work/log"
  python3 "$here/../make_log.py" "$work/part" $((64 << 20))
  for _ in $(seq 48); do cat "$work/part"; done > "$log"
  rm -f "$work/part"
  echo "2026-12-23 23:59:59.999 host ERROR  555-1234 XYZZY end of log" >> "$log"
fi
cat "$log" > /dev/null
start_xvfb
# one_search loaded|fresh: the ms from Enter to the result dialog.
one_search() {
  start_app "KIVPM : $log" "$log"
  if [ "$1" = loaded ]; then
    xdotool key ctrl+End
    sleep "${KV_LOAD_WAIT:-8}"
    xdotool key ctrl+Home
    sleep 0.3
  fi
  xdotool key alt+s
  sleep 0.2
  xdotool key s
  timeout 10 xdotool search --sync --onlyvisible --name "^Text Search\$" >/dev/null
  xdotool type --delay 10 "$target"
  coproc MW { "$mapwait" "Search Result" 60; }
  read -r ready <&"${MW[0]}"
  local t0 t1
  t0=$(date +%s%N)
  xdotool key Return
  read -r t1 <&"${MW[0]}" || t1=0
  wait "$MW_PID" 2>/dev/null || true
  kill -9 "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null || true
  app_pid=""
  [ "$t1" -gt 0 ] && echo $(((t1 - t0) / 1000000))
}
declare -A ms
for mode in loaded fresh; do
  for _ in 1 2 3 4 5; do ms[$mode]+="$(one_search $mode) "; done
done
time_peer --any-status --tries 5 "$work/grep.json" grep -F -c "$target" "$log"
time_peer --any-status --tries 5 "$work/rg.json" rg -c "$target" "$log"
python3 - "$work" "$(stat -c %s "$log")" "${ms[loaded]}" "${ms[fresh]}" <<'PY'
import json, sys, os, statistics
work, size, loaded, fresh = sys.argv[1], int(sys.argv[2]), sys.argv[3].split(), sys.argv[4].split()
def peer(n):
    r = json.load(open(os.path.join(work, n)))["results"][0]
    return 1000 * r["median"]
g, r = peer("grep.json"), peer("rg.json")
print(f"log: {size / 1e9:.2f} GB; Enter to the result dialog, ms (medians of 5; runs)")
for name, v in (("file loaded", loaded), ("right after the open", fresh)):
    x = [float(t) for t in v]
    if not x:
        print(f"{name}: no result dialog seen"); continue
    m = statistics.median(x)
    print(f"{name:<22} {m:6.0f} ms ({' '.join(v)})   grep -F -c {g:4.0f} ms ({g / m:5.2f}x)   "
          f"rg -c {r:4.0f} ms ({r / m:5.2f}x)")
PY
