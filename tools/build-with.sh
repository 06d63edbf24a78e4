#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the tree with another C++ compiler, warnings as errors, and runs its tests, all but
# those that play in real time for long: e2e_play and e2e_record (tmux games of a minute),
# the SDL device's tests (real-time audio, run alone in the main build) and music_fuzz (which
# builds with clang in any case); this tree's own release checks are left out too, and the
# web tests (Emscripten builds the page whatever the host's compiler) and the build without
# the terminal (a tree of its own, with the default compiler).
#   tools/build-with.sh CXX BUILD_DIR [CMAKE_ARGS...]       e.g. tools/build-with.sh clang++ build-clang
# JOBS sets the parallel jobs (default 2: it runs beside the other tests).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cxx=${1:?usage: build-with.sh CXX BUILD_DIR [CMAKE_ARGS...]}
build=${2:?usage: build-with.sh CXX BUILD_DIR [CMAKE_ARGS...]}
shift 2
jobs=${JOBS:-2}
slow='^(e2e_play|e2e_record|music_fuzz|sdl_speaker_tests\..*|package|build_with_.*|web\..*|floors\.without_terminal)$'

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS=-Werror "$@" >/dev/null
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" -j "$jobs" -E "$slow" --output-on-failure
