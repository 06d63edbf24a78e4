#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Plays one game at medium speed in a detached tmux pane, with no keys pressed, from the board
# to "Play again???", and prints what the terminal front-end costs and how true its pace is:
#   CPU time over wall time, bytes written to the terminal per second, and how late the game
#   wakes against its deadlines (from the wall times that ZUMIDOX_TIMING_LOG records at every
#   wait): median, 99th percentile and the worst.
# Usage: tools/bench-terminal.sh [BUILD_DIR] [extra zumidox options, default --mute]
set -euo pipefail

build=${1:-build}
shift || true
options=("$@")
[ ${#options[@]} -eq 0 ] && options=(--mute)
[ -x "$build/zumidox" ] || { echo "bench-terminal: no $build/zumidox; build first" >&2; exit 2; }
# The tmux harness of the end-to-end tests: a private server, the game's pane, the waits.
source "$(dirname "$0")/../tests/e2e/lib.sh" "$build/zumidox"

start_game 80 25 ZUMIDOX_TIMING_LOG="$work/timing.log" -- "${options[@]}"
tmux_ pipe-pane -t game -O "cat > $work/output"
pid=$(game_pid)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
now() { date +%s.%N; }

wait_for 'Choose speed' 30
tmux_ send-keys -t game 2
wait_for 'dots 468' 10
t0=$(now) c0=$(cpu_ticks) b0=$(stat -c %s "$work/output")
wait_for 'Play again' 600
t1=$(now) c1=$(cpu_ticks) b1=$(stat -c %s "$work/output")
tmux_ send-keys -t game n
expect_end 0

# Lateness of each wake-up that came at its deadline (a wait cut short by a key is not one):
# the wall time it woke at less the wall time its tick was due at.
lateness=$work/lateness
awk '$3 == $2 && NF >= 5 { print ($4 - $5) / 1e6 }' "$work/timing.log" | sort -n > "$lateness"

awk -v t0="$t0" -v t1="$t1" -v c0="$c0" -v c1="$c1" -v b0="$b0" -v b1="$b1" \
    -v hz="$(getconf CLK_TCK)" -v lateness="$lateness" 'BEGIN {
    wall = t1 - t0
    printf "ZUMI-DOX terminal benchmark: medium speed, 80x25 tmux pane, no keys\n"
    printf "play measured:    %.1f s (board to \"Play again???\")\n", wall
    printf "CPU:              %.2f %% of wall time (goal <= 1 %%)\n", 100 * (c1 - c0) / hz / wall
    printf "terminal output:  %.0f bytes/s\n", (b1 - b0) / wall
    n = 0
    while ((getline ms < lateness) > 0) late[++n] = ms
    if (n == 0) { print "wake-ups:         none logged at their deadline"; exit }
    printf "wake-up lateness: median %.3f ms, p99 %.3f ms, max %.3f ms over %d wake-ups\n",
           late[int((n + 1) / 2)], late[int(n * 0.99 + 0.999999)], late[n], n
}'
