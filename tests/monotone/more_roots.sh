#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Adding roots never takes code away: dir80 lists INPUT traced with ARGS,
# then again with more entries after the others (every 29th line start of
# the first listing, inside instructions and in data alike), with an
# execution map of more roots (every third line start), and with that map
# and an emulated run; every instruction of the first listing must start an
# instruction of the others.
#
#   more_roots.sh DIR80 INPUT [ARG...] [-- EMULATION_ARG...]
#
# EMULATION_ARGs go to the emulated run only (--machine, --read-only). An
# INPUT that is not there (a Debian package's ROM) skips the case (exit 77).
set -euo pipefail

dir80=$1
input=$2
shift 2
args=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  args+=("$1")
  shift
done
[ $# -gt 0 ] && shift
emulation=("$@")

file=${input%@*}
if [ ! -f "$file" ]; then
  echo "skipped: $file is not installed"
  exit 77
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

starts() {
  awk '/^[0-9a-f][0-9a-f][0-9a-f][0-9a-f]  @/ { if ($3 != "db" && $3 != "dw" && $3 != "ds") print $1 }' "$1"
}

"$dir80" "$input" "${args[@]}" -o "$scratch/fewer.lst"
starts "$scratch/fewer.lst" | sort >"$scratch/fewer"
awk '/^[0-9a-f][0-9a-f][0-9a-f][0-9a-f]  @/ { if (NR % 3 == 0) print "0x" $1 }' "$scratch/fewer.lst" \
  >"$scratch/more.map"

entries=()
while read -r address; do entries+=(--entry "$address"); done < <(awk 'NR % 10 == 0' "$scratch/more.map")

status=0
for extra in entries map emulated; do
  more=(--execution-map "$scratch/more.map")
  [ "$extra" = entries ] && more=("${entries[@]}")
  [ "$extra" = emulated ] && more+=(--emulate --emulate-for 2000000 "${emulation[@]}")
  "$dir80" "$input" "${args[@]}" "${more[@]}" -o "$scratch/more.lst" 2>/dev/null
  starts "$scratch/more.lst" | sort >"$scratch/more"
  lost=$(comm -23 "$scratch/fewer" "$scratch/more" | wc -l)
  echo "$extra: $(wc -l <"$scratch/fewer") instructions before, $(wc -l <"$scratch/more") after, $lost lost"
  if [ "$lost" -gt 0 ]; then
    echo "lost with more roots ($extra): $(comm -23 "$scratch/fewer" "$scratch/more" | head -8 | tr '\n' ' ')"
    status=1
  fi
done
exit $status
