#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzzers with clang++ (once for both, in one build folder) and runs one of them:
# first over its kept corpus (fuzz/corpus/NAME, with the game's tunes or the repository's
# scripts), then exploring from it. Fails if the fuzzer finds anything.
#   tools/fuzz.sh music|script [BUILD_DIR]     (default build/fuzz)
#     music   the note language (play_music)
#     script  the script language and whole headless runs
# FUZZ_RUNS=N explores N runs from a fixed seed, the same every time (as ctest does);
# otherwise it explores for FUZZ_SECONDS (default 60) from a seed of the moment. A find is
# kept in BUILD_DIR; copied into fuzz/corpus/NAME, every run plays it again.
# ZUMIDOX_FUZZ_CXX picks the compiler (default clang++), FUZZ_JOBS the build's jobs (nproc).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
which=${1:?"usage: tools/fuzz.sh music|script [BUILD_DIR]"}
build=${2:-$root/build/fuzz}
cxx=${ZUMIDOX_FUZZ_CXX:-clang++}
seconds=${FUZZ_SECONDS:-60}
runs=${FUZZ_RUNS:-}
fuzzer=${which}_fuzz

if ! command -v "$cxx" >/dev/null; then
  echo "fuzz: $cxx not found; tools/install-deps.sh installs clang" >&2
  exit 1
fi

# Both fuzzers' tests may start together: the first builds the folder, the other waits.
mkdir -p "$build"
(
  flock 9
  cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j "${FUZZ_JOBS:-$(nproc)}"
) 9>"$build/.build-lock"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
corpus=$work/corpus
mkdir "$corpus"

case $which in
music)
  # The game's tunes one by one, and all of them in a row so that their settings carry over.
  n=0
  tunes=$(sed -n 's/.*= "\(.*\)";$/\1/p' "$root/game/sound/tunes.h")
  while IFS= read -r tune; do
    printf '%s' "$tune" >"$corpus/tune$n"
    n=$((n + 1))
  done <<<"$tunes"
  printf '%s' "$tunes" >"$corpus/all-tunes"
  max_len=4096
  ;;
script)
  # The corpus and the shared examples when they are there.
  for example in "$root"/tests/corpus/*.script "$root"/../shared/examples/*.script; do
    [ -e "$example" ] && cp "$example" "$corpus/"
  done
  max_len=2048
  ;;
*)
  echo "fuzz: no fuzzer named $which (music or script)" >&2
  exit 2
  ;;
esac
cp "$root/fuzz/corpus/$which"/* "$corpus/"

fixed=()
if [ -n "$runs" ]; then
  # Without reloading the folder it writes its finds to, which goes by the clock, and with the
  # addresses laid out as in the last run, which the paths taken may depend on.
  explore=(-seed=1 -runs="$runs" -reload=0)
  span="$runs runs from seed 1"
  if setarch "$(uname -m)" -R true 2>/dev/null; then
    fixed=(setarch "$(uname -m)" -R)
  else
    echo "fuzz: address randomisation cannot be turned off here: a run may differ from the last" >&2
  fi
else
  explore=(-max_total_time="$seconds")
  span="${seconds}s"
fi
status=0
"${fixed[@]}" "$build/$fuzzer" "${explore[@]}" -timeout=20 \
  -max_len="$max_len" -print_final_stats=1 -artifact_prefix="$build/$which-" "$corpus" \
  2>"$work/log" || status=$?

grep -E '^(Done|stat::number_of_executed_units|stat::average_exec_per_sec|stat::new_units_added|#[0-9]+.*DONE)' \
  "$work/log" || true
if [ "$status" -ne 0 ]; then
  tail -n 60 "$work/log" >&2
  echo "fuzz: $fuzzer found a fault (exit $status); reproducer in $build/" >&2
  exit 1
fi
echo "fuzz: $fuzzer found no fault in its corpus and ${span}"
