#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Records what openMSX (Debian's openmsx) runs of C-BIOS's main ROM while
# its C-BIOS_MSX1 machine boots without a cartridge, headless, for
# cbios_msx1_boot.txt. The first lines of that file say which openMSX and
# which ROM made it; the rest is openmsx_boot.tcl's list.
#
#   record_openmsx_boot.sh [OUTPUT]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/cbios_msx1_boot.txt}
rom=/usr/share/cbios/cbios_main_msx1.rom
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

DIR80_OPENMSX_OUT=$scratch/addresses SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  openmsx -machine C-BIOS_MSX1 -script "$here/openmsx_boot.tcl" >"$scratch/log" 2>&1
{
  echo "# What openMSX runs of C-BIOS's main ROM in its first ten seconds, booting"
  echo "# the C-BIOS_MSX1 machine without a cartridge (record_openmsx_boot.sh)."
  echo "# openmsx $(dpkg-query -W -f='${Version}' openmsx), cbios $(dpkg-query -W -f='${Version}' cbios)"
  echo "# sha1 $(sha1sum "$rom" | cut -d' ' -f1) cbios_main_msx1.rom"
  cat "$scratch/addresses"
} >"$out"
echo "$(grep -c '^0x' "$out") addresses in $out"
