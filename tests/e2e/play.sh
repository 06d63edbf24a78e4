#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# One whole game in a 100x30 terminal: the title in its colours with its blinking dot, a pause
# while the terminal is too small and the pause panel once it is large again, the speed
# question, the board and the status line, the face steered by the arrow keys in the forms
# terminals send, the ghosts taking the three lives, "n" at "Play again???" and the farewell
# left on the normal screen.
source "$(dirname "$0")/lib.sh"

start_game 100 30 --mute
wait_for 'Z U M I   .   D O X'
[ "$(column_of Z 5)" = 29 ] || fail "the title does not stand at column 29 of the centred screen"
game_row 5 -e | grep -q $'\e\\[93mZ U M I' || fail "the title name is not yellow"

# The first parade's face runs left a column every 30 ms; while the window is too small it
# must stand still. It may move only while the game is seen at full size, so its columns are
# bounded by the time outside the pause (a face that ran on would be gone in the pause).
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
parade_face_shown() { [ "$(column_of ☻ 14)" -gt 0 ]; }
wait_until "$default_wait" "the first parade" parade_face_shown
before=$(column_of ☻ 14) seen_before=$(now_ms)
tmux_ resize-window -t game -x 60 -y 20
wait_for 'needs a terminal of 80x25'
paused=$(now_ms)
pane | grep -q 'This one is 60x20' || fail "the pause does not tell the size the terminal has"
let_time_pass 2  # the length of the pause
resumed=$(now_ms)
tmux_ resize-window -t game -x 100 -y 30
# Grown back, the game waits for the player: for a second the panel stays as it is.
wait_for '║ +Paused +║'
held=$(pane -e)
holds_for 1 "the game went on by itself once the terminal was large enough" pane_is "$held"
pane_shows '║ +Paused +║' || fail "the pause panel is gone"
tmux_ send-keys -t game p
wait_for 'Z U M I'
after=$(column_of ☻ 14)
running_ms=$(( paused - seen_before + $(now_ms) - resumed ))  # the held second counts as running: a bound
[ "$after" -gt 0 ] && [ $((before - after)) -le $((running_ms / 30 + 2)) ] \
    || fail "the face went from column $before to $after over a pause, running for $running_ms ms"

# The dot between the halves of the name blinks: both halves of its cycle show.
dot_shown=0 dot_hidden=0
dot_seen_in_both_halves() {
    if [ "$(column_of ∙ 5)" = 39 ]; then dot_shown=1; else dot_hidden=1; fi
    [ $dot_shown = 1 ] && [ $dot_hidden = 1 ]
}
wait_until "$default_wait" "the title's dot to blink" dot_seen_in_both_halves

wait_for 'Choose speed of game:'
# Esc opens the pause, Esc again goes on; a lone Esc must not swallow the key after it.
tmux_ send-keys -t game Escape
wait_for '║ +Paused +║'
tmux_ send-keys -t game Escape 3
wait_for 'dots 468      ☺☺☺'
game_row 25 | grep -q '^ *dots 468      ☺☺☺ ' || fail "row 25 does not start with the dots and lives"

face=$(column_of ☺ 19)
[ "$face" = 39 ] || fail "the face starts at column $face of row 19, not 39"
# The arrows in the application mode that the game asks for (tmux's Left), in normal mode and
# with Shift; each must turn the face, which is waited for.
face_left_of() { face=$(column_of ☺ 19); [ "$face" -gt 0 ] && [ "$face" -lt "$1" ]; }
face_right_of() { face=$(column_of ☺ 19); [ "$face" -gt "$1" ]; }
tmux_ send-keys -t game Left
wait_until "$default_wait" "the face to go left" face_left_of 39
was=$face
tmux_ send-keys -t game -l $'\e[C'
wait_until "$default_wait" "the normal-mode right arrow to turn the face from column $was" face_right_of "$was"
was=$face
tmux_ send-keys -t game -l $'\e[1;2D'
wait_until "$default_wait" "Shift-left to turn the face from column $was" face_left_of "$was"

# The face runs into the wall at the end of its corridor and stands there until the ghosts
# have taken its three lives.
wait_for 'Play again\?\?\?' 120
tmux_ send-keys -t game n
expect_end 0
expect_terminal_restored
[[ $(left_on_screen) =~ ^"Too much for you, eh?  Try me again sometime..."$'\n'"1 game: "[0-9]+" of 468 dots"$ ]] \
    || fail "the farewell and the session's result are not left on the screen: $(left_on_screen)"
echo "play: ok"
