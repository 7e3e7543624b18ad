#!/bin/sh
# SPDX-License-Identifier: MIT
# The shared library exports the six entry points and nothing else, each
# under the version node DIR80_1 (the node's own name is defined beside them).
set -eu
library=$1
defined=$(nm -D --defined-only "$library" | awk '{print $2, $3}')
actual=$(printf '%s\n' "$defined" | grep -vx 'A DIR80_1' | sed 's/^[^ ]* //' | sort)
expected=$(printf '%s@@DIR80_1\n' vodis_disassemble vodis_init vodis_options vodis_ref_code \
  vodis_ref_data vodis_term)
if [ "$actual" != "$expected" ]; then
  echo "exported names differ from the six entry points of DIR80_1:"
  echo "$actual"
  exit 1
fi
echo "exports: the six entry points of DIR80_1 only"
