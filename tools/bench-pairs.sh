# SPDX-License-Identifier: MIT
# Sourced by the benchmarks: whole runs of a command timed by the shell's own accounting of
# the finished child, and the medians of what they measured.

# One run of the command, its output thrown away: "wall user system" in seconds.
TIMEFORMAT='%3R %3U %3S'
timed() { { time "$@" > /dev/null 2>&1; } 2>&1 || true; }
# The CPU time (user + system) of one run, in milliseconds.
cpu_ms() { timed "$@" | awk '{ printf "%.0f\n", ($2 + $3) * 1000 }'; }
# The wall time of one run, in microseconds.
wall_us() { timed "$@" | awk '{ printf "%.0f\n", $1 * 1e6 }'; }
# The median of the numbers on standard input, one a line.
median() { sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
# A over B, or inf when B is 0.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { print (b > 0 ? a / b : "inf") }'; }
