#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The WebAssembly program under Node against the native one, on one script: the same trace,
# byte for byte, and the same exit status.
set -uo pipefail
node_js=$1 native=$2 script=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
node "$node_js" --headless --script "$script" >"$work/web.trace" 2>"$work/web.err"
web_status=$?
"$native" --headless --script "$script" >"$work/native.trace" 2>"$work/native.err"
native_status=$?
fail=0
if ! cmp "$work/native.trace" "$work/web.trace"; then
  diff "$work/native.trace" "$work/web.trace" | head -20
  fail=1
fi
if [ "$web_status" != "$native_status" ]; then
  echo "exit status: native $native_status, web $web_status"
  fail=1
fi
if ! cmp -s "$work/native.err" "$work/web.err"; then
  echo "standard error differs:"; diff "$work/native.err" "$work/web.err"
  fail=1
fi
[ $fail -eq 0 ] && echo "same trace ($(wc -c <"$work/web.trace") bytes), exit status $web_status"
exit $fail
