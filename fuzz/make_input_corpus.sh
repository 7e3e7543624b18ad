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
banks=../tests/fixtures/banks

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
seed tape_input tzx_128k_kept 41 $fixtures/banks128.tzx
seed tape_input tap_block_4_at d0 $fixtures/headerless.tap
seed rzx_input play "" $fixtures/play.rzx
seed rzx_input play_packed "" $fixtures/play_packed.rzx
head -c 300 $fixtures/play.rzx >corpus/rzx_input/play_cut
seed cpm_input hello "" $fixtures/hello.com
seed msx_input cart16 "" $fixtures/cart16.rom
seed msx_input basic_cart "" $fixtures/basic_cart.rom
seed msx_input bad_header "" $fixtures/bad_header.rom
seed msx_input short_header "" $fixtures/short_header.rom
head -c 64 $fixtures/cart32.rom >corpus/msx_input/cart32_cut
seed msx_input subrom "" $fixtures/subrom_stub.rom
seed msx_input bios_without_header "" $fixtures/msx_bios.rom
seed msx_input megarom_konami_scc "" $banks/konami_scc.rom
head -c 49152 $banks/ascii8.rom >corpus/msx_input/megarom_ascii8_cut
seed sms_input banks "" $banks/banks.sms
seed sms_input bad_header "" $banks/bad_header.sms
head -c 32768 $banks/banks.sms >corpus/sms_input/two_banks
head -c 20000 $banks/banks.sms >corpus/sms_input/cut
seed control_file banks "" $banks/ascii8_described.ctl
seed control_file skoolkit_bank "" $banks/sample128_skoolkit.ctl
seed symbol_file banks "" $banks/ascii8_names.sym
seed bload_input hello "" $fixtures/hello_bload.bin
seed bload_input odd_header "" $fixtures/odd_bload.bin
seed cpm_input sdcc_records "" $fixtures/cpm_demo.ihx
seed symbol_file sdcc_noi "" $fixtures/cpm_demo.noi
seed symbol_file sdcc_map "" $fixtures/cpm_demo.map
seed symbol_file sdcc_sym "" $fixtures/cpm_demo.sym
seed symbol_file other_tools "" $fixtures/other_tools.sym
seed symbol_file pasmo "" ../samples/sample.sym
# The CP/M loader's other paths: nothing to load, the largest program
# (0x0100-0xffff, hello.com padded with zeros) and one byte more than that.
# scripts/fuzz lets the CP/M target's inputs grow that long.
: >corpus/cpm_input/empty
hello_size=$(wc -c <$fixtures/hello.com)
{ cat $fixtures/hello.com; head -c $((0xff00 - hello_size)) /dev/zero; } >corpus/cpm_input/largest
{ cat corpus/cpm_input/largest; printf '\0'; } >corpus/cpm_input/one_byte_too_many
