#!/usr/bin/env bash
# Builds the benchmarks (installing missing Debian packages first) and runs
# every one, each printing its comparisons with peer tools and the ratios.
#   scripts/bench.sh [NAME ...]     (NAME: a folder of bench/, default all)
# e.g. `KV_FILTER_BYTES=3221225472 scripts/bench.sh filter`: the filter on a
# 3 GB log (bench/filter/run.sh says what else it takes).
set -euo pipefail
cd "$(dirname "$0")/.."
# Unknown names fail before anything is built.
for n in "$@"; do
  if [ ! -x "bench/$n/run.sh" ]; then
    known=$(for d in bench/*/; do [ -x "$d/run.sh" ] && basename "$d"; done | tr '\n' ' ')
    echo "bench.sh: unknown benchmark \"$n\" (known: ${known% })" >&2
    exit 2
  fi
done
bash scripts/install-deps.sh --bench
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKIVPM_BUILD_BENCH=ON >/dev/null
cmake --build build -j"$(nproc)"
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for d in bench/*/; do names+=("$(basename "$d")"); done
fi
for n in "${names[@]}"; do
  if [ -x "bench/$n/run.sh" ]; then
    echo "=== $n ==="
    "bench/$n/run.sh" "$PWD/build"
  fi
done
