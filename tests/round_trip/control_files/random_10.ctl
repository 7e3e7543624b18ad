s $0213 Block 0213
c $0798 Block 0798
R $0798 HL something
c $10AE Block 10AE
u $119D Block 119D
D $119D Description of 119D
E $119D End of 119D
c $16A9 Block 16A9
g $16D0 Block 16D0
g $26F5 Block 26F5
D $26F5 Description of 26F5
R $26F5 HL something
g $4415 Block 4415
E $4415 End of 4415
u $4498 Block 4498
R $4498 HL something
c $4702 Block 4702
D $4702 Description of 4702
E $4702 End of 4702
g $5209 Block 5209
R $5209 HL something
g $596E Block 596E
b $63D0 Block 63D0
E $63D0 End of 63D0
i $6985 Block 6985
D $6985 Description of 6985
u $78A7 Block 78A7
t $7A90 Block 7A90
c $7FFF Block 7FFF
E $7FFF End of 7FFF
u $864E Block 864E
D $864E Description of 864E
u $8E17 Block 8E17
E $8E17 End of 8E17
u $9136 Block 9136
c $9B30 Block 9B30
D $9B30 Description of 9B30
E $9B30 End of 9B30
R $9B30 HL something
w $A7D1 Block A7D1
R $A7D1 HL something
u $B5CD Block B5CD
s $B8E9 Block B8E9
c $B9A5 Block B9A5
t $C01F Block C01F
c $C361 Block C361
R $C361 HL something
c $D73E Block D73E
t $D7AF Block D7AF
D $D7AF Description of D7AF
E $D7AF End of D7AF
c $DB97 Block DB97
s $E119 Block E119
D $E119 Description of E119
u $E9E5 Block E9E5
E $E9E5 End of E9E5
c $E9F2 Block E9F2
c $ECD7 Block ECD7
t $F712 Block F712
w $FAEC Block FAEC
t $FB8B Block FB8B
D $FB8B Description of FB8B
R $FB8B HL something
T $03B6,448 sub comment
N $0E5E note 0E5E
T $130E,234 sub comment
N $16BB note 16BB
S $2E06,2620 sub comment
W $444F,31 sub comment
W $650A,17 sub comment
W $6F72,813 sub comment
N $7944 note 7944
W $7AC7,226 sub comment
N $8492 note 8492
W $93ED,869 sub comment
N $9A3C note 9A3C
  $A833,1347 sub comment
S $B689,204 sub comment
W $B8FE,16 sub comment
  $BA4E,32 sub comment
B $CCA1,713 sub comment
N $D19C note D19C
S $DD49,422 sub comment
B $E9EB,1 sub comment
W $EB37,49 sub comment
N $FB25 note FB25
  $FC40,52 sub comment
@ $9AF2 entry
