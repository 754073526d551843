#!/usr/bin/env bash
# Builds kivpm (installing missing Debian packages first) and runs it:
#   scripts/run.sh [FILE]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target kivpm -j"$(nproc)"
exec ./build/kivpm "$@"
