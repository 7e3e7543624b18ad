b 50000 Three groups of bytes and words
N 50000 The three groups are as follows:
B 50000 Byte
W 50001 Word
L 50000,3,3,2
M 50009,,1 #R50000 at #PC
L 50009,1,100,1
c 32768
@ 32768 label=*START
@ 32771 label=*
@ 32774 label=
i 65000
