; SPDX-License-Identifier: MIT
; A small Z80 program, the sample that scripts/run lists.
; It copies a greeting into a screen buffer, counts and sums its
; characters, and then waits for interrupts forever.
; Assembled with: pasmo --hex sample.asm sample.hex sample.sym

screen:         equ     0x8000

                org     0x4000

start:          ld      sp,stack_top
                ld      hl,greeting
                ld      de,screen
                call    copy_text
                ld      (text_length),a
                ld      ix,greeting
                ld      b,a
                call    sum_bytes
                ld      (text_sum),a
                ld      hl,(text_length)
                ei
idle:           halt
                jr      idle

; Copies the zero-terminated text at hl to de; returns its length in a.
copy_text:      ld      b,0
copy_next:      ld      a,(hl)
                or      a
                jr      z,copy_done
                ld      (de),a
                inc     hl
                inc     de
                inc     b
                jr      copy_next
copy_done:      ld      a,b
                ret

; Adds the b bytes at ix; returns the sum in a.
sum_bytes:      xor     a
sum_next:       add     a,(ix+0)
                inc     ix
                djnz    sum_next
                ret

greeting:       defb    "Hello, Z80!",0
text_length:    defb    0
text_sum:       defb    0
stack:          defs    16
stack_top:
