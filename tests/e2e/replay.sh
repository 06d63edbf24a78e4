#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A replay the viewer steers: eight times as fast with every check passing, a jump back that
# shows the earlier game at once, a pause with steps, and speeds by keys.
source "$(dirname "$0")/lib.sh"
record=$(dirname "$0")/../corpus/won-medium-colour.script
length=$("$program" --headless --script "$record" | sed -n 's/^END \([0-9]*\) .*/\1/p')
length=$((length / 1193180))  # seconds

# Eight times as fast: the whole won game, in less than a sixth of its length.
start_game 100 30 -- --mute --replay-speed=8 --replay "$record"
begun=$SECONDS
expect_end 0 $((length / 6))
echo "replay: a ${length} s record at x8 took $((SECONDS - begun)) s"
left_on_screen | grep -q 'Try me again' || fail "the replay did not end as its game did"

dots() { pane | sed -n 's/.*dots \([0-9]*\).*/\1/p' | head -n 1; }

start_game 100 30 -- --mute --replay "$record"
wait_for '0:1[5-9]  x1' 30
before=$(dots)
tmux_ send-keys -t game Left
jumped=$(date +%s%N)
deadline=$((SECONDS + 3))
until [ "$(dots)" -gt "$before" ] && pane | grep -q '0:0[5-9]  x1'; do
    [ $SECONDS -lt $deadline ] || fail "a jump back from $before dots did not show the earlier game"
    look_again
done
echo "replay: the jump back showed the earlier game after $((($(date +%s%N) - jumped) / 1000000)) ms"

# Paused, the game stands; each step moves it on by a step of the face and holds it again.
tmux_ send-keys -t game p
wait_for 'x1  paused'
wait_for 'Paused'
tmux_ send-keys -t game p
wait_for '0:1[0-9]  x1   '
tmux_ send-keys -t game p
wait_for 'x1  paused'
held=$(pane)
for step in 1 2; do
    tmux_ send-keys -t game .
    deadline=$((SECONDS + 5))
    until stepped=$(pane) && [ "$stepped" != "$held" ] && grep -q 'x1  paused' <<< "$stepped" &&
          ! grep -q 'Paused' <<< "$stepped"; do
        [ $SECONDS -lt $deadline ] || fail "step $step did not move the game on and hold it"
        look_again
    done
    held=$stepped
done
still_held() { [ "$(pane)" = "$held" ]; }
holds_for 1 "the replay moved on after its step" still_held

tmux_ send-keys -t game p + +
wait_for '  x4   '
tmux_ send-keys -t game -
wait_for '  x2   '
tmux_ send-keys -t game q
expect_end 0
echo "replay: ok"
