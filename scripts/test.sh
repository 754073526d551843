#!/usr/bin/env bash
# Builds everything (installing missing Debian packages first) and runs every
# test: the main build with all unit, window-level and smoke tests, then the
# document engine again under ThreadSanitizer and under AddressSanitizer with
# UndefinedBehaviorSanitizer.
#   scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
export ASAN_OPTIONS="detect_leaks=1 abort_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1"
for san in thread address; do
  cmake -S . -B "build-$san" -DKIVPM_CORE_ONLY=ON -DKIVPM_SANITIZE="$san" \
        -DKIVPM_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "build-$san" -j"$jobs"
  ctest --test-dir "build-$san" --output-on-failure -j"$jobs" --timeout 600
done

ctest --test-dir build --output-on-failure -j"$jobs" --timeout 300
