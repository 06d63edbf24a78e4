#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the tree with another C++ compiler, warnings as errors, and runs its quick tier: the
# unit tests, the corpus and the headless traces. The other tiers play the same program in a
# terminal or a page, or build other trees, which the main build's suite does; the web
# traces are left out, as Emscripten builds the page whatever the host's compiler.
#   tools/build-with.sh CXX BUILD_DIR [CMAKE_ARGS...]       e.g. tools/build-with.sh clang++ build-clang
# JOBS sets the parallel jobs (default 2: it runs beside the other tests).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cxx=${1:?usage: build-with.sh CXX BUILD_DIR [CMAKE_ARGS...]}
build=${2:?usage: build-with.sh CXX BUILD_DIR [CMAKE_ARGS...]}
shift 2
jobs=${JOBS:-2}

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS=-Werror "$@" >/dev/null
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" -j "$jobs" -L quick -E '^web\.' --output-on-failure
