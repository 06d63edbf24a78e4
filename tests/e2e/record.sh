#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A game recorded in the terminal and played again from its record: headless it is the same
# game to the farewell, with the screen the terminal showed at "Play again???"; --replay shows
# that screen again at the game's own pace; a press moved in the record parts from the game.
# The keys that end a replay, the end of a record, and the files that are refused.
source "$(dirname "$0")/lib.sh"

record="$work/game.rec"

# The game's rows at "Play again???", without trailing blanks. The question blinks: the pane
# is taken until it shows the text (every blinking cell is in its shown half then).
play_again_screen() {
    wait_for 'Play again\?\?\?' 120
    local shot deadline=$((SECONDS + 5))
    until shot=$(pane) && grep -q 'Play again???' <<<"$shot"; do
        [ $SECONDS -lt $deadline ] || fail "\"Play again???\" stayed hidden"
        look_again
    done
    sed 's/ *$//' <<<"$shot"
}

# What the program left on the normal screen, with its long lines joined again.
told() { pane -J -S - | sed '/^\[exit [0-9]*\]$/,$d' | sed '/./,$!d'; }

# headless SCRIPT: runs it, with the trace in $work/trace and the exit status in $status.
headless() {
    status=0
    "$program" --headless --script "$1" >"$work/trace" 2>"$work/stderr" || status=$?
}

# A short game at fast speed: the face goes left, then turns through a fixed round of arrows
# until the ghosts have taken its three lives (a face that stands still may be out of their
# reach). The lives on row 25 give way to the blinking "Play again???" then.
start_game 80 25 -- --mute --record "$record"
wait_for 'Choose speed of game:'
tmux_ send-keys -t game 3
wait_for 'dots 468'
tmux_ send-keys -t game Left
arrows=(Up Right Down Left Down Right Up Left)
turn=0
deadline=$((SECONDS + 200))
while game_row 25 | grep -q '☺'; do
    [ $SECONDS -lt $deadline ] || fail "the ghosts took no three lives in 200 s"
    let_time_pass 0.4  # the player's pace between turns
    tmux_ send-keys -t game "${arrows[turn++ % ${#arrows[@]}]}"
done
shown=$(play_again_screen)
# The player thinks a while: the replay shows the question as long, long enough to be seen.
let_time_pass 2
tmux_ send-keys -t game n
expect_end 0
[ "$(left_on_screen | head -n 1)" = "Too much for you, eh?  Try me again sometime..." ] \
    || fail "the recorded game did not end with the farewell: $(left_on_screen)"
grep ' press ' "$record" | sed -n '1p;$p' | tr '\n' ' ' | grep -Eq '^at [0-9]+t press 3 at [0-9]+t press n $' \
    || fail "the record does not hold the speed and the answer: $(grep ' press ' "$record")"
grep -q '^display colour$' "$record" || fail "the record does not name the display kind"

headless "$record"
[ $status = 0 ] || fail "the record ran headless with status $status: $(cat "$work/stderr")"
[[ "$(tail -n 1 "$work/trace")" =~ ^END\ [0-9]+\ farewell$ ]] \
    || fail "the record's headless run ended with: $(tail -n 1 "$work/trace")"
[ "$(grep -c "^E [0-9]* caught$" "$work/trace")" -ge 3 ] || fail "the headless run did not lose the three lives"

# The screen of the first "Play again???" (question 2), as the headless run shows it.
{ cat "$record"; echo 'at q2 screen'; } >"$work/at-q2.rec"
headless "$work/at-q2.rec"
headless_screen=$(awk '/^SCREEN / { if (++n == 1) { rows = 25; next } } rows > 0 { print; rows-- }' "$work/trace" \
    | sed 's/ *$//')
[ "$headless_screen" = "$shown" ] || fail "the headless screen at question 2 differs from the terminal's:
$(diff <(echo "$shown") <(echo "$headless_screen"))"

start_game 80 25 -- --mute --replay "$record"
replayed=$(play_again_screen)
[ "$replayed" = "$shown" ] || fail "the replay's screen at \"Play again???\" differs:
$(diff <(echo "$shown") <(echo "$replayed"))"
expect_end 0
expect_terminal_restored
[ "$(left_on_screen)" = "Too much for you, eh?  Try me again sometime..." ] \
    || fail "the replay did not end with the farewell: $(left_on_screen)"

# The first turn a second later, still before the next: the face stands still where it moved.
awk '/ press / && ++n == 2 { split($2, t, "t"); $2 = (t[1] + 1193180) "t" } { print }' "$record" >"$work/moved.rec"
headless "$work/moved.rec"
[ $status = 3 ] || fail "the record with a moved press ran with status $status"
[[ "$(tail -n 1 "$work/trace")" =~ ^END\ [0-9]+\ desync\ p[0-9]+$ ]] \
    || fail "the record with a moved press ended with: $(tail -n 1 "$work/trace")"
step=$(tail -n 1 "$work/trace" | sed 's/.* p//')
start_game 80 25 -- --mute --replay "$work/moved.rec"
expect_end 3 60
expect_terminal_restored
told | grep -qF "zumidox: the record $work/moved.rec parts from the game it recorded at player step $step" \
    || fail "the replay of a moved press does not tell where it parts: $(told)"

# Keys end a replay: q and Esc with 0, Ctrl-C and Ctrl-\ as their signals; the others are
# not the game's, so the replay goes on past them to the game.
start_game 80 25 -- --mute --replay "$record"
wait_for 'Z U M I'
tmux_ send-keys -t game x Left 1 y
wait_for 'dots 4[0-9][0-9]'
tmux_ send-keys -t game q
expect_end 0
expect_terminal_restored
for pair in q:0 Escape:0 C-c:130 'C-\:131'; do
    start_game 80 25 -- --mute --replay "$record"
    wait_for 'Z U M I'
    tmux_ send-keys -t game "${pair%:*}"
    expect_end "${pair##*:}"
    expect_terminal_restored
    [ -z "$(left_on_screen)" ] || fail "${pair%:*} left text behind: $(left_on_screen)"
done

# A record without presses ends where its game first waits for one: at the speed question.
grep -v ' press ' "$record" >"$work/no-presses.rec"
start_game 80 25 -- --mute --replay "$work/no-presses.rec"
expect_end 0
expect_terminal_restored
[ "$(told)" = "zumidox: end of the record $work/no-presses.rec" ] || fail "the end of the record is not told: $(told)"

# Refused before the terminal is touched: a record that cannot be made, a replay that is
# malformed or missing.
start_game 80 25 -- --mute --record "$work/no-such-folder/game.rec"
expect_end 2
told | grep -qF "zumidox: cannot create $work/no-such-folder/game.rec: No such file" \
    || fail "a record that cannot be made is not told: $(told)"
printf 'display mono\nat 5 press shift\n' >"$work/bad.rec"
for file in "$work/bad.rec:2: unknown key" "$work/missing.rec: cannot open"; do
    start_game 80 25 -- --mute --replay "${file%%:*}"
    expect_end 2
    told | grep -qF "zumidox: $file" || fail "a bad replay file is not told: $(told)"
done
echo "record: ok"
