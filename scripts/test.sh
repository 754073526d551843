#!/usr/bin/env bash
# Builds everything (installing missing Debian packages first) and runs every
# test: the main build with all unit, window-level and smoke tests; the
# document engine, kernel services, code pages and scan engine again under
# ThreadSanitizer; and every test again under AddressSanitizer with
# UndefinedBehaviorSanitizer (leak checks included, minus the system
# libraries listed in tests/lsan.supp).
# Besides: the layout of the sources (scripts/format.sh --check) and what is
# installed and packaged (scripts/check-install.sh).
#   scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

# The layout check: sources that differ from .clang-format fail the run
# (scripts/format.sh lays them out).
bash scripts/format.sh --check

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKIVPM_WERROR=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 300

# What cmake --install and the Debian package put where (build-package/).
bash scripts/check-install.sh

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
export ASAN_OPTIONS="detect_leaks=1 abort_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1"

# The Qt layers stay out of the thread build: Qt itself is not built for
# ThreadSanitizer. The threads are the document's and the scan's.
cmake -S . -B build-thread -DKIVPM_CORE_ONLY=ON -DKIVPM_SANITIZE=thread \
      -DKIVPM_BUILD_BENCH=OFF -DKIVPM_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-thread -j"$jobs"
ctest --test-dir build-thread --output-on-failure -j"$jobs" --timeout 600

cmake -S . -B build-address -DKIVPM_CORE_ONLY=OFF -DKIVPM_SANITIZE=address \
      -DKIVPM_BUILD_BENCH=OFF -DKIVPM_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-address -j"$jobs"
ctest --test-dir build-address --output-on-failure -j"$jobs" --timeout 600
