#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The floors of the tree, room by room: every folder of sources is a room of docs/floors.md's
# table, and reaches (by #include or by a forward declaration of what another room defines)
# only the rooms the table lists for it. The table's arrows point down a floor or along one,
# and go round in no circle; ground/ and game/ use no terminal or sound library. Prints every
# arrow that breaks them. With --build-without-terminal BUILD_DIR, also builds the game and
# its headless program with the terminal platform left out and finding neither ncursesw nor
# SDL2, with JOBS parallel jobs (default 2).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
table_doc=docs/floors.md
# The one arrow up a floor: a platform makes the run that program/runs.h declares.
run_entry=program/runs.h

floor_of() {
    case $1 in
        ground) echo 0 ;;
        game/*) echo 1 ;;
        platform/*) echo 2 ;;
        program) echo 3 ;;
        *) echo "" ;;
    esac
}

# The table: the first block after its heading, "room  used rooms...", continued on indented lines.
declare -A uses=()
room=""
while IFS= read -r line; do
    if [[ $line =~ ^[^[:space:]] ]]; then
        read -r room rest <<<"$line"
        uses[$room]=""
    else
        rest=$line
    fi
    for used in $rest; do [ "$used" = - ] || uses[$room]+=" $used"; done
done < <(awk '/^## The rooms and the arrows/ { found = 1 } found && /^```/ { if (inside) exit; inside = 1; getline; next }
              inside' "$table_doc")
[ ${#uses[@]} -gt 0 ] || { echo "FAIL: no table of rooms found in $table_doc" >&2; exit 1; }

broken=""
say() { broken+="$1"$'\n'; }

# The rooms on disk and in the table are the same.
mapfile -t on_disk < <(find ground game platform program \( -name '*.h' -o -name '*.cpp' \) -printf '%h\n' | sort -u)
for r in "${on_disk[@]}"; do [ -n "${uses[$r]+x}" ] || say "$r: a room that $table_doc does not list"; done
for r in "${!uses[@]}"; do
    [ -d "$r" ] || say "$r: listed in $table_doc, but there is no such folder"
    [ -n "$(floor_of "$r")" ] || say "$r: not on a floor (ground, game/, platform/, program)"
done

# The table's arrows point down or along a floor (but the run's entry), round no circle.
pairs=""
for r in "${!uses[@]}"; do
    for used in ${uses[$r]}; do
        [ -n "${uses[$used]+x}" ] || say "$r: uses $used, which is no room of the table"
        from=$(floor_of "$r") to=$(floor_of "$used")
        [ -n "$from" ] && [ -n "$to" ] && [ "$to" -gt "$from" ] && [ "$used" != "$(dirname "$run_entry")" ] &&
            say "$r: uses $used, a floor above it"
        # The run's entry is declared above and made below: it is no arrow of data.
        [ "$used" = "$(dirname "$run_entry")" ] && [ "$from" = 2 ] || pairs+="$r $used"$'\n'
    done
done
if ! loops=$(tsort <<<"$pairs" 2>&1 >/dev/null) || [ -n "$loops" ]; then
    circle=$(awk '/input contains a loop/ { n++; next } n == 1 { sub(/^tsort: /, ""); printf "%s ", $0 }' <<<"$loops")
    say "the table's arrows go round a circle: $circle"
fi

allowed() { [ "$1" = "$2" ] || [[ " ${uses[$1]:-} " == *" $2 "* ]]; }

# Which room defines a class or struct: at the start of a line of a header, not declared only.
declare -A defined_in=()
while read -r name room; do
    defined_in[$name]=$room
done < <(grep -rHE --include='*.h' '^(class|struct) [A-Za-z_][A-Za-z0-9_]*( final)?( *[:{].*)?$' ground game platform program |
         sed -E 's|^(.*)/[^/]*:(class\|struct) ([A-Za-z_][A-Za-z0-9_]*).*|\3 \1|')

# Every arrow of the sources, one a line: FILE:LINE:include:PATH or FILE:LINE:declares:NAME.
arrows() {
    find ground game platform program \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z | xargs -0 awk '
        /^[[:space:]]*#[[:space:]]*include[[:space:]]*"(ground|game|platform|program)\// {
            split($0, quoted, "\""); print FILENAME ":" FNR ":include:" quoted[2] }
        /^[[:space:]]*(class|struct)[[:space:]]+[A-Za-z_][A-Za-z0-9_]*[[:space:]]*;/ {
            name = $0; sub(/^[[:space:]]*(class|struct)[[:space:]]+/, "", name); sub(/[^A-Za-z0-9_].*/, "", name)
            print FILENAME ":" FNR ":declares:" name }'
}
while IFS=: read -r file n kind what; do
    r=${file%/*}
    if [ "$kind" = include ]; then
        used=${what%/*}
        if ! allowed "$r" "$used" ||
           { [ "$used" = program ] && [ "$r" != program ] && [ "$what" != "$run_entry" ]; }; then
            say "$file:$n: includes $what ($used is not a room $r may use)"
        fi
    else
        used=${defined_in[$what]:-}
        [ -z "$used" ] || allowed "$r" "$used" ||
            say "$file:$n: declares $what, of $used, which is not a room $r may use"
    fi
done < <(arrows)

# The game and the ground never see a terminal or a sound library.
libraries=$(grep -rnE --include='*.h' --include='*.cpp' \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(n?curses|ncursesw/|SDL)' ground game || true)
[ -z "$libraries" ] || say "$libraries: a terminal or sound library below the platforms"

if [ -n "$broken" ]; then
    echo "FAIL: arrows that the rooms' table of $table_doc does not allow:" >&2
    printf '%s' "$broken" >&2
    echo "(an arrow down a floor or along one, round no circle, is added to the table)" >&2
    exit 1
fi
echo "floors: ${#uses[@]} rooms, every arrow as $table_doc lists it"

if [ "${1:-}" = --build-without-terminal ]; then
    build=$2
    log="$build.log"
    { cmake -S "$root" -B "$build" --no-warn-unused-cli -DCMAKE_BUILD_TYPE=Release \
          -DZUMIDOX_TERMINAL=OFF -DBUILD_TESTING=OFF \
          -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON &&
      cmake --build "$build" -j "${JOBS:-2}" --target zumidox; } >"$log" 2>&1 \
        || { cat "$log" >&2; echo "FAIL: the build without the terminal platform failed" >&2; exit 1; }
    echo 'at q1 press 2' >"$build/one.script"
    "$build/zumidox" --headless --script "$build/one.script" | tail -n 1 | grep -q '^END [0-9]* exhausted$' \
        || { echo "FAIL: the headless program built without the terminal does not run" >&2; exit 1; }
    echo "floors: the game and its headless program build without ncursesw and SDL2"
fi
