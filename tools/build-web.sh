#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the web page into DIR: index.html, its scripts and style, zumidox.js with its
# WebAssembly and the sound device's zumidox_sound.wasm; and beside the page, in DIR/node,
# the headless program under Node (node DIR/node/zumidox.js --headless --script FILE).
# The Emscripten build trees are in BUILD_DIR (default: build-web beside this script's
# folder): page/ for the page and node/ for the program under Node, whose exceptions differ.
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: tools/build-web.sh DIR [BUILD_DIR]" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
out=$1
build=${2:-$root/build-web}
if ! command -v emcmake >/dev/null || ! command -v node >/dev/null; then
  echo "build-web: emscripten and node are needed; run tools/install-deps.sh" >&2
  exit 2
fi
# Debian's emscripten finds its JavaScript optimiser's modules here.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
tree() {
  local dir=$build/$1
  shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    emcmake cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DZUMIDOX_TERMINAL=OFF \
      -DBUILD_TESTING=OFF "$@" >/dev/null
  fi
}
tree page
tree node -DZUMIDOX_WASM_EXCEPTIONS=ON
jobs=${ZUMIDOX_WEB_JOBS:-4}
cmake --build "$build/page" -j"$jobs" --target zumidox_page zumidox_sound_worklet >/dev/null
cmake --build "$build/node" -j"$jobs" --target zumidox >/dev/null
mkdir -p "$out/node"
cp "$build/node/zumidox.js" "$build/node/zumidox.wasm" "$out/node/"
cp "$build/page/page/zumidox.js" "$build/page/page/zumidox.wasm" "$build/page/zumidox_sound.wasm" "$out/"
web=$root/platform/web
cp "$web/index.html" "$web/screen_canvas.js" "$web/sound.js" "$web/sound_worklet.js" "$web/page.js" \
  "$web/offline.js" "$web/icon.svg" "$web/zumidox.webmanifest" "$out/"
echo "build-web: the page is in $out"
