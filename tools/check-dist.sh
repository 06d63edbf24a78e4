#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the release tarball of a build folder's tree (cmake --build BUILD_DIR --target dist)
# and checks it: under 1 MB, the tracked files and nothing else, and from an empty folder it
# configures, builds and passes the quick tests. Given a C++ compiler, it builds with that one,
# warnings as errors: the suite builds the tarball with the compiler its own tree does not use.
#   tools/check-dist.sh BUILD_DIR [CXX]       e.g. tools/check-dist.sh build clang++
# JOBS sets the parallel jobs of its build and tests (default 4).
# Exit status 0 when all passed, 1 on a fault, 77 when it could not run (it says why).
set -euo pipefail
build=$(cd "${1:?usage: check-dist.sh BUILD_DIR [CXX]}" && pwd)
compiler=()
[ -z "${2:-}" ] || compiler=(-DCMAKE_CXX_COMPILER="$2" -DCMAKE_CXX_FLAGS=-Werror)
src=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-4}
fail() { echo "check-dist: $*" >&2; exit 1; }
command -v git >/dev/null && git -C "$src" rev-parse --git-dir >/dev/null 2>&1 ||
  { echo "check-dist: NOT RUN: the tarball is made from a git checkout, and $src is none" >&2; exit 77; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
name=zumidox-$version
tarball=$build/$name.tar.gz
rm -f "$tarball"
cmake --build "$build" --target dist >/dev/null
[ -f "$tarball" ] || fail "cmake --build $build --target dist made no $name.tar.gz"
size=$(stat -c %s "$tarball")
echo "$tarball: $size bytes"
[ "$size" -lt 1000000 ] || fail "the tarball is $size bytes, not under 1 MB"
packed=$(tar tzf "$tarball" | grep -v '/$' | sed "s|^$name/||" | sort)
tracked=$(git -C "$src" ls-files | sort)
[ "$packed" = "$tracked" ] || { diff <(echo "$tracked") <(echo "$packed") >&2 || true; fail "the tarball is not the tracked files (- tracked, + packed)"; }

# An empty folder outside any git checkout, as a user unpacks it.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tar xzf "$tarball" -C "$work"
tree=$work/$name
cmake -S "$tree" -B "$tree/build" -DCMAKE_BUILD_TYPE=Release "${compiler[@]}" >"$work/build.log" 2>&1 ||
  { tail -30 "$work/build.log" >&2; fail "the unpacked tarball does not configure"; }
# The web bundle, which the quick tests need, builds beside the program: neither waits for the other.
ctest --test-dir "$tree/build" -R '^web\.bundle$' --output-on-failure >"$work/web.log" 2>&1 &
web=$!
built=0
cmake --build "$tree/build" -j"$jobs" >>"$work/build.log" 2>&1 || built=$?
web_built=0
wait $web || web_built=$?
[ $built -eq 0 ] || { tail -30 "$work/build.log" >&2; fail "the unpacked tarball does not build"; }
[ $web_built -eq 0 ] || { tail -30 "$work/web.log" >&2; fail "the unpacked tarball's web bundle does not build"; }
ctest --test-dir "$tree/build" -j"$jobs" -L quick >"$work/ctest.log" 2>&1 ||
  { grep -A3 -E 'Failed|\*\*\*' "$work/ctest.log" | tail -40 >&2; fail "the unpacked tarball fails its quick tests"; }
grep 'tests passed' "$work/ctest.log"
echo "check-dist: all passed"
