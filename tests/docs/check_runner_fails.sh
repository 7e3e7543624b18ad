#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The docs runner can fail: on broken_example.md it must exit non-zero, name
# the two broken examples by page and line with a diff, and pass the rest.
#
#   check_runner_fails.sh RUNNER ARGUMENT...   (the runner and its options)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
page=$here/broken_example.md

output=$("$@" "$page" 2>&1)
status=$?
echo "$output"
echo "--- checks"
failed=0
expect() {
  if grep -qE -- "$2" <<<"$output"; then echo "ok: $1"; else echo "FAILED: $1"; failed=1; fi
}
refuse() {
  if grep -qE -- "$2" <<<"$output"; then echo "FAILED: $1"; failed=1; else echo "ok: $1"; fi
}
if [ "$status" -ne 0 ]; then echo "ok: exit status $status"; else echo "FAILED: exit status 0"; failed=1; fi
# The page's lines are numbered as broken_example.md has them.
expect "names the wrong output at line 14" 'broken_example\.md:14: \$ dir80 samples/sample\.hex'
expect "shows the line the page expects" '^-4003  ld      hl,0x4039$'
expect "shows the line the command printed" '^\+4003  ld      hl,0x4038$'
expect "names the missing exit status at line 17" 'broken_example\.md:17: \$ dir80 samples/missing\.hex'
expect "shows the exit status printed" '^\+\[exit status 1\]$'
expect "counts four examples, two broken" 'broken_example\.md: 4 examples, 2 not as the page shows them'
refuse "passes the right example at line 8" 'broken_example\.md:8:'
refuse "passes the right example at line 19" 'broken_example\.md:19:'
exit "$failed"
