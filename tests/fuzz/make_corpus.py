#!/usr/bin/env python3
"""Writes the seed corpus of every fuzzer (tests/fuzz/corpus/<fuzzer>/).

A handful of inputs each: the first byte selects the export of the family,
the next ones the size; the rest is a fixed pseudo-random stream (steps,
placements, byte arguments, seeds). The all-zero input is the smallest valid
case of the first export."""
import os
import random

FUZZERS = {  # fuzzer: number of exports its first byte selects among
    "channels": 2, "copyfill": 3, "planes": 2, "swap": 2, "noise": 1,
    "encode": 3, "decode420": 3, "packed": 3,
}
# (width byte pair, height byte) picks: Dimension() maps byte k < 244 and two
# more bytes to 1 + value % max; these give small, odd, block-edge and large sizes.
SIZES = [(0, 0, 0, 1), (0, 15, 0, 1), (0, 31, 0, 2), (0, 32, 0, 3), (0, 63, 1, 0), (0, 200, 0, 5)]

here = os.path.dirname(os.path.abspath(__file__))
for name, exports in FUZZERS.items():
    d = os.path.join(here, "corpus", name)
    os.makedirs(d, exist_ok=True)
    rng = random.Random(name)
    for i, (k, lo, hi, hk) in enumerate(SIZES):
        head = bytes([i % exports]) if exports > 1 else b""
        # width: selector byte, two value bytes; height: selector, two value bytes
        body = bytes([k, lo, hi, 0, hk, 0]) + bytes(rng.randrange(256) for _ in range(40))
        with open(os.path.join(d, "seed%d" % i), "wb") as f:
            f.write(head + body)
    with open(os.path.join(d, "zero"), "wb") as f:
        f.write(bytes(48))
