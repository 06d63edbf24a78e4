#!/usr/bin/env bash
# How fast headless runs go: virtual seconds of play per second of wall time, for the longest
# shared example and for generated scripts that play a whole virtual hour.
#
#   tools/bench-headless.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR defaults to build/, RUNS (timed runs per workload, the median is shown) to 5.
# Prints figures only; it fails only when the binary is missing or a run is refused.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-5}
bin=$build/zumidox
examples=$root/../shared/examples
[ -x "$bin" ] || { echo "bench-headless: no binary at $bin; build first" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Every question answered at once (speed 3, then "y"), so the hour is all play.
answers() {
  awk 'BEGIN { for (q = 1; q <= 600; q += 2) printf "at q%d press 3\nat q%d press y\n", q, q + 1 }'
}

# An hour in which nobody steers: the ghosts take the lives, game after game.
{ echo "limit 3600"; answers; } > "$tmp/hour-still.script"

# An hour of arrow presses at random moments, about two a second (fixed seed: the same script
# every time).
{
  echo "limit 3600"
  answers
  awk 'BEGIN {
    srand(20261220); split("up down left right", k, " ")
    for (t = 0; t < 3600000; t += 100 + int(rand() * 800)) printf "at %d press %s\n", t, k[1 + int(rand() * 4)]
  }'
} > "$tmp/hour-random.script"

workloads=()
[ -f "$examples/07-random-a.script" ] && workloads+=("$examples/07-random-a.script")
workloads+=("$tmp/hour-still.script" "$tmp/hour-random.script")

now_ns() { date +%s%N; }

printf '%-20s %12s %10s %10s %12s %10s\n' workload "virtual s" "wall ms" "x real" "trace lines" "trace MB"
for script in "${workloads[@]}"; do
  name=$(basename "$script" .script)
  # One run to a file for the figures of the trace, then the timed runs.
  set +e
  "$bin" --headless --script "$script" > "$tmp/trace"
  status=$?
  set -e
  [ "$status" -eq 2 ] && { echo "bench-headless: $script was refused" >&2; exit 1; }
  end_tick=$(awk '$1 == "END" { print $2 }' "$tmp/trace")
  lines=$(wc -l < "$tmp/trace")
  bytes=$(wc -c < "$tmp/trace")
  times=()
  for ((i = 0; i < runs; i++)); do
    start=$(now_ns)
    "$bin" --headless --script "$script" > /dev/null || true
    times+=($(( ($(now_ns) - start) / 1000 )))
  done
  median_us=$(printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
  awk -v name="$name" -v tick="$end_tick" -v us="$median_us" -v lines="$lines" -v bytes="$bytes" 'BEGIN {
    virtual = tick / 1193180; wall = us / 1e6
    printf "%-20s %12.1f %10.1f %10.0f %12d %10.1f\n", name, virtual, wall * 1000, virtual / wall, lines, bytes / 1048576
  }'
done
echo "(median of $runs runs each; x real = virtual seconds per wall second; trace to /dev/null)"
