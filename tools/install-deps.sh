#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages the build, the game and the tests need, when any is missing.
# With --game, only what building and playing the game needs.
set -euo pipefail
packages=(build-essential cmake pkg-config libncurses-dev libsdl2-dev libgtest-dev locales)
if [ "${1:-}" = --game ]; then
  game_only=1
else
  game_only=""
  packages+=(clang libclang-rt-14-dev tmux groff-base asciinema emscripten chromium time
             lintian desktop-file-utils appstream man-db)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Node and npm may come from elsewhere than Debian (one package of both).
if [ -z "$game_only" ]; then
  command -v node >/dev/null || missing+=(nodejs)
  command -v npm >/dev/null || missing+=(npm)
fi
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}" >&2
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi
[ -z "$game_only" ] || exit 0
# The web page's test drives Chromium with the node packages pinned in its lock file.
web_tests=$(cd "$(dirname "$0")/../tests/platform/web" && pwd)
stamp=$web_tests/node_modules/.installed-from-lock
if ! cmp -s "$web_tests/package-lock.json" "$stamp"; then
  echo "Installing the web test's node packages (npm ci)" >&2
  (cd "$web_tests" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  cp "$web_tests/package-lock.json" "$stamp"
fi
