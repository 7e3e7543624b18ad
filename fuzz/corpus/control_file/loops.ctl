b 30000 Two bytes and one word, times ten
B 30000,2
W 30002,2
L 30000,4,10
b 40000 Pairs
B 40000,10,2
L 40000,10,3,1
