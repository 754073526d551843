# Sourced by the benchmarks' run.sh: finding a benchmark binary and timing
# the peer tools they are compared with.

# bench_binary BUILD_DIR SUBDIR NAME: the path of the benchmark NAME, built
# in BUILD_DIR/bench/SUBDIR or anywhere below BUILD_DIR; fails without one.
bench_binary() {
  local bin="$1/bench/$2/$3"
  [ -x "$bin" ] || bin="$(find "$1" -name "$3" -type f -perm -u+x | head -1)"
  [ -x "$bin" ] || { echo "no $3 under $1" >&2; return 1; }
  printf '%s\n' "$bin"
}

# time_peer [--any-status] [--tries N] OUT.json COMMAND...
# Times COMMAND with the file in the page cache: hyperfine's median of 10
# runs when it is installed, else the best of N tries after a first one
# (default 6 in all), written as hyperfine's JSON to OUT.json.
# --any-status: an exit status other than 0 is no failure (grep -c finding
# nothing).
time_peer() {
  local any=0 tries=6
  while :; do
    case "$1" in
      --any-status) any=1; shift ;;
      --tries) tries="$2"; shift 2 ;;
      *) break ;;
    esac
  done
  local out="$1"; shift
  if command -v hyperfine >/dev/null; then
    local ignore=()
    [ "$any" -eq 1 ] && ignore=(-i)
    # Quoted for hyperfine's own word splitting: patterns hold backslashes.
    hyperfine -N "${ignore[@]}" --warmup 2 --runs 10 --export-json "$out" "$(printf '%q ' "$@")" >/dev/null 2>&1
  else
    local best=0 t0 t1 i
    for ((i = 1; i <= tries; i++)); do
      t0=$(date +%s%N)
      if [ "$any" -eq 1 ]; then "$@" >/dev/null || true; else "$@" >/dev/null; fi
      t1=$(date +%s%N)
      if [ "$i" -gt 1 ] && { [ "$best" -eq 0 ] || [ $((t1 - t0)) -lt "$best" ]; }; then best=$((t1 - t0)); fi
    done
    echo "{\"results\":[{\"median\":$(awk "BEGIN{print $best/1e9}")}]}" > "$out"
  fi
}
