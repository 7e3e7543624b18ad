#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A tape loaded through its own loaders and written as a snapshot, in both
# formats, reads back to the same memory: dir80 lists each written snapshot
# as it lists the tape, and Fuse's snapconv turns both into the same .sna,
# whose RAM holds the program where the tape loaded it. Loading runs
# OpenSE BASIC: without Debian's opense-basic the test is skipped.
#
#   snapshot_round_trip.sh DIR80 TAPE ADDRESS PROGRAM
#
# PROGRAM is the file of bytes the tape's program must hold at ADDRESS.
set -euo pipefail
dir80=$1 tape=$2 address=$3 program=$4
roms=${DIR80_SPECTRUM_ROMS:-/usr/share/spectrum-roms}
if [ ! -f "$roms/opense.rom" ]; then
  echo "opense-basic is not installed: skipped"
  exit 77
fi
if ! command -v snapconv >/dev/null; then
  echo "snapconv is missing: scripts/install-deps test installs fuse-emulator-utils"
  exit 1
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The listing without names, which call the start tape_start in one and
# snapshot_pc in the other.
listing() {
  "$dir80" "$@" --linear --no-bytes --no-names 2>/dev/null | grep -Ev '^[a-z_][a-z0-9_]*:( |$)' || true
}

# A 128K snapshot lists every bank; the tape as loaded shows the paged one,
# which the snapshot's port names (snapdump's "128 mem" line).
paged_listing() {
  local page=()
  if snapdump "$1" | grep -q '^machine: .*128'; then
    page=(--page $(($(snapdump "$1" | awk '$1 == "128" && $2 == "mem:" { print $3 }') & 7)))
  fi
  listing "$1" "${page[@]}"
}

"$dir80" "$tape" --write-snapshot "$scratch/out.z80" -o /dev/null 2>/dev/null
"$dir80" "$tape" --write-snapshot "$scratch/out.szx" -o /dev/null 2>/dev/null
listing "$tape" >"$scratch/tape.lst"
status=0
for format in z80 szx; do
  paged_listing "$scratch/out.$format" >"$scratch/$format.lst"
  if ! cmp -s "$scratch/tape.lst" "$scratch/$format.lst"; then
    echo "the .$format snapshot lists otherwise than the tape:"
    diff "$scratch/tape.lst" "$scratch/$format.lst" | head -20
    status=1
  fi
  snapconv "$scratch/out.$format" "$scratch/$format.sna" 2>/dev/null
done
# An .sna is a 27-byte header (the registers), then RAM from 0x4000 on.
if ! cmp -s <(tail -c +28 "$scratch/z80.sna") <(tail -c +28 "$scratch/szx.sna"); then
  echo "snapconv reads other memory from the .z80 and the .szx"
  status=1
fi
offset=$((27 + address - 0x4000))
size=$(stat -c %s "$program")
if ! cmp -s <(tail -c +$((offset + 1)) "$scratch/z80.sna" | head -c "$size") "$program"; then
  echo "the snapshot does not hold $(basename "$program") at $address"
  status=1
fi
[ $status -eq 0 ] && echo "$(basename "$tape"): the .z80 and .szx read back to the memory as loaded"
exit $status
