#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# How fast headless runs go, how quickly the program starts and how much memory a long run
# takes:
#   - the CPU time (user + system) of whole runs of the program, each paired with a run of the
#     floor build (A B A B ...): the same game whose trace leaves out its P, G and S lines,
#     built here into BUILD_DIR/floor for comparison only. Medians of the CPU times, of the
#     speed (virtual seconds of play per CPU second) and of the pairs' ratios, for an hour and
#     a day with nobody steering and with random arrows (tools/workload.sh), the corpus's
#     longest recorded game and the longest shared example;
#   - the CPU time of a cast of a record of an hour, paired with a headless run of the record;
#   - the wall time of a start of `--version` and of an empty headless run, each paired with
#     /bin/true, and what they take beyond it;
#   - the peak resident memory of the long runs.
#
#   tools/bench-headless.sh [BUILD_DIR] [ROUNDS]
#
# BUILD_DIR defaults to build/, ROUNDS to 5. A workload is taken from tests/corpus/ when it is
# there, then from ../shared/examples/; one found nowhere is said to be missing. Prints
# figures only; it fails when the binary is missing or a run is refused.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
rounds=${2:-5}
bin=$build/zumidox
[ -x "$bin" ] || { echo "bench-headless: no binary at $bin; build first" >&2; exit 1; }
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || { echo "bench-headless: ROUNDS is a whole number above 0" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The floor build: configured once, brought up to date at every call.
floor_dir=$build/floor
floor=$floor_dir/zumidox
echo "bench-headless: building the floor build in $floor_dir" >&2
if [ ! -f "$floor_dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$floor_dir" -DCMAKE_BUILD_TYPE=Release -DZUMIDOX_TERMINAL=OFF \
        -DBUILD_TESTING=OFF -DZUMIDOX_TRACE_FLOOR=ON > "$tmp/floor.log" 2>&1 ||
    { cat "$tmp/floor.log" >&2; echo "bench-headless: the floor build cannot be configured" >&2; exit 1; }
fi
cmake --build "$floor_dir" --target zumidox -j4 > "$tmp/floor.log" 2>&1 ||
  { cat "$tmp/floor.log" >&2; echo "bench-headless: the floor build failed" >&2; exit 1; }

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

source "$root/tools/bench-pairs.sh"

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

# The pairs: in each round, every workload by the program then by the floor build.
for ((round = 0; round < rounds; round++)); do
  for script in "${workloads[@]}"; do
    name=$tmp/$(basename "$script")
    a=$(cpu_ms "$bin" --headless --script "$script")
    b=$(cpu_ms "$floor" --headless --script "$script")
    echo "$a" >> "$name.program"
    echo "$b" >> "$name.floor"
    ratio "$a" "$b" >> "$name.ratio"
  done
done

echo "Headless speed: CPU time of whole runs, trace to /dev/null; x real = virtual s per CPU s"
printf '%-18s %9s %8s %9s %8s %9s %8s %7s\n' workload "virtual s" end "CPU ms" "x real" "floor ms" \
  "x real" "ratio"
for script in "${workloads[@]}"; do
  name=$tmp/$(basename "$script")
  awk -v name="$(basename "$script" .script)" -v tick="${ticks[$script]}" -v end="${ends[$script]}" \
      -v a="$(median < "$name.program")" -v b="$(median < "$name.floor")" \
      -v ratio="$(median < "$name.ratio")" 'BEGIN {
    virtual = tick / 1193180
    printf "%-18s %9.1f %8s %9d %8s %9d %8s %7.2f\n", name, virtual, end, a,
           (a > 0 ? sprintf("%.0f", virtual / (a / 1000)) : "-"), b,
           (b > 0 ? sprintf("%.0f", virtual / (b / 1000)) : "-"), ratio
  }'
done
echo "(medians of $rounds pairs; ratio: the program's CPU over the floor build's, pair by pair;"
echo " goal: at most 2 for hour-random)"

# A cast of a record of the hour of random arrows (its hash checked at every player step),
# paired with a headless run of the same record.
hour=$(find_workload hour-random)
record=$tmp/hour-record.script
"$bin" --headless --script "$hour" > "$tmp/trace" || true
{ echo "limit 3600"; grep -v '^limit' "$hour"; awk '$1 == "P" { print "at p" $3 " expect " $NF }' "$tmp/trace"; } > "$record"
for ((round = 0; round < rounds; round++)); do
  a=$(cpu_ms "$bin" --replay "$record" --cast "$tmp/hour.cast")
  b=$(cpu_ms "$bin" --headless --script "$record")
  echo "$a" >> "$tmp/cast.program"
  echo "$b" >> "$tmp/cast.headless"
  ratio "$a" "$b" >> "$tmp/cast.ratio"
done
echo
echo "A cast of a record of hour-random, paired with a headless run of the record"
printf 'cast %d ms, headless %d ms: ratio %.2f\n' "$(median < "$tmp/cast.program")" \
  "$(median < "$tmp/cast.headless")" "$(median < "$tmp/cast.ratio")"
echo "(medians of $rounds pairs; goal: at most 2)"

# The start-up: each command paired with /bin/true, in batches of runs.
batch=20
empty=$tmp/empty.script
: > "$empty"
starts=("$bin --version" "$bin --headless --script $empty")
start_names=("--version" "empty headless run")
batch_us() {
  local total=0 j
  for ((j = 0; j < batch; j++)); do total=$(( total + $(wall_us "$@") )); done
  echo $(( total / batch ))
}
for ((round = 0; round < rounds; round++)); do
  for i in "${!starts[@]}"; do
    a=$(batch_us ${starts[$i]})
    b=$(batch_us /bin/true)
    echo "$a" >> "$tmp/start-$i.program"
    echo "$b" >> "$tmp/start-$i.true"
    awk -v a="$a" -v b="$b" 'BEGIN { print a / b; print a - b > "/dev/stderr" }' \
      >> "$tmp/start-$i.ratio" 2>> "$tmp/start-$i.beyond"
  done
done

echo
echo "Start-up: wall time of one run, paired with /bin/true (median of $rounds rounds of $batch runs)"
for i in "${!starts[@]}"; do
  awk -v name="${start_names[$i]}" -v a="$(median < "$tmp/start-$i.program")" \
      -v b="$(median < "$tmp/start-$i.true")" -v ratio="$(median < "$tmp/start-$i.ratio")" \
      -v beyond="$(median < "$tmp/start-$i.beyond")" 'BEGIN {
    printf "%-20s %6.2f ms, /bin/true %5.2f ms: %+.2f ms, %4.2f x\n", name, a / 1000, b / 1000,
           beyond / 1000, ratio
  }'
done
echo "(goal: --version and the empty run within 2 x /bin/true)"

echo
echo "Peak memory (maximum resident set size)"
if [ -x /usr/bin/time ]; then
  for script in "${workloads[@]}"; do
    case "$(basename "$script")" in hour-* | day-*) ;; *) continue ;; esac
    kb=$(/usr/bin/time -f %M "$bin" --headless --script "$script" 2>&1 > /dev/null | tail -1)
    awk -v name="$(basename "$script" .script)" -v kb="$kb" -v size="$(wc -c < "$script")" 'BEGIN {
      printf "%-14s %6.1f MB (script %.1f MB)\n", name, kb / 1024, size / 1048576
    }'
  done
  echo "(goal: at most 12 MB for day-random)"
else
  echo "bench-headless: /usr/bin/time missing (Debian package time); no memory figures"
fi
