#!/usr/bin/env bash
# The filter on a generated log, page cache warm, in one run beside its
# peers: every matching line of a literal matching 0.1 % of the lines, one
# matching 10 %, \d{3}-\d{4}, \w+\s+ERROR\s+\w+, a target matching every
# line, and a refine of the 10 % list, against `rg -n` and `grep -n` with
# their output to /dev/null; with the peak memory above the start and the
# list's bytes a match.
# KV_FILTER_BYTES sets the log's size (default 256 MiB; 3221225472 for the
# 3 GB log); KV_BIG_LOG names an existing log made by make_filter_log.py
# to use instead (kept). A peer that is not installed is left out.
#   bench/filter/run.sh BUILD_DIR
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR}"
here="$(dirname "$0")"
. "$here/../peer_time.sh"
bin="$(bench_binary "$build" filter filter_bench)"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
log="${KV_BIG_LOG:-}"
bytes="${KV_FILTER_BYTES:-$((256 << 20))}"
if [ -z "$log" ]; then
  free_kb=$(df -Pk "$tmp" | awk 'NR==2 {print $4}')
  if [ "$free_kb" -lt $((bytes / 1024 + 200 * 1024)) ]; then
    echo "filter: not enough room in $tmp for a log of $bytes bytes" >&2; exit 1
  fi
  log="$tmp/log"
  python3 "$here/make_filter_log.py" "$log" "$bytes"
fi
export KV_BENCH_LOG="$log" LC_ALL=C.UTF-8
cat "$log" > /dev/null  # into the page cache
"$bin" > "$tmp/ours.jsonl"

# The peers, each writing its numbered lines to /dev/null. GNU grep stops
# at its first match when its output is /dev/null itself, so its lines go
# through a pipe to cat.
peer() {  # NAME TOOL ARGS...
  local name="$1"; shift
  if ! command -v "$1" >/dev/null; then
    echo "filter: $1 is not installed, left out (scripts/install-deps.sh --bench)" >&2; return
  fi
  if [ "$1" = grep ]; then
    time_peer --any-status --tries 3 "$tmp/$name.json" sh -c '"$@" | cat > /dev/null' sh "$@" "$log"
  else
    time_peer --any-status --tries 3 "$tmp/$name.json" "$@" "$log"
  fi
}
peer rg_rare rg -n ZQXJ
peer grep_rare grep -n ZQXJ
peer rg_tenth rg -n throttled
peer grep_tenth grep -n throttled
peer rg_digits rg -n '\d{3}-\d{4}'
peer grep_digits grep -nP '\d{3}-\d{4}'
peer rg_error rg -n '\w+\s+ERROR\s+\w+'
peer grep_error grep -nP '\w+\s+ERROR\s+\w+'
peer rg_every rg -n request
peer grep_every grep -n request

python3 - "$tmp" "$(stat -c %s "$log")" <<'PY'
import json, sys, os
tmp, size = sys.argv[1], int(sys.argv[2])
lines = [json.loads(l) for l in open(os.path.join(tmp, "ours.jsonl"))]
head, ours = lines[0], {l["name"]: l for l in lines[1:]}
def peer(n):
    p = os.path.join(tmp, n + ".json")
    if not os.path.exists(p):
        return None
    return json.load(open(p))["results"][0]["median"] * 1000
print(f"log: {size / 1e9:.2f} GB, {head['rows']} lines; ms are medians; peak: memory above "
      f"what the process held as each scan started ({head['start_rss'] / 2**20:.0f} MiB once "
      f"the file was open)")
print("grep -n: its output piped to cat (to /dev/null itself it stops at the first match)")
print(f"{'filter':<24}{'ms':>8}{'matches':>11}{'B/match':>9}{'peak MiB':>10}{'goal MiB':>10}"
      f"{'rg -n':>9}{'ratio':>7}{'grep -n':>9}{'ratio':>7}")
peers = {"literal 0.1%": "rare", "literal 10%": "tenth", "\\d{3}-\\d{4}": "digits",
         "\\w+\\s+ERROR\\s+\\w+": "error", "every line": "every"}
for name, o in ours.items():
    m = max(o["matches"], 1)
    goal = (64 * 2**20 + 8 * o["matches"]) / 2**20
    row = (f"{name:<24}{o['ms']:8.0f}{o['matches']:11d}{o['list_bytes'] / m:9.2f}"
           f"{o['peak_above_start'] / 2**20:10.0f}{goal:10.0f}")
    k = peers.get(name)
    for tool in ("rg", "grep"):
        t = peer(f"{tool}_{k}") if k else None
        row += f"{t:9.0f}{o['ms'] / t:7.2f}" if t else f"{'-':>9}{'-':>7}"
    print(row)
    if name == "literal 0.1%":
        print(f"{'':<24}first screen (60 matches) after {o['first_screen_ms']:.1f} ms")
ten, ref = ours.get("literal 10%"), ours.get("refine of 10% by ERROR")
if ten and ref:
    print(f"refine over the {ten['matches']} lines of the 10% filter: "
          f"{ref['ms'] / ten['ms']:.2f} of that filter's time (goal <= 0.5)")
print("goals: ratio to rg -n <= 1.0 (and <= 0.5 to grep -n for the 0.1% literal); "
      "peak <= goal; B/match <= 8 and <= 1.5 when dense")
PY
