#!/usr/bin/env bash
# Builds the play_music fuzzer with clang++ and runs it for a bounded time from a small seed
# corpus of the game's tunes and some awkward texts. Fails if the fuzzer finds anything.
#   tools/fuzz-music.sh [BUILD_DIR]        (default build/fuzz)
# ZUMIDOX_FUZZ_CXX picks the compiler (default clang++), FUZZ_SECONDS the time (default 60).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/fuzz}
cxx=${ZUMIDOX_FUZZ_CXX:-clang++}
seconds=${FUZZ_SECONDS:-60}

if ! command -v "$cxx" >/dev/null; then
  echo "fuzz-music: $cxx not found; tools/install-deps.sh installs clang" >&2
  exit 1
fi

cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
corpus=$work/corpus
mkdir "$corpus"

# The game's tunes one by one, and all of them in a row so that their settings carry over.
n=0
tunes=$(sed -n 's/.*= "\(.*\)";$/\1/p' "$root/game/sound/tunes.h")
while IFS= read -r tune; do
  printf '%s' "$tune" >"$corpus/tune$n"
  n=$((n + 1))
done <<<"$tunes"
printf '%s' "$tunes" >"$corpus/all-tunes"

seed() { printf "$2" >"$corpus/$1"; }
seed five-digits-at-end 'T00255'
seed five-digits-then-more 'T00255C'
seed six-digits 'T000255'
seed spaced-digits 't 1;5 5 l 2;6 o3 c # 8 .'
seed signs 'O-250T-1P+4N-0'
seed dots 'MLT32L1C......\nC.......'
seed rests 'P0..N0.P64.MSP8'
seed suffixes 'O0C#D-E-F+G-A-B-\nB#'
seed modes 'MBMFMLMSMN\nMX\nM'
seed lone 'L'
seed folding '\x81\xe3{|}~\x7f'
seed note-numbers 'N1N84N0N85'

status=0
"$build/music_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=4096 -print_final_stats=1 -artifact_prefix="$build/" "$corpus" \
  2>"$work/log" || status=$?

grep -E '^(Done|stat::number_of_executed_units|stat::average_exec_per_sec|stat::new_units_added|#[0-9]+.*DONE)' \
  "$work/log" || true
if [ "$status" -ne 0 ]; then
  tail -n 60 "$work/log" >&2
  echo "fuzz-music: the fuzzer found a fault (exit $status); reproducer in $build/" >&2
  exit 1
fi
echo "fuzz-music: no fault in ${seconds}s"
