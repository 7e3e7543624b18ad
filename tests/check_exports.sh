#!/bin/sh
# The shared library exports the six entry points and nothing else.
set -eu
library=$1
actual=$(nm -D --defined-only "$library" | awk '{print $3}' | sort)
expected=$(printf '%s\n' vodis_disassemble vodis_init vodis_options vodis_ref_code vodis_ref_data vodis_term)
if [ "$actual" != "$expected" ]; then
  echo "exported names differ from the six entry points:"
  echo "$actual"
  exit 1
fi
echo "exports: the six entry points only"
