; Every form of SkoolKit's control files, written by hand from its
; documentation (control-files.rst, asm.rst, skool-macros.rst) for the
; sample, samples/sample.asm as pasmo assembles it.
# A comment of the file itself.
% Another.
> $4000 ; A header, which skool2asm writes before the first entry.
@ $4000 start
@ $4000 org
c $4000
. Start: set up, copy the greeting and sum it
.
. The stack goes to the top of the buffer first; #R$4021 copies the
. text and #R(16384+47) sums it.
.
. SP anything
.
. The first lines.
@ $4000 label=MAIN
@ $4000 ignoreua:d
@ $4000 equ=SCREEN=32768
  $4000,3 Set the stack
  $4003,6,nb4 The greeting for #REGhl and #REGde
N $4009 Copy it, then keep #N($4044) and sum it.
C $4009,3
. Call the copier
: on two lines
M $400C,8,1 Store and sum
@ $4013 keep
@ $4017 bfix=LD (16453),A ; the sum
N $401E
. Wait for interrupts
. .
. for ever.
@ $401E label=*IDLE
c $4021 Copy a NUL-terminated text
R $4021 HL the text
R $4021 DE where it goes
@ $4023 label=
  $4023,10 One byte a round, until the NUL
E $4021 B holds the length (#CHR169 and #N255,4,,1($,h)).
c $402F Sum B bytes from IX
@ $402F refs=16404
t $4038 The greeting
T $4038,12,11:n1 The text and its NUL
b $4044 Results
B $4044,2,1 .
@ $4044 label=length
w $4046 Words of nothing
W $4046,4,2
L $4046,4,2
s $404E Zeros
S $404E,4,4:c
u $4052 Unused
g $4054 Game status
E $4054 That is all.
i $4056
> $4054,1 ; A footer.
