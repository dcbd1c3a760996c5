#!/usr/bin/python3
"""Times the pixmill Python package beside OpenCV's cv2.cvtColor.

    PYTHONPATH=build/python /usr/bin/python3 python/bench/benchmark.py [--sizes 64x64,1920x1080,3840x2160]
        [--threads N] [--pin CPU] [--only nv12_to_bgra,...] [--quick]

Every function is timed at each size on one thread (the calling thread
pinned to CPU --pin, default 9) and with threads=N (default: every core of
the machine, unpinned), beside cv2.cvtColor where OpenCV has the conversion,
with cv2.setNumThreads(1) and with OpenCV's default threads, and beside a
numpy expression for the copies, fill and plane moves. The peers need
Debian's OpenCV package (apt-get install python3-opencv); without it only
pixmill and numpy are timed. Both sides write into preallocated arrays.
Times are the best of several repeats, in microseconds per call; ratios are
pixmill / peer (below 1: pixmill is faster).

The overhead section compares the package's call at 64x64 with the same
export called from C (c_calls.c beside this script, compiled with cc against
the loaded library): the difference is what the Python layer costs per call.
"""
import argparse
import os
import platform
import statistics
import subprocess
import sys
import tempfile
import timeit

import numpy as np

import pixmill

try:
    import cv2
except ImportError:  # the peer columns stay empty
    cv2 = None

HERE = os.path.dirname(os.path.abspath(__file__))


def processor():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown processor"


def best(fn, quick):
    """Best and median time of one call, in microseconds."""
    # Many short repeats: on a shared machine the best of them is the one
    # least disturbed by other work.
    target = 0.002 if quick else 0.005
    number = 1
    while True:
        t = timeit.timeit(fn, number=number)
        if t >= target / 4:
            break
        number *= 4
    number = max(1, int(number * target / t))
    times = [timeit.timeit(fn, number=number) / number * 1e6 for _ in range(5 if quick else 21)]
    return min(times), statistics.median(times)


def cases(h, w):
    """(name, pixmill call taking threads, peer label, peer call taking nothing, agreement pair or None)."""
    rng = np.random.default_rng(1)
    frame = rng.integers(16, 236, (h * 3 // 2, w), dtype=np.uint8)  # studio-range samples
    y, uv = frame[:h], frame[h:]
    flat = frame.ravel()
    cb = flat[h * w:h * w + h * w // 4].reshape(h // 2, w // 2)
    cr = flat[h * w + h * w // 4:].reshape(h // 2, w // 2)
    packed = rng.integers(16, 236, (h, w, 2), dtype=np.uint8)
    # A smooth picture with a little noise: OpenCV's 4:2:0 encoders take a
    # block's chroma differently, which only shows on sharp detail.
    yy, xx = np.mgrid[0:h, 0:w]
    smooth = np.stack([xx * 200 // w + 20, yy * 200 // h + 30, (xx + yy) * 100 // (w + h) + 60, 255 + 0 * xx], -1)
    bgra = np.clip(smooth + rng.integers(-2, 3, (h, w, 4)), 0, 255).astype(np.uint8)
    rgb = np.ascontiguousarray(bgra[..., :3])
    plane = np.ascontiguousarray(bgra[..., 0])
    out4, peer4 = np.zeros((h, w, 4), np.uint8), np.zeros((h, w, 4), np.uint8)
    out1, peer1 = np.zeros((h, w), np.uint8), np.zeros((h, w), np.uint8)
    planes, peer_planes = np.zeros((4, h, w), np.uint8), np.zeros((4, h, w), np.uint8)
    i420 = np.zeros((h * 3 // 2, w), np.uint8)
    iflat = i420.ravel()
    i420_planes = (i420[:h], iflat[h * w:h * w + h * w // 4].reshape(h // 2, w // 2),
                   iflat[h * w + h * w // 4:].reshape(h // 2, w // 2))
    peer_i420 = np.zeros_like(i420)
    nv12, peer_nv12 = np.zeros((h * 3 // 2, w), np.uint8), np.zeros((h * 3 // 2, w), np.uint8)
    noisy = bgra.copy()

    def cv(code, src, dst):
        if cv2 is None or not hasattr(cv2, code):
            return None, None
        c = getattr(cv2, code)
        return "cv2.cvtColor " + code[6:], lambda: cv2.cvtColor(src, c, dst=dst)

    rows = []

    def add(name, call, peer, outputs=None):
        label, fn = peer
        rows.append((name, call, label, fn, outputs))

    add("nv12_to_bgra", lambda t: pixmill.nv12_to_bgra(frame, out=out4, threads=t),
        cv("COLOR_YUV2BGRA_NV12", frame, peer4), (out4, peer4))
    add("nv21_to_bgra", lambda t: pixmill.nv21_to_bgra(frame, out=out4, threads=t),
        cv("COLOR_YUV2BGRA_NV21", frame, peer4), (out4, peer4))
    add("ycbcr420_to_bgra", lambda t: pixmill.ycbcr420_to_bgra(y, cb, cr, out=out4, threads=t),
        cv("COLOR_YUV2BGRA_I420", frame, peer4), (out4, peer4))
    add("yuy2_to_bgra", lambda t: pixmill.yuy2_to_bgra(packed, out=out4, threads=t),
        cv("COLOR_YUV2BGRA_YUY2", packed, peer4), (out4, peer4))
    add("yvyu_to_bgra", lambda t: pixmill.yvyu_to_bgra(packed, out=out4, threads=t),
        cv("COLOR_YUV2BGRA_YVYU", packed, peer4), (out4, peer4))
    add("uyvy_to_bgra", lambda t: pixmill.uyvy_to_bgra(packed, out=out4, threads=t),
        cv("COLOR_YUV2BGRA_UYVY", packed, peer4), (out4, peer4))
    add("bgra_to_ycbcr420", lambda t: pixmill.bgra_to_ycbcr420(bgra, out=i420_planes, threads=t),
        cv("COLOR_BGRA2YUV_I420", bgra, peer_i420), (i420, peer_i420))
    add("bgra_to_yuv420", lambda t: pixmill.bgra_to_yuv420(bgra, out=i420_planes, threads=t), (None, None))
    add("bgra_to_nv12", lambda t: pixmill.bgra_to_nv12(bgra, out=nv12, threads=t),
        cv("COLOR_BGRA2YUV_NV12", bgra, peer_nv12), (nv12, peer_nv12))
    add("swap_channels3", lambda t: pixmill.swap_channels3(bgra, (2, 1, 0), out=out4, threads=t),
        cv("COLOR_BGRA2RGBA", bgra, peer4), (out4, peer4))
    add("swap_channels3_to4", lambda t: pixmill.swap_channels3_to4(rgb, (2, 1, 0, 3), 255, out=out4, threads=t),
        cv("COLOR_RGB2BGRA", rgb, peer4), (out4, peer4))
    add("copy_pixels3_to4", lambda t: pixmill.copy_pixels3_to4(rgb, out=out4, threads=t),
        cv("COLOR_BGR2BGRA", rgb, peer4), None)  # OpenCV sets byte 3 to 255, pixmill keeps it
    add("copy_image8", lambda t: pixmill.copy_image8(plane, out=out1, threads=t),
        ("numpy copyto", lambda: np.copyto(peer1, plane)))
    add("copy_image32", lambda t: pixmill.copy_image32(bgra, out=out4, threads=t),
        ("numpy copyto", lambda: np.copyto(peer4, bgra)))
    add("set_pixels32", lambda t: pixmill.set_pixels32(0xFF102030, out=out4, threads=t),
        ("numpy fill", lambda: peer4.view(np.uint32).fill(0xFF102030)))
    add("copy_channel4_to1", lambda t: pixmill.copy_channel4_to1(bgra, 3, out=out1, threads=t),
        ("numpy copyto [..., 3]", lambda: np.copyto(peer1, bgra[..., 3])))
    add("split_planes4", lambda t: pixmill.split_planes4(bgra, out=planes, threads=t),
        ("numpy copyto moveaxis", lambda: np.copyto(peer_planes, np.moveaxis(bgra, 2, 0))))
    add("merge_planes4", lambda t: pixmill.merge_planes4(planes, out=out4, threads=t),
        ("numpy copyto moveaxis", lambda: np.copyto(peer4, np.moveaxis(planes, 0, 2))))
    add("add_uniform_noise4", None, (None, None))
    rows[-1] = ("add_uniform_noise4", lambda t: pixmill.add_uniform_noise4(noisy, 0, 9, 1), None, None, None)
    return rows


def c_call_times(w, h):
    """ns per call of every export from C, or None without a compiler."""
    include = os.path.join(os.path.dirname(os.path.dirname(HERE)), "include")
    lib = os.path.realpath(pixmill.library_path)
    with tempfile.TemporaryDirectory() as tmp:
        exe = os.path.join(tmp, "c_calls")
        try:
            subprocess.run(["cc", "-O2", "-std=c11", "-D_POSIX_C_SOURCE=199309L", "-I", include,
                            os.path.join(HERE, "c_calls.c"), lib, "-Wl,-rpath," + os.path.dirname(lib),
                            "-o", exe], check=True, capture_output=True)
            r = subprocess.run([exe, str(w), str(h), "5000"], check=True, capture_output=True, text=True)
        except (OSError, subprocess.CalledProcessError) as e:
            print("(no C timings: %s)" % e)
            return None
    return {name: float(ns) / 1000 for name, ns in (line.split() for line in r.stdout.splitlines())}


EXPORT = {
    "set_pixels32": "SetPixels32", "copy_image8": "CopyImage8", "copy_image32": "CopyImage32",
    "copy_channel4_to1": "CopyChannel4To1", "merge_planes4": "MergePlanes4", "split_planes4": "SplitPlanes4",
    "add_uniform_noise4": "AddUniformNoise4", "bgra_to_ycbcr420": "BgraToYCbCr420", "bgra_to_yuv420": "BgraToYuv420",
    "bgra_to_nv12": "BgraToNv12", "nv12_to_bgra": "Nv12ToBgra", "nv21_to_bgra": "Nv21ToBgra",
    "ycbcr420_to_bgra": "YCbCr420ToBgra", "yvyu_to_bgra": "YvyuToBgra", "yuy2_to_bgra": "Yuy2ToBgra",
    "uyvy_to_bgra": "UyvyToBgra", "copy_pixels3_to4": "CopyPixels3To4", "swap_channels3": "SwapChannels3",
    "swap_channels3_to4": "SwapChannels3To4",
}


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--sizes", default="64x64,1920x1080,3840x2160")
    ap.add_argument("--threads", type=int, default=os.cpu_count())
    ap.add_argument("--pin", type=int, default=9, help="CPU for the one-thread runs (-1: no pinning)")
    ap.add_argument("--only", default="", help="comma-separated function names")
    ap.add_argument("--quick", action="store_true", help="shorter runs (rougher figures)")
    args = ap.parse_args()
    only = set(filter(None, args.only.split(",")))
    everywhere = os.sched_getaffinity(0)
    cv_threads = cv2.getNumThreads() if cv2 else 0

    def pinned(on):
        if args.pin >= 0:
            os.sched_setaffinity(0, {args.pin} if on else everywhere)

    print("processor: %s, %d CPUs; numpy %s, OpenCV %s; library %s"
          % (processor(), os.cpu_count(), np.__version__, cv2.__version__ if cv2 else "absent",
             pixmill.library_path))
    print("one thread: pinned to CPU %d; threads: pixmill threads=%d, OpenCV's default %d threads (shared machine)"
          % (args.pin, args.threads, cv_threads))
    print()
    print("| function | size | pixmill 1 thread | pixmill threads=%d | peer | peer 1 thread | peer default threads "
          "| 1 thread pixmill/peer | threads pixmill/peer | max, mean difference |" % args.threads)
    print("|---|---|---|---|---|---|---|---|---|---|")
    for size_text in filter(None, args.sizes.split(",")):
        w, h = (int(v) for v in size_text.split("x"))
        for name, call, label, peer, outputs in cases(h, w):
            if only and name not in only:
                continue
            threaded = cv_default = None
            if name != "add_uniform_noise4":
                pinned(False)
                threaded = best(lambda: call(args.threads), args.quick)[0]
                if peer is not None and label.startswith("cv2"):
                    cv2.setNumThreads(cv_threads)
                    cv_default = best(peer, args.quick)[0]
            pinned(True)
            one = best(lambda: call(None), args.quick)[0]
            peer_one = None
            if peer is not None:
                if cv2:
                    cv2.setNumThreads(1)
                peer_one = best(peer, args.quick)[0]
            pinned(False)
            diff = ""
            if outputs is not None and peer is not None:
                call(None)
                peer()
                d = np.abs(outputs[0].astype(np.int16) - outputs[1])
                if outputs[0].ndim == 3 and outputs[0].shape[2] == 4:
                    d = d[..., :3]
                diff = "%d, %.3f" % (d.max(), d.mean())

            def f(v):
                return "" if v is None else ("%.2f" % v if v < 10 else "%.0f" % v)

            def r(a, b):
                return "" if a is None or b is None else "%.2f" % (a / b)
            print("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |"
                  % (name, size_text, f(one), f(threaded), label or "", f(peer_one), f(cv_default), r(one, peer_one),
                     r(threaded, cv_default), diff), flush=True)
    print()

    # Overhead of the Python layer at 64x64: the package's call with out=
    # and with a new array, against the export called from C.
    pinned(True)
    c = c_call_times(64, 64)
    print("| function at 64x64 | C call | pixmill, out= | overhead | pixmill, new array | overhead |")
    print("|---|---|---|---|---|---|")
    for name, call, *_ in cases(64, 64):
        if only and name not in only:
            continue
        with_out = best(lambda: call(None), args.quick)[0]
        new = with_out
        fresh = NEW_ARRAY_CALLS.get(name)
        if fresh is not None:
            new = best(fresh(), args.quick)[0]
        cc = c.get(EXPORT[name]) if c else None
        print("| %s | %s | %.2f | %s | %.2f | %s |"
              % (name, "" if cc is None else "%.2f" % cc, with_out, "" if cc is None else "%.2f" % (with_out - cc),
                 new, "" if cc is None else "%.2f" % (new - cc)), flush=True)
    pinned(False)


def _new_array_calls():
    rng = np.random.default_rng(2)
    frame = rng.integers(16, 236, (96, 64), dtype=np.uint8)
    y, uv = frame[:64], frame[64:]
    cb, cr = uv[:, :32], uv[:, 32:]
    packed = rng.integers(16, 236, (64, 64, 2), dtype=np.uint8)
    bgra = rng.integers(0, 256, (64, 64, 4), dtype=np.uint8)
    rgb = np.ascontiguousarray(bgra[..., :3])
    planes = np.ascontiguousarray(np.moveaxis(bgra, 2, 0))
    return {
        "nv12_to_bgra": lambda: lambda: pixmill.nv12_to_bgra(y, uv),
        "nv21_to_bgra": lambda: lambda: pixmill.nv21_to_bgra(frame),
        "ycbcr420_to_bgra": lambda: lambda: pixmill.ycbcr420_to_bgra(y, cb, cr),
        "yuy2_to_bgra": lambda: lambda: pixmill.yuy2_to_bgra(packed),
        "yvyu_to_bgra": lambda: lambda: pixmill.yvyu_to_bgra(packed),
        "uyvy_to_bgra": lambda: lambda: pixmill.uyvy_to_bgra(packed),
        "bgra_to_ycbcr420": lambda: lambda: pixmill.bgra_to_ycbcr420(bgra),
        "bgra_to_yuv420": lambda: lambda: pixmill.bgra_to_yuv420(bgra),
        "bgra_to_nv12": lambda: lambda: pixmill.bgra_to_nv12(bgra),
        "swap_channels3": lambda: lambda: pixmill.swap_channels3(bgra, (2, 1, 0)),
        "swap_channels3_to4": lambda: lambda: pixmill.swap_channels3_to4(rgb, (2, 1, 0, 3)),
        "copy_pixels3_to4": lambda: lambda: pixmill.copy_pixels3_to4(rgb),
        "copy_image8": lambda: lambda: pixmill.copy_image8(y),
        "copy_image32": lambda: lambda: pixmill.copy_image32(bgra),
        "set_pixels32": lambda: lambda: pixmill.set_pixels32(0xFF102030, shape=(64, 64)),
        "copy_channel4_to1": lambda: lambda: pixmill.copy_channel4_to1(bgra, 3),
        "split_planes4": lambda: lambda: pixmill.split_planes4(bgra),
        "merge_planes4": lambda: lambda: pixmill.merge_planes4(planes),
    }


NEW_ARRAY_CALLS = _new_array_calls()

if __name__ == "__main__":
    sys.exit(main())
