#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Ctrl-Z hands the terminal back to the shell that started the game, in the modes it had, and
# stops the game (and a script that started it); fg brings it back where it stood. Neither a
# suspension nor a SIGSTOP from outside makes the game jump ahead, and a game recorded with
# pauses and a suspension plays again headless with every check of its record passing.
source "$(dirname "$0")/lib.sh"

# The face on row 19 steps left every 173 ms at the slow speed: its column before and after a
# stop differs by one step (two columns) at most where no time is lost.
expect_no_jump() {
    local was=$1 now
    now=$(column_of ☺ 19)
    [ "$now" -gt 0 ] && [ $((was - now)) -le 2 ] && [ $((was - now)) -ge 0 ] \
        || fail "the face went from column $was to $now over a stop"
}
face_moving() { local c; c=$(column_of ☺ 19); [ "$c" -gt 0 ] && [ "$c" -le 35 ]; }

# Ctrl-Z at the pause: the prompt, the shell's modes as before the game; fg: the same screen.
start_shell
type_line "stty -g >$work/stty.before; $program --mute"
wait_for 'Choose speed of game:'
tmux_ send-keys -t game p
wait_for 'Paused'
shown=$(pane -e)
tmux_ send-keys -t game C-z
wait_until "$default_wait" "the prompt after Ctrl-Z" at_prompt
pane | grep -q 'Stopped' || fail "the shell does not tell the game stopped"
expect_terminal_restored
type_line "stty -g >$work/stty.after"
wait_until "$default_wait" "stty" test -s "$work/stty.after"
cmp -s "$work/stty.before" "$work/stty.after" || fail "the terminal's modes differ after Ctrl-Z"
type_line fg
wait_for 'Paused'
[ "$(pane -e)" = "$shown" ] || fail "fg does not bring back the screen as it was"
tmux_ send-keys -t game p
tmux_ send-keys -t game 1
wait_for 'dots 468'

# Ctrl-Z in play: 3 s later the face goes on from about where it was (the keys take a moment
# to arrive), not from the wall it would have reached.
tmux_ send-keys -t game Left
wait_until "$default_wait" "the face to go left" face_moving
was=$(column_of ☺ 19)
tmux_ send-keys -t game C-z
wait_until "$default_wait" "the prompt after Ctrl-Z" at_prompt
let_time_pass 3
type_line fg
wait_for 'dots 4'
now=$(column_of ☺ 19)
[ "$now" -gt 0 ] && [ $((was - now)) -le 8 ] || fail "the face went from column $was to $now over a suspension"
tmux_ send-keys -t game 'C-\'
expect_shell_end 131
expect_terminal_restored

# A kill -STOP from outside, 3 s, then kill -CONT: the game goes on for a moment and is
# stopped again, so that where the face stands can be read.
start_game 80 25 -- --mute
wait_for 'Choose speed of game:'
tmux_ send-keys -t game 1
wait_for 'dots 468'
tmux_ send-keys -t game Left
wait_until "$default_wait" "the face to go left" face_moving
pid=$(game_pid)
kill -STOP "$pid"
wait_until "$default_wait" "what the game drew before it stopped to reach the pane" pane_settles
was=$(column_of ☺ 19)
let_time_pass 3
kill -CONT "$pid"
let_time_pass 0.05
kill -STOP "$pid"
wait_until "$default_wait" "what the game drew before it stopped again to reach the pane" pane_settles
expect_no_jump "$was"
kill -CONT "$pid"
tmux_ send-keys -t game 'C-\'
expect_end 131

# A record made with two pauses and a suspension.
start_shell
type_line "$program --mute --record $work/game.rec"
wait_for 'Choose speed of game:'
tmux_ send-keys -t game 3
wait_for 'dots 468'
tmux_ send-keys -t game Left
for _ in 1 2; do
    let_time_pass 0.5
    tmux_ send-keys -t game p
    wait_for Paused
    let_time_pass 0.5
    tmux_ send-keys -t game p
    tmux_ send-keys -t game Up
done
let_time_pass 0.5
tmux_ send-keys -t game C-z
wait_until "$default_wait" "the prompt after Ctrl-Z" at_prompt
type_line fg
wait_for 'dots 4'
tmux_ send-keys -t game Right
let_time_pass 0.5
tmux_ send-keys -t game C-c
expect_shell_end 130
grep -q ' press p$' "$work/game.rec" && fail "the pause key reached the record"
status=0
"$program" --headless --script "$work/game.rec" >"$work/trace" 2>"$work/stderr" || status=$?
[ $status = 130 ] || fail "the record played headless with status $status: $(tail -n 1 "$work/trace")"
[[ "$(tail -n 1 "$work/trace")" =~ ^END\ [0-9]+\ break$ ]] || fail "the record's run ended: $(tail -n 1 "$work/trace")"
[ "$(grep -c ' expect ' "$work/game.rec")" -gt 10 ] || fail "the record holds few checks"
# Ctrl-Z of a game started by a script: the whole job stops, the script with it, and the
# shell's prompt comes back; fg brings both back, and the script goes on once the game ends.
start_shell
type_line "sh -c '$program --mute; echo \"[game \$?]\"'"
wait_for 'Choose speed of game:'
tmux_ send-keys -t game C-z
wait_until "$default_wait" "the prompt after Ctrl-Z under sh -c" at_prompt
pane | grep -q 'Stopped' || fail "the shell does not tell the script stopped with the game"
type_line fg
wait_for 'Choose speed of game:'
tmux_ send-keys -t game q
wait_for Paused
tmux_ send-keys -t game q
wait_for '^\[game 0\]$'
echo "suspend: ok"
