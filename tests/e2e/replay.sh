#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A replay the viewer steers: eight times as fast with every check passing, a jump back that
# shows the earlier game at once, a pause with steps, speeds by keys, a burst of jumps taken
# one at a time, and at 80x25 the time and speed shown over the board for a moment.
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

# Keys one at a time: 30 Rights in one burst while paused jump 300 s from where the replay
# stood, and it lands paused. The record waits at "Play again???" until 352 s.
printf 'at q1 press 3\nat p2 press left\nat 420000000t press n\n' >"$work/long.script"
start_game 100 30 -- --mute --replay "$work/long.script"
wait_for '0:0[3-9]  x1   '
tmux_ send-keys -t game p
wait_for '0:0[3-9]  x1  paused'
at=$(pane | sed -n 's/.*0:0\([0-9]\)  x1  paused.*/\1/p' | head -n 1)
# shellcheck disable=SC2046 # thirty words, one key each
tmux_ send-keys -t game $(printf 'Right %.0s' $(seq 30))
wait_for "5:0$at  x1  paused"
wait_for 'Paused'
tmux_ send-keys -t game q
expect_end 0

# In a terminal of exactly 80x25 no line shows below the screen: a change of speed shows the
# time and the speed over the board for a second, in a panel of the viewer's own.
start_game 80 25 -- --mute --replay "$record"
wait_for 'dots 4[0-9][0-9]'
tmux_ send-keys -t game +
wait_for '║  0:[0-9][0-9]  x2  ║' 5
note_gone() { ! pane_shows '║  0:[0-9][0-9]  x2  ║'; }
wait_until 5 "the note to go after its second" note_gone
tmux_ send-keys -t game Right
wait_for '║  0:[0-9][0-9]  x2  ║' 5
tmux_ send-keys -t game q
expect_end 0
echo "replay: ok"
