c 0
B 0,1 one
L 0,1,300
L 0,1,300
c 400 Copies of blocks
D 400 Described
L 400,10,30,1
