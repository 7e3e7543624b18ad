#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A control file read and written back keeps its structure: every line of
# it comes back, in its order, among what the analysis adds; and the file
# written, read and written again, comes back the same.
#
#   control_structure.sh DIR80 INPUT CONTROL_FILE [FLAG...]
set -euo pipefail

dir80=$1
input=$2
control=$3
shift 3

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$dir80" "$input" --ctl "$control" "$@" --write-ctl "$scratch/first.ctl" -o "$scratch/first.lst"
"$dir80" "$input" --ctl "$scratch/first.ctl" "$@" --write-ctl "$scratch/second.ctl" -o "$scratch/second.lst"

status=0
if ! diff -u --label "written once" --label "written twice" "$scratch/first.ctl" "$scratch/second.ctl"; then
  echo "the control file changes when read and written again"
  status=1
fi
if ! diff -u --label "from the file" --label "from the file written" "$scratch/first.lst" "$scratch/second.lst"; then
  echo "the listing changes when the written file is read back"
  status=1
fi
# Each line of the file read, trailing blanks aside, in its order.
if ! awk 'NR == FNR { gsub(/[ \t\r]+$/, ""); read[++n] = $0; next }
          { gsub(/[ \t\r]+$/, ""); if (at < n && $0 == read[at + 1]) at++ }
          END { if (at < n) { print "line " at + 1 " of the file read is missing: " read[at + 1]; exit 1 } }' \
    "$control" "$scratch/first.ctl"; then
  status=1
fi
echo "read $(wc -l <"$control") lines, wrote $(wc -l <"$scratch/first.ctl")"
exit $status
