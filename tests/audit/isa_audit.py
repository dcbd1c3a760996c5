#!/usr/bin/env python3
"""Instruction-set audit of pixmill's shared libraries.

Disassembles each library with objdump (raw bytes, Intel syntax, demangled
names), attributes every instruction to its function, and checks that the
functions of each tier namespace (pixmill::tierN::, including anonymous
namespaces, local classes and template instances inside it, and any function
whose name carries a tierN type) use only that tier's instructions:

  tier 0   SSE2/SSE3 only: no SSSE3 or later, no VEX, no EVEX
  tier 1   up to SSSE3: no SSE4.1/4.2, POPCNT/LZCNT, no VEX, no EVEX
  tier 2   up to SSE4.2 (POPCNT allowed): no VEX, no EVEX
  tier 3   AVX: VEX float ops of 128/256 bits and 128-bit VEX integer ops,
           but no AVX2 (integer ymm ops, vperm2i128/vinserti128/vextracti128/
           vpermq/vpermd/vpbroadcast*/gathers/variable shifts in any form),
           no FMA, no BMI1/2, no F16C, no EVEX
  tier 4   AVX2, FMA, BMI1/2: no EVEX and no opmask (k-register) instruction
  tier 5   EVEX of 128/256 bits (AVX-512 F/CD/BW/DQ/VL), no zmm register or
           512-bit operation, no AVX-512 extension beyond those five
  others   every function outside the tier namespaces (frame, export
           entries, start-up code) is baseline: SSE2 at most, no VEX/EVEX
  all      no zmm register and no 512-bit operation anywhere

VEX (C4/C5) and EVEX (62) are recognised from the encoding (after legacy and
REX prefixes), not from the mnemonic; EVEX vector length from its L'L bits.

Family checks (repeatable):
  --require MNEMONIC_REGEX:TIERS:FUNCTION_REGEX
      at least one instruction whose mnemonic matches MNEMONIC_REGEX occurs
      in the functions of TIERS whose demangled name matches FUNCTION_REGEX
      (checked in each library and each listed tier separately)
  --forbid MNEMONIC_REGEX:TIERS:FUNCTION_REGEX
      no such instruction occurs there
  TIERS is a list like 4,5 or 0-3 (tier numbers); both checks fail if no
  function of a listed tier matches FUNCTION_REGEX (a typo never passes).
  Regexes use Python syntax, matched with re.search (mnemonics: re.fullmatch).
  Example, the noise family's fused multiply-add:
      --require 'vfn?m(add|sub)\\w*:4,5:AddUniformNoise4'
      --forbid  'vfn?m(add|sub)\\w*:0-3:AddUniformNoise4'
  From CMake, a family appends its checks to the global property
  PIXMILL_AUDIT_ARGS, e.g. in noise/CMakeLists.txt:
      set_property(GLOBAL APPEND PROPERTY PIXMILL_AUDIT_ARGS
                   --require "vfn?m(add|sub)\\\\w*:4,5:AddUniformNoise4")

Note: GCC may encode bsf as "rep bsf", which disassembles as tzcnt; the audit
reports it under BMI (write such code without __builtin_ctz in tiers 0-3).

Exit status: 0 when every check passes, 1 on any violation, 2 on usage or
tool errors.
"""
import argparse
import re
import subprocess
import sys
from collections import defaultdict

# ---- instruction tables (legacy-SSE mnemonics; VEX forms add a leading v) ----

SSE3 = {"addsubps", "addsubpd", "haddps", "haddpd", "hsubps", "hsubpd", "lddqu", "movddup",
        "movshdup", "movsldup", "fisttp", "monitor", "mwait"}
SSSE3_RE = re.compile(r"pshufb|palignr|ph(add|sub)(w|d|sw)|pabs[bwd]|pmaddubsw|pmulhrsw|psign[bwd]")
SSE41_RE = re.compile(r"blendv?p[sd]|pblendw|pblendvb|pmov[zs]x(bw|bd|bq|wd|wq|dq)"
                      r"|pminsb|pminsd|pminuw|pminud|pmaxsb|pmaxsd|pmaxuw|pmaxud|ptest"
                      r"|pextr[bdq]|pinsr[bdq]|pmulld|pmuldq|packusdw|pcmpeqq|round[ps][sd]"
                      r"|dpp[sd]|insertps|extractps|movntdqa|mpsadbw|phminposuw")
SSE42_RE = re.compile(r"pcmpgtq|pcmp[ei]str[im]|crc32[bwlq]?")
COUNT_RE = re.compile(r"popcnt|lzcnt")
BMI_RE = re.compile(r"andn|bextr|blsi|blsmsk|blsr|tzcnt|bzhi|mulx|pdep|pext|rorx|sarx|shlx|shrx")
FMA_RE = re.compile(r"vfn?m(add|sub)\w*|vfmaddsub\w*|vfmsubadd\w*")
F16C_RE = re.compile(r"vcvtph2ps|vcvtps2ph")
# AVX2 instructions whatever their width (128-bit forms included).
AVX2_ANY_RE = re.compile(r"vperm2i128|vinserti128|vextracti128|vpermq|vpermd|vpermp[sd]|vbroadcasti128"
                         r"|vpbroadcast[bwdq]|vp?gather[dq]\w*|vpmaskmov[dq]|vps(ll|rl|ra)v[dwq]|vpblendd")
# VEX integer ops: with a ymm operand they are AVX2 ...
AVX2_INT_YMM_RE = re.compile(r"vp\w+|vmovntdqa|vmpsadbw")
# ... except these, which AVX has with ymm operands too.
AVX1_INT_YMM_OK = re.compile(r"vpermil\w*|vperm2f128|vptest")
# AVX-512 beyond F/CD/BW/DQ/VL (VBMI, VBMI2, VNNI, IFMA, BITALG, VPOPCNTDQ, BF16, GFNI, VAES...).
AVX512_EXT_RE = re.compile(r"vpermb|vpermi2b|vpermt2b|vpmultishiftqb|vpcompress[bw]|vpexpand[bw]"
                           r"|vpsh[lr]dv?[wdq]|vpdp(bu|ws)s?d[s]?|vpmadd52[lh]uq|vpopcnt[bwdq]"
                           r"|vpshufbitqmb|vcvtne2ps2bf16|vcvtneps2bf16|vdpbf16ps|vgf2p8\w*|vaes\w*"
                           r"|vp2intersect\w*")

PREFIX_WORDS = {"rep", "repz", "repnz", "repe", "repne", "lock", "bnd", "notrack", "data16", "data32",
                "addr32", "cs", "ds", "ss", "es", "fs", "gs", "rex", "rex.w", "{evex}", "{vex}", "{vex3}"}
LEGACY_PREFIX_BYTES = {0x66, 0xF2, 0xF3, 0xF0, 0x2E, 0x36, 0x3E, 0x26, 0x64, 0x65, 0x67}

TIER_RE = re.compile(r"pixmill::(tier[0-5](?:emu)?)::")


class Insn:
    __slots__ = ("addr", "raw", "mnemonic", "operands", "enc", "ymm", "wide512")

    def __init__(self, addr, raw, mnemonic, operands):
        self.addr, self.raw, self.mnemonic, self.operands = addr, raw, mnemonic, operands
        self.enc, evex_ll, evex_reg_b = Encoding(raw)
        ops = operands.lower()
        self.ymm = "ymm" in ops
        self.wide512 = "zmm" in ops or (evex_ll == 2 and not evex_reg_b)

    def text(self):
        return "%x: %-30s %s %s" % (self.addr, " ".join("%02x" % b for b in self.raw), self.mnemonic,
                                    self.operands)


def Encoding(raw):
    """('legacy'|'vex'|'evex', EVEX L'L or None, EVEX.b on a register form)."""
    i = 0
    while i < len(raw) and raw[i] in LEGACY_PREFIX_BYTES:
        i += 1
    while i < len(raw) and 0x40 <= raw[i] <= 0x4F:  # REX
        i += 1
    if i >= len(raw):
        return "legacy", None, False
    b = raw[i]
    # In 64-bit mode C4/C5 are always VEX and 62 is always EVEX (LES, LDS and
    # BOUND do not exist there).
    if b in (0xC4, 0xC5):
        return "vex", None, False
    if b == 0x62 and i + 5 < len(raw):
        p2 = raw[i + 3]
        modrm = raw[i + 5]
        return "evex", (p2 >> 5) & 3, bool(p2 & 0x10) and (modrm >> 6) == 3
    if b == 0x62:
        return "evex", None, False
    return "legacy", None, False


def TierOf(name):
    tiers = set(TIER_RE.findall(name))
    if not tiers:
        return None
    if len(tiers) > 1:
        return "mixed"
    t = tiers.pop()
    return 4 if t == "tier5emu" else int(t[4])  # tier5emu: tier-5 logic, tier-4 flags


def Disassemble(path, objdump):
    """{function name: [Insn]} for every executable section of path."""
    try:
        out = subprocess.run([objdump, "-d", "-C", "-w", "-M", "intel", path], check=True,
                             capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError) as e:
        sys.exit("isa_audit: objdump failed on %s: %s" % (path, e))
    funcs = defaultdict(list)
    current = None
    head = re.compile(r"^([0-9a-f]+) <(.*)>:$")
    line_re = re.compile(r"^\s*([0-9a-f]+):\t([0-9a-f ]+?)\s*(?:\t(.*))?$")
    for line in out.splitlines():
        m = head.match(line)
        if m:
            current = m.group(2)
            continue
        m = line_re.match(line)
        if not m or current is None:
            continue
        raw = bytes(int(x, 16) for x in m.group(2).split())
        asm = (m.group(3) or "").strip()
        if not asm:  # continuation of a long encoding (not with -w) or padding
            continue
        words = asm.split(None, 1)
        while words and words[0].lower() in PREFIX_WORDS and len(words) > 1:
            words = words[1].split(None, 1)
        mnemonic = words[0].lower() if words else ""
        operands = words[1] if len(words) > 1 else ""
        funcs[current].append(Insn(int(m.group(1), 16), raw, mnemonic, operands))
    if not funcs:
        sys.exit("isa_audit: no code found in %s" % path)
    return funcs


def Base(mn, enc):
    """The legacy-SSE name of a VEX/EVEX vector mnemonic (vpshufb -> pshufb)."""
    return mn[1:] if enc != "legacy" and mn.startswith("v") else mn


def Violations(tier, insn):
    """Rules insn breaks in a function of tier (None: outside the tiers)."""
    mn, enc = insn.mnemonic, insn.enc
    base = Base(mn, enc)
    bad = []
    if insn.wide512:
        bad.append("zmm register or 512-bit operation")
    limit = -1 if tier is None else tier  # -1: baseline, SSE2 at most
    if enc == "evex" and limit < 5:
        bad.append("EVEX encoding")
    if enc == "vex" and limit < 3:
        bad.append("VEX encoding")
    if limit < 0 and base in SSE3:
        bad.append("SSE3 outside the tier namespaces")
    if limit < 1 and SSSE3_RE.fullmatch(base):
        bad.append("SSSE3")
    if limit < 2 and (SSE41_RE.fullmatch(base) or SSE42_RE.fullmatch(base)):
        bad.append("SSE4.1/SSE4.2")
    if limit < 2 and COUNT_RE.fullmatch(mn):
        bad.append("POPCNT/LZCNT")
    if 2 <= limit < 4 and mn == "lzcnt":
        bad.append("LZCNT")
    if limit < 4:
        if FMA_RE.fullmatch(mn):
            bad.append("FMA")
        if BMI_RE.fullmatch(mn):
            bad.append("BMI1/BMI2")
        if F16C_RE.fullmatch(mn):
            bad.append("F16C")
        if enc != "legacy" and AVX2_ANY_RE.fullmatch(mn):
            bad.append("AVX2 instruction")
        elif enc == "vex" and insn.ymm and AVX2_INT_YMM_RE.fullmatch(mn) and not AVX1_INT_YMM_OK.fullmatch(mn):
            bad.append("AVX2 integer ymm operation")
        elif enc == "vex" and mn in ("vbroadcastss", "vbroadcastsd") and "PTR" not in insn.operands:
            bad.append("AVX2 register broadcast")
    if limit < 5 and enc == "vex" and re.fullmatch(r"k\w+", mn):
        bad.append("AVX-512 opmask instruction")
    if limit == 5 and enc != "legacy" and AVX512_EXT_RE.fullmatch(mn):
        bad.append("AVX-512 extension beyond F/CD/BW/DQ/VL")
    return bad


def ParseTiers(arg):
    tiers = set()
    for part in arg.replace("tier", "").split(","):
        if "-" in part:
            a, b = part.split("-", 1)
            tiers.update(range(int(a), int(b) + 1))
        else:
            tiers.add(int(part))
    if not tiers or not tiers <= set(range(6)):
        raise ValueError("tiers must be 0..5: %r" % arg)
    return sorted(tiers)


def ParseFamilyCheck(kind, arg):
    try:
        mn, tiers, fn = arg.split(":", 2)
        return (kind, arg, re.compile(mn), ParseTiers(tiers), re.compile(fn))
    except (ValueError, re.error) as e:
        sys.exit("isa_audit: bad --%s %r (MNEMONIC_REGEX:TIERS:FUNCTION_REGEX): %s" % (kind, arg, e))


def Audit(path, funcs, checks, verbose):
    problems = []
    per_tier = defaultdict(lambda: [0, 0, 0, 0])  # functions, instructions, VEX, EVEX
    for name, insns in funcs.items():
        tier = TierOf(name)
        if tier == "mixed":
            problems.append("%s: %s: names more than one tier namespace" % (path, name))
            continue
        stats = per_tier["tier%d" % tier if tier is not None else "outside"]
        stats[0] += 1
        for insn in insns:
            stats[1] += 1
            stats[2] += insn.enc == "vex"
            stats[3] += insn.enc == "evex"
            for rule in Violations(tier, insn):
                problems.append("%s: %s (%s): %s\n    %s" % (path, name, "tier %d" % tier if tier is not None
                                                             else "outside the tiers", rule, insn.text()))
    for kind, arg, mn_re, tiers, fn_re in checks:
        for t in tiers:
            matched = [(n, i) for n, i in funcs.items() if TierOf(n) == t and fn_re.search(n)]
            if not matched:
                problems.append("%s: --%s %s: no tier-%d function matches" % (path, kind, arg, t))
                continue
            hits = [(n, insn) for n, insns in matched for insn in insns if mn_re.fullmatch(insn.mnemonic)]
            if kind == "require" and not hits:
                problems.append("%s: --require %s: no matching instruction in tier %d (%d functions)" %
                                (path, arg, t, len(matched)))
            if kind == "forbid":
                for n, insn in hits:
                    problems.append("%s: --forbid %s: %s (tier %d)\n    %s" % (path, arg, n, t, insn.text()))
    if verbose:
        for key in sorted(per_tier):
            f, n, v, e = per_tier[key]
            print("  %-8s %4d functions %7d instructions (%d VEX, %d EVEX)" % (key, f, n, v, e))
    return problems


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("libraries", nargs="+", help="shared libraries or objects to audit")
    ap.add_argument("--require", action="append", default=[], metavar="MNEMONIC_REGEX:TIERS:FUNCTION_REGEX")
    ap.add_argument("--forbid", action="append", default=[], metavar="MNEMONIC_REGEX:TIERS:FUNCTION_REGEX")
    ap.add_argument("--objdump", default="objdump")
    ap.add_argument("-q", "--quiet", action="store_true", help="print violations only")
    args = ap.parse_args()
    checks = [ParseFamilyCheck("require", s) for s in args.require] + \
             [ParseFamilyCheck("forbid", s) for s in args.forbid]
    problems = []
    for path in args.libraries:
        if not args.quiet:
            print("audit %s" % path)
        problems += Audit(path, Disassemble(path, args.objdump), checks, not args.quiet)
    for p in problems:
        print("VIOLATION " + p)
    if not args.quiet:
        print("%d violation(s), %d family check(s)" % (len(problems), len(checks)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
