# SPDX-License-Identifier: MIT
# Shared by the end-to-end scripts: a private tmux server, one pane that runs the game in a
# UTF-8 locale on a 256-colour terminal, and waits on what the pane shows. Sourced with the
# program's path as $1.
set -euo pipefail
export LC_ALL=C.UTF-8  # so that bash counts columns in characters

program=$(realpath "$1")
work=$(mktemp -d)
socket="$work/tmux.socket"  # private to this run, removed with $work
printf 'set -g default-terminal tmux-256color\nset -g status off\n' > "$work/tmux.conf"

tmux_() { tmux -S "$socket" -f "$work/tmux.conf" "$@"; }

# The only waits for a fixed time, each named for what it is.
# look_again: the time between two looks at what a wait expects.
look_again() { sleep 0.05; }
# let_time_pass SECONDS: a stretch of time the test is about: a pause's length, a player's
# pace or thinking, a stop from outside.
let_time_pass() { sleep "$1"; }
# The last command of a pane, which keeps it open (and what it shows) until the server goes.
pane_stays='exec sleep 3600'
cleanup() {
    tmux_ kill-server 2>/dev/null || true
    # A game that ends on the hangup may still be writing its history in there.
    local deadline=$((SECONDS + 10))
    until rm -rf "$work" 2>/dev/null || [ $SECONDS -ge $deadline ]; do look_again; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    echo "--- the pane shows:" >&2
    tmux_ capture-pane -p -t game >&2 2>/dev/null || true
    exit 1
}

# start_game WIDTH HEIGHT [VAR=value ...] [--] [options ...]: a fresh pane running the game
# from a shell, which tells the exit status and stays, so that the terminal's state after the
# game can be looked at. Its history goes into the run's own folder, never the user's.
start_game() {
    width=$1 height=$2
    shift 2
    local settings=() options=()
    while [ $# -gt 0 ] && [[ $1 == *=* ]]; do settings+=("$1"); shift; done
    [ "${1:-}" = -- ] && shift
    options=("$@")
    # A session that stays keeps the server up while the game's pane is made anew.
    tmux_ has-session -t keep 2>/dev/null || tmux_ new-session -d -s keep "$pane_stays"
    tmux_ kill-session -t game 2>/dev/null || true
    tmux_ new-session -d -s game -x "$width" -y "$height" \
        "env LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=tmux-256color XDG_DATA_HOME=$work/data ${settings[*]} $program ${options[*]};
         echo \"[exit \$?]\"; $pane_stays"
    top=$(( (height - 25) / 2 )) left=$(( (width - 80) / 2 ))
}

# start_shell: a fresh pane with an interactive shell that has job control, at a prompt.
start_shell() {
    tmux_ has-session -t keep 2>/dev/null || tmux_ new-session -d -s keep "$pane_stays"
    tmux_ kill-session -t game 2>/dev/null || true
    tmux_ new-session -d -s game -x 80 -y 25 \
        "env LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=tmux-256color PS1='$ ' bash --norc --noprofile -i"
    top=0 left=0
    wait_until "$default_wait" "the prompt" at_prompt
}
# type_line TEXT: a command line for the shell.
type_line() { tmux_ send-keys -t game -l "$1"; tmux_ send-keys -t game Enter; }
at_prompt() { [ "$(pane | sed '/^$/d' | tail -n 1)" = '$' ]; }
# The shell's word on how the game ended (after a stop the shell has its own).
expect_shell_end() {
    wait_until "$default_wait" "the prompt" at_prompt
    type_line 'echo "[exit $?]"'
    expect_end "$1"
}

pane() { tmux_ capture-pane -p -t game "$@"; }
# Row r (1 to 25) of the game's screen, as text or (with -e) with its colours.
game_row() {
    local r=$1
    shift
    pane "$@" | sed -n "$((r + top))p"
}
pane_format() { tmux_ display -p -t game "$1"; }
# resize_pane WIDTH HEIGHT: the window takes the size, and so does the game's terminal. tmux
# tells the pane's terminal a new size up to a quarter second after its own picture takes it;
# until then the game still draws for the old one.
resize_pane() {
    tmux_ resize-window -t game -x "$1" -y "$2"
    local tty
    tty=$(pane_format '#{pane_tty}')
    wait_until "$default_wait" "the game's terminal to be $1x$2" pty_is "$tty" "$2 $1"
}
pty_is() { [ "$(stty size <"$1")" = "$2" ]; }

# Every wait polls the pane until what it expects shows, with a deadline generous enough for
# a loaded machine; nothing waits for a fixed time.
default_wait=20

# wait_until SECONDS WHAT COMMAND...: until the command succeeds. Gives up at once when the
# game has ended without it.
wait_until() {
    local seconds=$1 what=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        game_has_ended && ! "$@" && fail "the game ended before $what"
        [ $SECONDS -lt $deadline ] || fail "waited $seconds s for $what"
        look_again
    done
}

# holds_for SECONDS WHAT COMMAND...: the command succeeds all along that time, as when a
# screen must stand still; fails with WHAT as soon as it does not.
holds_for() {
    local what=$2 end
    end=$(( ${EPOCHREALTIME/./} + $(awk -v s="$1" 'BEGIN { printf "%d", s * 1000000 }') ))
    shift 2
    while [ "${EPOCHREALTIME/./}" -lt "$end" ]; do
        "$@" || fail "$what"
        look_again
    done
}
# pane_is SHOT: the pane shows SHOT, colours and all (as `pane -e` took it).
pane_is() { [ "$(pane -e)" = "$1" ]; }
pane_lacks() { ! pane_shows "$1"; }
# pane_settles: what the program wrote has reached the pane: two looks a moment apart agree.
pane_settles() {
    local before
    before=$(pane -e)
    look_again
    [ "$(pane -e)" = "$before" ]
}
game_has_ended() { pane | grep -Eq '^\[exit [0-9]+\]$'; }
pane_shows() { pane | grep -Eq -- "$1"; }

# wait_for PATTERN [SECONDS]: until the pane shows the extended regular expression.
wait_for() { wait_until "${2:-$default_wait}" "/$1/" pane_shows "$1"; }

# The game's process, once it runs.
game_pid() {
    local pid="" deadline=$((SECONDS + default_wait))
    until pid=$(ps -o pid= --ppid "$(pane_format '#{pane_pid}')" | tr -d ' ') && [ -n "$pid" ]; do
        [ $SECONDS -lt $deadline ] || fail "the game's process did not show up"
        look_again
    done
    echo "$pid"
}

# expect_end STATUS [SECONDS]: the game ends with that exit status.
expect_end() {
    wait_for '^\[exit [0-9]+\]$' "${2:-$default_wait}"
    local status
    status=$(pane -S - | sed -n 's/^\[exit \([0-9]*\)\]$/\1/p')
    [ "$status" = "$1" ] || fail "exit status $status, expected $1"
}

# The terminal is back as it was: normal screen, cursor shown, cursor keys and keypad in normal mode.
expect_terminal_restored() {
    [ "$(pane_format '#{alternate_on}')" = 0 ] || fail "still on the alternate screen"
    [ "$(pane_format '#{cursor_flag}')" = 1 ] || fail "the cursor is still hidden"
    [ "$(pane_format '#{keypad_cursor_flag}#{keypad_flag}')" = 00 ] || fail "keypad modes left on"
}

# What the game left on the normal screen, above the exit status.
left_on_screen() { pane -S - | sed '/^\[exit [0-9]*\]$/,$d' | sed '/./,$!d'; }

# The column (1 to 80) of the first PICTURE in game row r, or 0.
column_of() {
    local line prefix
    line=$(game_row "$2")
    [[ $line == *"$1"* ]] || { echo 0; return; }
    prefix=${line%%"$1"*}
    echo $(( ${#prefix} + 1 - left ))
}
