#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The game in terminals of 80x24 and 80x23, as most terminals and tmux inside them open: a
# whole game at each size (the title, the speed, play to a loss, "Play again???", the
# farewell) and the corpus's won game replayed, never stopping for the size. Each still
# screen, compared with the same screen at 80x25, lacks only rows that carry nothing.
#   sizes.sh PROGRAM HEIGHT...      each height a test of its own, so that they run side by side
source "$(dirname "$0")/lib.sh"
record=$(dirname "$0")/../corpus/won-medium-colour.script

# carries_nothing ROW: the row of a capture shows one glyph repeated, or nothing. (Colours are
# compared only as text: tmux tells a colour once for the cells that follow, across rows.)
carries_nothing() { [ -z "${1//"${1:0:1}"/}" ]; }

# The pane's rows, its blank rows at the bottom too.
rows_shown() { pane; echo .; }

# lacks_only_empty_rows SHOT FULL: SHOT's rows are FULL's in order, less rows of FULL that
# carry nothing.
lacks_only_empty_rows() {
    local -a shot full
    mapfile -t shot <<<"$1"
    mapfile -t full <<<"$2"
    unset 'shot[-1]' 'full[-1]'
    local i=0 j=0
    for ((i = 0; i < ${#full[@]}; i++)); do
        if [ $j -lt ${#shot[@]} ] && [ "${full[i]}" = "${shot[j]}" ]; then
            j=$((j + 1))
        elif ! carries_nothing "${full[i]}"; then
            return 1
        fi
    done
    [ $j = ${#shot[@]} ]
}

# same_at_full_size HEIGHT WHAT: the still screen at this size, grown to 80x25 and back,
# lacks only rows that carry nothing.
full_matches() { lacks_only_empty_rows "$shot" "$(rows_shown)"; }
same_at_full_size() {
    # A loaded machine may hand the pane a frame in pieces: the shot is of a whole one.
    wait_until "$default_wait" "$2 at 80x$1 to reach the pane whole" pane_settles
    shot=$(rows_shown)
    [ "$(wc -l <<<"$shot")" = $(($1 + 1)) ] || fail "$2 at 80x$1: the capture has $(wc -l <<<"$shot") rows"
    resize_pane 80 25
    wait_until "$default_wait" "$2 at 80x25 to show the rows of 80x$1 and more" full_matches
    resize_pane 80 "$1"
    wait_until "$default_wait" "$2 back at 80x$1" shows "$shot"
}

shows() { [ "$(rows_shown)" = "$1" ]; }
never_too_small() { ! pane | grep -q 'needs a terminal'; }
changed() { [ "$(pane)" != "$1" ]; }

heights=("${@:2}")
[ ${#heights[@]} -gt 0 ] || { echo "usage: sizes.sh PROGRAM HEIGHT..." >&2; exit 2; }
for height in "${heights[@]}"; do
    start_game 80 "$height" -- --mute --no-blink
    wait_for 'Z U M I'
    never_too_small || fail "the title at 80x$height does not fit"
    tmux_ send-keys -t game p
    wait_for '║ +Paused +║'
    same_at_full_size "$height" "the paused title"
    tmux_ send-keys -t game p
    wait_for 'Choose speed of game:'
    same_at_full_size "$height" "the speed question"
    tmux_ send-keys -t game 3
    wait_for 'dots 468'
    never_too_small || fail "the board at 80x$height does not fit"
    board=$(pane)
    tmux_ send-keys -t game Left
    wait_until "$default_wait" "the ghosts and the face to move" changed "$board"
    tmux_ send-keys -t game p
    wait_for '║ +Paused +║'
    same_at_full_size "$height" "the paused board"
    tmux_ send-keys -t game p
    wait_for 'Play again\?\?\?' 120
    never_too_small || fail "\"Play again???\" at 80x$height does not fit"
    same_at_full_size "$height" "\"Play again???\""
    tmux_ send-keys -t game n
    expect_end 0
    expect_terminal_restored
    [ "$(left_on_screen | head -n 1)" = "Too much for you, eh?  Try me again sometime..." ] \
        || fail "80x$height: the farewell is not left on the screen: $(left_on_screen)"

    # The won game, eight times as fast: at no moment the size stops it.
    start_game 80 "$height" -- --mute --replay-speed=8 --replay "$record"
    wait_for 'dots [0-9]+' 60
    won=0
    until game_has_ended; do
        never_too_small || fail "the won game at 80x$height stopped for the size"
        pane | grep -q 'You did it!!!' && won=1
        look_again
    done
    expect_end 0
    [ $won = 1 ] || echo "sizes: 80x$height: the win's moment fell between two captures"
    left_on_screen | grep -q 'Try me again' || fail "80x$height: the won game did not end as it did"
    echo "sizes: 80x$height: ok"
done
echo "sizes: ${heights[*]}: ok"
