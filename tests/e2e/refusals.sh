#!/usr/bin/env bash
# Where the game cannot play, it says why and ends with status 2 before touching the terminal:
# no terminal at all, a locale that is not UTF-8, a terminal type ncurses does not know.
# (No locale chosen at all is no reason to stop.)
source "$(dirname "$0")/lib.sh"

status=0
"$program" --mute </dev/null >/dev/null 2>"$work/stderr" || status=$?
[ $status = 2 ] || fail "without a terminal the exit status is $status, not 2"
grep -q -- '--headless' "$work/stderr" || fail "without a terminal the message does not point to --headless"

start_game 80 25 LANG=C LC_ALL=C -- --mute
expect_end 2
left_on_screen | grep -q 'UTF-8' || fail "a C locale is not told as such"
expect_terminal_restored

# With no locale chosen at all, as in a fresh machine's shell, it takes UTF-8 and plays.
start_game 80 25 LANG= LC_ALL= -- --mute
wait_for 'Z U M I'

start_game 80 25 TERM=no-such-terminal -- --mute
expect_end 2
left_on_screen | grep -q 'no-such-terminal' || fail "an unknown TERM is not told as such"
echo "refusals: ok"
