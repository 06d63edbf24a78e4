#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the packages the build, the game and the tests need, when any is missing, on
# Debian 12 or 13 or Ubuntu (apt). With --game, only what building and playing the game
# needs. Each group is installed on its own: a name this system's apt does not know is
# named, and the rest still installs. Without apt it lists what to install and fails.
# Exit status 0 when everything is there, 1 when something could not be installed.
set -euo pipefail
game_only=""
case "${1:-}" in
  --game) game_only=1 ;;
  "") ;;
  *) echo "usage: tools/install-deps.sh [--game]" >&2; exit 1 ;;
esac

if ! command -v apt-get >/dev/null || ! command -v dpkg-query >/dev/null; then
  cat >&2 <<'EOF'
install-deps: this system has no apt; install these yourself:
  the game:  a C++20 compiler, CMake 3.20 or later, pkg-config, ncursesw, SDL2
             (optional: without its headers the game is silent), a UTF-8 locale
  the tests: GoogleTest, clang, tmux, groff, man, GNU time, asciinema, Emscripten,
             Chromium, Node.js and npm
Fedora (dnf install):
  gcc-c++ cmake pkgconf ncurses-devel SDL2-devel glibc-langpack-en
  gtest-devel clang compiler-rt tmux groff man-db time asciinema emscripten
  chromium nodejs npm git
macOS (brew install):
  cmake pkg-config ncurses sdl2
  googletest llvm tmux groff asciinema emscripten node git; brew install --cask chromium
EOF
  exit 1
fi

distro=$(. /etc/os-release 2>/dev/null && echo "${ID:-}")
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
known() { [ -n "$(apt-cache policy "$1" 2>/dev/null | sed -n 's/^ *Candidate: //p' | grep -v '(none)')" ]; }

# The clang runtime (sanitizers) of the clang that is, or would be, installed.
clang_runtime() {
  local major=""
  if command -v clang >/dev/null; then
    major=$(clang -dumpversion | cut -d. -f1)
  else
    major=$(apt-cache depends clang 2>/dev/null | sed -n 's/^ *Depends: clang-\([0-9][0-9]*\)$/\1/p' | head -n1)
  fi
  # Before clang 15 the runtime came with libclang-common-N-dev, which clang pulls in.
  if [ -n "$major" ] && known "libclang-rt-$major-dev"; then echo "libclang-rt-$major-dev"; fi
}

second_compiler() { echo "the second compiler: clang $(clang_runtime)"; }

groups=("the game: build-essential cmake pkg-config libncurses-dev libsdl2-dev locales")
if [ -z "$game_only" ]; then
  chromium=chromium
  [ "$distro" != ubuntu ] || chromium=chromium-browser
  groups+=("the tests: libgtest-dev tmux groff-base man-db time asciinema git"
           "the package's checks: lintian desktop-file-utils appstream devscripts"
           "the web page: emscripten $chromium")
  # Node and npm may come from elsewhere than the distribution (one package of both).
  node=""
  command -v node >/dev/null || node+=" nodejs"
  command -v npm >/dev/null || node+=" npm"
  [ -z "$node" ] || groups+=("the web tests:$node")
  groups+=("$(second_compiler)")
fi

missing_any=""
for group in "${groups[@]}"; do
  for p in ${group#*: }; do installed "$p" || missing_any=1; done
done

failed=()
if [ -n "$missing_any" ]; then
  $sudo apt-get update -qq
  # With apt's newest lists, the runtime of the clang that apt would install.
  [ -n "$game_only" ] || groups[-1]=$(second_compiler)
  for group in "${groups[@]}"; do
    what=${group%%:*}
    wanted=()
    for p in ${group#*: }; do
      installed "$p" && continue
      if known "$p"; then wanted+=("$p"); else failed+=("$p ($what)"); fi
    done
    [ ${#wanted[@]} -gt 0 ] || continue
    echo "install-deps: installing for $what: ${wanted[*]}" >&2
    # A configuration file changed by hand is kept, rather than asked about.
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq -o Dpkg::Options::=--force-confdef \
      -o Dpkg::Options::=--force-confold "${wanted[@]}" >/dev/null ||
      failed+=("${wanted[*]} ($what: apt-get install failed)")
  done
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "install-deps: this system's apt has no package, or could not install:" >&2
  printf '  %s\n' "${failed[@]}" >&2
  exit 1
fi
[ -z "$game_only" ] || exit 0

# The web page's test drives Chromium with the node packages pinned in its lock file.
web_tests=$(cd "$(dirname "$0")/../tests/platform/web" && pwd)
stamp=$web_tests/node_modules/.installed-from-lock
if ! cmp -s "$web_tests/package-lock.json" "$stamp"; then
  echo "install-deps: installing the web test's node packages (npm ci)" >&2
  (cd "$web_tests" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  cp "$web_tests/package-lock.json" "$stamp"
fi
