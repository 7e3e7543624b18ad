@ $401B dispatch=hl,words,2
@ $1234 dispatch=inline,keyed-offsets
@ $0028 dispatch=iy,target
c $4000
