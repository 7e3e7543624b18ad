#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a prefix of its own, as cmake --install does for
# users, and uses it from there: a C host built with CMake's find_package and
# another with pkg-config, both run, and the installed dir80 run on the
# installed sample without --module.
#
#   install_test.sh BUILD_DIR SOURCE_DIR VERSION LIBDIR C_COMPILER
set -euo pipefail
build=$1
source=$2
version=$3
libdir=$4
cc=$5

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
status=0
fail() {
  echo "FAILED: $*"
  status=1
}

cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" ||
  { cat "$scratch/install.log"; exit 1; }

for file in "$libdir/libdir80.so.$version" "$libdir/libdir80.so.${version%%.*}" \
  "$libdir/libdir80.so" include/dir80.h include/dir80_version.h bin/dir80 \
  share/man/man1/dir80.1 share/doc/dir80/README.md share/doc/dir80/LICENSE \
  share/doc/dir80/docs/inputs.md share/doc/dir80/docs/html-page.png \
  share/doc/dir80/examples/sample.hex share/doc/dir80/examples/host.c \
  "$libdir/cmake/dir80/dir80-config.cmake" \
  "$libdir/cmake/dir80/dir80-config-version.cmake" "$libdir/pkgconfig/dir80.pc"; do
  [ -e "$prefix/$file" ] || fail "not installed: $file"
done
[ "$(readlink "$prefix/$libdir/libdir80.so")" = "libdir80.so.${version%%.*}" ] ||
  fail "libdir80.so does not link to libdir80.so.${version%%.*}"

expected_host=$(printf '%s\n' "dir80.h $version" "4000  @210080   ld      hl,0x8000{buffer}" \
  "4003  @c30040   jp      0x4000" "jumps to 4000")
check_host() {
  local name=$1 program=$2
  local output
  output=$("$program") || { fail "$name host: exit $?"; return; }
  [ "$output" = "$expected_host" ] || fail "$name host printed:"$'\n'"$output"
  # Linked by soname, so a later 1.x library serves it too.
  readelf -d "$program" | grep -q '(NEEDED).*\[libdir80\.so\.1\]' ||
    fail "$name host does not need libdir80.so.1"
}

# CMake: find_package(dir80 1.0 CONFIG), and no other major version.
cmake -S "$source/tests/install/consumer" -B "$scratch/cmake_host" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$cc" >"$scratch/cmake.log" 2>&1 &&
  cmake --build "$scratch/cmake_host" >>"$scratch/cmake.log" 2>&1 ||
  { cat "$scratch/cmake.log"; fail "CMake host did not build"; }
[ -x "$scratch/cmake_host/host" ] && check_host CMake "$scratch/cmake_host/host"
if cmake -S "$source/tests/install/consumer" -B "$scratch/cmake_host_2" -DDIR80_WANTED=2.0 \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$cc" >"$scratch/cmake2.log" 2>&1; then
  fail "find_package(dir80 2.0) accepted version $version"
fi

# pkg-config, with nothing but the prefix on its path.
export PKG_CONFIG_LIBDIR=$prefix/$libdir/pkgconfig
[ "$(pkg-config --modversion dir80)" = "$version" ] || fail "pkg-config --modversion dir80"
# shellcheck disable=SC2046 # the flags are words
"$cc" -o "$scratch/pkg_config_host" "$source/tests/install/host.c" \
  $(pkg-config --cflags --libs dir80) || fail "pkg-config host did not build"
[ -x "$scratch/pkg_config_host" ] &&
  LD_LIBRARY_PATH=$prefix/$libdir check_host pkg-config "$scratch/pkg_config_host"

# The installed program finds the installed module by itself.
examples=$prefix/share/doc/dir80/examples
installed=$("$prefix/bin/dir80" "$examples/sample.hex" --symbols "$examples/sample.sym" \
  --entry 0x4000) || fail "installed dir80: exit $?"
built=$("$build/bin/dir80" "$source/samples/sample.hex" --symbols "$source/samples/sample.sym" \
  --entry 0x4000)
[ "$installed" = "$built" ] || fail "installed dir80 lists the sample differently"
[ "$(echo "$installed" | wc -l)" -gt 40 ] || fail "installed dir80 listed too little"
real_prefix=$(cd "$prefix" && pwd -P)
expected_version=$(printf 'dir80 %s\nmodule %s' "$version" "$real_prefix/$libdir/libdir80.so.1")
[ "$("$prefix/bin/dir80" --version)" = "$expected_version" ] ||
  fail "installed dir80 --version: $("$prefix/bin/dir80" --version 2>&1)"

[ $status -eq 0 ] && echo "installed into a prefix; both hosts ran; dir80 found $real_prefix/$libdir/libdir80.so.1"
exit $status
