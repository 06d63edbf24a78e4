#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The floors of the tree: ground/ includes nothing of the project above it, game/ includes
# only ground/ and game/ and no terminal or sound library, and only platform/sound/ includes
# SDL2. Prints every include that breaks them. With --build-without-terminal BUILD_DIR, also
# builds the game and its headless program with the terminal platform left out and finding
# neither ncursesw nor SDL2.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# includes FOLDER PATTERN: the #include lines under the folder that match the pattern.
includes() {
    grep -rnE --include='*.h' --include='*.cpp' "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]$2" "$1" || true
}
project_folder='([^>"]*/)?'
libraries='(n?curses|ncursesw/|SDL)'

broken=$(
    includes ground "$project_folder(game|platform|program)/"
    includes ground "$libraries"
    includes game "$project_folder(platform|program)/"
    includes game "$libraries"
    includes platform 'SDL' | grep -v '^platform/sound/' || true
)
if [ -n "$broken" ]; then
    echo "FAIL: includes that reach up a floor or into a platform library:" >&2
    echo "$broken" >&2
    exit 1
fi
for floor in ground game; do
    [ -n "$(includes "$floor" '')" ] || { echo "FAIL: no includes found under $floor/" >&2; exit 1; }
done
echo "floors: ground/ and game/ include nothing above them"

if [ "${1:-}" = --build-without-terminal ]; then
    build=$2
    log="$build.log"
    { cmake -S "$root" -B "$build" --no-warn-unused-cli -DCMAKE_BUILD_TYPE=Release \
          -DZUMIDOX_TERMINAL=OFF -DBUILD_TESTING=OFF \
          -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON &&
      cmake --build "$build" -j 2 --target zumidox; } >"$log" 2>&1 \
        || { cat "$log" >&2; echo "FAIL: the build without the terminal platform failed" >&2; exit 1; }
    echo 'at q1 press 2' >"$build/one.script"
    "$build/zumidox" --headless --script "$build/one.script" | tail -n 1 | grep -q '^END [0-9]* exhausted$' \
        || { echo "FAIL: the headless program built without the terminal does not run" >&2; exit 1; }
    echo "floors: the game and its headless program build without ncursesw and SDL2"
fi
