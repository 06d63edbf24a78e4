#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A jump back near the end of an hour's record shows the screen that playing the record
# straight to that moment shows. Both land paused, so what each shows stands still. And a
# step back at the pause shows again what the step before it showed.
source "$(dirname "$0")/lib.sh"
tools=$(dirname "$0")/../../tools

# An hour of arrows at fixed moments, with the hash of every step: a record as a replay reads it.
"$tools/workload.sh" random 3600 > "$work/hour.script"
"$program" --headless --script "$work/hour.script" > "$work/hour.trace"
{ cat "$work/hour.script"; awk '$1 == "P" { print "at p" $3 " expect " $NF }' "$work/hour.trace"; } > "$work/hour.record"

# Enough Lefts go to 0:00 exactly and each Right 10 s on from there.
# jump_to SECONDS [FROM]: from where the replay stands paused (at FROM seconds or less than
# 10), to that second of the record. The pause panel shows again once the jump has landed.
jump_to() {
    local back=$(( ${2:-0} / 10 + 1 )) position
    position=" $(( $1 / 60 )):$(printf %02d $(( $1 % 60 )))  x1  paused"
    held=$(pane)
    # shellcheck disable=SC2046 # one word a key
    tmux_ send-keys -t game $(printf 'Left %.0s' $(seq "$back")) $(printf 'Right %.0s' $(seq $(( $1 / 10 ))))
    landed() { shot=$(pane) && [ "$shot" != "$held" ] && grep -q 'Paused' <<< "$shot" && grep -q -- "$position" <<< "$shot"; }
    wait_until 30 "the landing at $position" landed
    wait_until 10 "the landing to stand still" pane_settles
}

start_replay() {
    start_game 100 30 -- --mute --replay "$work/hour.record"
    wait_for '0:0[0-9]  x1   ' 30
    tmux_ send-keys -t game p
    wait_for 'x1  paused'
}

# Straight: from the start to 58:10 with no snapshot on the way.
start_replay
jump_to 3490
straight=$(pane -e)
tmux_ send-keys -t game q
expect_end 0

# Back: on to 58:20 first, then back to 58:10 from there.
start_replay
jump_to 3500
before=$(pane -e)
jump_to 3490 3500
back=$(pane -e)
[ "$back" != "$before" ] || fail "the jump back changed nothing"
[ "$back" = "$straight" ] || { diff <(echo "$straight") <(echo "$back") >&2; fail "the jump back shows another screen"; }

# step KEY: a step on (.) or back (,), held again with no panel.
step() {
    held=$(pane -e)
    tmux_ send-keys -t game "$1"
    stepped() { shot=$(pane -e) && [ "$shot" != "$held" ] && grep -q 'x1  paused' <<< "$shot" && ! grep -q 'Paused' <<< "$shot"; }
    wait_until 10 "a step with $1" stepped
    wait_until 10 "the step to stand still" pane_settles
}
step .
one=$(pane -e)
step .
step ,
[ "$(pane -e)" = "$one" ] || { diff <(echo "$one") <(pane -e) >&2; fail "the step back shows another screen"; }
tmux_ send-keys -t game q
expect_end 0
echo "seek: ok"
