#!/bin/sh
# SPDX-License-Identifier: MIT
# libdir80.so carries its soname and needs the C library alone (libm may
# follow): a host written in C loads no C++ runtime with it.
# Usage: check_dynamic_section.sh LIBRARY SONAME
set -eu
library=$1
soname=$2
section=$(readelf -d "$library")
status=0

actual_soname=$(printf '%s\n' "$section" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
if [ "$actual_soname" != "$soname" ]; then
  echo "soname is '$actual_soname', not $soname"
  status=1
fi
needed=$(printf '%s\n' "$section" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
printf '%s\n' "$needed" | grep -qx 'libc\.so\.[0-9]*' || { echo "libc is not among the needed libraries"; status=1; }
for name in $needed; do
  case $name in
    libc.so.*|libm.so.*) ;;
    *) echo "needs $name, beyond the C library"; status=1 ;;
  esac
done
[ $status -eq 0 ] && echo "soname $actual_soname; needs: $(echo $needed)"
exit $status
