# comment
% comment
; comment
c $8000 Routine
D $8000 Description.
R $8000 HL Address
N $8003 Mid-block.
M $8006,4 Across two
E $8000 The end.
> $8000 ; header
> $8000,1 ; footer
@ $8000 label=START
@ $8000 ignoreua:d
