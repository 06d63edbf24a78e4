#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A replay's jumps in a detached tmux pane, timed from the key to the changed screen: a record
# of HOURS hours of random arrows (default 10) is played paused, caught up at once to 20 s
# before its end (what a jump back cost when it played the record again from its start), then
# jumped back 10 s at a time, ROUNDS times (default 9), and 5 min at once. Prints each time,
# their median, the game's CPU time for each, and its memory before and after.
# Usage: tools/bench-seek.sh [BUILD_DIR] [HOURS] [ROUNDS]
set -euo pipefail

build=${1:-build}
hours=${2:-10}
rounds=${3:-9}
[ -x "$build/zumidox" ] || { echo "bench-seek: no $build/zumidox; build first" >&2; exit 2; }
source "$(dirname "$0")/../tests/e2e/lib.sh" "$build/zumidox"

seconds=$((hours * 3600))
record=$work/long.record
"$(dirname "$0")/workload.sh" random "$seconds" > "$work/long.script"
{ cat "$work/long.script"
  "$program" --headless --script "$work/long.script" | awk '$1 == "P" { print "at p" $3 " expect " $NF }'
} > "$record"

ms_since() { echo $(( (${EPOCHREALTIME/./} - $1) / 1000 )); }
# Returns once the pane shows the landing, a screen other than `held` paused again, with the
# position `at` when one is given.
landed() {
    local shot
    # Looks as often as tmux answers: the figure is the point of the run.
    until shot=$(pane) && [ "$shot" != "$held" ] && grep -q 'Paused' <<< "$shot" && grep -q -- "${at:-}" <<< "$shot"; do
        if game_has_ended; then fail "the replay ended"; fi
    done
}
# The game's CPU time so far, in microseconds (its main thread's, where the game runs).
cpu_us() { awk '{ print int($1 / 1000) }' "/proc/$pid/task/$pid/schedstat"; }
# Sends the key and prints the milliseconds from it to the landing, and the CPU time the game
# took for it.
timed_jump() {
    local start cpu
    held=$(pane) at=
    cpu=$(cpu_us)
    start=${EPOCHREALTIME/./}
    tmux_ send-keys -t game "$@"
    landed
    echo "$(ms_since "$start") $(awk -v us=$(( $(cpu_us) - cpu )) 'BEGIN { printf "%.1f", us / 1000 }')"
}
memory() { awk '/^VmRSS|^VmHWM/ { printf "%s %.1f MB  ", $1, $2 / 1024 }' "/proc/$pid/status"; }

start_game 100 30 -- --mute --replay "$record"
pid=$(game_pid)
wait_for '0:0[0-9]  x1   ' 30
tmux_ send-keys -t game p
wait_for 'x1  paused'
echo "bench-seek: a record of $hours h ($(wc -l < "$record") lines); memory at the start: $(memory)"

# A Left to 0:00, then the Rights in bursts that tmux takes; they land one after another.
held=$(pane) at=" $(( seconds / 60 - 1 )):40  x1  paused"
start=${EPOCHREALTIME/./}
tmux_ send-keys -t game Left
for _ in $(seq $(( seconds / 10 / 500 ))); do
    # shellcheck disable=SC2046 # one word a key
    tmux_ send-keys -t game $(printf 'Right %.0s' $(seq 500))
done
# shellcheck disable=SC2046
tmux_ send-keys -t game $(printf 'Right %.0s' $(seq $(( seconds / 10 % 500 - 2 ))))
landed
echo "caught up from the start to 20 s before the end: $(ms_since "$start") ms; memory: $(memory)"

times=() cpus=()
for _ in $(seq "$rounds"); do
    wait_until 10 "the landing to stand still" pane_settles
    read -r ms cpu < <(timed_jump Left)
    times+=("$ms") cpus+=("$cpu")
done
median() { printf '%s\n' "$@" | sort -n | awk '{ t[NR] = $1 } END {
    printf "median %s ms, fastest %s ms, slowest %s ms of %d\n", t[int((NR + 1) / 2)], t[1], t[NR], NR }'; }
echo "jumps back, key to changed screen (ms): ${times[*]}"
echo "  $(median "${times[@]}")"
echo "the game's CPU time for each (ms): ${cpus[*]}"
echo "  $(median "${cpus[@]}")"
wait_until 10 "the landing to stand still" pane_settles
# shellcheck disable=SC2046 # one word a key
read -r ms cpu < <(timed_jump $(printf 'Left %.0s' $(seq 30)))
echo "30 Lefts at once, 5 min back: $ms ms, the game's CPU $cpu ms"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "memory after the jumps: $(memory)"
tmux_ send-keys -t game q
expect_end 0
