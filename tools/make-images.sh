#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Draws the package's bitmap images again with headless Chromium: the 48x48 icon from the
# scalable one (for menus that show no SVG), and the AppStream screenshots from the game's
# own screen as the web page draws it (package/screenshots/). Run it after changing
# package/zumidox.svg or the screen. Needs what tools/install-deps.sh installs.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
browser=$(command -v chromium || command -v chromium-browser || true)
[ -n "$browser" ] || { echo "make-images: Chromium not found; run tools/install-deps.sh" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shot PAGE WIDTH HEIGHT OUTPUT: the page drawn on a transparent background.
shot() {
  "$browser" --headless=new --no-sandbox --disable-gpu --hide-scrollbars --user-data-dir="$work/profile" \
    --default-background-color=00000000 --window-size="$2,$3" --screenshot="$4" "file://$1" \
    >"$work/browser.log" 2>&1 || { cat "$work/browser.log" >&2; exit 1; }
}

cat > "$work/icon.html" <<HTML
<!doctype html><body style="margin:0"><img src="file://$src/package/zumidox.svg" width="48" height="48"></body>
HTML
shot "$work/icon.html" 48 48 "$src/package/zumidox-48.png"
echo "make-images: wrote package/zumidox-48.png"

"$src/tools/build-web.sh" "$work/page" >/dev/null
mkdir -p "$src/package/screenshots"
node "$src/tools/screenshots.js" "$work/page" "$browser" "$src/package/screenshots"
echo "make-images: wrote package/screenshots/title.png and maze.png"
