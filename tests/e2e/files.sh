#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The files and streams the program is given, case by case as a user meets them: the command
# line, the files before and after, the exit status and the shape of the message. Each case
# runs in a folder of its own ($d). A message is at most 79 columns a line and carries no raw
# control byte.
source "$(dirname "$0")/lib.sh"

game=$work/game.script
printf 'at q1 press 2\nat p40 press break\n' > "$game"
# A long trace (a screen every second), for a failure to be found long before its end.
{ printf 'at q1 press 2\n'; for s in $(seq 24); do echo "at $s screen"; done; } > "$work/long.script"
corpus=$(realpath "$(dirname "$0")/../corpus")
record=$corpus/terminal-medium-colour.script

same() { cmp -s "$1" "$2"; }
# A file name that would reset the terminal if a message printed it raw.
escape_name=$(printf 'e\033cx')
# A data folder of one record, and its game in the table --history printed to out. (A folder
# made read-only or full is mounted in a namespace of the test's own: unshare -m.)
game_name=game-20261220-101000-1.rec
in_history="mkdir -p data/zumidox; cp $record data/zumidox/$game_name"
listed="grep -q '^   1  2026-12-20 10:10 ' out"
# A WAV file whose header counts the samples it holds.
valid_wav() {
    python3 -c 'import os, sys, wave
assert 44 + 2 * wave.open(sys.argv[1]).getnframes() == os.path.getsize(sys.argv[1])' "$1"
}
size() { stat -c %s "$1"; }
# A script of 50 KB, and a run of it whose trace goes through a pipe: the run waits at the
# full pipe while the script is changed (by the command given, in the case's folder) well
# past what it has read.
presses="$(dirname "$0")/../../tools/workload.sh random 1200 > s"
played_while() {
    cp s s0
    mkfifo t
    "$program" --headless --script s > t &
    { head -c 100000; eval "$1"; cat; } < t > trace
    wait $!
}
# What the run printed, against the trace of the script as it was: all of it, or the part
# before where the run stopped.
trace_is_whole() { "$program" --headless --script s0 | cmp -s - trace; }
trace_is_cut() { "$program" --headless --script s0 > whole; [ -s trace ] && [ "$(size trace)" -lt "$(size whole)" ] && head -c "$(size trace)" whole | cmp -s - trace; }
# One byte of the script's third block changed in place.
poke() { printf x | dd of=s bs=1 seek=45000 conv=notrunc 2>/dev/null; }

# The message on stderr: the pattern (matched against its lines joined by spaces), lines that
# fit, nothing raw.
check_message() {
    local name=$1 pattern=$2 file=$3 text
    text=$(tr '\n' ' ' < "$file")
    printf '%s\n' "${text% }" | grep -Eq -- "$pattern" || fail "$name: not told /$pattern/: $(cat "$file")"
    ! awk 'length > 79' "$file" | grep -q . || fail "$name: a message line is wider than 79 columns"
    ! tr -d '\n' < "$file" | LC_ALL=C grep -q '[[:cntrl:]]' || fail "$name: a raw control byte in the message"
}
zumidox() { "$program" "$@"; }

# name | before (in $d) | arguments and redirections | status | message | after (in $d)
headless_cases=(
"a directory as the script | mkdir s | zumidox --headless --script s | 2 | ^zumidox: s: cannot read it: Is a directory$ | true"
"a read error | : | zumidox --headless --script /proc/self/mem | 2 | ^zumidox: /proc/self/mem: cannot read it: Input/output error$ | true"
"a huge line | printf '%0200000d' 0 > s | zumidox --headless --script s | 2 | ^zumidox: s:1: a line longer than 65536 bytes$ | true"
"a malformed script keeps the WAV | echo keep > w; cp w w0; echo dance > s | zumidox --headless --script s --wav w | 2 | unknown directive \"dance\"$ | same w w0"
"a WAV that cannot be made | : | zumidox --headless --script $game --wav nodir/w | 2 | ^zumidox: cannot create nodir/w: No such file or directory$ | [ ! -e nodir ]"
"the script as the WAV | cp $game s; cp s s0 | zumidox --headless --script s --wav ./s | 2 | ^zumidox: --script \"s\" and --wav \"./s\" are the same file$ | same s s0"
"the WAV as standard output | echo keep > w | zumidox --headless --script $game --wav w >>w | 2 | standard output and --wav \"w\" are the same file$ | [ \"\$(cat w)\" = keep ]"
"standard output closed | : | zumidox --headless --script $game --wav w >&- | 1 | ^zumidox: standard output is closed | [ ! -e w ]"
"standard input and error closed | : | zumidox --headless --script $game --wav w <&- 2>&- >trace | 130 | ^$ | valid_wav w && grep -q '^END' trace"
"a trace that cannot be written | : | zumidox --headless --script $work/long.script --wav w >/dev/full | 1 | ^zumidox: cannot write the trace: No space left on device$ | valid_wav w && [ \$(size w) -lt 1000000 ]"
"a WAV past the file size limit | : | ulimit -f 64; zumidox --headless --script $game --wav w >/dev/null | 1 | ^zumidox: cannot write w: File too large$ | valid_wav w && [ \$(size w) -le 65536 ]"
"an empty limit is quoted as written | echo 'limit .5' > s | zumidox --headless --script s | 2 | ^zumidox: s:1: bad limit \"\.5\"$ | true"
"an empty time is quoted as written | echo 'at t press x' > s | zumidox --headless --script s | 2 | ^zumidox: s:1: bad time \"t\"$ | true"
"a long word is cut | printf 'at 1 press %0100d\n' 0 > s | zumidox --headless --script s | 2 | unknown key \"0{40}\.\.\.\"$ | true"
"control bytes are shown escaped | printf 'at 1 press \033[2J\r\000\n' > s | zumidox --headless --script s | 2 | unknown key \"\\\\x1b\[2J\\\\r\\\\x00\"$ | true"
"a volume with a space | : | zumidox --headless --script $game --volume ' 5' | 2 | ^zumidox: --volume takes a number from 0 to 100, not \" 5\" Try 'zumidox --help'\.$ | true"
"a volume with a sign | : | zumidox --headless --script $game --volume=+5 | 2 | ^zumidox: --volume takes a number from 0 to 100, not \"\+5\" Try | true"
"an empty WAV name | : | zumidox --headless --script $game --wav '' | 2 | ^zumidox: --wav takes a file name, not an empty one Try | true"
"a cast of a record that parts from its game | awk '/ expect / && ++n == 3 { \$4 = \"0000000000000000\" } { print }' $record > r | zumidox --replay r --cast c | 3 | ^zumidox: the record r parts from the game it recorded at player step 3$ | [ -s c ]"
"a record cut in a line | head -c 5000 $record > r; cp r r0 | zumidox --replay r --cast c | 0 | ^zumidox: the record r was cut in line [0-9]+; it plays to the line before$ | same r r0 && [ -s c ]"
"a read-only data folder is still listed | $in_history | unshare -m sh -c 'mount --bind data data && mount -o remount,bind,ro data && XDG_DATA_HOME=\$PWD/data exec \"\$0\" --history' $program >out | 0 | ^$ | $listed && [ ! -e data/zumidox/index.tsv ]"
"a full data folder is still listed | mkdir data | unshare -m sh -c 'mount -t tmpfs -o size=64k tmpfs data && mkdir data/zumidox && cp \"\$1\" data/zumidox/$game_name && { dd if=/dev/zero of=data/fill bs=1k count=64 2>/dev/null; XDG_DATA_HOME=\$PWD/data exec \"\$0\" --history; }' $program $record >out | 0 | ^$ | $listed"
"a symlink at the index's temporary name | $in_history; echo keep >target | sh -c 'ln -s \"\$PWD/target\" data/zumidox/index.tsv.\$\$.new && XDG_DATA_HOME=\$PWD/data exec \"\$0\" --history' $program >out | 0 | ^$ | $listed && [ \"\$(cat target)\" = keep ] && [ -f data/zumidox/index.tsv ] && [ ! -L data/zumidox/index.tsv ]"
"a duplicated index line | $in_history; XDG_DATA_HOME=\$PWD/data zumidox --history >/dev/null; sed -n 2p data/zumidox/index.tsv >>data/zumidox/index.tsv | XDG_DATA_HOME=\$PWD/data zumidox --history >out | 0 | ^$ | $listed && ! grep -q '^ *2  ' out && [ \$(wc -l <data/zumidox/index.tsv) = 2 ]"
"a history folder named with an escape | : | XDG_DATA_HOME=/$escape_name zumidox --replay last | 2 | ^zumidox: no game in the history yet \(/e\\\\x1bcx/zumidox\)$ | true"
"a cast named with an escape | : | zumidox --replay $record --cast nodir/$escape_name | 2 | ^zumidox: cannot create nodir/e\\\\x1bcx: No such file or directory$ | true"
"a cast on the history's index | $in_history | XDG_DATA_HOME=\$PWD/data zumidox --replay $record --cast data/zumidox/index.tsv | 2 | ^zumidox: --cast \"data/zumidox/index.tsv\" is kept by the history$ | [ ! -e data/zumidox/index.tsv ]"
"a WAV on a record of the history, by a symlink | $in_history; ln -s data/zumidox link | XDG_DATA_HOME=\$PWD/data zumidox --headless --script $game --wav link/$game_name | 2 | ^zumidox: --wav \"link/$game_name\" is kept by the history$ | same data/zumidox/$game_name $record"
"a cast past the file size limit, named with an escape | : | ulimit -f 8; zumidox --replay $record --cast $escape_name | 1 | ^zumidox: cannot write e\\\\x1bcx: File too large$ | [ \$(size $escape_name) = 8192 ]"
"a script changed while it plays | $presses | played_while poke | 2 | ^zumidox: s: changed while the run read it$ | trace_is_cut"
"a script removed while it plays | $presses | played_while 'rm s' | 0 | ^$ | trace_is_whole"
"--check of the corpus | : | zumidox --check $corpus/*.script >out | 0 | ^$ | [ \$(grep -c ': [0-9]* games*, .*, checks passed$' out) = \$(ls $corpus/*.script | wc -l) ]"
"--check of an edited record | awk '/ expect / && ++n == 3 { \$4 = \"0000000000000000\" } { print }' $record > r | zumidox --check $record r >out | 3 | ^$ | grep -qx 'r: 1 game, [0-9]* of 468 dots, parts from its game at player step 3' out && grep -q 'checks passed$' out"
"--check of a record without its hashes | grep -v ' expect ' $record > r | zumidox --check r >out | 3 | ^$ | grep -q ', holds no hash to check$' out"
"--check of a record lacking a hash | sed '/^at p5 expect /d' $record > r | zumidox --check r >out | 3 | ^$ | grep -q ', player step 5 has no hash$' out"
"--check of a record cut in a line | head -c 5000 $record > r | zumidox --check r >out | 0 | ^$ | grep -Eqx 'r: 1 game, [0-9]+ of 468 dots, checks passed \(cut in line [0-9]+: checked to the line before\)' out"
"--check of a malformed file and a good one | echo dance > s | zumidox --check s $record >out | 2 | ^zumidox: s:1: unknown directive \"dance\"$ | grep -q 'checks passed$' out"
"--version to a full disk | : | zumidox --version >/dev/full | 1 | ^zumidox: cannot write standard output: No space left on device$ | true"
"--help to a full disk | : | zumidox --help >/dev/full | 1 | ^zumidox: cannot write standard output: No space left on device$ | true"
"--history to a full disk | $in_history | XDG_DATA_HOME=\$PWD/data zumidox --history >/dev/full | 1 | ^zumidox: cannot write standard output: No space left on device$ | true"
"--check to a full disk | : | zumidox --check $record >/dev/full | 1 | ^zumidox: cannot write standard output: No space left on device$ | true"
)

n=0
for row in "${headless_cases[@]}"; do
    IFS='|' read -r name before command status message after <<< "$row"
    name=$(echo $name) status=$(echo $status) message=${message# } message=${message% }
    d=$work/case$((n += 1))
    mkdir "$d"
    (cd "$d" && eval "$before") || fail "$name: the setting up failed"
    got=0
    (cd "$d" && eval "$command") 2>"$d/.stderr" || got=$?
    [ "$got" = "$status" ] || fail "$name: exit status $got, not $status: $(cat "$d/.stderr")"
    check_message "$name" "$message" "$d/.stderr"
    (cd "$d" && eval "$after") || fail "$name: the files after are not as they should be"
done
echo "files: $n headless cases ok"

# The terminal game in a tmux pane. The game runs under a file size limit when LIMIT is set
# (in 1024-byte blocks), as ulimit -f sets it.
real_program=$program
program=$work/limited
printf '#!/bin/bash\n[ -z "${LIMIT:-}" ] || ulimit -f "$LIMIT"\nexec "%s" "$@"\n' "$real_program" > "$program"
chmod +x "$program"
key() { tmux_ send-keys -t game "$@"; }
title() { wait_for 'Z U M I'; }
# Steers, each key a line of the record, until the record's failure is told in err.
steer_until_told() { key Left Right; grep -q 'File too large' err; }
# The WAV file w has reached the 100 blocks of LIMIT=100.
wav_at_limit() { [ -e w ] && [ "$(size w)" -ge 102400 ]; }

# name | before (in $d) | start_game's settings and arguments | what is done | status | left on
# the screen | after (in $d)
# (The game starts in $d, so that the messages name short paths.)
terminal_cases=(
"an unknown TERM keeps the files | echo r > r; echo w > w; cp r r0; cp w w0 | TERM=no-such -- --mute --record r --wav w | : | 2 | ^zumidox: cannot drive a terminal of type \"no-such\" \(TERM\); try TERM=xterm-256color | same r r0 && same w w0"
"a record that cannot be made keeps the WAV | echo w > w; cp w w0 | -- --mute --wav w --record nodir/r | : | 2 | ^zumidox: cannot create nodir/r: No such file or directory$ | same w w0"
"a record that takes no writes | : | -- --mute --record /dev/full | : | 2 | ^zumidox: cannot write /dev/full: No space left on device$ | true"
"the record as the WAV | echo r > r; cp r r0 | -- --mute --record r --wav ./r | : | 2 | ^zumidox: --wav \"./r\" and --record \"r\" are the same file$ | same r r0"
"a record that fails later | : | LIMIT=1 -- --mute --record r '2>err' | title; key 2; wait_until 60 'the record to fail' steer_until_told; key 'C-\\' | 1 | - | grep -qx 'zumidox: cannot write r: File too large' err && [ \$(size r) = 1024 ]"
"a WAV past the file size limit | : | LIMIT=100 -- --mute --wav w | title; key 2; wait_until 60 'the WAV at its limit' wav_at_limit; key 'C-\\' | 1 | ^zumidox: cannot write w: File too large$ | valid_wav w && [ \$(size w) = 102400 ]"
"a record cut in a line | head -c 5000 $record > r; cp r r0 | -- --mute --replay r | : | 0 | ^zumidox: end of the record r zumidox: the record r was cut in line [0-9]+; it plays to the line before$ | same r r0"
"a record named with an escape | head -c 5000 $record > $escape_name | -- --mute --replay $escape_name | : | 0 | ^zumidox: end of the record e\\\\x1bcx zumidox: the record e\\\\x1bcx was cut | true"
"--record on the history's index | $in_history; echo x > data/zumidox/index.tsv | ZUMIDOX_NO_HISTORY=1 XDG_DATA_HOME=\$PWD/data -- --mute --record data/zumidox/index.tsv | : | 2 | ^zumidox: --record \"data/zumidox/index.tsv\" is kept by the history$ | [ \"\$(cat data/zumidox/index.tsv)\" = x ]"
)
for signal in PIPE ALRM USR1 USR2 XCPU VTALRM PROF; do
    # What is left on the screen is the shell's word on the signal: no message of the game's.
    terminal_cases+=("SIG$signal | : | -- --mute | title; kill -$signal \$(game_pid) | $((128 + $(kill -l $signal))) | - | true")
done

for row in "${terminal_cases[@]}"; do
    IFS='|' read -r name before arguments actions status message after <<< "$row"
    name=$(echo $name) status=$(echo $status) message=${message# } message=${message% }
    d=$work/case$((n += 1))
    mkdir "$d"
    cd "$d"
    eval "$before" || fail "$name: the setting up failed"
    eval "start_game 80 25 $arguments"
    eval "$actions"
    expect_end "$status" 60
    expect_terminal_restored
    pane -J -S - | sed '/^\[exit [0-9]*\]$/,$d' | sed '/./,$!d' > .screen
    [ "$message" = - ] || check_message "$name" "$message" .screen
    eval "$after" || fail "$name: the files after are not as they should be"
    cd "$work"
done
echo "files: $n cases ok"
