#!/usr/bin/env bash
# The display kind and the terminal's colours decide how the title's name (colour 14, yellow;
# bright on a monochrome display) reaches the terminal.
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
mono="^ *${esc}\\[1mZ U M I [^${esc}]*D O X$"  # bold and nothing else

expect_title "a 256-colour terminal" "$colours_256"
expect_title "an 8-colour terminal" "$colours_8" TERM=screen
expect_title "--mono" "$mono" -- --mono
expect_title "a terminal without colours" "$mono" TERM=xterm-mono
expect_title "NO_COLOR" "$mono" NO_COLOR=1
expect_title "NO_COLOR empty" "$colours_256" NO_COLOR=
expect_title "--colour over NO_COLOR" "$colours_256" NO_COLOR=1 -- --colour
echo "display: ok"
