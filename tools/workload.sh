#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes a long headless script to standard output, the same one every time:
#
#   tools/workload.sh still|random SECONDS
#
# Every question is answered at once (speed 3, then "y"), so the time is all play. "still":
# nobody steers, and the ghosts take the lives game after game. "random": arrow presses at
# random moments, about two a second, from a fixed seed.
set -euo pipefail
kind=${1:-}
seconds=${2:-}
case "$kind" in still | random) ;; *) echo "usage: tools/workload.sh still|random SECONDS" >&2; exit 2 ;; esac
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "workload: SECONDS is a whole number above 0" >&2; exit 2; }

echo "limit $seconds"
# A game with nobody steering lasts well over 10 s, so one question per 5 s is plenty.
awk -v questions=$((seconds / 5 + 10)) 'BEGIN {
  for (q = 1; q <= questions; q += 2) printf "at q%d press 3\nat q%d press y\n", q, q + 1
}'
[ "$kind" = random ] && awk -v end=$((seconds * 1000)) 'BEGIN {
  srand(20261220); split("up down left right", k, " ")
  for (t = 0; t < end; t += 100 + int(rand() * 800)) printf "at %d press %s\n", t, k[1 + int(rand() * 4)]
}'
exit 0
