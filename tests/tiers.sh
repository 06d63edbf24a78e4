#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every test of a build is in a tier (a ctest label, listed in tests/CMakeLists.txt), so that
# `ctest -L quick` and the other tiers between them hold the whole suite.
#   tests/tiers.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: tiers.sh BUILD_DIR}
listing=$(ctest --test-dir "$build" -N -LE '.') || { echo "FAIL: ctest cannot list the tests of $build" >&2; exit 1; }
untiered=$(sed -n 's/^ *Test *#[0-9]*: //p' <<<"$listing")
if [ -n "$untiered" ]; then
    echo "FAIL: tests in no tier; give each a label (LABELS quick, tmux, ...: tests/CMakeLists.txt):" >&2
    echo "$untiered" >&2
    exit 1
fi
echo "tiers: every test has a tier"
