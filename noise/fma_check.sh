#!/bin/sh
# Checks the instruction split of AddUniformNoise4 in a built library: the
# tier-4 and tier-5 code (the variant and its helpers in pixmill::tierN::noise)
# contains fused multiply-adds, the tier-0 to tier-3 code none.
# Usage: fma_check.sh OBJDUMP LIBRARY
set -eu
objdump=$1
lib=$2
"$objdump" -d --no-show-raw-insn -C "$lib" | awk '
    /^[0-9a-f]+ <.*>:$/ {
        tier = ""
        if (match($0, /pixmill::tier[0-5]::(AddUniformNoise4|noise::)/)) tier = substr($0, RSTART + 13, 1)
        next
    }
    tier != "" && /\t/ {
        insns[tier]++
        if ($0 ~ /\tvfn?m(add|sub)/) fma[tier]++
    }
    END {
        bad = 0
        for (t = 0; t <= 5; t++) {
            n = insns[t] + 0; f = fma[t] + 0
            printf "tier %d: %d instructions, %d fused multiply-add\n", t, n, f
            if (n == 0) { print "  no code of this tier found"; bad = 1 }
            else if (t < 4 && f > 0) { print "  fused multiply-add in a tier without FMA rounding"; bad = 1 }
            else if (t >= 4 && f == 0) { print "  no fused multiply-add for q0 and q1"; bad = 1 }
        }
        exit bad
    }'
