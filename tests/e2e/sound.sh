#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The sound: SDL2 is not linked and loads only for the sound device, never for --version or a
# headless run; a pause in the middle of a tune (the terminal made too small) fades the device
# stream out and in again, through SDL's disk driver; after Ctrl-\ the WAV runs to the end.
source "$(dirname "$0")/lib.sh"

if readelf -d "$program" | grep NEEDED | grep -i sdl; then fail "the program is linked with SDL2"; fi
printf 'at q1 press 2\nat p2 press left\nat p20 press up\nat p26 press right\nat p40 press down\nat q2 press n\n' > "$work/run.script"
for run in "--version" "--headless --script $work/run.script"; do
    # shellcheck disable=SC2086
    LD_DEBUG=libs "$program" $run 2>"$work/loaded" >/dev/null
    ! grep -q 'libSDL2' "$work/loaded" || fail "zumidox $run loads SDL2"
done

# The samples of a raw 16-bit file, one a line.
samples() { od -An -v -td2 -w2 "$1" | tr -d ' '; }
# How many samples of the raw file stand out of the silence.
loud_samples() { [ -f "$1" ] && samples "$1" | awk '$1 > 2000 || $1 < -2000 { n++ } END { print n + 0 }' || echo 0; }
raw_size() { stat -c %s "$work/device.raw" 2>/dev/null || echo 0; }
grown_by() { [ "$(raw_size)" -ge $(($1 + $2)) ]; }
sounding() { [ "$(loud_samples "$work/device.raw")" -gt 4800 ]; }

start_game 80 25 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/device.raw" -- --volume 100 --wav "$work/game.wav"
wait_until 20 "the title tune in the device stream" sounding
tmux_ resize-window -t game -x 60 -y 20
wait_for 'needs a terminal of 80x25'
paused_at=$(raw_size)
# Not a whole second: after a second of silence the device closes, and SDL's disk driver
# starts its file anew when it opens again.
wait_until 10 "0.7 s of the device stream in the pause" grown_by "$paused_at" 67200
tmux_ resize-window -t game -x 80 -y 25
wait_for 'Paused'  # grown back, the game waits for the player
tmux_ send-keys -t game p
wait_for 'Z U M I'
resumed_at=$(raw_size)
wait_until 10 "half a second after the pause" grown_by "$resumed_at" 48000
tmux_ send-keys -t game 'C-\'
expect_end 131

# The pause is the first run of zeros of half a second or more after loud sound that lasts
# past the moment the pause was seen (the tune may be resting when it begins, and a loaded
# machine may see the pause after one of the tune's own long rests); just before it, and just
# after it, the sound is faded to a whisper.
samples "$work/device.raw" | awk -v seen="$((paused_at / 2))" '
    function abs(v) { return v < 0 ? -v : v }
    { s[NR] = $1 }
    END {
        for (n = 1; n <= NR; n++) {
            if (s[n] != 0) { if (run >= 24000 && n > seen && loud > 0 && abs(s[start - 1]) < 2000) { found = 1; stop = n; break } run = 0; if (abs(s[n]) > 8000) loud = n; continue }
            if (run++ == 0) start = n
            if (run > longest) { longest = run; longest_start = start; loud_before_longest = loud }
        }
        if (!found) {
            printf "no pause after loud sound in the device stream: the longest run of zeros, %d samples, ", longest
            printf "starts at sample %d of %d, after %d; the last loud sample before it is %d\n", longest_start, NR, s[longest_start - 1], loud_before_longest
            exit 1
        }
        for (k = start - 48; k < start; k++) before = before > abs(s[k]) ? before : abs(s[k])
        # The tune may rest near the pause: its level is the loudest of a quarter second on each side.
        for (k = start - 12000; k < start - 500; k++) if (k >= 1) sound_before = sound_before > abs(s[k]) ? sound_before : abs(s[k])
        for (k = stop; k < stop + 48; k++) after = after > abs(s[k]) ? after : abs(s[k])
        for (k = stop + 500; k < stop + 12000 && k <= NR; k++) sound_after = sound_after > abs(s[k]) ? sound_after : abs(s[k])
        printf "pause of %d samples: %d before it, %d just before, %d just after, %d after\n", stop - start, sound_before, before, after, sound_after
        if (before * 6 > sound_before || after * 6 > sound_after) { print "the pause is not faded"; exit 1 }
    }' > "$work/pause" || fail "$(cat "$work/pause")"
cat "$work/pause"

# The WAV runs to the end of the program: past the pause and the half second after it.
wav_seconds=$(( ($(stat -c %s "$work/game.wav") - 44) / 96000 ))
[ "$wav_seconds" -ge 2 ] || fail "the WAV holds $wav_seconds s, not all of the game's time"
echo "sound: ok"
