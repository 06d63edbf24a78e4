#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Where the game cannot play, it says why and ends with status 2 before touching the terminal:
# no terminal at all, a locale that is not UTF-8 or not installed, TERM unset, a terminal type
# ncurses does not know or one that cannot place the cursor. (No locale chosen at all is no
# reason to stop.) Each message fits in 79 columns; a missing sound device is told once, after
# the game, and not after a refusal.
source "$(dirname "$0")/lib.sh"

status=0
"$program" --mute </dev/null >/dev/null 2>"$work/stderr" || status=$?
[ $status = 2 ] || fail "without a terminal the exit status is $status, not 2"
grep -q -- '--headless' "$work/stderr" || fail "without a terminal the message does not point to --headless"

# told STATUS PATTERN [VAR=value ...] [-- options]: the game ends at once with STATUS and
# leaves the extended regular expression on the screen, in lines of at most 79 columns.
told() {
    local status=$1 pattern=$2
    shift 2
    start_game 80 25 "$@"
    expect_end "$status"
    expect_terminal_restored
    left_on_screen | tr "\n" " " | grep -Eq -- "$pattern" || fail "not told /$pattern/: $(left_on_screen)"
    ! pane -J -S - | awk 'length > 79' | grep -q . || fail "a message is wider than 79 columns: $(pane -J -S -)"
}

told 2 "character set is ANSI_X3.4-1968, not UTF-8" LANG=C LC_ALL=C -- --mute
told 2 "locale en_US.UTF-8 \(LANG\) is not installed;.*LANG=C\.UTF-8" LANG=en_US.UTF-8 LC_ALL= -- --mute
told 2 "locale xx_YY.utf8 \(LC_ALL\) is not installed;.*LC_ALL=C\.UTF-8" LC_ALL=xx_YY.utf8 -- --mute
told 2 '^zumidox: TERM is not set' TERM= -- --mute
told 2 '^zumidox: the terminal type "dumb" cannot place the cursor as the game needs; try TERM=xterm-256color' TERM=dumb -- --mute
told 2 'no-such-terminal' TERM=no-such-terminal -- --mute

# No sound device: said once when the game is over; a refusal is the only news.
start_game 80 25 SDL_AUDIODRIVER=no-such-driver
wait_for 'Z U M I'
tmux_ send-keys -t game 'C-\'
expect_end 131
[ "$(left_on_screen)" = "zumidox: no audio device: Audio target 'no-such-driver' not available
zumidox: the game played without sound; --mute skips the device" ] \
    || fail "a missing sound device is not told once: $(left_on_screen)"
told 2 '^zumidox: the terminal type "dumb"' TERM=dumb SDL_AUDIODRIVER=no-such-driver
! left_on_screen | grep -q "audio" || fail "a refusal is followed by more: $(left_on_screen)"

# With no locale chosen at all, as in a fresh machine's shell, it takes UTF-8 and plays.
start_game 80 25 LANG= LC_ALL= -- --mute
wait_for 'Z U M I'
echo "refusals: ok"
