#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes dir80's assembler source for some inputs, assembles it with pasmo
# and with z80asm, and checks that both give back exactly the loaded bytes.
#
#   round_trip.sh DIR80 COMPARE_ASSEMBLED RANDOM_IMAGE INPUT... -- FLAG...
#
# An INPUT "random:SEED" is a 64 KiB image made by RANDOM_IMAGE, loaded at 0;
# other INPUTs are files, as dir80 takes them (FILE@ORIGIN). FLAGs go to
# dir80 along with --asm.
set -euo pipefail

dir80=$1
compare=$2
random_image=$3
shift 3

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# shellcheck source=collect_inputs.sh
source "$(dirname "$0")/collect_inputs.sh"
collect_inputs "$random_image" "$scratch" "$@"
shift "$consumed"
flags=("$@")

source=$scratch/source.asm
"$dir80" "${inputs[@]}" "${flags[@]}" --asm -o "$source"
echo "dir80 ${flags[*]} --asm: $(wc -l <"$source") lines"

status=0
if ! (cd "$scratch" && pasmo source.asm pasmo.bin >pasmo.log 2>&1); then
  echo "pasmo failed:" && cat "$scratch/pasmo.log"
  status=1
fi
if ! (cd "$scratch" && z80asm -i source.asm -o z80asm.bin --list=z80asm.lst >z80asm.log 2>&1); then
  echo "z80asm failed:" && cat "$scratch/z80asm.log"
  status=1
fi
[ $status -eq 0 ] || exit 1

"$compare" padded pasmo "$scratch/pasmo.bin" "$scratch/z80asm.lst" "${inputs[@]}" || status=1
"$compare" packed z80asm "$scratch/z80asm.bin" "$scratch/z80asm.lst" "${inputs[@]}" || status=1
exit $status
