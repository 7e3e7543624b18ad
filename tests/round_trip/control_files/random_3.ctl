t $06BD Block 06BD
D $06BD Description of 06BD
R $06BD HL something
c $218C Block 218C
D $218C Description of 218C
s $42C6 Block 42C6
t $4D1D Block 4D1D
c $4DA1 Block 4DA1
c $622C Block 622C
D $622C Description of 622C
c $76BE Block 76BE
c $77FA Block 77FA
u $84CA Block 84CA
b $BD6A Block BD6A
g $C7A5 Block C7A5
c $CB55 Block CB55
c $F03F Block F03F
D $F03F Description of F03F
E $F03F End of F03F
c $F0C6 Block F0C6
E $F0C6 End of F0C6
u $F2B7 Block F2B7
E $F2B7 End of F2B7
u $F3E4 Block F3E4
E $F3E4 End of F3E4
S $123C,1201 sub comment
N $30A5 note 30A5
C $4D22,61 sub comment
  $51D8,640 sub comment
N $5880 note 5880
T $6463,1548 sub comment
N $C8D9 note C8D9
S $D399,2135 sub comment
S $F075,38 sub comment
N $F061 note F061
T $F167,86 sub comment
W $F7CF,46 sub comment
N $FEB4 note FEB4
@ $8093 label=L8093
@ $E9A1 label=LE9A1
@ 0 no-guess
