#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# --version says, as GNU programs do, the name and version, the copyright, the licence (the
# one in LICENSE) and that there is no warranty, in lines of at most 79 columns.
set -u
program=${1:?usage: version.sh PROGRAM VERSION SOURCE_DIR}
version=${2:?}
src=${3:?}
fail() { echo "version: $*" >&2; echo "--- what --version printed:" >&2; echo "$out" >&2; exit 1; }
out=$("$program" --version) || fail "exit status $?"
lines=()
mapfile -t lines <<<"$out"
[ "${lines[0]}" = "zumidox $version" ] || fail "the first line is not 'zumidox $version'"
[[ ${lines[1]:-} == "Copyright (C) "[0-9][0-9][0-9][0-9]* ]] || fail "the second line is no copyright"
holder=${lines[1]#Copyright (C) [0-9][0-9][0-9][0-9] }
grep -qF "${holder%.}" "$src/LICENSE" || fail "the copyright holder is not the one in LICENSE"
[[ $out == *"License MIT"* ]] || fail "no 'License MIT' line"
grep -q '^Permission is hereby granted, free of charge' "$src/LICENSE" || fail "LICENSE is not the Expat licence"
[[ ${lines[-1]} == "There is NO WARRANTY, to the extent permitted by law." ]] || fail "the last line is not the warranty"
for line in "${lines[@]}"; do
  [ ${#line} -le 79 ] || fail "a line is longer than 79 columns: $line"
done
