#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints the web page's size as a visitor downloads it (gzipped, against its 250 000 bytes),
# and how soon it shows its first frame in headless Chromium (at most 500 ms wanted), over
# LOADS loads (default 10), each without the browser cache; then the WebAssembly program's
# speed under Node beside the native one's, on the same headless workloads as
# tools/bench-headless.sh.
#   tools/bench-web.sh [BUILD_DIR]      the page is built into BUILD_DIR/web (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
chromium=$(command -v chromium) || { echo "bench-web: chromium not found; run tools/install-deps.sh" >&2; exit 2; }
"$root/tools/build-web.sh" "$build/web" "$build/web-build" >/dev/null
bash "$root/tests/platform/web/size_check.sh" "$build/web" 250000 || echo "bench-web: the page is over its size" >&2
node "$root/tests/platform/web/first_frame_bench.js" "$build/web" "$chromium" "${LOADS:-10}"

# The WebAssembly program under Node against the native one, on the same headless workloads:
# whole runs in pairs (Node, native, ...), ROUNDS of them (default 3), CPU medians.
source "$root/tools/bench-pairs.sh"
native=$build/zumidox
[ -x "$native" ] || { echo "bench-web: no native binary at $native; build first" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$root/tools/workload.sh" random 3600 > "$tmp/hour-random.script"
"$root/tools/workload.sh" random 86400 > "$tmp/day-random.script"
workloads=("$(ls -S "$root"/tests/corpus/*.script | head -1)" "$tmp/hour-random.script" "$tmp/day-random.script")
echo
echo "Headless runs under Node: CPU time of whole runs, paired with the native program"
printf '%-18s %10s %10s %7s\n' workload "Node ms" "native ms" ratio
for script in "${workloads[@]}"; do
  : > "$tmp/node" && : > "$tmp/native" && : > "$tmp/ratio"
  for ((round = 0; round < ${ROUNDS:-3}; round++)); do
    a=$(cpu_ms node "$build/web/node/zumidox.js" --headless --script "$script")
    b=$(cpu_ms "$native" --headless --script "$script")
    echo "$a" >> "$tmp/node"; echo "$b" >> "$tmp/native"; ratio "$a" "$b" >> "$tmp/ratio"
  done
  printf '%-18s %10d %10d %7.2f\n' "$(basename "$script" .script)" "$(median < "$tmp/node")" \
    "$(median < "$tmp/native")" "$(median < "$tmp/ratio")"
done
echo "(medians of ${ROUNDS:-3} pairs; goal: at most 2.5 for day-random)"
