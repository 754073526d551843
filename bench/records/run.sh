#!/usr/bin/env bash
# The record framer beside the line index's scan, on 1 GiB made in memory
# by the benchmark itself (nothing is written to disk):
#   - a variable blocked data set (BDWs and RDWs, blocks of up to 27998)
#   - EBCDIC text whose lines end in NL (0x15)
#   - the framer's CR/LF rule on ASCII lines
# each in MB/s beside today's scan (NextLineStart) of the same ASCII lines,
# fed in blocks of 4 KiB and of 64 KiB; then the same VB and EBCDIC data
# sets and ASCII lines as files indexed by the engine itself (each 1 GiB
# file is written once to $TMPDIR and removed at the end).
#   bench/records/run.sh BUILD_DIR
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR}"
. "$(dirname "$0")/../peer_time.sh"
bin="$(bench_binary "$build" records records_bench)"

out="$(mktemp)"
trap 'rm -f "$out"' EXIT
"$bin" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_out="$out" --benchmark_out_format=json >/dev/null

python3 - "$out" <<'PY'
import json, sys
runs = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        runs[b["run_name"]] = b
MB = 1e6
print("median of 3 runs over 1 GiB; MB = 10^6 bytes")
for block in (4096, 65536):
    base = runs[f"BM_LineScan/{block}"]
    lines = base["bytes_per_second"] / MB
    print(f"blocks of {block // 1024} KiB: line index scan of ASCII lines {lines:8.0f} MB/s "
          f"({int(base['records'])} lines)")
    for name, what in (("BM_FrameVB", "VB data set (BDW and RDW)"),
                       ("BM_FrameEbcdic", "EBCDIC lines ending in NL"),
                       ("BM_FrameLines", "CR/LF rule, the same ASCII lines")):
        r = runs[f"{name}/{block}"]
        ours = r["bytes_per_second"] / MB
        print(f"  {what:<34} {ours:8.0f} MB/s  ratio {ours / lines:5.2f}  (goal >= 0.8)"
              f"  {int(r['records'])} records")
engine_lines = runs["BM_EngineLines"]["bytes_per_second"] / MB
print(f"through the engine (OpenDocument to a complete index, files read warm):")
print(f"  line index of the ASCII lines        {engine_lines:8.0f} MB/s "
      f"({int(runs['BM_EngineLines']['records'])} rows)")
for name, what in (("BM_EngineVB", "VB data set (BDW and RDW)"),
                   ("BM_EngineEbcdic", "EBCDIC lines ending in NL")):
    r = runs[name]
    ours = r["bytes_per_second"] / MB
    print(f"  {what:<36} {ours:8.0f} MB/s  ratio {ours / engine_lines:5.2f}  (goal >= 0.8)"
          f"  {int(r['records'])} rows")
PY
