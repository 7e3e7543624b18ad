#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs dir80 on one golden case and compares what it did with the case's
# .out file: the exit status, standard output, standard error and every file
# it wrote. The case's .args file holds one argument per line ("#" lines are
# comments). dir80 runs in a scratch folder holding copies of the fixtures,
# so messages name files as the case does.
#
#   run_case.sh DIR80 CASE.args FIXTURE...
#
# Beside CASE.args, CASE.stdin (if any) is dir80's standard input (else
# /dev/null), and CASE.setup (if any) is sourced in the scratch folder
# before the run: it may make files (devices, a mounted file system), add to
# the array args, set stdin_command to a command whose output is piped in,
# and define functions: teardown, which runs however the case ends;
# run_program, which runs instead of dir80 as run_program DIR80 ARGS...
# (to run it as another user, or to send it a signal while it writes);
# report, whose output after the run (a file's mode, owner or inode) is part
# of what the run did. A setup that cannot run here (it needs root) prints
# why and exits 77: the case is skipped. Files the run wrote, changed or
# removed anywhere in the scratch folder are part of what it did.
#
# With DIR80_RECORD=1 the .out file is rewritten from this run instead.
set -euo pipefail

program=$1
case_file=$2
shift 2
expected=${case_file%.args}.out

scratch=$(mktemp -d)
teardown() { :; }
trap 'cd /; teardown; rm -rf "$scratch"' EXIT
mkdir "$scratch/case"
cp -- "$@" "$scratch/case/"

args=()
while IFS= read -r line || [ -n "$line" ]; do
  case $line in '#'*) continue ;; esac
  args+=("$line")
done <"$case_file"

stdin_file=/dev/null
[ -f "${case_file%.args}.stdin" ] && stdin_file=${case_file%.args}.stdin
stdin_command=""
if [ -f "${case_file%.args}.setup" ]; then
  cd "$scratch/case"
  # shellcheck source=/dev/null
  source "${case_file%.args}.setup"
  cd - >/dev/null
fi

# Each entry's type, and for a regular file what its content is: a checksum,
# or for a large one its size, time and inode, which a rewrite changes too.
snapshot() {
  (cd "$scratch/case" &&
    find . -mindepth 1 ! -type f -printf '%P %y\n' &&
    find . -type f -size -1024k -printf '%P\0' | xargs -0 -r md5sum | awk '{ print $2, "f", $1 }' &&
    find . -type f -size +1023k -printf '%P f %s %T@ %i\n') | sort
}
before=$(snapshot)
runner=()
if declare -F run_program >/dev/null; then runner=(run_program); fi
status=0
if [ -n "$stdin_command" ]; then
  (cd "$scratch/case" && $stdin_command | "$program" "${args[@]}" >"$scratch/stdout" 2>"$scratch/stderr") ||
    status=$?
  # The writer ends on a broken pipe; dir80's status is what counts.
  status=$(cd "$scratch/case" && set +o pipefail && $stdin_command 2>/dev/null |
    "$program" "${args[@]}" >/dev/null 2>&1; echo "${PIPESTATUS[1]}")
else
  (cd "$scratch/case" && "${runner[@]}" "$program" "${args[@]}" <"$stdin_file" >"$scratch/stdout" 2>"$scratch/stderr") ||
    status=$?
fi
after=$(snapshot)
report_text=""
if declare -F report >/dev/null; then report_text=$(cd "$scratch/case" && report); fi

{
  echo "exit $status"
  echo "--- stdout"
  cat "$scratch/stdout"
  echo "--- stderr"
  # Progress lines come after a second of a run, so only on a slow machine
  # (a sanitizer build): they are left out.
  grep -Ev '^dir80: (emulating from 0x[0-9a-f]+: [0-9]+ of [0-9]+ T-states|loading .*: block [0-9]+ of [0-9]+, [0-9.]+ s of tape)$' \
    "$scratch/stderr" || true
  while read -r what name type; do
    case $what in
      wrote | changed)
        echo "--- $what $name"
        cat "$scratch/case/$name"
        ;;
      made) echo "--- made $name ($type)" ;;
      removed) echo "--- removed $name" ;;
    esac
  done < <(awk 'NR == FNR { before[$1] = $0; next }
                { after[$1] = $0
                  if (!($1 in before)) print ($2 == "f" ? "wrote" : "made"), $1, $2
                  else if (before[$1] != $0) print "changed", $1, $2 }
                END { for (name in before) if (!(name in after)) print "removed", name }' \
             <(echo "$before") <(echo "$after") | sort -k2)
  if [ -n "$report_text" ]; then
    echo "--- report"
    echo "$report_text"
  fi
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
