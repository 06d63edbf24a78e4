#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The pause: p stops the game's clock and lays a panel with the keys over the board, p again
# goes on, q (or Esc) opens it too, q at the panel quits with status 0 and leaves the session's
# result; in a replay too. The line of hints below a screen that has a row to spare (the
# answers at "Play again???"), and none in a terminal of 80x25. With --focus-pause, a terminal
# that reports a lost focus pauses the game.
source "$(dirname "$0")/lib.sh"

# play WIDTH HEIGHT [options]: a game at fast speed, the face sent left.
play() {
    start_game "$1" "$2" -- --mute "${@:3}"
    wait_for 'Choose speed of game:'
    tmux_ send-keys -t game 3
    wait_for 'dots 468'
    tmux_ send-keys -t game Left
}

# steady SECONDS: the pane shows the same, colours and all, for that long.
steady() {
    local first
    # The frame that shows the panel may reach the pane in pieces on a loaded machine.
    wait_until "$default_wait" "the paused frame to reach the pane whole" pane_settles
    first=$(pane -e)
    holds_for "$1" "the screen changed while paused" pane_is "$first"
}

# changes SHOT: the screen is no longer SHOT, as when the ghosts move.
changes() { [ "$(pane)" != "$1" ]; }
face_left_its_place() { [ "$(column_of ☺ 19)" -lt 39 ]; }

play 80 25
wait_until "$default_wait" "the face to leave its place" face_left_its_place
tmux_ send-keys -t game p
wait_for '║ +Paused +║'
pane | grep -q 'p Esc  *go on' && pane | grep -q 'q  *quit' && pane | grep -qF 'Ctrl-\      quit at once' \
    && pane | grep -q 'arrow keys  steer' || fail "the panel does not list the keys"
steady 3
paused=$(pane)
tmux_ send-keys -t game p
wait_until 5 "the ghosts to move again" changes "$paused"
pane | grep -q Paused && fail "the panel stays after the pause"
# The 80x25 screen keeps its 25 rows: no line of hints.
pane | grep -q 'p pause' && fail "a line of hints in a terminal of 80x25"
[ "$(game_row 25 | grep -c 'dots ')" = 1 ] || fail "row 25 is not the status line"
# q is the way out: it opens the panel, which names it; q again quits. The game never sees it.
tmux_ send-keys -t game q
wait_for '║ +Paused +║'
pane | grep -q 'q  *quit' || fail "the panel opened by q does not name the quit key"
tmux_ send-keys -t game q
expect_end 0
expect_terminal_restored
[[ $(left_on_screen) =~ ^"zumidox: quit at the pause"$'\n'"1 game: "[0-9]+" of 468 dots"$ ]] \
    || fail "q at the pause left: $(left_on_screen)"

# A larger terminal shows the keys below the screen, centred under it.
play 100 30 --no-blink  # "Play again???" stands still to be read
hint=$(pane | sed -n "$((top + 26))p")
[[ $hint =~ ^\ +arrow\ keys\ steer\ +p\ pause\ +q\ quit\ +Ctrl-Z\ suspend$ ]] \
    || fail "no line of hints below the screen: '$hint'"
# At "Play again???" the line names the answers; the question's own row is the game's.
wait_for 'Play again\?\?\?' 120
wait_until 5 "the answers below the screen" pane_shows '^ +y  another game    n  enough$'
game_row 25 | grep -q '^ *dots [0-9]* *Play again???' || fail "the question's row is not the game's: $(game_row 25)"
tmux_ send-keys -t game n
expect_end 0
[[ $(left_on_screen) =~ ^"Too much for you, eh?  Try me again sometime..."$'\n'"1 game: "[0-9]+" of 468 dots"$ ]] \
    || fail "the farewell and the session's result are not left on the screen: $(left_on_screen)"

# A replay pauses too; its keys end it at the panel as well.
printf 'at q1 press 3\nat p2 press left\n' >"$work/short.script"
start_game 80 25 -- --mute --replay "$work/short.script"
wait_for 'dots 46'
tmux_ send-keys -t game p
wait_for 'Paused'
steady 1
tmux_ send-keys -t game q
expect_end 0
[ "$(left_on_screen)" = "zumidox: quit at the pause" ] || fail "q at a replay's pause left: $(left_on_screen)"

# A lost focus, as a terminal in xterm's focus mode reports it, pauses a game with
# --focus-pause only.
start_game 80 25 -- --mute
wait_for 'Z U M I'
tmux_ send-keys -t game -l $'\e[O'
holds_for 0.5 "a lost focus paused the game without --focus-pause" pane_lacks Paused
tmux_ send-keys -t game 'C-\'
expect_end 131
start_game 80 25 -- --mute --focus-pause
wait_for 'Z U M I'
tmux_ send-keys -t game -l $'\e[O'
wait_for 'Paused'
tmux_ send-keys -t game q
expect_end 0
expect_terminal_restored
echo "pause: ok"
