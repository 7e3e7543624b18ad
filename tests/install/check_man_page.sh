#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The manual page formats without a warning, documents every option that
# --help lists and carries the sections added to --help's text.
#
#   check_man_page.sh DIR80 PAGE
set -euo pipefail
program=$1
page=$2
status=0

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null || true)
if [ -n "$warnings" ]; then
  echo "formatting warnings:"
  echo "$warnings"
  status=1
fi
text=$(LC_ALL=C.UTF-8 MANWIDTH=200 MAN_KEEP_FORMATTING= man -E UTF-8 -l "$page" 2>/dev/null)
options=$("$program" --help | grep -oE '^ +(-[A-Za-z],)?--[a-z-]+' | sed 's/^ *//; s/.*,//')
[ -n "$options" ] || { echo "no options found in --help"; status=1; }
for option in $options; do
  grep -qF -- "$option" <<<"$text" || { echo "the page lacks $option"; status=1; }
done
for section in NAME SYNOPSIS OPTIONS "SYMBOL FILES" "CONTROL FILES" FILES; do
  grep -qx "$section" <<<"$text" || { echo "the page lacks the section $section"; status=1; }
done
[ $status -eq 0 ] && echo "manual page: $(echo $options | wc -w) options, no warnings"
exit $status
