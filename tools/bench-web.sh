#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints how soon the web page shows its first frame in headless Chromium, over LOADS loads
# (default 10), each without the browser cache.
#   tools/bench-web.sh [BUILD_DIR]      the page is built into BUILD_DIR/web (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
chromium=$(command -v chromium) || { echo "bench-web: chromium not found; run tools/install-deps.sh" >&2; exit 2; }
"$root/tools/build-web.sh" "$build/web" "$build/web-build" >/dev/null
node "$root/tests/platform/web/first_frame_bench.js" "$build/web" "$chromium" "${LOADS:-10}"
