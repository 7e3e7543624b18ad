w 32768 A block containing mostly words
B 32800,3 But here's a sub-block of 3 bytes at 32800
T 32809,8 And an 8-byte text string at 32809
C 32821,10 And 10 bytes of code at 32821
S 32831,17 Followed by 17 zeroes at 32831
  32848-32851 blank directive with a range
B 32860,,1,2*3,T2:B1 .
W 32880,h4,b2
