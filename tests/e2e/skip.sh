#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# No waiting: Space at the title, and Enter at the title after "y", run the rest of it with no
# wall-clock wait up to the speed question; the game's clock goes on the same, so the record
# of such a game plays again headless with every check of it passing.
source "$(dirname "$0")/lib.sh"

# skip_to_question KEY: the key during the title shows the speed question within half a second.
skip_to_question() {
    local sent waited
    sent=$(date +%s%N)
    tmux_ send-keys -t game "$1"
    wait_for 'Choose speed of game:' 5
    waited=$(( ($(date +%s%N) - sent) / 1000000 ))
    echo "skip: $1 reached the speed question in $waited ms"
    [ "$waited" -le 500 ] || fail "$1 at the title took $waited ms to reach the speed question"
}

start_game 80 25 -- --mute --record "$work/skipped.rec"
wait_for 'Z U M I'
skip_to_question Space
tmux_ send-keys -t game 3
wait_for 'dots 468'
tmux_ send-keys -t game Left
wait_for 'Play again\?\?\?' 120
tmux_ send-keys -t game y
wait_for 'Z U M I'
skip_to_question Enter
tmux_ send-keys -t game q
wait_for 'Paused'
tmux_ send-keys -t game q
expect_end 0
expect_terminal_restored

checks=$(grep -c ' expect ' "$work/skipped.rec" || true)
[ "$checks" -gt 0 ] || fail "the record holds no checks: $(cat "$work/skipped.rec")"
"$program" --headless --script "$work/skipped.rec" >"$work/trace" || fail "the record does not replay headless"
tail -n 1 "$work/trace" | grep -Eq '^END [0-9]+ exhausted$' \
    || fail "the record parts from its game: $(tail -n 1 "$work/trace")"
echo "skip: ok ($checks checks passed)"
