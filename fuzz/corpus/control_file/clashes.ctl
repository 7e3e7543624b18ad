c $4000
B $4000,$20 overlaps
T $4010,4
B $4010,2
c $4010
c $4010
D $4005 no block here
b $3F00
B $3FF0,$40
