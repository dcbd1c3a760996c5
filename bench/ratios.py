#!/usr/bin/env python3
"""Time per call and the ratio of every pixmill tier to its peer.

Benchmarks are named <Operation>/<impl>/<case...> (case: the size WxH,
possibly followed by more parts such as a layout), impl being tier0..tier5,
or a peer: libyuv, memcpy, memset, scalar. For every operation and case the
table lists each implementation's time per call and, for the tiers, the
ratio tier time / time of the fastest peer of that case (below 1: the tier is
faster).

usage: ratios.py RESULTS.json            read Google Benchmark JSON output
       ratios.py BENCH_BINARY [ARGS...]  run it with --benchmark_format=json
With --benchmark_repetitions, each benchmark's fastest (or --stat median)
repetition counts.
"""
import json
import re
import statistics
import subprocess
import sys
from collections import defaultdict

TO_US = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def Load(argv):
    if argv[0].endswith(".json"):
        with open(argv[0]) as f:
            return json.load(f)
    out = subprocess.run([argv[0], "--benchmark_format=json", *argv[1:]], check=True, capture_output=True,
                         text=True).stdout
    return json.loads(out)


def SizeKey(case):
    m = re.match(r"(\d+)x(\d+)", case)
    return (int(m.group(1)) * int(m.group(2)), case) if m else (0, case)


def main():
    args = sys.argv[1:]
    stat = min
    if args[:2] == ["--stat", "median"]:
        stat, args = statistics.median, args[2:]
    elif args[:2] == ["--stat", "min"]:
        args = args[2:]
    if not args:
        sys.exit(__doc__)
    data = Load(args)
    times = defaultdict(list)  # (op, case, impl) -> [us]
    for b in data.get("benchmarks", []):
        if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
            continue
        name = re.sub(r"/(repeats|min_time|iterations):[^/]*", "", b.get("run_name", b["name"]))
        parts = name.split("/")
        if len(parts) < 3:
            continue
        op, impl, case = parts[0], parts[1], "/".join(parts[2:])
        times[(op, case, impl)].append(b["real_time"] * TO_US[b.get("time_unit", "ns")])
    groups = defaultdict(dict)
    for (op, case, impl), ts in times.items():
        groups[(op, case)][impl] = stat(ts)
    print("%-20s %-16s %-8s %12s %8s  %s" % ("operation", "case", "impl", "us/call", "ratio", "peer"))
    for op, case in sorted(groups, key=lambda k: (k[0], SizeKey(k[1]))):
        impls = groups[(op, case)]
        peers = {i: t for i, t in impls.items() if not i.startswith("tier")}
        peer = min(peers, key=peers.get) if peers else None
        order = sorted(impls, key=lambda i: (not i.startswith("tier"), i))
        for impl in order:
            t = impls[impl]
            ratio = "%8.2f" % (t / peers[peer]) if peer and impl.startswith("tier") else "%8s" % ""
            print("%-20s %-16s %-8s %12.2f %s  %s" % (op, case, impl, t, ratio,
                                                      peer if impl.startswith("tier") and peer else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
