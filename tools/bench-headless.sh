#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# How fast headless runs go, how quickly the program starts and how much memory a long run
# takes:
#   - virtual seconds of play per wall second (x real), median and range over the rounds, for
#     an hour and a day with nobody steering and with random arrows (tools/workload.sh), for
#     the longest recorded game of tests/corpus/ and for the longest shared example;
#   - the start of `--version` and of a headless run of an empty script against /bin/true,
#     timed in the same loop;
#   - the peak resident memory of the day-long runs.
#
#   tools/bench-headless.sh [BUILD_DIR] [ROUNDS]
#
# BUILD_DIR defaults to build/, ROUNDS to 5. The rounds take turns over the workloads, so that
# a busy moment of the machine does not fall on one workload alone. A workload is taken from
# tests/corpus/ when it is there, then from ../shared/examples/; one found nowhere is said to
# be missing. Prints figures only; it fails when the binary is missing or a run is refused.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
rounds=${2:-5}
bin=$build/zumidox
[ -x "$bin" ] || { echo "bench-headless: no binary at $bin; build first" >&2; exit 1; }
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || { echo "bench-headless: ROUNDS is a whole number above 0" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The place of a workload: the corpus first, then the shared examples, then a generated one.
find_workload() {
  local name=$1 dir
  for dir in "$root/tests/corpus" "$root/../shared/examples"; do
    [ -f "$dir/$name.script" ] && { echo "$dir/$name.script"; return; }
  done
  case "$name" in
    hour-still | hour-random | day-still | day-random)
      local kind=${name#*-} seconds=3600
      [ "${name%%-*}" = day ] && seconds=86400
      "$root/tools/workload.sh" "$kind" "$seconds" > "$tmp/$name.script"
      echo "$tmp/$name.script" ;;
  esac
}

names=(07-random-a hour-still hour-random day-still day-random)
workloads=()
# The corpus's longest recorded game: a record checks the hash at every step.
longest=$(ls -S "$root"/tests/corpus/*.script 2>/dev/null | head -1 || true)
if [ -n "$longest" ]; then
  workloads+=("$longest")
else
  echo "bench-headless: workload missing: tests/corpus/ has no recorded game"
fi
for name in "${names[@]}"; do
  path=$(find_workload "$name")
  if [ -z "$path" ]; then
    echo "bench-headless: workload $name missing (neither tests/corpus/ nor ../shared/examples/ has $name.script)"
  else
    workloads+=("$path")
  fi
done

# Wall microseconds of one run of the command, read from bash's clock (no process of its own).
micros() {
  local start=${EPOCHREALTIME/./}
  "$@" > /dev/null 2>&1 || true
  echo $(( ${EPOCHREALTIME/./} - start ))
}
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
lowest() { sort -n | head -1; }
highest() { sort -n | tail -1; }

# One run of each for the figures of its trace; a refused script stops the benchmark.
declare -A ticks ends
for script in "${workloads[@]}"; do
  set +e
  "$bin" --headless --script "$script" > "$tmp/trace"
  status=$?
  set -e
  [ "$status" -eq 2 ] && { echo "bench-headless: $script was refused" >&2; exit 1; }
  ticks[$script]=$(awk '$1 == "END" { print $2 }' "$tmp/trace")
  ends[$script]=$(awk '$1 == "END" { print $3 }' "$tmp/trace")
done

# The start-up loop: each round times a batch of each command in turn.
batch=20
empty=$tmp/empty.script
: > "$empty"
starts=("/bin/true" "$bin --version" "$bin --headless --script $empty")
start_names=("/bin/true" "--version" "empty headless run")

for ((round = 0; round < rounds; round++)); do
  for script in "${workloads[@]}"; do
    micros "$bin" --headless --script "$script" >> "$tmp/$(basename "$script").times"
  done
  for i in "${!starts[@]}"; do
    total=0
    for ((j = 0; j < batch; j++)); do total=$(( total + $(micros ${starts[$i]}) )); done
    echo $(( total / batch )) >> "$tmp/start-$i.times"
  done
done

echo "Headless speed: x real = virtual seconds per wall second, trace to /dev/null"
printf '%-18s %10s %8s %10s %8s  %s\n' workload "virtual s" end "wall ms" "x real" "range"
for script in "${workloads[@]}"; do
  times=$tmp/$(basename "$script").times
  awk -v name="$(basename "$script" .script)" -v tick="${ticks[$script]}" -v end="${ends[$script]}" \
      -v med="$(median < "$times")" -v lo="$(lowest < "$times")" -v hi="$(highest < "$times")" 'BEGIN {
    virtual = tick / 1193180
    printf "%-18s %10.1f %8s %10.1f %8.0f  %.0f-%.0f\n", name, virtual, end, med / 1000,
           virtual / (med / 1e6), virtual / (hi / 1e6), virtual / (lo / 1e6)
  }'
done
echo "(median and range of $rounds rounds; goal for the hours: x real >= 30000)"

echo
echo "Start-up: wall time of one run, median of $rounds rounds of $batch runs each"
base=$(median < "$tmp/start-0.times")
for i in "${!starts[@]}"; do
  times=$tmp/start-$i.times
  awk -v name="${start_names[$i]}" -v med="$(median < "$times")" -v lo="$(lowest < "$times")" \
      -v hi="$(highest < "$times")" -v base="$base" 'BEGIN {
    printf "%-20s %7.2f ms (%.2f-%.2f)  %5.2f x /bin/true\n", name, med / 1000, lo / 1000, hi / 1000, med / base
  }'
done
echo "(goal: --version and the empty run within 2 x /bin/true)"

echo
echo "Peak memory (maximum resident set size)"
if [ -x /usr/bin/time ]; then
  for script in "${workloads[@]}"; do
    case "$(basename "$script")" in day-*) ;; *) continue ;; esac
    kb=$(/usr/bin/time -f %M "$bin" --headless --script "$script" 2>&1 > /dev/null | tail -1)
    awk -v name="$(basename "$script" .script)" -v kb="$kb" -v size="$(wc -c < "$script")" 'BEGIN {
      printf "%-14s %6.1f MB (script %.1f MB)\n", name, kb / 1024, size / 1048576
    }'
  done
  echo "(goal: at most 12 MB for day-random)"
else
  echo "bench-headless: /usr/bin/time missing (Debian package time); no memory figures"
fi
