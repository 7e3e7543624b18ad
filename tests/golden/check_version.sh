#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# dir80 --version and -V print the version and the module they load, found
# without --module; a dir80 with no module near it names the folders it
# looked in and --module. These depend on where the build is, so they are
# checked here rather than as golden cases.
#
#   check_version.sh DIR80 VERSION MODULE
set -euo pipefail
program=$1
version=$2
module=$3
module=$(cd "$(dirname "$module")" && pwd -P)/$(basename "$module")
status=0

expected=$(printf 'dir80 %s\nmodule %s' "$version" "$module")
for flag in --version -V; do
  actual=$("$program" "$flag") || { echo "$flag: exit $?"; status=1; }
  if [ "$actual" != "$expected" ]; then
    printf '%s printed:\n%s\ninstead of:\n%s\n' "$flag" "$actual" "$expected"
    status=1
  fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
cp "$program" "$scratch/bin/dir80"
run_status=0
"$scratch/bin/dir80" --version >"$scratch/stdout" 2>"$scratch/stderr" || run_status=$?
folder=$(cd "$scratch/bin" && pwd -P)
message="dir80: cannot find the module $(basename "$module") (looked in $folder, "
if [ $run_status -ne 1 ] || ! grep -qF -- "$message" "$scratch/stderr" ||
  ! grep -qF -- "name it with --module PATH" "$scratch/stderr" ||
  [ "$(wc -l <"$scratch/stderr")" -ne 1 ]; then
  echo "without a module: exit $run_status, stderr:"
  cat "$scratch/stderr"
  status=1
fi
if [ "$(cat "$scratch/stdout")" != "dir80 $version" ]; then
  echo "without a module, stdout: $(cat "$scratch/stdout")"
  status=1
fi
[ $status -eq 0 ] && echo "--version and -V: $module; without a module: $(cat "$scratch/stderr")"
exit $status
