#!/usr/bin/env bash
# The search beside GNU grep, in one run, on a log made here:
#   - the scan over all rows of a loaded 64 MiB log of about a million lines
#     (every target only on the last line, so every row is tested) for a
#     literal, a case-ignoring literal and two regular expressions, each
#     beside `grep -c` with the matching options on the same bytes
#   - the literal and a regular expression in the numbered and hex views, and
#     in the hex view a pattern whose literal only its character column holds
#   - the finders alone over the log in memory, beside memchr
#   - the time per row of a catastrophic pattern (^(a+)+$ on 30 a and !)
#   - the scan over the same file while it is still loading
#   bench/search/run.sh BUILD_DIR
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR}"
. "$(dirname "$0")/../peer_time.sh"
bin="$(bench_binary "$build" search search_bench)"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
python3 "$(dirname "$0")/../make_log.py" "$tmp/log" $((64 << 20)) \
  "2026-12-23 23:59:59.999 host ERROR  555-1234 XYZZY end of log"
export KV_BENCH_LOG="$tmp/log" LC_ALL=C.UTF-8
"$bin" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_out="$tmp/ours.json" --benchmark_out_format=json >/dev/null

# The rows our document holds: the peers search the same bytes.
covered=$(python3 -c "
import json,sys
for b in json.load(open('$tmp/ours.json'))['benchmarks']:
    if b['run_name']=='BM_Scan/0/0' and b.get('aggregate_name')=='median':
        print(int(b['file_bytes'])); break")
if [ "$covered" -lt "$(stat -c %s "$tmp/log")" ]; then
  head -c "$covered" "$tmp/log" > "$tmp/same"
  tail -n 1 "$tmp/log" >> "$tmp/same"
else
  cp "$tmp/log" "$tmp/same"
fi

# grep -c ends with 1 where it finds nothing: no failure here.
time_grep() { time_peer --any-status --tries 7 "$@"; }
time_grep "$tmp/g0.json" grep -c -F XYZZY "$tmp/same"
time_grep "$tmp/g1.json" grep -c -F -i xyzzy "$tmp/same"
time_grep "$tmp/g2e.json" grep -c -E '[0-9]{3}-[0-9]{4}' "$tmp/same"
time_grep "$tmp/g2p.json" grep -c -P '\d{3}-\d{4}' "$tmp/same"
time_grep "$tmp/g3e.json" grep -c -E '[[:alnum:]_]+[[:space:]]+ERROR[[:space:]]+[[:alnum:]_]+' "$tmp/same"
time_grep "$tmp/g3p.json" grep -c -P '\w+\s+ERROR\s+\w+' "$tmp/same"
# And on the whole log, where grep's start-up no longer counts.
time_grep "$tmp/w0.json" grep -c -F XYZZY "$tmp/log"
time_grep "$tmp/w1.json" grep -c -F -i xyzzy "$tmp/log"
time_grep "$tmp/w2.json" grep -c -P '\d{3}-\d{4}' "$tmp/log"
time_grep "$tmp/w3.json" grep -c -P '\w+\s+ERROR\s+\w+' "$tmp/log"

python3 - "$tmp" "$(stat -c %s "$tmp/log")" "$(wc -l < "$tmp/log")" "$(stat -c %s "$tmp/same")" <<'PY'
import json, sys, os
tmp, size, lines, same = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
runs = {}
for b in json.load(open(os.path.join(tmp, "ours.json")))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        runs[b["run_name"]] = b
def peer(n):
    return json.load(open(os.path.join(tmp, n)))["results"][0]["median"]
MB = 1e6
b0 = runs["BM_Scan/0/0"]
print(f"log: {size / MB:.1f} MB, {lines} lines; the document holds {int(b0['rows'])} rows "
      f"({b0['file_bytes'] / MB:.1f} MB); grep reads the same {same / MB:.1f} MB")
print("median of 3 runs (kivpm) / best or median of the peers; MB/s of file bytes")
rows = [
    ("literal XYZZY", 0, [("grep -c -F", "g0.json")], 2.0),
    ("case ignored xyzzy", 1, [("grep -c -F -i", "g1.json")], 1.0),
    ("\\d{3}-\\d{4}", 2, [("grep -c -E", "g2e.json"), ("grep -c -P", "g2p.json")], 1.5),
    ("\\w+\\s+ERROR\\s+\\w+", 3, [("grep -c -E", "g3e.json"), ("grep -c -P", "g3p.json")], 1.0),
]
for name, k, peers, goal in rows:
    b = runs[f"BM_Scan/{k}/0"]
    ours = b["bytes_per_second"] / MB
    line = f"{name:<22} kivpm {ours:7.0f} MB/s"
    for pn, pf in peers:
        g = same / peer(pf) / MB
        line += f"   {pn} {g:7.0f} MB/s ratio {ours / g:5.2f}"
    print(line + f"  (goal >= {goal})")
    wg = size / peer(f"w{k}.json") / MB
    print(f"{'':<22}   grep on the whole {size / MB:.0f} MB log: {wg:7.0f} MB/s, ratio {ours / wg:5.2f}")
mem = runs["BM_MemchrScan"]["bytes_per_second"] / MB
d = runs["BM_Scan/2/0"]["bytes_per_second"] / MB
dn = "\\d{3}-\\d{4}"
print(f"{dn:<22} kivpm {d:7.0f} MB/s   memchr over the same bytes in memory "
      f"{mem:7.0f} MB/s ratio {d / mem:5.2f}  (goal >= 0.5)")
for k, name in ((0, "literal"), (2, "\\d{3}-\\d{4}")):
    t = runs[f"BM_Scan/{k}/0"]["bytes_per_second"] / MB
    for m, mn, goal in ((1, "numbered", 0.5), (2, "hex", 0.25)):
        b = runs[f"BM_Scan/{k}/{m}"]
        v = b['bytes_per_second'] / MB
        print(f"{name:<14} {mn:<9} view: {v:7.0f} MB of file/s "
              f"({int(b['rows'])} rows, {b['file_bytes'] / MB:.1f} MB); text view {t:7.0f}, "
              f"ratio {v / t:5.2f} (goal >= {goal})")
# A pattern whose literal can only lie in the hex view's character column.
t = runs["BM_Scan/3/0"]["bytes_per_second"] / MB
b = runs["BM_Scan/3/2"]
v = b["bytes_per_second"] / MB
wn = "\\w+\\s+ERROR\\s+\\w+"
print(f"{wn:<14} hex       view: {v:7.0f} MB of file/s "
      f"({int(b['rows'])} rows, {b['file_bytes'] / MB:.1f} MB); text view {t:7.0f}, "
      f"ratio {v / t:5.2f} (goal >= 0.25)")
# The finders alone, over the log in memory in the scan's runs.
fnames = ["XYZZY", "xyzzy (no case)", "ZQXJ-END-MARKER", "ZQXJ-END-MARKER (no case)",
          "abcdefghijklmno", "abcdefghijklmno (no case)", "\\d{3}-\\d{4} (hex view)"]
for k, name in enumerate(fnames):
    b = runs.get(f"BM_Finder/{k}")
    if b:
        v = b["bytes_per_second"] / MB
        print(f"finder alone, {name:<27} {v:7.0f} MB/s, to memchr {v / mem:5.2f} "
              f"({int(b['candidates'])} candidates)")
c = runs["BM_CatastrophicRow"]
print(f"^(a+)+$ on 30 a and !: {c['real_time']:.1f} {c['time_unit']} per row "
      f"(limit reached: {'yes' if c['limit_hit'] else 'no'})")
w = runs["BM_ScanWhileLoading/iterations:3"]
loaded = b0['file_bytes']
print(f"scan of the log while it loads (the reader hurried): {w['real_time']:.0f} {w['time_unit']} "
      f"for the {loaded / MB:.1f} MB the document holds "
      f"({loaded / (w['real_time'] / 1000) / MB:.0f} MB/s; at the resting pace "
      f"{loaded / 4096 * 0.5 / 60:.0f} min)")
PY
