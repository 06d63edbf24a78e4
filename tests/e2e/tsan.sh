#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The terminal game built with ThreadSanitizer in a tree of its own (BUILD_DIR), played
# through Ctrl-Z and fg and through SIGSTOP and SIGCONT with SDL's dummy sound driver, whose
# audio thread is real: ThreadSanitizer reports nothing. JOBS sets the build's jobs (default 2).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
{ cmake -S "$root" -B "$build" --no-warn-unused-cli -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
      -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread &&
  cmake --build "$build" -j "${JOBS:-2}" --target zumidox; } >"$build.log" 2>&1 \
    || { cat "$build.log" >&2; echo "FAIL: the ThreadSanitizer build failed" >&2; exit 1; }
source "$(dirname "$0")/lib.sh" "$build/zumidox"

reports="$work/tsan"
start_shell
type_line "SDL_AUDIODRIVER=dummy TSAN_OPTIONS='log_path=$reports exitcode=66' $program --volume 100"
wait_for 'Choose speed of game:' 60
tmux_ send-keys -t game C-z
wait_until "$default_wait" "the prompt after Ctrl-Z" at_prompt
type_line fg
wait_for 'Choose speed of game:'
# A STOP from outside: the shell takes the terminal back and tells the job stopped; after the
# CONT the game stands in the background until fg.
pid=$(game_pid)
kill -STOP "$pid"
wait_until "$default_wait" "the prompt after SIGSTOP" at_prompt
kill -CONT "$pid"
type_line fg
wait_for 'Choose speed of game:'
tmux_ send-keys -t game 3
wait_for 'dots 4' 60
tmux_ send-keys -t game C-z
wait_until "$default_wait" "the prompt after Ctrl-Z in play" at_prompt
type_line fg
wait_for 'dots 4'
tmux_ send-keys -t game q
wait_for Paused
tmux_ send-keys -t game q
expect_shell_end 0
if compgen -G "$reports*" >/dev/null; then
    cat "$reports"* >&2
    fail "ThreadSanitizer reported the above"
fi
echo "tsan: ok"
