#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A game made into an asciicast, of a headless run and of a replay: every line is JSON with
# times that never fall, and asciinema plays it back to the picture of the trace's last
# screen, leaving the terminal as it found it: the cursor shown, the colours reset, and the
# next output on the line below the picture.
source "$(dirname "$0")/lib.sh"
command -v asciinema >/dev/null || { echo "cast: asciinema not found; run tools/install-deps.sh" >&2; exit 1; }

cat > "$work/game.script" <<'EOF'
at q1 press 2
at p2 press left
at p30 press up
at p60 press break
EOF
"$program" --headless --script "$work/game.script" --cast "$work/headless.cast" > "$work/trace" ||
    [ $? = 130 ] || fail "the headless run failed"
"$program" --replay "$work/game.script" --cast "$work/replay.cast" ||
    [ $? = 130 ] || fail "the replay's cast failed"

# The 25 glyph rows of the trace's last screen, without their trailing blanks.
want=$(awk '/^SCREEN /{at = NR} {line[NR] = $0} END {for (i = at + 1; i <= at + 25; i++) print line[i]}' \
       "$work/trace" | sed 's/ *$//')
grep -q '\*Break\*' <<< "$want" || fail "the trace does not end on *Break*"

for cast in headless replay; do
    python3 - "$work/$cast.cast" <<'EOF' || fail "$cast.cast is not a well-formed asciicast"
import json, sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
header = json.loads(lines[0])
assert header["version"] == 2 and header["width"] == 80 and header["height"] == 25, header
last = 0.0
for line in lines[1:]:
    t, kind, data = json.loads(line)
    assert kind == "o" and t >= last, line[:80]
    last = t
assert last > 1, last
EOF
    # A session that stays keeps the server up while the pane is made anew.
    tmux_ has-session -t keep 2>/dev/null || tmux_ new-session -d -s keep "$pane_stays"
    tmux_ kill-session -t game 2>/dev/null || true
    tmux_ new-session -d -s game -x 80 -y 27 "asciinema cat $work/$cast.cast; echo after the cast; $pane_stays"
    wait_for '^after the cast$'
    [ "$(pane | head -25 | sed 's/ *$//')" = "$want" ] ||
        fail "asciinema cat of $cast.cast does not end on the trace's last screen"
    [ "$(pane | sed -n 26p)" = "after the cast" ] || fail "what follows $cast.cast is not below its picture"
    [ "$(pane_format '#{cursor_flag}')" = 1 ] || fail "the cursor is still hidden after $cast.cast"
    # Colours still set would show as escapes before the text; those back to the defaults may.
    [ "$(pane -e | sed -n 26p | sed -E $'s/\e\\[(0|39|49)?m//g')" = "after the cast" ] ||
        fail "what follows $cast.cast is not in the default colours"
done
echo "cast: ok"
