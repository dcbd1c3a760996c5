#!/usr/bin/env python3
"""Shows that the instruction-set audit can fail: it must accept the clean
fixture library and reject each faulty one with the rule that fault breaks,
and its --require/--forbid family checks must pass and fail as stated.

usage: selftest.py isa_audit.py NAME=LIBRARY...
"""
import subprocess
import sys

# fixture -> the rule the audit must report for it
EXPECTED_RULE = {
    "SSSE3_IN_TIER0": "(tier 0): SSSE3",
    "VEX_IN_TIER0": "(tier 0): VEX encoding",
    "SSE41_IN_TIER1": "(tier 1): SSE4.1/SSE4.2",
    "AVX2_IN_TIER3": "(tier 3): AVX2 integer ymm operation",
    "EVEX_IN_TIER4": "(tier 4): EVEX encoding",
    "ZMM_IN_TIER5": "(tier 5): zmm register or 512-bit operation",
    "VEX_OUTSIDE": "(outside the tiers): VEX encoding",
}


def Run(audit, lib, *extra):
    r = subprocess.run([sys.executable, audit, "-q", *extra, lib], capture_output=True, text=True)
    return r.returncode, r.stdout + r.stderr


def main():
    audit = sys.argv[1]
    libs = dict(a.split("=", 1) for a in sys.argv[2:])
    failures = []

    def Expect(what, rc, out, want_rc, want_text=None):
        ok = rc == want_rc and (want_text is None or want_text in out)
        print("%-4s %s (exit %d)" % ("ok" if ok else "FAIL", what, rc))
        if not ok:
            failures.append(what)
            print(out)
        elif want_text:
            print("     " + next(l for l in out.splitlines() if want_text in l).strip())

    rc, out = Run(audit, libs["clean"])
    Expect("clean library accepted", rc, out, 0)
    for name, rule in EXPECTED_RULE.items():
        rc, out = Run(audit, libs[name])
        Expect("%s rejected" % name, rc, out, 1, rule)

    clean = libs["clean"]
    fma = r"vfn?m(add|sub)\w*"
    rc, out = Run(audit, clean, "--require", fma + ":4:FusedStep")
    Expect("--require FMA in tier 4 FusedStep holds", rc, out, 0)
    rc, out = Run(audit, clean, "--forbid", fma + ":4:FusedStep")
    Expect("--forbid FMA in tier 4 FusedStep fails", rc, out, 1, "--forbid")
    rc, out = Run(audit, clean, "--require", fma + ":0:Entry0")
    Expect("--require FMA in tier 0 Entry0 fails", rc, out, 1, "no matching instruction")
    rc, out = Run(audit, clean, "--forbid", fma + ":0-3:FusedStep")
    Expect("--forbid with no matching function fails", rc, out, 1, "no tier-0 function matches")

    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
