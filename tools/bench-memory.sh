#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Peak memory (maximum resident set size) of headless runs as they grow longer:
#
#   tools/bench-memory.sh [BUILD_DIR] [ROUNDS]
#
# Random arrows (tools/workload.sh random) for an hour, a day and 100 hours, and --check of
# records of an hour and ten hours (the hour-random and ten-hour-random scripts with the hash
# of every player step from their own traces). Each figure is the median of ROUNDS runs
# (default 3), measured by /usr/bin/time (Debian package time).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
rounds=${2:-3}
bin=$build/zumidox
[ -x "$bin" ] || { echo "bench-memory: no $bin (build first)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "bench-memory: /usr/bin/time missing (Debian package time)" >&2; exit 2; }
. "$here/bench-pairs.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The median peak of `zumidox ARGS...`, in kB.
peak_kb() {
  for ((i = 0; i < rounds; i++)); do
    /usr/bin/time -f %M "$bin" "$@" 2>&1 > /dev/null | tail -1
  done | median
}

printf '%-26s %9s %9s\n' "run" "peak" "file"
report() {  # NAME KB FILE
  awk -v name="$1" -v kb="$2" -v size="$(wc -c < "$3")" 'BEGIN {
    printf "%-26s %6.1f MB %6.1f MB\n", name, kb / 1024, size / 1048576 }'
}
for run in hour:3600 day:86400 100-hours:360000; do
  name=${run%%:*}
  "$here/workload.sh" random "${run#*:}" > "$tmp/$name.script"
  kb=$(peak_kb --headless --script "$tmp/$name.script")
  echo "$kb" > "$tmp/$name.kb"
  report "$name-random" "$kb" "$tmp/$name.script"
done
for run in hour:3600 ten-hours:36000; do
  name=${run%%:*}
  "$here/workload.sh" random "${run#*:}" > "$tmp/$name.record"
  "$bin" --headless --script "$tmp/$name.record" | awk '$1 == "P" { print "at p" $3 " expect " $NF }' \
    >> "$tmp/$name.record"
  report "$name-record --check" "$(peak_kb --check "$tmp/$name.record")" "$tmp/$name.record"
done
awk -v hour="$(cat "$tmp/hour.kb")" -v long="$(cat "$tmp/100-hours.kb")" 'BEGIN {
  printf "100 hours over an hour: %+.1f MB (goal: at most 6 MB in all, within 1 MB of the hour)\n",
         (long - hour) / 1024 }'
