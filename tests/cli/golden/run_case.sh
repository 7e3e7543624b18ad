#!/usr/bin/env bash
# Runs dir80 on one golden case and compares what it did with the case's
# .out file: the exit status, standard output, standard error and every file
# it wrote. The case's .args file holds one argument per line ("#" lines are
# comments). dir80 runs in a scratch folder holding copies of the fixtures,
# so messages name files as the case does.
#
#   run_case.sh DIR80 CASE.args FIXTURE...
#
# With DIR80_RECORD=1 the .out file is rewritten from this run instead.
set -euo pipefail

program=$1
case_file=$2
shift 2
expected=${case_file%.args}.out

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/case"
cp -- "$@" "$scratch/case/"

args=()
while IFS= read -r line || [ -n "$line" ]; do
  case $line in '#'*) continue ;; esac
  args+=("$line")
done <"$case_file"

before=$(ls -A "$scratch/case")
status=0
(cd "$scratch/case" && "$program" "${args[@]}" >"$scratch/stdout" 2>"$scratch/stderr") || status=$?

{
  echo "exit $status"
  echo "--- stdout"
  cat "$scratch/stdout"
  echo "--- stderr"
  cat "$scratch/stderr"
  for file in $(ls -A "$scratch/case"); do
    if ! grep -qxF -- "$file" <<<"$before"; then
      echo "--- wrote $file"
      cat "$scratch/case/$file"
    fi
  done
} >"$scratch/actual"

if [ "${DIR80_RECORD:-0}" = 1 ]; then
  cp "$scratch/actual" "$expected"
  echo "recorded $expected"
  exit 0
fi
if [ ! -f "$expected" ]; then
  echo "no expected output $expected; run with DIR80_RECORD=1 to record it"
  cat "$scratch/actual"
  exit 1
fi
diff -u --label expected --label actual "$expected" "$scratch/actual"
