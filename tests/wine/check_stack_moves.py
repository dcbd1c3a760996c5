#!/usr/bin/env python3
"""Audits the Windows objects of tiers 3 to 5 for aligned 256/512-bit moves to
or from the stack.

Windows x64 only guarantees 16-byte stack alignment and MinGW GCC cannot
realign the frame for spills, so a vmovaps/vmovdqa of a ymm register to an
%rsp- or %rbp-based slot may fault. GCC 12 emits unaligned moves for such
slots; this check keeps it that way for every family's code. A function that
realigns its frame itself (and $-32 or $-64 on %rsp or %rbp) is exempt.

Usage: check_stack_moves.py BUILD_DIR
"""
import glob
import os
import re
import subprocess
import sys

ALIGNED = re.compile(r"\b(vmovaps|vmovapd|vmovdqa|vmovdqa32|vmovdqa64|vmovntdq|vmovntps|vmovntpd|vmovntdqa)\b")
WIDE = re.compile(r"%[yz]mm\d+")
STACK = re.compile(r"\(%r[sb]p[,)]")
REALIGN = re.compile(r"\band\s+\$0xf+[ec]0,%r[sb]p")
FUNC = re.compile(r"^[0-9a-f]+ <(.+)>:$")


def main():
    build = sys.argv[1]
    objects = sorted(glob.glob(os.path.join(build, "**", "pixmill_*_tier[345]*.dir", "**", "*.obj"), recursive=True))
    if not objects:
        print("FAILED: no tier 3..5 objects under", build)
        return 1
    bad = []
    for obj in objects:
        dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-d", "--no-show-raw-insn", obj], check=True,
                              capture_output=True, text=True).stdout
        func, realigns, hits = None, False, []

        def flush():
            if func and hits and not realigns:
                bad.extend("%s: %s: %s" % (os.path.relpath(obj, build), func, h) for h in hits)

        for line in dump.splitlines():
            m = FUNC.match(line)
            if m:
                flush()
                func, realigns, hits = m.group(1), False, []
                continue
            if REALIGN.search(line):
                realigns = True
            if ALIGNED.search(line) and WIDE.search(line) and STACK.search(line):
                hits.append(line.strip())
        flush()
    if bad:
        print("FAILED: aligned wide moves to or from the stack:")
        print("\n".join("  " + b for b in bad))
        return 1
    print("ok: no aligned ymm/zmm stack moves in %d tier 3..5 objects" % len(objects))
    return 0


if __name__ == "__main__":
    sys.exit(main())
