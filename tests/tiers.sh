#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every test of a build is in a tier (a ctest label, listed in tests/CMakeLists.txt), so that
# `ctest -L quick` and the other tiers between them hold the whole suite.
#   tests/tiers.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: tiers.sh BUILD_DIR}
# ctest writes its log even to list: it lists a copy of the test files, so that the log of
# the run this test is part of stays whole.
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
(cd "$build" && find . -name CTestTestfile.cmake -exec cp --parents {} "$copy" \;)
listing=$(ctest --test-dir "$copy" -N -LE '.') || { echo "FAIL: ctest cannot list the tests of $build" >&2; exit 1; }
untiered=$(sed -n 's/^ *Test *#[0-9]*: //p' <<<"$listing")
if [ -n "$untiered" ]; then
    echo "FAIL: tests in no tier; give each a label (LABELS quick, tmux, ...: tests/CMakeLists.txt):" >&2
    echo "$untiered" >&2
    exit 1
fi
echo "tiers: every test has a tier"
