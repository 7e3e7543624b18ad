s $03E1 Block 03E1
D $03E1 Description of 03E1
R $03E1 HL something
s $047F Block 047F
E $047F End of 047F
c $06EA Block 06EA
w $0B1C Block 0B1C
R $0B1C HL something
g $0C05 Block 0C05
D $0C05 Description of 0C05
E $0C05 End of 0C05
i $116F Block 116F
R $116F HL something
g $1225 Block 1225
t $158A Block 158A
D $158A Description of 158A
c $1959 Block 1959
D $1959 Description of 1959
b $2044 Block 2044
D $2044 Description of 2044
E $2044 End of 2044
c $2320 Block 2320
D $2320 Description of 2320
R $2320 HL something
i $267A Block 267A
t $2E9B Block 2E9B
c $2EE6 Block 2EE6
E $2EE6 End of 2EE6
s $3738 Block 3738
b $49EE Block 49EE
D $49EE Description of 49EE
c $518D Block 518D
t $6D2E Block 6D2E
c $6F98 Block 6F98
g $7320 Block 7320
R $7320 HL something
c $7459 Block 7459
t $9058 Block 9058
c $93C1 Block 93C1
R $93C1 HL something
t $9A7A Block 9A7A
R $9A7A HL something
i $9F85 Block 9F85
R $9F85 HL something
c $A5D6 Block A5D6
b $B428 Block B428
R $B428 HL something
t $B8C7 Block B8C7
D $B8C7 Description of B8C7
c $B8E3 Block B8E3
D $B8E3 Description of B8E3
i $BB79 Block BB79
u $BD0B Block BD0B
c $C1D4 Block C1D4
c $D382 Block D382
D $D382 Description of D382
E $D382 End of D382
w $D57C Block D57C
R $D57C HL something
g $D8B1 Block D8B1
w $DD5D Block DD5D
c $E01F Block E01F
b $E343 Block E343
D $E343 Description of E343
R $E343 HL something
c $E9E8 Block E9E8
T $0401,15 sub comment
W $054B,126 sub comment
B $08F5,262 sub comment
  $0D75,335 sub comment
N $11EE note 11EE
T $161F,74 sub comment
  $1A40,446 sub comment
N $20A5 note 20A5
C $2492,16 sub comment
B $28F2,670 sub comment
N $2AE0 note 2AE0
S $2E9E,32 sub comment
  $3020,740 sub comment
N $3177 note 3177
W $4DA6,181 sub comment
N $6DFA note 6DFA
W $737C,95 sub comment
T $769C,3169 sub comment
N $9F2A note 9F2A
N $A551 note A551
C $AB76,28 sub comment
N $AED0 note AED0
T $B4C6,470 sub comment
  $B8CA,8 sub comment
  $B934,61 sub comment
W $BBDD,128 sub comment
B $C5A5,491 sub comment
S $D47E,92 sub comment
S $D5EE,54 sub comment
N $D6D4 note D6D4
T $DE84,43 sub comment
N $DE57 note DE57
N $E143 note E143
W $E689,24 sub comment
T $F300,1360 sub comment
N $FACA note FACA
@ $AEA1 entry
@ $B33C entry
@ $E43A entry
@ $F209 entry
@ $8432 entry
@ $D652 label=LD652
@ $3B95 label=L3B95
