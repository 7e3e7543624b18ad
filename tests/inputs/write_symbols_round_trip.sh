#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The labels --write-symbols writes read back as the same labels: a second
# run given them as its symbols writes the same file and the same listing.
# Both assemblers take the file as source, as an include beside code that
# uses every name in it.
#
#   write_symbols_round_trip.sh DIR80 INPUT [FLAG...]
set -euo pipefail
dir80=$1
shift

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

"$dir80" "$@" --write-symbols first.sym -o first.lst
"$dir80" "$@" -s first.sym --write-symbols second.sym -o second.lst
diff -u first.sym second.sym
diff -u first.lst second.lst
echo "$(wc -l <first.sym) labels read back the same"

{
  echo '        include "first.sym"'
  echo '        org     0x0000'
  sed -n 's/^\([A-Za-z_][A-Za-z0-9_.]*\): equ .*/        dw      \1/p' first.sym
} >uses.asm
pasmo uses.asm pasmo.bin
z80asm -i uses.asm -o z80asm.bin
cmp pasmo.bin z80asm.bin
echo "pasmo and z80asm took $(wc -c <pasmo.bin) bytes of words from it"
