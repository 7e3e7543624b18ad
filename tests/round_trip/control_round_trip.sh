#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes an analysis as a control file (--write-ctl), reads it back with
# --ctl instead of the flags that made it, and checks that the listing and
# the source come out byte for byte the same (of a program with banks, every
# bank's source). With a ctl file of its own the case also checks that the
# written file, read and written again, is stable.
#
#   control_round_trip.sh DIR80 RANDOM_IMAGE INPUT... -- ANALYSIS FLAG... [-- KEPT FLAG...]
#
# An INPUT "random:SEED" is a 64 KiB image made by RANDOM_IMAGE, loaded at 0.
# ANALYSIS FLAGs (--entry, --inline, --ctl, -s ...) make the first run only;
# KEPT FLAGs (--mtx, --no-bytes ...) go to every run.
set -euo pipefail

dir80=$1
random_image=$2
shift 2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# shellcheck source=collect_inputs.sh
source "$(dirname "$0")/collect_inputs.sh"
collect_inputs "$random_image" "$scratch" "$@"
shift "$consumed"
analysis=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  analysis+=("$1")
  shift
done
[ $# -gt 0 ] && shift
kept=("$@")

mkdir "$scratch/first" "$scratch/second"
"$dir80" "${inputs[@]}" "${analysis[@]}" "${kept[@]}" --write-ctl "$scratch/first.ctl" \
  -o "$scratch/first.lst"
"$dir80" "${inputs[@]}" "${analysis[@]}" "${kept[@]}" --asm -o "$scratch/first/source.asm"
"$dir80" "${inputs[@]}" --ctl "$scratch/first.ctl" "${kept[@]}" --write-ctl "$scratch/second.ctl" \
  -o "$scratch/second.lst"
"$dir80" "${inputs[@]}" --ctl "$scratch/first.ctl" "${kept[@]}" --asm -o "$scratch/second/source.asm"
echo "control file: $(wc -l <"$scratch/first.ctl") lines; listing: $(wc -l <"$scratch/first.lst") lines"

status=0
for form in lst ctl; do
  if ! diff -u --label "with the flags" --label "with --ctl" \
      "$scratch/first.$form" "$scratch/second.$form" >"$scratch/diff.$form"; then
    echo "the .$form output differs when read back from the control file:"
    head -40 "$scratch/diff.$form"
    status=1
  fi
done
if ! diff -ru "$scratch/first" "$scratch/second" >"$scratch/diff.asm"; then
  echo "the source differs when read back from the control file:"
  head -40 "$scratch/diff.asm"
  status=1
fi
exit $status
