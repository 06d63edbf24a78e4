#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The page as a visitor downloads it: every file of DIR gzipped, each and in all, against a
# limit in bytes.
set -euo pipefail
dir=$1 limit=$2
total=0
for file in "$dir"/*; do
  [ -f "$file" ] || continue
  size=$(gzip -9c "$file" | wc -c)
  total=$((total + size))
  printf '%-20s %7d bytes gzipped\n' "$(basename "$file")" "$size"
done
printf '%-20s %7d bytes gzipped (limit %d)\n' "all" "$total" "$limit"
[ "$total" -le "$limit" ]
