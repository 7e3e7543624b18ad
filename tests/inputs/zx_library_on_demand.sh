#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# libspectrum is opened only for an input that needs it: the dynamic
# loader's log of a raw binary's and an Intel HEX file's listings names no
# libspectrum, a snapshot's and a tape's do, and the program itself does not
# link it.
#
#   zx_library_on_demand.sh DIR80 RAW HEX SNAPSHOT TAPE
set -euo pipefail
dir80=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

if readelf -d "$dir80" | grep -q 'NEEDED.*libspectrum'; then
  echo "dir80 links libspectrum" >&2
  exit 1
fi
loaded_for() {
  LD_DEBUG=libs "$dir80" "$1" >/dev/null 2>"$scratch/log"
  grep -q 'calling init: .*libspectrum' "$scratch/log"
}
for input in "$2" "$3"; do
  if loaded_for "$input"; then
    echo "listing $input opened libspectrum" >&2
    exit 1
  fi
done
for input in "$4" "$5"; do
  if ! loaded_for "$input"; then
    echo "listing $input did not open libspectrum" >&2
    exit 1
  fi
done
