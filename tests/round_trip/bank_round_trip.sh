#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes dir80's source for a program with banks (one file per bank),
# assembles each bank's file with pasmo and with z80asm, and checks that
# the banks joined in order give back the ROM byte for byte; for a 128K
# snapshot, that each bank has the SHA-1 Fuse's snapdump gives its RAM page.
#
#   bank_round_trip.sh DIR80 INPUT [FLAG...]
set -euo pipefail

dir80=$1
input=$2
shift 2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$dir80" "$input" "$@" --asm -o "$scratch/source.asm"
# The main file names the banks' files in order: ";   FILE  bank NN at ...".
mapfile -t banks < <(awk '$1 == ";" && $3 == "bank" { print $2, $4 }' "$scratch/source.asm")
[ ${#banks[@]} -gt 0 ] || { echo "no bank sources named in source.asm"; exit 1; }
echo "dir80 --asm: ${#banks[@]} bank sources"

status=0
for assembler in pasmo z80asm; do
  : >"$scratch/$assembler.rom"
  for entry in "${banks[@]}"; do
    file=${entry% *}
    bank=${entry#* }
    out=$scratch/$assembler.$bank.bin
    if [ $assembler = pasmo ]; then
      (cd "$scratch" && pasmo "$file" "$out" >pasmo.log 2>&1) || { echo "pasmo failed on $file:"; cat "$scratch/pasmo.log"; exit 1; }
    else
      (cd "$scratch" && z80asm -i "$file" -o "$out" >z80asm.log 2>&1) || { echo "z80asm failed on $file:"; cat "$scratch/z80asm.log"; exit 1; }
    fi
    cat "$out" >>"$scratch/$assembler.rom"
  done
  case $input in
    *.sna | *.z80 | *.szx)
      for entry in "${banks[@]}"; do
        bank=$((16#${entry#* }))
        theirs=$(snapdump "$input" | awk -v page="ram_page_$bank" '$1 == page { print $NF }')
        ours=$(sha1sum <"$scratch/$assembler.${entry#* }.bin" | cut -d' ' -f1)
        if [ "$theirs" != "$ours" ]; then
          echo "$assembler: bank $bank differs from snapdump's page ($ours, not $theirs)"
          status=1
        fi
      done
      ;;
    *)
      if ! cmp "$input" "$scratch/$assembler.rom"; then
        echo "$assembler: the banks joined differ from $input"
        status=1
      fi
      ;;
  esac
done
exit $status
