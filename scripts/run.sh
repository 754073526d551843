#!/usr/bin/env bash
# Builds kivpm (installing missing Debian packages first) and runs it:
#   scripts/run.sh [FILE]
# FILE is taken relative to the directory the command is given in.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
bash "$repo/scripts/install-deps.sh"
cmake -S "$repo" -B "$repo/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$repo/build" --target kivpm -j"$(nproc)"
exec "$repo/build/kivpm" "$@"
