#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes the seed corpora of the input loaders' fuzz targets from the input
# fixtures (tests/fixtures/inputs, made as its README says). The snapshot
# and tape seeds start with the byte that chooses the file name and the
# page or block asked for (see the targets). Findings of fuzz runs are kept
# in regressions/ as they were found.
set -euo pipefail
cd "$(dirname "$0")"
fixtures=../tests/fixtures/inputs

seed() {  # seed TARGET NAME PREFIX-BYTE FILE
  mkdir -p "corpus/$1"
  { [ -n "$3" ] && printf "\\x$3"; cat "$4"; } >"corpus/$1/$2"
}
seed snapshot_input sna 00 $fixtures/sample48.sna
seed snapshot_input z80_v1 01 $fixtures/sample48_v1.z80
seed snapshot_input z80_v2 01 $fixtures/sample48_v2.z80
seed snapshot_input z80_v3 01 $fixtures/sample48.z80
seed snapshot_input z80_truncated 01 $fixtures/truncated.z80
seed snapshot_input szx_48k 02 $fixtures/sample48.szx
seed snapshot_input szx_128k_page_4 a2 $fixtures/sample128.szx
seed snapshot_input szx_missing_bank a2 $fixtures/missing_bank4.szx
seed tape_input tap 00 $fixtures/sample.tap
seed tape_input tap_block_5 94 $fixtures/sample.tap
seed tape_input tap_truncated 00 $fixtures/truncated.tap
seed tape_input tzx 01 $fixtures/sample.tzx
seed tape_input tzx_turbo 01 $fixtures/turbo_loader.tzx
seed cpm_input hello "" $fixtures/hello.com
seed msx_input cart16 "" $fixtures/cart16.rom
seed msx_input basic_cart "" $fixtures/basic_cart.rom
seed msx_input bad_header "" $fixtures/bad_header.rom
seed msx_input short_header "" $fixtures/short_header.rom
head -c 64 $fixtures/cart32.rom >corpus/msx_input/cart32_cut
seed symbol_file other_tools "" $fixtures/other_tools.sym
seed symbol_file pasmo "" ../samples/sample.sym
# The CP/M loader's other paths: nothing to load, the largest program
# (0x0100-0xffff, hello.com padded with zeros) and one byte more than that.
# scripts/fuzz lets the CP/M target's inputs grow that long.
: >corpus/cpm_input/empty
hello_size=$(wc -c <$fixtures/hello.com)
{ cat $fixtures/hello.com; head -c $((0xff00 - hello_size)) /dev/zero; } >corpus/cpm_input/largest
{ cat corpus/cpm_input/largest; printf '\0'; } >corpus/cpm_input/one_byte_too_many
