; SPDX-License-Identifier: MIT
; The benchmark's workload for the emulator: a program that never halts and
; changes memory on every pass, so that only the time bound ends its run,
; with a mix of the common instruction kinds: block copies, 8- and 16-bit
; arithmetic, indexed loads and stores, calls, pushes and a jump table.
; bench/emulation_speed assembles it with pasmo and loads it at 0x8000.
buffer:         equ     0xc000
                org     0x8000
start:          ld      sp,0xff00
                ld      ix,buffer
                ld      iy,buffer+0x100
pass:           ld      hl,start
                ld      de,buffer+0x200
                ld      bc,64
                ldir
                ld      b,32
fill:           ld      a,(ix+0)
                add     a,b
                xor     (iy+1)
                ld      (iy+0),a
                call    mix
                inc     ix
                inc     iy
                djnz    fill
                ld      a,(counter)
                inc     a
                ld      (counter),a
                and     3
                add     a,a
                ld      e,a
                ld      d,0
                ld      hl,table
                add     hl,de
                ld      a,(hl)
                inc     hl
                ld      h,(hl)
                ld      l,a
                jp      (hl)
next:           ld      ix,buffer
                ld      iy,buffer+0x100
                jr      pass
mix:            push    bc
                push    hl
                ld      hl,(total)
                ld      c,a
                ld      b,0
                add     hl,bc
                ld      (total),hl
                srl     a
                rl      c
                pop     hl
                pop     bc
                ret
way0:           ld      a,1
                jr      next
way1:           sla     (ix+2)
                jr      next
way2:           ld      hl,total
                inc     (hl)
                jr      next
way3:           neg
                jr      next
table:          defw    way0,way1,way2,way3
counter:        defb    0
total:          defw    0
