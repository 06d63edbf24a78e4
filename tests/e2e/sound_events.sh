#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A replay's events heard through SDL's disk driver, one row of the table below each: changes
# of speed, jumps, the pause and the mute in it, Ctrl-Z and fg, the end. Across each, no step
# between two samples of the device stream is larger than the WAV's own largest edge, no sound
# starts or stops louder than twice the level at which the WAV's own sounds do, or than a
# whisper (a fade passes, a cut fails), and the stream sounds, or is silent, as the event says.
source "$(dirname "$0")/lib.sh"
record=$(dirname "$0")/../corpus/won-medium-colour.script

readonly rate=48000
# Every event is heard within this much of the stream after the screen shows it.
readonly reaction=$((rate / 2))
# A silence: a run of zeros this long at least. The record's WAV has none from its fourth
# second to its 121st (its rests ring out on the DC blocker), so in the stream there each is
# the device's own: a pause, a jump, a stop.
readonly silence_run=48
# Where the stream sounds, no silence lasts longer: a jump fades out, catches up and fades in
# again within a few hundredths of a second, and may land in one of the tunes' rests (0.18 s
# at most, at half speed).
readonly longest_silence=$((rate * 35 / 100))

# The record's own sound, from the headless run.
"$program" --headless --script "$record" --wav "$work/game.wav" >/dev/null
samples() { od -An -v -td2 -w2 | tr -d ' '; }
# The largest step between two samples on stdin, and the loudest sample beside a silence.
edges() {
    samples | awk -v run="$silence_run" '
        function abs(v) { return v < 0 ? -v : v }
        function max(a, b) { return a > b ? a : b }
        NR > 1 { step = max(step, abs($1 - last)) }
        $1 == 0 { if (zeros++ == 0) before = NR > 1 ? abs(last) : 0; last = 0; next }
        { if (zeros >= run) level = max(level, max(before, abs($1))); zeros = 0; last = $1 }
        END { if (zeros >= run) level = max(level, before); print step + 0, level + 0 }'
}
read -r wav_step wav_level < <(tail -c +45 "$work/game.wav" | edges)
# The square's amplitude is about half its largest step (a flip). Loud: half of it. A whisper:
# a fortieth of it, which a cut from the square's level to nothing is far above, and where a
# fade of a millisecond starts.
loud=$((wav_step / 4)) whisper=$((wav_step / 80))
level_bound=$((2 * wav_level > whisper ? 2 * wav_level : whisper))
echo "sound_events: the WAV's largest step $wav_step; its sounds start and stop at $wav_level," \
     "the stream's may at $level_bound"

# SDL's disk driver starts its file anew each time the device opens, and the device closes
# after a second of silence: the stream is the file followed as it grows, each new start
# added to its end (while the device sleeps, nothing of it is missed).
device="$work/device.raw" stream="$work/stream.raw"
: >"$device"  # there from the start, so that the follower is told of each write
tail -F -s 0.05 -c +1 "$device" >"$stream" 2>"$work/follow.log" &
follower=$!
trap 'kill "$follower" 2>/dev/null; cleanup' EXIT
stream_size() { echo $(( $(stat -c %s "$stream") / 2 )); }
# The stream's samples from sample $1 on.
stream_from() { tail -c +$(($1 * 2 + 1)) "$stream" | samples; }
# The stream holds $2 samples from $1 on, of which $3 are loud.
sounds_from() {
    [ "$(stream_size)" -ge $(($1 + $2)) ] &&
        stream_from "$1" | awk -v a="$loud" -v n="$3" '$1 > a || $1 < -a { k++ } END { exit !(k >= n) }'
}
# The stream has grown by $2 samples since sample $1 and ends in a silence that long, or it
# ends in a second of silence (the device is asleep, and the stream stands).
silent_from() {
    local grown=$(($(stream_size) - $1))
    tail -c $((rate * 2)) "$stream" | samples | awk -v n="$2" -v grown="$grown" -v asleep="$rate" '
        $1 == 0 { z++; next } { z = 0 } END { exit !(z >= n && grown >= n || z >= asleep) }'
}

# The replay's line below the screen: its time in seconds, its speed, whether it is paused.
line() { pane | grep -E '^ *[0-9]+:[0-9]{2}  x' | head -n 1 || true; }
shown_time() { line | awk '{ split($1, t, ":"); print t[1] * 60 + t[2] }'; }
past_second() { local t; t=$(shown_time); [ -n "$t" ] && [ "$t" -ge "$1" ]; }
before_second() { local t; t=$(shown_time); [ -n "$t" ] && [ "$t" -le "$1" ]; }
speed_is() { line | grep -Eq "  x$1   - "; }
paused() { line | grep -q '  paused'; }
going() { line | grep -Eq '  x[0-9.]+   - ' && ! pane_shows 'Paused'; }
jumped_on() { past_second $((time_before + 9)) && going; }
jumped_back() { before_second $((time_before - 9)) && going; }
muted() { pane_shows 'm +sound on'; }
unmuted() { pane_shows 'm +sound off'; }
stopped() { at_prompt && pane_shows 'Stopped'; }

# What happens | the keys, a line for the shell ($) or a signal (!) | what the screen shows then | the stream
# then: sound, silence, or it stands (the game stopped or ended; it stood silent). A cut in
# one of the tune's rests would be too quiet to tell from a fade, so the events that silence
# a sound come where the title's tunes sound on and on, from its fourth second to its
# eighth, watched half as fast (a jump back lands there again).
rows=(
    "the replay at its own speed |       | going        | sound"
    "half speed                  | -     | speed_is 0.5 | sound"
    "the pause                   | p     | paused       | silence"
    "going on                    | p     | going        | sound"
    "the pause again             | p     | paused       | silence"
    "the mute in the pause       | m     | muted        | silence"
    "going on muted              | p     | going        | silence"
    "a pause to unmute           | p     | paused       | silence"
    "the sound on in the pause   | m     | unmuted      | silence"
    "going on with sound         | p     | going        | sound"
    "Ctrl-Z                      | C-z   | stopped      | stands"
    "fg                          | \$fg  | going        | sound"
    "SIGTSTP from outside        | !TSTP | stopped      | stands"
    "fg again                    | \$fg  | going        | sound"
    "a jump on                   | Right | jumped_on    | sound"
    "a jump back                 | Left  | jumped_back  | sound"
    "back to its own speed       | +     | speed_is 1   | sound"
    "twice as fast, silent       | +     | speed_is 2   | silence"
    "its own speed again         | -     | speed_is 1   | sound"
    "the end                     | q     | at_prompt    | stands"
)

start_shell
tmux_ resize-window -t game -x 80 -y 26  # a row below the screen for the replay's line
type_line "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$device XDG_DATA_HOME=$work/data $program --replay $record"
# From its fourth second every silence in the stream is the device's (see silence_run).
wait_until 30 "the replay's fourth second" past_second 4

marks=()
for row in "${rows[@]}"; do
    IFS='|' read -r what keys until expect <<<"$row"
    read -r what <<<"$what"; read -r keys <<<"$keys"; read -r expect <<<"$expect"
    time_before=$(shown_time)
    sent=$(stream_size)
    case ${#marks[@]}:$keys in
        0:*) sent=0 ;;  # the first row holds the stream from its start, and sends nothing
        *:'$'*) type_line "${keys#$}" ;;
        *:'!'*) kill -"${keys#!}" "$(game_pid)" ;;
        *) tmux_ send-keys -t game "$keys" ;;
    esac
    # shellcheck disable=SC2086
    wait_until "$default_wait" "the screen after: $what" $until
    seen=$(stream_size)
    case $expect in
        sound) wait_until "$default_wait" "sound after: $what" sounds_from "$seen" $((reaction + rate / 2)) $((rate / 10)) ;;
        silence) wait_until "$default_wait" "silence after: $what" silent_from "$seen" $((rate / 5)) ;;
    esac
    marks+=("$sent $seen $expect $what")
done
expect_shell_end 0

# The device's last file is the stream's end, once the follower has it all.
followed() {
    local n
    n=$(stat -c %s "$device")
    [ "$(stream_size)" -ge $((n / 2)) ] && cmp -s <(tail -c "$n" "$device") <(tail -c "$n" "$stream")
}
wait_until "$default_wait" "the stream to be followed to its end" followed
echo "sound_events: the device opened $(($(grep -c 'truncated' "$work/follow.log") + 1)) times"

# A row's part of the stream runs from its keys to the next row's. What the stream does
# after an event is found from when the screen shows it: at a stop the disk driver keeps the
# last moments of the stream in its buffer, so the silence before a stop may come after fg.
printf '%s\n' "${marks[@]}" >"$work/marks"
# After the stream, the device is closed: silence.
{ stream_from 0; printf '0\n%.0s' $(seq "$silence_run"); } | awk -v step_bound="$wav_step" -v level_bound="$level_bound" -v loud="$loud" \
    -v run="$silence_run" -v reaction="$reaction" -v longest_silence="$longest_silence" \
    -v marks="$work/marks" -v rate="$rate" -v fade=$((rate / 200)) '
    function abs(v) { return v < 0 ? -v : v }
    function max(a, b) { return a > b ? a : b }
    function ms(n) { return sprintf("%.0f ms", n * 1000 / rate) }
    function row_of(k,   r) { for (r = rows; r > 1 && k < sent[r]; r--); return r }
    BEGIN {
        while ((getline line < marks) > 0) {
            split(line, f, " ")
            rows++; sent[rows] = f[1]; seen[rows] = f[2]; expect[rows] = f[3]
            name[rows] = substr(line, length(f[1] f[2] f[3]) + 4)
        }
        row = 1
    }
    {
        n = NR - 1
        s[n] = $1
        while (row < rows && n >= sent[row + 1]) row++
        if (n > 0) step[row] = max(step[row], abs($1 - s[n - 1]))
        if ($1 == 0) { if (zeros++ == 0) { before = n > 0 ? abs(s[n - 1]) : 0; from = n }; next }
        # A silence ends: the levels at both its sides, each in the row it falls in.
        if (zeros >= run) {
            level[row_of(from)] = max(level[row_of(from)], before)
            level[row] = max(level[row], abs($1))
        }
        zeros = 0
    }
    END {
        total = NR
        if (zeros >= run) level[row_of(from)] = max(level[row_of(from)], before)
        zeros = 0
        for (r = 1; r <= rows; r++) {
            next_keys = r < rows ? sent[r + 1] : total
            if (expect[r] == "sound") {
                for (k = seen[r]; k < total && abs(s[k]) <= loud; k++);
                moment = k
                for (k = seen[r]; k < next_keys; k++)
                    if (s[k] == 0) longest = max(longest, ++silence); else silence = 0
                heard = sprintf("sound %s after the screen, its longest silence %s", ms(moment - seen[r]), ms(longest))
                bad = moment > seen[r] + reaction || longest > longest_silence
                longest = silence = 0
            } else {
                # From the start of a silence the screen came in (as when the device sleeps).
                for (k = seen[r]; k > 0 && s[k - 1] == 0; k--);
                for (; k < total && (s[k] != 0 || ++zeros < run); k++) if (s[k] != 0) zeros = 0
                moment = k - run + 1
                zeros = 0
                # It lasts until the next keys for a sound (or as long as it is, at a stop).
                for (q = r + 1; q <= rows && expect[q] != "sound"; q++);
                until_sound = q <= rows ? max(sent[q], moment + run) : total
                for (k = moment; k < total && s[k] == 0; k++);
                # The sound it silenced, as loud as it was just before.
                for (j = max(0, moment - 2 * fade); j < moment; j++) was = max(was, abs(s[j]))
                heard = sprintf("silent %s after the screen, for %s, after sound at %d", ms(moment - seen[r]), ms(k - moment), was)
                bad = moment > seen[r] + reaction || k < until_sound
                was = 0
            }
            printf "%-28s step %5d, starts or stops at %4d; %s\n", name[r], step[r], level[r], heard
            if (bad || step[r] > step_bound || level[r] > level_bound) { print "  ^ not as it should be"; failed = 1 }
        }
        exit failed
    }' >"$work/table" || { cat "$work/table" >&2; fail "the device stream across the events is not as it should be"; }
cat "$work/table"
echo "sound_events: ok"
