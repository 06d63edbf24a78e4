#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every terminal game is kept in the data folder: two games leave two records, --history lists
# them, --replay last plays the second; --no-history and ZUMIDOX_NO_HISTORY keep none.
source "$(dirname "$0")/lib.sh"
data=$work/data

# play DISPLAY [settings...]: a game at slow speed, a step to the left, then *Break*.
play() {
    local display=$1
    shift
    start_game 80 25 "$@" -- --mute "--$display"
    wait_for 'Choose speed of game:' 15
    tmux_ send-keys -t game 1
    wait_for 'dots 468'
    tmux_ send-keys -t game Left
    wait_for 'dots 46[0-7]' 15
    tmux_ send-keys -t game C-c
    expect_end 130
}

play mono "XDG_DATA_HOME=$data"
play colour "XDG_DATA_HOME=$data"
[ "$(ls "$data/zumidox/"*.rec | wc -l)" = 2 ] || fail "two games did not leave two records: $(ls "$data/zumidox")"
listing=$(XDG_DATA_HOME=$data "$program" --history)
grep -Eq '^ +1 .* slow +mono ' <<< "$listing" || fail "--history does not list the first game: $listing"
grep -Eq '^ +2 .* slow +colour ' <<< "$listing" || fail "--history does not list the second game: $listing"

# The second game was in colour: its replay is too.
start_game 80 25 "XDG_DATA_HOME=$data" -- --mute --replay last
wait_for 'dots 4'
pane -e | grep -Eq $'\e\\[(3[0-7]|9[0-7]|38;5;[0-9]+)m' || fail "--replay last does not show the colour game"
tmux_ send-keys -t game q
expect_end 0

for off in "ZUMIDOX_NO_HISTORY=1 --" "-- --no-history"; do
    rm -rf "$data"
    start_game 80 25 "XDG_DATA_HOME=$data" $off --mute
    wait_for 'Choose speed of game:' 15
    tmux_ send-keys -t game 'C-\'
    expect_end 131
    [ ! -e "$data/zumidox" ] || fail "a history was kept with $off"
done
echo "history: ok"
