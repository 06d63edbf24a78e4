#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A game watched from a second terminal as it is played: --watch last shows each of its steps
# within a second (what it held before the watcher came is played at once), and ends with
# it. A record that no game writes any more is watched as --replay plays it.
source "$(dirname "$0")/lib.sh"

# The watcher's pane, beside the game's: the same settings, the same data folder.
start_watch() {
    tmux_ kill-session -t watch 2>/dev/null || true
    tmux_ new-session -d -s watch -x 80 -y 25 \
        "env LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=tmux-256color XDG_DATA_HOME=$work/data $program --mute --watch $*;
         echo \"[exit \$?]\"; $pane_stays"
}
watch_pane() { tmux_ capture-pane -p -t watch; }
# The dots left as a pane's status line shows them.
dots_of() { sed -n 's/^dots \([0-9]*\) .*/\1/p' | head -n 1; }
now_ms() { echo $(( ${EPOCHREALTIME/./} / 1000 )); }

start_game 80 25 -- --mute
wait_for 'Choose speed of game:'
tmux_ send-keys -t game 2
wait_for 'dots 468'
tmux_ send-keys -t game Left
wait_for 'dots 46[0-7]'
start_watch last

# At each turn, the dots the game shows are shown by the watcher within a second (or fewer:
# the game goes on eating meanwhile).
arrows=(Up Right Down Left Down Right Up Left)
for turn in "${arrows[@]}"; do
    tmux_ send-keys -t game "$turn"
    let_time_pass 0.3  # the player's pace between turns
    game_dots=$(pane | dots_of)
    [ -n "$game_dots" ] || fail "the game's pane shows no dots"
    seen=$(now_ms)
    until watched=$(watch_pane | dots_of) && [ -n "$watched" ] && [ "$watched" -le "$game_dots" ]; do
        [ $(( $(now_ms) - seen )) -lt 1000 ] || {
            tmux_ capture-pane -p -t watch >&2
            fail "the watcher showed dots ${watched:-none} a second after the game showed $game_dots"
        }
        look_again
    done
done

# The game ends (*Break*), and so does the watcher, as the replay of that record would.
tmux_ send-keys -t game C-c
expect_end 130
deadline=$((SECONDS + default_wait))
until watch_pane | grep -q '^\[exit 130\]$'; do
    [ $SECONDS -lt $deadline ] || { watch_pane >&2; fail "the watcher did not end with the game"; }
    look_again
done
watch_pane | grep -q '\*Break\*' || fail "the watcher did not show the game's end: $(watch_pane)"

# A record cut short that no game writes: played at its own pace to its end, then told.
record=$(realpath "$(dirname "$0")/../corpus/terminal-medium-colour.script")
head -n 30 "$record" >"$work/cut.rec"
start_watch "$work/cut.rec"
deadline=$((SECONDS + 60))
until watch_pane | grep -q '^\[exit 0\]$'; do
    [ $SECONDS -lt $deadline ] || { watch_pane >&2; fail "the watch of a finished record did not end"; }
    look_again
done
watch_pane | grep -qF "zumidox: end of the record $work/cut.rec" || fail "the end of the record is not told: $(watch_pane)"
echo "watch: ok"
