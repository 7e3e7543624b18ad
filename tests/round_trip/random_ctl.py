#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Writes a random control file for a 64 KiB image: blocks of every type with
# titles, descriptions, registers and end comments, typed and blank
# sub-blocks, N comments, entries, labels and now and then no-guess. The
# files in control_files/ were made with it:
#
#   tests/round_trip/random_ctl.py SEED > tests/round_trip/control_files/random_SEED.ctl
#
# (seeds 3, 10 and 37). Their blocks overrule the analysis here and there,
# which the round trip of --write-ctl must keep.
import random
import sys

seed = int(sys.argv[1])
r = random.Random(seed)
lines = []
starts = sorted(r.sample(range(0, 65536, 1), r.randint(1, 40)))
for a in starts:
    kind = r.choice('bcgistuwccct')
    lines.append(f"{kind} ${a:04X} Block {a:04X}")
    if r.random() < 0.3:
        lines.append(f"D ${a:04X} Description of {a:04X}")
    if r.random() < 0.2:
        lines.append(f"E ${a:04X} End of {a:04X}")
    if r.random() < 0.2:
        lines.append(f"R ${a:04X} HL something")
# At most one sub-block a block, in its first half, so that none overlap.
ends = starts[1:] + [65536]
for a, e in zip(starts, ends):
    if e - a > 8 and r.random() < 0.5:
        s = a + r.randint(1, (e - a) // 2)
        length = r.randint(1, max(1, (e - s) // 2))
        kind = r.choice('BCSTW ')
        if kind != ' ':
            lines.append(f"{kind} ${s:04X},{length} sub comment")
        else:
            lines.append(f"  ${s:04X},{length} sub comment")
    if r.random() < 0.3:
        n = r.randint(a, e - 1)
        lines.append(f"N ${n:04X} note {n:04X}")
for _ in range(r.randint(0, 5)):
    lines.append(f"@ ${r.randint(0, 65535):04X} entry")
for _ in range(r.randint(0, 5)):
    a = r.randint(0, 65535)
    lines.append(f"@ ${a:04X} label=L{a:04X}")
if r.random() < 0.3:
    lines.append("@ 0 no-guess")
print("\n".join(lines))
