#!/bin/sh
# SPDX-License-Identifier: MIT
# dir80.dll exports the six entry points under their decorated names and
# nothing else, and imports only the system DLLs a standard-library-only
# module needs: no compiler runtime DLL has to travel with it.
# Usage: check_dll_tables.sh OBJDUMP DLL
set -eu
objdump=$1
dll=$2
tables=$("$objdump" -p "$dll")

exports=$(printf '%s\n' "$tables" |
  sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort)
expected=$(printf '%s\n' _vodis_disassemble@12 _vodis_init@12 _vodis_options@8 \
  _vodis_ref_code@8 _vodis_ref_data@8 _vodis_term@0)
imports=$(printf '%s\n' "$tables" | sed -n 's/^[[:space:]]*DLL Name: //p' |
  tr 'A-Z' 'a-z' | sort)
allowed="kernel32.dll msvcrt.dll"

status=0
if [ "$exports" != "$expected" ]; then
  echo "export names differ from the six decorated entry points:"
  printf '%s\n' "$exports" | sed 's/^/  /'
  status=1
fi
[ -n "$imports" ] || { echo "no import table found"; status=1; }
for name in $imports; do
  case " $allowed " in
    *" $name "*) ;;
    *) echo "imports $name, which is not a system DLL"; status=1 ;;
  esac
done
[ $status -eq 0 ] && echo "exports: $(echo $exports); imports: $(echo $imports)"
exit $status
