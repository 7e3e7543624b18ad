#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Boots C-BIOS's main ROM (Debian's cbios) on dir80's MSX machine and
# checks that its run starts an instruction at no fewer than 95% of the
# addresses where openMSX does (cbios_msx1_boot.txt). Skipped, and says
# why, where C-BIOS is missing or is not the ROM the list was made from.
#
#   compare_boot.sh DIR80
set -euo pipefail
dir80=$1
here=$(cd "$(dirname "$0")" && pwd)
reference=$here/cbios_msx1_boot.txt
rom=/usr/share/cbios/cbios_main_msx1.rom
if [ ! -f "$rom" ]; then
  echo "skipped: C-BIOS is not installed (Debian's package cbios)"
  exit 77
fi
wanted=$(sed -n 's/^# sha1 \([0-9a-f]*\) .*/\1/p' "$reference")
if [ "$(sha1sum "$rom" | cut -d' ' -f1)" != "$wanted" ]; then
  echo "skipped: $rom is not the ROM cbios_msx1_boot.txt was recorded from (record_openmsx_boot.sh)"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$dir80" "$rom" --machine msx --emulate --entry 0 --write-execution-map "$scratch/ours" \
  -o /dev/null 2>"$scratch/messages"
cat "$scratch/messages"
grep '^0x' "$reference" | sort >"$scratch/theirs"
sort "$scratch/ours" >"$scratch/ours.sorted"
theirs=$(wc -l <"$scratch/theirs")
both=$(comm -12 "$scratch/theirs" "$scratch/ours.sorted" | wc -l)
echo "openMSX: $theirs instruction starts; dir80 reaches $both of them ($((100 * both / theirs))%)" \
  "and $(wc -l <"$scratch/ours") in all"
if [ $((100 * both)) -lt $((95 * theirs)) ]; then
  echo "fewer than 95%; the first missed:"
  comm -23 "$scratch/theirs" "$scratch/ours.sorted" | head -20
  exit 1
fi
