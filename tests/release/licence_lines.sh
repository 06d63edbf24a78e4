#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every source file names its licence on its first line (after a #! line), so that a file
# copied out of the tree still says under which terms it came.
set -u
src=${1:?usage: licence_lines.sh SOURCE_DIR}
cd "$src" || exit 1
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.js' '*.sh')
else
  # An unpacked release has no git: its files but what npm or a build put there (a build
  # folder is one with a CMakeCache.txt, wherever it was made).
  mapfile -t files < <(find . \( -name node_modules -o -name CMakeFiles -o \
    -type d -exec test -f {}/CMakeCache.txt \; \) -prune -o -type f \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.js' -o -name '*.sh' \) -print)
fi
if [ "${#files[@]}" -eq 0 ]; then
  echo "licence_lines: no source files found under $src" >&2
  exit 1
fi
bad=0
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  case $f in *.sh) want='# SPDX-License-Identifier: MIT' ;; *) want='// SPDX-License-Identifier: MIT' ;; esac
  first=$(head -n1 -- "$f")
  [[ $first == '#!'* ]] && first=$(sed -n 2p -- "$f")
  if [ "$first" != "$want" ]; then
    echo "licence_lines: $f does not start with '$want'" >&2
    bad=1
  fi
done
[ -f LICENSE ] || { echo "licence_lines: no LICENSE file" >&2; bad=1; }
exit $bad
