#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every way out of a game hands the terminal back in its normal state, with the conventional
# exit status: *Break* (130), Ctrl-\ (131, as SIGQUIT), SIGHUP (129), SIGTERM (143), and a
# crash, which restores the terminal before the signal ends the program.
source "$(dirname "$0")/lib.sh"

# Ctrl-C at a question is a break key press that the question ignores; during play it ends
# the game with *Break* at the next sound.
start_game 80 25 --mute
wait_for 'Choose speed of game:'
# Had the Ctrl-C ended the program, the 3 after it would find no board to start.
tmux_ send-keys -t game C-c 3
wait_for 'dots 468'
face_moved() { [ "$(column_of ☺ 19)" != 39 ]; }
tmux_ send-keys -t game Right
wait_until "$default_wait" "the face to move" face_moved
tmux_ send-keys -t game C-c
expect_end 130
expect_terminal_restored
[[ $(left_on_screen) =~ ^"*Break*"$'\n'"1 game: "[0-9]+" of 468 dots"$ ]] \
    || fail "*Break* and the session's result are not left on the screen: $(left_on_screen)"

start_game 80 25 --mute
wait_for 'Z U M I'
tmux_ send-keys -t game 'C-\'
expect_end 131
expect_terminal_restored
[ -z "$(left_on_screen)" ] || fail "Ctrl-\\ left text behind: $(left_on_screen)"

for signal in HUP:129 TERM:143 SEGV:139; do
    start_game 80 25 --mute
    wait_for 'Z U M I'
    kill -s "${signal%:*}" "$(game_pid)"
    expect_end "${signal#*:}"
    expect_terminal_restored
done
echo "ends: ok"
