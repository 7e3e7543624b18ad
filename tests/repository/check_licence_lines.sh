#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every source file of the repository says its licence in its first lines:
# C and C++ sources and headers, CMake files, shell and Python scripts.
# Lists the files that do not.
#
#   check_licence_lines.sh SOURCE_DIR
set -euo pipefail
cd "$1"

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files() { git ls-files -z; }
else
  files() { find . -path ./.git -prune -o -path './build*' -prune -o -type f -print0 | sed -z 's#^\./##'; }
fi

is_source() {
  case $1 in
    *.c | *.cpp | *.cc | *.h | *.hpp | CMakeLists.txt | */CMakeLists.txt | *.cmake | *.cmake.in | *.sh | *.py)
      return 0 ;;
  esac
  # Scripts without an extension, such as scripts/test.
  head -c 64 -- "$1" | head -n 1 | grep -qE '^#!.*(sh|bash|python[0-9.]*)\b'
}

checked=0
missing=()
while IFS= read -r -d '' file; do
  [ -f "$file" ] || continue
  is_source "$file" || continue
  checked=$((checked + 1))
  head -n 5 -- "$file" | grep -q 'SPDX-License-Identifier: MIT' || missing+=("$file")
done < <(files)

if [ ${#missing[@]} -gt 0 ]; then
  echo "${#missing[@]} of $checked source files lack 'SPDX-License-Identifier: MIT' in their first five lines:"
  printf '  %s\n' "${missing[@]}"
  exit 1
fi
[ "$checked" -gt 0 ] || { echo "no source files found"; exit 1; }
echo "$checked source files carry 'SPDX-License-Identifier: MIT'"
