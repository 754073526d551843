#!/usr/bin/env bash
# The delay from a write() to a watched file to the watch's semaphore seen
# (median, 99th percentile, maximum over 1000 appends at 100 a second),
# beside a pipe between two threads and `tail -f` writing into a pipe.
#   bench/watch/run.sh BUILD_DIR
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR}"
. "$(dirname "$0")/../peer_time.sh"
bin="$(bench_binary "$build" watch watch_bench)"
"$bin"
