#!/usr/bin/env bash
# One whole game in a 100x30 terminal: the title in its colours with its blinking dot, a pause
# while the terminal is too small, the speed question, the board and the status line, the face
# steered by the arrow keys in the forms terminals send, the ghosts taking the three lives, "n"
# at "Play again???" and the farewell left on the normal screen.
source "$(dirname "$0")/lib.sh"

start_game 100 30 --mute
wait_for 'Z U M I   .   D O X'
[ "$(column_of Z 5)" = 29 ] || fail "the title does not stand at column 29 of the centred screen"
game_row 5 -e | grep -q $'\e\\[93mZ U M I' || fail "the title name is not yellow"

# The first parade's face runs left a column every 36 ms; while the window is too small it
# must stand still.
before=$(column_of ☻ 14)
tmux_ resize-window -t game -x 60 -y 20
wait_for 'needs a terminal of 80x25'
pane | grep -q 'This one is 60x20' || fail "the pause does not tell the size the terminal has"
sleep 2
tmux_ resize-window -t game -x 100 -y 30
wait_for 'Z U M I'
after=$(column_of ☻ 14)
[ "$before" -gt 0 ] && [ "$after" -gt 0 ] && [ $((before - after)) -le 10 ] \
    || fail "the face went from column $before to $after over a pause"

# The dot between the halves of the name blinks: over a second both halves of its cycle show.
shown=0 hidden=0
for _ in $(seq 20); do
    if [ "$(column_of ∙ 5)" = 39 ]; then shown=1; else hidden=1; fi
    sleep 0.05
done
[ $shown = 1 ] && [ $hidden = 1 ] || fail "the title's dot does not blink (shown $shown, hidden $hidden)"

wait_for 'Choose speed of game:' 15
# A lone Esc must not swallow the key after it.
tmux_ send-keys -t game Escape 3
wait_for 'dots 468      ☺☺☺'
game_row 25 | grep -q '^ *dots 468      ☺☺☺ ' || fail "row 25 does not start with the dots and lives"

face=$(column_of ☺ 19)
[ "$face" = 39 ] || fail "the face starts at column $face of row 19, not 39"
# The arrows in the application mode that the game asks for (tmux's Left), in normal mode and
# with Shift.
steer() {
    tmux_ send-keys -t game "$@"
    sleep 0.3
    face=$(column_of ☺ 19)
}
steer Left
[ "$face" -gt 0 ] && [ "$face" -lt 39 ] || fail "the face did not go left (column $face)"
was=$face
steer -l $'\e[C'
[ "$face" -gt "$was" ] || fail "the normal-mode right arrow did not turn the face (column $was to $face)"
was=$face
steer -l $'\e[1;2D'
[ "$face" -lt "$was" ] || fail "Shift-left did not turn the face (column $was to $face)"

wait_for 'Play again\?\?\?' 120
tmux_ send-keys -t game n
expect_end 0
expect_terminal_restored
[ "$(left_on_screen)" = "Too much for you, eh?  Try me again sometime..." ] \
    || fail "the farewell is not left on the screen: $(left_on_screen)"
echo "play: ok"
