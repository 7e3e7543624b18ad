@ 0 no-guess
@ $0008 inline=1
@ $0028 inline=until=0x38
@ $4000 entry
@ $4100 executed
@ 0 data-labels
@ 0 execution-map=run.map
c $4000
w $4200
@ $4000 declared=c,16
@ $4010 declared=t,$20
