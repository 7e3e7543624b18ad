# SPDX-License-Identifier: MIT
# openMSX script: records every address of slot 0's first 32 KiB (C-BIOS's
# main ROM) where the processor starts an instruction during the first ten
# seconds of emulated time, writes them, in order, one 0xADDR a line, to the
# file named by the environment variable DIR80_OPENMSX_OUT, and quits.
set renderer none
set throttle off
set mute on
array set seen {}
proc record {} {
    global seen
    set seen([reg PC]) 1
}
debug set_condition {[reg PC] < 0x8000 && [pc_in_slot 0]} record
after time 10 {
    set out [open $env(DIR80_OPENMSX_OUT) w]
    foreach address [lsort -integer [array names seen]] {
        puts $out [format 0x%04x $address]
    }
    close $out
    exit
}
