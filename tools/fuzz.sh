#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzzers with clang++ and runs one of them for a bounded time from a small seed
# corpus. Fails if the fuzzer finds anything.
#   tools/fuzz.sh music|script [BUILD_DIR]     (default build/fuzz)
#     music   the note language (play_music), seeded with the game's tunes and awkward texts
#     script  the script language and whole headless runs, seeded with the example scripts
# ZUMIDOX_FUZZ_CXX picks the compiler (default clang++), FUZZ_SECONDS the time (default 60).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
which=${1:?"usage: tools/fuzz.sh music|script [BUILD_DIR]"}
build=${2:-$root/build/fuzz}
cxx=${ZUMIDOX_FUZZ_CXX:-clang++}
seconds=${FUZZ_SECONDS:-60}
fuzzer=${which}_fuzz

if ! command -v "$cxx" >/dev/null; then
  echo "fuzz: $cxx not found; tools/install-deps.sh installs clang" >&2
  exit 1
fi

cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target "$fuzzer"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
corpus=$work/corpus
mkdir "$corpus"
seed() { printf "$2" >"$corpus/$1"; }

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
  max_len=4096
  ;;
script)
  # The corpus, the shared examples when they are there, and scripts of every directive and moment.
  for example in "$root"/tests/corpus/*.script "$root"/../shared/examples/*.script; do
    [ -e "$example" ] && cp "$example" "$corpus/"
  done
  seed moments 'at q1 press 2\nat p3 press left\nat 2.5 screen\nat 600000t press up\nat q2 press n\n'
  seed settings 'display mono\nstart 23:59:59.90\nlimit 12.5\nat q1 press 3\n'
  seed keys 'at 1 press f10\nat 1 press pad8\nat 1 press esc\nat 1 press break\nat 1 press ~\n'
  seed expects 'at q1 press 1\nat p1 expect 0123456789abcdef\nat p1 screen\n'
  seed ends 'at q1 press 2\nat 3 press break\nat q2 press y\nat q3 press n\r\n# end'
  max_len=2048
  ;;
*)
  echo "fuzz: no fuzzer named $which (music or script)" >&2
  exit 2
  ;;
esac

status=0
"$build/$fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
  -max_len="$max_len" -print_final_stats=1 -artifact_prefix="$build/$which-" "$corpus" \
  2>"$work/log" || status=$?

grep -E '^(Done|stat::number_of_executed_units|stat::average_exec_per_sec|stat::new_units_added|#[0-9]+.*DONE)' \
  "$work/log" || true
if [ "$status" -ne 0 ]; then
  tail -n 60 "$work/log" >&2
  echo "fuzz: $fuzzer found a fault (exit $status); reproducer in $build/" >&2
  exit 1
fi
echo "fuzz: $fuzzer found no fault in ${seconds}s"
