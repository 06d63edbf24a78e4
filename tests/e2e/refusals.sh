#!/usr/bin/env bash
# Where the game cannot play, it says why and ends with status 2 before touching the terminal:
# no terminal at all, a locale that is not UTF-8, a terminal type ncurses does not know.
source "$(dirname "$0")/lib.sh"

status=0
"$program" --mute </dev/null >/dev/null 2>"$work/stderr" || status=$?
[ $status = 2 ] || fail "without a terminal the exit status is $status, not 2"
grep -q -- '--headless' "$work/stderr" || fail "without a terminal the message does not point to --headless"

start_game 80 25 LANG=C LC_ALL=C -- --mute
expect_end 2
left_on_screen | grep -q 'UTF-8' || fail "a C locale is not told as such"
expect_terminal_restored

start_game 80 25 TERM=no-such-terminal -- --mute
expect_end 2
left_on_screen | grep -q 'no-such-terminal' || fail "an unknown TERM is not told as such"
echo "refusals: ok"
