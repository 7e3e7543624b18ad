#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# dir80 --list-blocks and Fuse's tzxlist agree on a tape: the same number of
# blocks, and at the same block numbers the same program and CODE headers
# (name, and start or auto-start line, and length).
#
#   tzxlist_agreement.sh DIR80 TAPE...
set -euo pipefail
dir80=$1
shift
if ! command -v tzxlist >/dev/null; then
  echo "tzxlist is missing: scripts/install-deps test installs fuse-emulator-utils"
  exit 1
fi

for tape in "$@"; do
  theirs=$(tzxlist "$tape" | awk '
    /--= Block #/ { gsub(/[^0-9]/, "", $0); block = $0; count = block + 1 }
    /^  Bytes: / { match($0, /"[^"]*"/); name = substr($0, RSTART + 1, RLENGTH - 2)
                   sub(/ +$/, "", name); split(substr($0, RSTART + RLENGTH), f, /[ ,]+/)
                   print block, "code", name, f[3], f[4] }
    /^  Program: / { match($0, /"[^"]*"/); name = substr($0, RSTART + 1, RLENGTH - 2)
                     sub(/ +$/, "", name); print block, "program", name, "line", $NF }
    END { print "blocks", count }')
  ours=$("$dir80" "$tape" --list-blocks | awk '
    function hex(text,   value, i) {
      value = 0
      for (i = 3; i <= length(text); i++) value = value * 16 + index("0123456789abcdef", substr(text, i, 1)) - 1
      return value
    }
    NR > 1 { count++ }
    / code header / { match($0, /"[^"]*"/); name = substr($0, RSTART + 1, RLENGTH - 2)
                      print $1, "code", name, hex($(NF - 1)), $NF }
    / program header / { match($0, /"[^"]*"/); name = substr($0, RSTART + 1, RLENGTH - 2)
                         print $1, "program", name, "line", $(NF - 1) }
    END { print "blocks", count }')
  if [ "$theirs" != "$ours" ]; then
    echo "$tape: tzxlist and dir80 --list-blocks differ"
    diff <(echo "$theirs") <(echo "$ours") || true
    exit 1
  fi
  echo "$tape: $(tail -n1 <<<"$ours"), headers alike"
done
