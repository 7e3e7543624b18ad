c 30000
. This is the title of the entry.
.
. This is the description.
.
.   A Input
. O:B Output
.
. This is the start comment.
D 30000
. #TABLE(default)
. { =h Header 1 | =h Header 2 }
. TABLE#
B 31995,2,1
. The first two comment lines
: belong to the first DEFB.
. And this comment line belongs to the second DEFB.
