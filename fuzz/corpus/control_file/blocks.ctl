c 24576 Do stuff
b $6100 Important data
g $6200 Status
i 25300
s $6300 Zeros
t $6400 Messages
u $65ff
w 26112 Words
