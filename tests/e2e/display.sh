#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The display kind and the terminal's colours decide how the title's name (colour 14, yellow;
# bright on a monochrome display) reaches the terminal. --no-blink holds the blinking cells
# still, underlined; the farewell stays on the normal screen in its colour.
source "$(dirname "$0")/lib.sh"

esc=$'\e'
# expect_title HOW PATTERN [VAR=value ...] [-- options]: the title row, with its colours,
# matches the extended regular expression.
expect_title() {
    local how=$1 pattern=$2
    shift 2
    start_game 80 25 "$@" --mute
    wait_for 'Z U M I'
    game_row 5 -e | grep -Eq -- "$pattern" || fail "$how: title row $(game_row 5 -e | cat -v)"
}

colours_256="${esc}\\[93mZ U M I"          # bright yellow of the 16-colour palette
colours_8="${esc}\\[1m${esc}\\[33mZ"        # yellow made bright by bold
# Bold and nothing else (tmux 3.5 ends the row's capture with a reset).
mono="^ *${esc}\\[1mZ U M I [^${esc}]*D O X(${esc}\\[0?m)?$"

expect_title "a 256-colour terminal" "$colours_256"
expect_title "an 8-colour terminal" "$colours_8" TERM=screen
expect_title "--mono" "$mono" -- --mono
expect_title "a terminal without colours" "$mono" TERM=xterm-mono
expect_title "NO_COLOR" "$mono" NO_COLOR=1
expect_title "NO_COLOR empty" "$colours_256" NO_COLOR=
expect_title "--colour over NO_COLOR" "$colours_256" NO_COLOR=1 -- --colour
# A replay of a short game: three lives lost by 17 s, "Play again???" until 30 s, then the
# farewell (colour 1, blue).
printf 'at q1 press 3\nat p2 press left\nat 30000 press n\n' >"$work/lost.script"
start_game 80 25 -- --mute --no-blink --replay "$work/lost.script"
wait_for 'Play again\?\?\?' 40
first=$(pane -e)
holds_for 3 "--no-blink: the screen changed at \"Play again???\"" pane_is "$first"
grep -q "${esc}\\[4m[^P]*Play again???" <<<"$first" || fail "--no-blink: the question is not underlined: $(cat -v <<<"$first")"
expect_end 0 20
[ "$(left_on_screen)" = "Too much for you, eh?  Try me again sometime..." ] || fail "no farewell: $(left_on_screen)"
pane -e -S - | grep -q "${esc}\\[34mToo much for you" || fail "the farewell is not blue: $(pane -e -S - | cat -v)"
echo "display: ok"
