#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Records a game in the terminal game itself (in tmux, with fixed keys) into the corpus, as
# tests/corpus/NAME.script, and its headless trace as NAME.trace.gz. The record is the
# program's own; its presses fall where the terminal took them, so a new recording differs
# from the last, and the corpus keeps the one it has until it is recorded again.
#
#     tools/record-corpus-game.sh [BUILD_DIR]      (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
name=terminal-medium-colour
source "$root/tests/e2e/lib.sh" "$root/${1:-build}/zumidox"

record="$work/$name.script"
start_game 80 25 -- --mute --colour --record "$record"
wait_for 'Choose speed of game:'
tmux_ send-keys -t game 2
wait_for 'dots 468'
arrows=(Left Up Right Down Left Down Right Up)
turn=0
while game_row 25 | grep -q '☺'; do
    sleep 0.5  # the player's pace between turns
    tmux_ send-keys -t game "${arrows[turn++ % ${#arrows[@]}]}"
done
wait_for 'Play again\?\?\?' 120
tmux_ send-keys -t game n
expect_end 0

{ echo "# Recorded in the terminal by tools/record-corpus-game.sh: medium speed, a fixed round"
  echo "# of turns until the ghosts have taken the three lives, then no second game."
  cat "$record"; } >"$root/tests/corpus/$name.script"
"$program" --headless --script "$root/tests/corpus/$name.script" | gzip -n >"$root/tests/corpus/$name.trace.gz"
echo "$name: $(gzip -dc "$root/tests/corpus/$name.trace.gz" | tail -n 1)"
