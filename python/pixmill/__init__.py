"""pixmill: SIMD image primitives for numpy arrays.

One function per export of the C library, over numpy ``uint8`` arrays of
their natural shapes: (height, width, 4) for BGRA and other four-byte pixels,
(height, width, 3) for three-byte pixels, (height, width, 2) for packed 4:2:2,
(height, width) for planes, and NV12/NV21/I420 frames either as one
(height * 3 / 2, width) array or as separate planes. Views are taken as they
are: any row stride (crops, ``[::-1]`` for bottom-up images, a zero stride that
repeats one row), as long as the bytes of a pixel and the pixels of a row are
adjacent. Every function returns a new array (or a tuple of planes) or writes
into ``out=``.

Shapes, dtypes and strides are checked before the library is called, so it
is never told of a region larger than the arrays it is given; a refusal is a
``TypeError`` or ``ValueError`` naming the argument. A negative status of the
library raises ``pixmill.Error``; the odd-size warning of the 4:2:0 formats
(the last column or row is left as it was) is an ``OddSizeWarning``.

``threads=N`` splits the exports whose rows are independent into at most N
horizontal bands (whole row pairs for 4:2:0; fewer for small images) and
runs them on worker threads; the library does not hold the interpreter lock
while it runs. The result is byte for byte the result of one call.
"""
import ctypes
import itertools
import math
import operator
import os
import struct
import sys
import threading
import warnings

import numpy as np

from . import _library

__all__ = [
    "Error", "OddSizeWarning", "library_path", "STATUS_NAMES",
    "set_pixels32", "copy_image8", "copy_image32", "copy_channel4_to1", "merge_planes4", "split_planes4",
    "add_uniform_noise4", "bgra_to_ycbcr420", "bgra_to_yuv420", "bgra_to_nv12", "nv12_to_bgra",
    "nv21_to_bgra", "ycbcr420_to_bgra", "yvyu_to_bgra", "yuy2_to_bgra", "uyvy_to_bgra",
    "copy_pixels3_to4", "swap_channels3", "swap_channels3_to4",
]

STATUS_NAMES = {
    0: "StatusOk",
    35: "StatusOddSize",
    -6: "StatusSizeError",
    -8: "StatusNullPointer",
    -16: "StatusStepError",
    -60: "StatusChannelOrderError",
}


class Error(Exception):
    """A negative status of the library; nothing was written."""

    def __init__(self, status, function):
        self.status = status
        self.name = STATUS_NAMES.get(status, "status %d" % status)
        self.function = function
        super().__init__("%s: %s (%d)" % (function, self.name, status))


class OddSizeWarning(UserWarning):
    """An odd width or height of a 4:2:0 format: the last column or row was not converted."""


# The exports and their ordinals (Windows exports by ordinal only).
_EXPORTS = (
    "SetPixels32", "CopyImage8", "CopyImage32", "CopyChannel4To1", "MergePlanes4", "SplitPlanes4",
    "AddUniformNoise4", "BgraToYCbCr420", "BgraToYuv420", "BgraToNv12", "Nv12ToBgra", "Nv21ToBgra",
    "YCbCr420ToBgra", "YvyuToBgra", "Yuy2ToBgra", "UyvyToBgra", "CopyPixels3To4", "SwapChannels3",
    "SwapChannels3To4",
)

_lib, library_path = _library.load()


def _bind(ordinal, name):
    fn = _lib[ordinal] if sys.platform == "win32" else getattr(_lib, name)
    fn.restype = ctypes.c_int32
    # No argtypes: their per-argument conversion costs about 0.1 us each.
    # Every call passes exact C types instead: pointers as c_void_p objects,
    # the ImageSize as one c_uint64 (it is an 8-byte struct passed by value in
    # one register, width in the low half), pointer and step arrays as packed
    # bytes, and range-checked Python ints for the 32-bit and byte arguments.
    return fn


(_SetPixels32, _CopyImage8, _CopyImage32, _CopyChannel4To1, _MergePlanes4, _SplitPlanes4, _AddUniformNoise4,
 _BgraToYCbCr420, _BgraToYuv420, _BgraToNv12, _Nv12ToBgra, _Nv21ToBgra, _YCbCr420ToBgra, _YvyuToBgra,
 _Yuy2ToBgra, _UyvyToBgra, _CopyPixels3To4, _SwapChannels3, _SwapChannels3To4) = [
    _bind(i + 1, n) for i, n in enumerate(_EXPORTS)]

_nd = np.ndarray
_U8 = np.dtype(np.uint8)
_empty = np.empty
_zeros = np.zeros
_vp = ctypes.c_void_p
_u64 = ctypes.c_uint64
_I32 = 1 << 31
_pack3p = struct.Struct("3P").pack
_pack4p = struct.Struct("4P").pack
_pack3i = struct.Struct("3i").pack
_pack4i = struct.Struct("4i").pack

# The data pointer of an array is read straight from the array object (the
# field after the object header of numpy's PyArrayObject): a c_void_p over
# that field costs a fraction of __array_interface__ or ndarray.ctypes. It is
# checked against __array_interface__ here and not used if they disagree.
_at = _vp.from_address
_DATA = 2 * ctypes.sizeof(ctypes.c_void_p)


def _ptr(a):
    return _at(id(a) + _DATA)


def _addr(a):
    return _at(id(a) + _DATA).value


def _ptr_checked():
    base = np.zeros((5, 6, 4), np.uint8)
    for a in (base, base[1:, 2:], base[::-1], base[:, :, 3]):
        if _addr(a) != a.__array_interface__["data"][0]:
            return False
    return True


if not _ptr_checked():  # pragma: no cover - another object layout
    def _addr(a):
        return a.__array_interface__["data"][0]

    def _ptr(a):
        return _vp(a.__array_interface__["data"][0])


# ---------------------------------------------------------------------------
# Argument checks. Each returns what the call needs and raises with the name
# of the argument; nothing is copied.

def _u8(a, name):
    if not isinstance(a, _nd):
        raise TypeError("%s: expected a numpy array, not %s" % (name, type(a).__name__))
    if a.dtype is not _U8 and a.dtype != _U8:
        raise TypeError("%s: dtype must be uint8, not %s" % (name, a.dtype))


def _writable(a, name):
    if not a.flags.writeable:
        raise ValueError("%s: array is read-only" % name)


def _image(a, name, k):
    """A non-empty image of k bytes a pixel: (h, w) for k 1, (h, w, k) otherwise. Returns (h, w, step)."""
    # The common case first, in as few steps as possible: an ndarray of
    # bytes, more than one row, adjacent pixels.
    if a.__class__ is _nd and a.dtype is _U8:
        try:
            if k == 1:
                h, w = a.shape
                step, c = a.strides
                if c == 1 and h > 1 and 0 < w < _I32 and h < _I32 and -_I32 <= step < _I32:
                    return h, w, step
            else:
                h, w, e = a.shape
                step, c, b = a.strides
                if e == k and b == 1 and c == k and h > 1 and 0 < w < _I32 and h < _I32 and -_I32 <= step < _I32:
                    return h, w, step
        except ValueError:
            pass
    return _image_checked(a, name, k)


def _image_checked(a, name, k):
    if not isinstance(a, _nd) or a.dtype is not _U8:
        _u8(a, name)
    shape = a.shape
    strides = a.strides
    if k == 1:
        if len(shape) != 2:
            raise ValueError("%s: expected a (height, width) array, not shape %s" % (name, shape))
        h, w = shape
    else:
        if len(shape) != 3 or shape[2] != k:
            raise ValueError("%s: expected a (height, width, %d) array, not shape %s" % (name, k, shape))
        h, w = shape[0], shape[1]
        if strides[2] != 1:
            raise ValueError("%s: the %d bytes of a pixel must be adjacent (stride %d)" % (name, k, strides[2]))
    if not h or not w:
        raise ValueError("%s: empty image, shape %s" % (name, shape))
    if w > 1 and strides[1] != k:
        raise ValueError("%s: the pixels of a row must be adjacent (column stride %d, not %d)"
                         % (name, strides[1], k))
    if h >= _I32 or w >= _I32:
        raise ValueError("%s: %s exceeds the library's 32-bit sizes" % (name, shape))
    if h == 1:
        return h, w, w * k
    step = strides[0]
    if not -_I32 <= step < _I32:
        raise ValueError("%s: row stride %d does not fit 32 bits" % (name, step))
    return h, w, step


def _out(out, name, k, h, w):
    """A destination image of exactly h x w pixels of k bytes. Returns its step."""
    if out.__class__ is _nd and out.dtype is _U8 and h > 1 and out.flags.writeable:
        if k == 1:
            if out.shape == (h, w):
                step, c = out.strides
                if c == 1 and -_I32 <= step < _I32:
                    return step
        elif out.shape == (h, w, k):
            step, c, e = out.strides
            if c == k and e == 1 and -_I32 <= step < _I32:
                return step
    oh, ow, step = _image(out, name, k)
    if oh != h or ow != w:
        want = (h, w) if k == 1 else (h, w, k)
        raise ValueError("%s: shape %s does not match the source, expected %s" % (name, out.shape, want))
    if not out.flags.writeable:
        raise ValueError("%s: array is read-only" % name)
    return step


def _chroma(a, name, h, w, pairs, dst=False):
    """A 4:2:0 chroma plane of an h x w frame: (h/2, w/2) samples, or for
    pairs (NV12/NV21) (h/2, w) bytes or (h/2, w/2, 2). Odd sizes take the
    rounded-down or the rounded-up count. Returns (step, row bytes)."""
    if a.__class__ is _nd and a.dtype is _U8 and a.ndim == 2 and (not dst or a.flags.writeable):
        ch, nbytes = a.shape
        step, c = a.strides
        if c == 1 and ch > 1 and ch == h >> 1 and -_I32 <= step < _I32 and (
                (w & ~1) <= nbytes <= ((w + 1) & ~1) if pairs else nbytes == w >> 1):
            return step, nbytes
    _u8(a, name)
    shape = a.shape
    strides = a.strides
    rows = (h >> 1, (h + 1) >> 1)
    cols = (w >> 1, (w + 1) >> 1)
    nd = len(shape)
    ok = nd >= 2 and shape[0] in rows
    if ok and pairs and nd == 3:
        n = shape[1]
        ok = shape[2] == 2 and n in cols and (not shape[0] or not n or (strides[2] == 1 and (n < 2 or strides[1] == 2)))
        nbytes = 2 * n
    elif ok and nd == 2:
        nbytes = shape[1]
        if pairs:
            ok = 2 * cols[0] <= nbytes <= 2 * cols[1]
        else:
            ok = nbytes in cols
        ok = ok and (nbytes < 2 or not shape[0] or strides[1] == 1)
    else:
        ok = False
    if not ok:
        if pairs:
            want = "(%d, %d) bytes or (%d, %d, 2) pairs" % (rows[0], 2 * cols[0], rows[0], cols[0])
        else:
            want = "(%d, %d)" % (rows[0], cols[0])
        raise ValueError("%s: shape %s with strides %s is not the chroma of a %dx%d frame: expected %s with "
                         "adjacent bytes in a row" % (name, shape, strides, w, h, want))
    if dst:
        _writable(a, name)
    if shape[0] < 2:
        return nbytes or 1, nbytes
    step = strides[0]
    if not -_I32 <= step < _I32:
        raise ValueError("%s: row stride %d does not fit 32 bits" % (name, step))
    return step, nbytes


def _chroma_pair(cb, cr, names, h, w, dst=False):
    """The two chroma planes of a three-plane 4:2:0 frame. Returns their steps."""
    shape = (h >> 1, w >> 1)
    if (cb.__class__ is _nd and cr.__class__ is _nd and cb.dtype is _U8 and cr.dtype is _U8
            and cb.shape == shape and cr.shape == shape and shape[0] > 1):
        bs, bc = cb.strides
        rs, rc = cr.strides
        if (bc == 1 or shape[1] < 2) and (rc == 1 or shape[1] < 2) and -_I32 <= bs < _I32 and -_I32 <= rs < _I32 \
                and (not dst or (cb.flags.writeable and cr.flags.writeable)):
            return bs, rs
    return _chroma(cb, names[0], h, w, False, dst)[0], _chroma(cr, names[1], h, w, False, dst)[0]


def _byte(v, name):
    if v.__class__ is int and 0 <= v <= 255:
        return v
    v = operator.index(v)
    if not 0 <= v <= 255:
        raise ValueError("%s: %d is not a byte value (0 to 255)" % (name, v))
    return v


def _u32(v, name):
    if v.__class__ is not int:
        v = operator.index(v)
    if not 0 <= v < (1 << 32):
        raise ValueError("%s: %d is not an unsigned 32-bit value" % (name, v))
    return v


def _order(order, n):
    try:
        return (_pack3i if n == 3 else _pack4i)(*order)
    except (struct.error, TypeError):
        raise ValueError("order: expected %d integers of 32 bits, not %r" % (n, order)) from None


def _status(st, function, level=3):
    # level: the warning names the caller's line (3 from an exported function, 4 from its helper)
    if st == 35:
        warnings.warn(OddSizeWarning("%s: odd width or height, the last column or row was not converted"
                                     % function), stacklevel=level)
    elif st:
        raise Error(st, function)


# ---------------------------------------------------------------------------
# Horizontal bands on a shared thread pool.

class _Worker(threading.Thread):
    """A thread that makes one library call at a time. The arguments are
    built by the caller, so a worker holds the interpreter lock only to pick
    up its call and to report it: the lock is free while the library runs.
    The last worker of a job to finish wakes the caller, once."""

    def __init__(self):
        super().__init__(name="pixmill", daemon=True)
        self.go = threading.Lock()
        self.go.acquire()
        self.call = None
        self.start()

    def run(self):
        go = self.go
        while True:
            go.acquire()
            fn, args, job, i = self.call
            self.call = None
            try:
                job.statuses[i] = fn(*args)
            except BaseException as e:  # reported by the caller
                job.statuses[i] = e
            if next(job.finished) == job.last:  # next() on a count is atomic
                job.done.release()


class _Job:
    __slots__ = ("statuses", "finished", "last", "done")

    def __init__(self, n):
        self.statuses = [0] * n
        self.finished = itertools.count()
        self.last = n - 2  # n - 1 workers
        self.done = threading.Lock()
        self.done.acquire()


_idle = []  # workers not in use; callers on several threads take their own
_idle_lock = threading.Lock()


def _forget_workers():
    # A forked child has none of its parent's threads.
    global _idle, _idle_lock
    _idle = []
    _idle_lock = threading.Lock()


if hasattr(os, "register_at_fork"):
    os.register_at_fork(after_in_child=_forget_workers)


def _take_workers(n):
    with _idle_lock:
        taken = _idle[-n:] if n else []
        del _idle[len(_idle) - len(taken):]
    return taken + [_Worker() for _ in range(n - len(taken))]


def _give_back(workers):
    with _idle_lock:
        _idle.extend(workers)


def _threads(threads):
    if threads.__class__ is not int:
        threads = operator.index(threads)
    if threads < 1:
        raise ValueError("threads: %d is not a positive number of threads" % threads)
    return threads


# Handing a band to a worker costs a wake-up under the interpreter lock, and
# those are paid one after another while the bands run side by side: n bands
# cost about n hand-overs plus 1 / n of the work, which is least near
# n = sqrt(work / hand-over). Measured here (a shared 15-core machine),
# 1920x1080 BGRA does best with 3 bands and 3840x2160 with 6 or 7, that is
# sqrt(bytes / 512 KiB): threads= is the most bands used.
_BAND_BYTES = 1 << 19


def _bands(threads, h, unit, fn, args, row_bytes):
    """Calls fn(*args(r0, r1)) for bands of rows [r0, r1) that start at
    multiples of unit, the first band on the calling thread. The odd last row of a
    4:2:0 image stays with the row pair before it (a band of one row would be
    below the minimum size of some exports). Returns the first error status,
    else 35 if any band returned it, else 0."""
    units = max(1, h // unit)
    n = min(_threads(threads), units, max(1, math.isqrt(h * row_bytes // _BAND_BYTES)))
    if n == 1:
        return fn(*args(0, h))
    edges = [unit * (units * i // n) for i in range(n)] + [h]
    calls = [args(edges[i], edges[i + 1]) for i in range(n)]
    workers = _take_workers(n - 1)
    job = _Job(n)
    for i, worker in enumerate(workers, 1):
        worker.call = (fn, calls[i], job, i)
        worker.go.release()
    try:
        job.statuses[0] = fn(*calls[0])
    finally:
        job.done.acquire()
        _give_back(workers)
    statuses = job.statuses
    for st in statuses:
        if not isinstance(st, int):
            raise st
    errors = [st for st in statuses if st < 0]
    return errors[0] if errors else max(statuses)


# ---------------------------------------------------------------------------
# Source image, destination image of the same size: copies, channel moves,
# swaps and the packed decoders.

def _simple(fn, function, src, kin, out, kout, threads, extra=(), offset=0, init=_empty):
    h, w, ss = _image(src, "src", kin)
    if out is None:
        out = init((h, w, kout) if kout > 1 else (h, w), _U8)
        ds = w * kout
    else:
        ds = _out(out, "out", kout, h, w)
    if threads is None or threads == 1:
        ps = _ptr(src) if not offset else _vp(_addr(src) + offset)
        st = fn(ps, ss, _ptr(out), ds, _u64(h << 32 | w), *extra)
    else:
        a_s = _addr(src) + offset
        a_d = _addr(out)

        def body(r0, r1):
            return (_vp(a_s + r0 * ss), ss, _vp(a_d + r0 * ds), ds, _u64((r1 - r0) << 32 | w)) + extra
        st = _bands(threads, h, 1, fn, body, w * max(kin, kout))
    if st:
        _status(st, function, 4)
    return out


def copy_image8(src, out=None, *, threads=None):
    """Copies a (h, w) plane."""
    return _simple(_CopyImage8, "copy_image8", src, 1, out, 1, threads)


def copy_image32(src, out=None, *, threads=None):
    """Copies a (h, w, 4) image."""
    return _simple(_CopyImage32, "copy_image32", src, 4, out, 4, threads)


def copy_channel4_to1(src, channel, out=None, *, threads=None):
    """Channel ``channel`` (0 to 3) of a (h, w, 4) image as a (h, w) plane."""
    if channel.__class__ is not int or not 0 <= channel <= 3:
        channel = operator.index(channel)
        if not 0 <= channel <= 3:
            raise ValueError("channel: %d is not a channel of a four-byte pixel (0 to 3)" % channel)
    return _simple(_CopyChannel4To1, "copy_channel4_to1", src, 4, out, 1, threads, offset=channel)


def copy_pixels3_to4(src, out=None, *, threads=None):
    """Three-byte pixels (h, w, 3) into the first three bytes of (h, w, 4)
    pixels; byte 3 keeps its value (0 in a new array)."""
    return _simple(_CopyPixels3To4, "copy_pixels3_to4", src, 3, out, 4, threads, init=_zeros)


def swap_channels3(src, order, out=None, *, threads=None):
    """Rebuilds bytes 0 to 2 of (h, w, 4) pixels: byte k = source byte
    order[k] (0 to 2). Byte 3 keeps its value in ``out`` (a new array takes it
    from ``src``); ``out`` may be ``src`` itself."""
    packed = _order(order, 3)
    if out is None:
        _image(src, "src", 4)
        out = src.copy()
        src = out
    return _simple(_SwapChannels3, "swap_channels3", src, 4, out, 4, threads, (packed,))


def swap_channels3_to4(src, order, fill=255, out=None, *, threads=None):
    """Widens (h, w, 3) pixels to (h, w, 4): destination byte k is source
    channel order[k] for 0 to 2, ``fill`` for 3, and keeps its value for 4 or
    more (0 in a new array)."""
    packed = _order(order, 4)
    fill = _byte(fill, "fill")
    return _simple(_SwapChannels3To4, "swap_channels3_to4", src, 3, out, 4, threads, (packed, fill), init=_zeros)


def _packed_decoder(fn, function, layout):
    def decode(src, alpha=255, out=None, *, threads=None):
        if alpha.__class__ is not int or not 0 <= alpha <= 255:
            alpha = _byte(alpha, "alpha")
        h, w, ss = _image(src, "src", 2)
        if out is None:
            out = _empty((h, w, 4), _U8)
            ds = 4 * w
        else:
            ds = _out(out, "out", 4, h, w)
        if threads is None or threads == 1:
            st = fn(_ptr(src), ss, _ptr(out), ds, _u64(h << 32 | w), alpha)
        else:
            a_s, a_d = _addr(src), _addr(out)

            def body(r0, r1):
                return _vp(a_s + r0 * ss), ss, _vp(a_d + r0 * ds), ds, _u64((r1 - r0) << 32 | w), alpha
            st = _bands(threads, h, 1, fn, body, 4 * w)
        if st:
            _status(st, function)
        return out
    decode.__name__ = decode.__qualname__ = function
    decode.__doc__ = ("Packed 4:2:2 (h, w, 2), bytes %s, to a (h, w, 4) BGRA image with constant ``alpha``."
                      % layout)
    return decode


yuy2_to_bgra = _packed_decoder(_Yuy2ToBgra, "yuy2_to_bgra", "Y0 Cb Y1 Cr")
yvyu_to_bgra = _packed_decoder(_YvyuToBgra, "yvyu_to_bgra", "Y0 Cr Y1 Cb")
uyvy_to_bgra = _packed_decoder(_UyvyToBgra, "uyvy_to_bgra", "Cb Y0 Cr Y1")


def set_pixels32(value, out=None, *, shape=None, threads=None):
    """Fills a (h, w, 4) image with one pixel: ``value`` is a 32-bit number
    (byte 0 from its low bits, B | G << 8 | R << 16 | A << 24 for BGRA) or four
    bytes. Fills ``out``, or a new image of ``shape`` (h, w)."""
    if value.__class__ is not int:
        try:
            value = operator.index(value)
        except TypeError:
            b = bytes(_byte(v, "value") for v in value)
            if len(b) != 4:
                raise ValueError("value: expected a 32-bit number or four bytes, not %r" % (value,)) from None
            value = int.from_bytes(b, "little")
    value = _u32(value, "value")
    if out is None:
        if shape is None:
            raise TypeError("set_pixels32: give out= or shape=")
        try:
            h, w = (operator.index(v) for v in shape)
        except (TypeError, ValueError):
            raise ValueError("shape: expected (height, width), not %r" % (shape,)) from None
        if h < 1 or w < 1:
            raise ValueError("shape: empty image %r" % (shape,))
        out = _empty((h, w, 4), _U8)
        h, w, ds = _image(out, "out", 4)
    else:
        h, w, ds = _image(out, "out", 4)
        _writable(out, "out")
        if shape is not None and tuple(shape) != (h, w):
            raise ValueError("shape: %r does not match out %s" % (shape, out.shape))
    if threads is None or threads == 1:
        st = _SetPixels32(value, _ptr(out), ds, _u64(h << 32 | w))
    else:
        a_d = _addr(out)
        st = _bands(threads, h, 1, _SetPixels32,
                    lambda r0, r1: (value, _vp(a_d + r0 * ds), ds, _u64((r1 - r0) << 32 | w)), 4 * w)
    if st:
        _status(st, "set_pixels32")
    return out


# ---------------------------------------------------------------------------
# Planes.

def _plane_set(planes, name, h, w, dst):
    """Four (h, w) planes sharing one row step: a (4, h, w) array or a
    sequence of four arrays. Returns (four addresses, step)."""
    if isinstance(planes, _nd) and planes.ndim == 3:
        _u8(planes, name)
        if planes.shape != (4, h, w):
            raise ValueError("%s: shape %s, expected (4, %d, %d)" % (name, planes.shape, h, w))
        s0, s1, s2 = planes.strides
        if w > 1 and s2 != 1:
            raise ValueError("%s: the pixels of a row must be adjacent (column stride %d)" % (name, s2))
        if dst:
            _writable(planes, name)
        base = _addr(planes)
        addrs = (base, base + s0, base + 2 * s0, base + 3 * s0)
        step = s1 if h > 1 else w
    else:
        try:
            planes = tuple(planes)
        except TypeError:
            raise TypeError("%s: expected four planes, not %s" % (name, type(planes).__name__)) from None
        if len(planes) != 4:
            raise ValueError("%s: expected four planes, not %d" % (name, len(planes)))
        steps = set()
        for c, p in enumerate(planes):
            pname = "%s[%d]" % (name, c)
            ph, pw, ps = _image(p, pname, 1)
            if (ph, pw) != (h, w):
                raise ValueError("%s: shape %s, expected (%d, %d)" % (pname, p.shape, h, w))
            if dst:
                _writable(p, pname)
            steps.add(ps)
        if len(steps) != 1:
            raise ValueError("%s: the four planes must share one row stride, not %s" % (name, sorted(steps)))
        addrs = tuple(_addr(p) for p in planes)
        step = steps.pop()
    if not -_I32 <= step < _I32:
        raise ValueError("%s: row stride %d does not fit 32 bits" % (name, step))
    return addrs, step


def _planes_shape(planes, name):
    if isinstance(planes, _nd) and planes.ndim == 3:
        if planes.shape[0] != 4:
            raise ValueError("%s: shape %s, expected (4, height, width)" % (name, planes.shape))
        first = planes[0]
    else:
        try:
            first = planes[0]
        except (TypeError, IndexError, KeyError):
            raise TypeError("%s: expected four planes" % name) from None
    h, w, _ = _image(first, name + "[0]", 1)
    return h, w


def split_planes4(src, out=None, *, threads=None):
    """Splits a (h, w, 4) image into four (h, w) planes: plane c holds byte c
    of every pixel. Returns a new (4, h, w) array, or ``out`` (a (4, h, w)
    array or four planes that share one row stride)."""
    h, w, ss = _image(src, "src", 4)
    if out is None:
        out = _empty((4, h, w), _U8)
        base = _addr(out)
        n = h * w
        addrs, ds = (base, base + n, base + 2 * n, base + 3 * n), w
    else:
        addrs, ds = _plane_set(out, "out", h, w, True)
    if threads is None or threads == 1:
        st = _SplitPlanes4(_ptr(src), ss, _pack4p(*addrs), ds, _u64(h << 32 | w))
    else:
        a_s = _addr(src)

        def body(r0, r1):
            d = r0 * ds
            return _vp(a_s + r0 * ss), ss, _pack4p(*(a + d for a in addrs)), ds, _u64((r1 - r0) << 32 | w)
        st = _bands(threads, h, 1, _SplitPlanes4, body, 4 * w)
    if st:
        _status(st, "split_planes4")
    return out


def merge_planes4(planes, out=None, *, threads=None):
    """Merges four (h, w) planes (a (4, h, w) array or four arrays sharing one
    row stride) into a (h, w, 4) image: byte c of every pixel from plane c."""
    if planes.__class__ is _nd and planes.dtype is _U8 and planes.ndim == 3:
        # One (4, h, w) array, the usual form: one check of its layout.
        _, h, w = planes.shape
        s0, ss, s2 = planes.strides
        if not (_ == 4 and h > 1 and 0 < w < _I32 and h < _I32 and (s2 == 1 or w == 1) and -_I32 <= ss < _I32):
            h, w = _planes_shape(planes, "planes")
            addrs, ss = _plane_set(planes, "planes", h, w, False)
        else:
            base = _addr(planes)
            addrs = (base, base + s0, base + 2 * s0, base + 3 * s0)
    else:
        h, w = _planes_shape(planes, "planes")
        addrs, ss = _plane_set(planes, "planes", h, w, False)
    if out is None:
        out = _empty((h, w, 4), _U8)
        ds = 4 * w
    else:
        ds = _out(out, "out", 4, h, w)
    if threads is None or threads == 1:
        st = _MergePlanes4(_pack4p(*addrs), ss, _ptr(out), ds, _u64(h << 32 | w))
    else:
        a_d = _addr(out)

        def body(r0, r1):
            s = r0 * ss
            return _pack4p(*(a + s for a in addrs)), ss, _vp(a_d + r0 * ds), ds, _u64((r1 - r0) << 32 | w)
        st = _bands(threads, h, 1, _MergePlanes4, body, 4 * w)
    if st:
        _status(st, "merge_planes4")
    return out


# ---------------------------------------------------------------------------
# Noise.

def add_uniform_noise4(image, low, high, seed=0):
    """Adds uniform noise between ``low`` and ``high`` to bytes 0 to 2 of every
    pixel of a (h, w, 4) image, in place (saturating at 255; byte 3 is left
    alone). Returns the generator state after the last pixel: passing it as
    ``seed`` to the next call continues the sequence. Rows must be in
    ascending memory order (a positive row stride). The generator runs
    pixel after pixel, so there is no ``threads=``."""
    h, w, step = _image(image, "image", 4)
    _writable(image, "image")
    word = ctypes.c_uint32(_u32(seed, "seed"))
    st = _AddUniformNoise4(_ptr(image), step, _u64(h << 32 | w), _byte(low, "low"), _byte(high, "high"),
                           ctypes.byref(word))
    if st:
        _status(st, "add_uniform_noise4")
    return word.value


# ---------------------------------------------------------------------------
# Encoders.

def _encode420(fn, function, src, out, threads):
    h, w, ss = _image(src, "src", 4)
    odd = (h | w) & 1
    if out is None:
        make = _zeros if odd else _empty
        out = (make((h, w), _U8), _empty((h >> 1, w >> 1), _U8), _empty((h >> 1, w >> 1), _U8))
        steps = (w, max(w >> 1, 1), max(w >> 1, 1))
    else:
        try:
            out = tuple(out)
        except TypeError:
            raise TypeError("out: expected three planes (Y, Cb, Cr)") from None
        if len(out) != 3:
            raise ValueError("out: expected three planes (Y, Cb, Cr), not %d" % len(out))
        steps = (_out(out[0], "out[0]", 1, h, w),) + _chroma_pair(out[1], out[2], ("out[1]", "out[2]"), h, w, True)
    a_y, a_b, a_r = _addr(out[0]), _addr(out[1]), _addr(out[2])
    ys, bs, rs = steps
    steps_packed = _pack3i(ys, bs, rs)
    if threads is None or threads == 1:
        st = fn(_ptr(src), ss, _pack3p(a_y, a_b, a_r), steps_packed, _u64(h << 32 | w))
    else:
        a_s = _addr(src)

        def body(r0, r1):
            c = r0 >> 1
            return (_vp(a_s + r0 * ss), ss, _pack3p(a_y + r0 * ys, a_b + c * bs, a_r + c * rs), steps_packed,
                    _u64((r1 - r0) << 32 | w))
        st = _bands(threads, h, 2, fn, body, 4 * w)
    if st:
        _status(st, function, 4)
    return out


def bgra_to_ycbcr420(src, out=None, *, threads=None):
    """A (h, w, 4) BGRA image to studio-range YCbCr 4:2:0: returns the planes
    (Y (h, w), Cb (h/2, w/2), Cr (h/2, w/2)), or fills ``out`` (three planes).
    Width and height must be at least 2; an odd last column or row is not
    converted (``OddSizeWarning``)."""
    return _encode420(_BgraToYCbCr420, "bgra_to_ycbcr420", src, out, threads)


def bgra_to_yuv420(src, out=None, *, threads=None):
    """A (h, w, 4) BGRA image to full-range analog YUV 4:2:0: returns (Y, U, V)
    planes as ``bgra_to_ycbcr420`` does."""
    return _encode420(_BgraToYuv420, "bgra_to_yuv420", src, out, threads)


def bgra_to_nv12(src, out=None, *, planes=False, threads=None):
    """A (h, w, 4) BGRA image to NV12. Returns one (h * 3 / 2, w) frame (even
    heights), or with ``planes=True`` the pair (Y (h, w), CbCr (h/2, 2 * (w/2))).
    ``out`` is a frame or a (Y, CbCr) pair; the CbCr plane may also be
    (h/2, w/2, 2)."""
    h, w, ss = _image(src, "src", 4)
    odd = (h | w) & 1
    if out is None:
        make = _zeros if odd else _empty
        if planes:
            out = (make((h, w), _U8), _empty((h >> 1, (w >> 1) * 2), _U8))
            y, uv = out
            ys, cs = w, max(w >> 1, 1) * 2
            a_y, a_c = _addr(y), _addr(uv)
        else:
            if h & 1:
                raise ValueError("src: an odd height (%d) has no single NV12 frame; pass planes=True" % h)
            out = make((h * 3 >> 1, w), _U8)
            ys = cs = w
            a_y = _addr(out)
            a_c = a_y + h * w
    elif isinstance(out, _nd):
        fh, fw, ys = _image(out, "out", 1)
        if fw != w or fh * 2 != h * 3:
            raise ValueError("out: shape %s is not the NV12 frame of a %dx%d image, expected (%d, %d)"
                             % (out.shape, w, h, h * 3 // 2, w))
        _writable(out, "out")
        cs = ys
        a_y = _addr(out)
        a_c = a_y + h * ys
    else:
        try:
            y, uv = out
        except (TypeError, ValueError):
            raise TypeError("out: expected an NV12 frame or a (Y, CbCr) pair") from None
        ys = _out(y, "out[0]", 1, h, w)
        cs = _chroma(uv, "out[1]", h, w, True, True)[0]
        a_y, a_c = _addr(y), _addr(uv)
    if threads is None or threads == 1:
        st = _BgraToNv12(_ptr(src), ss, _vp(a_y), ys, _vp(a_c), cs, _u64(h << 32 | w))
    else:
        a_s = _addr(src)

        def body(r0, r1):
            return (_vp(a_s + r0 * ss), ss, _vp(a_y + r0 * ys), ys, _vp(a_c + (r0 >> 1) * cs), cs,
                    _u64((r1 - r0) << 32 | w))
        st = _bands(threads, h, 2, _BgraToNv12, body, 4 * w)
    if st:
        _status(st, "bgra_to_nv12")
    return out


# ---------------------------------------------------------------------------
# 4:2:0 decoders.

def _semi_planar(fn, function, pairs):
    def decode(src, uv=None, alpha=255, out=None, *, threads=None):
        if alpha.__class__ is not int or not 0 <= alpha <= 255:
            alpha = _byte(alpha, "alpha")
        if uv is None:
            # One frame: h rows of luma, then h / 2 rows of chroma pairs.
            fh, w, ys = _image(src, "src", 1)
            if fh % 3:
                raise ValueError("src: %d rows is not a frame of h * 3 / 2 rows (pass the chroma as uv=)" % fh)
            h = fh // 3 * 2
            cs = ys
            p_y = _ptr(src)
            p_c = _vp(p_y.value + h * ys)
        else:
            h, w, ys = _image(src, "src", 1)
            cs = _chroma(uv, "uv", h, w, True)[0]
            p_y = _ptr(src)
            p_c = _ptr(uv)
        if out is None:
            out = (_zeros if (h | w) & 1 else _empty)((h, w, 4), _U8)
            ds = 4 * w
        else:
            ds = _out(out, "out", 4, h, w)
        if threads is None or threads == 1:
            st = fn(p_y, ys, p_c, cs, _ptr(out), ds, _u64(h << 32 | w), alpha)
        else:
            a_y, a_c, a_d = p_y.value, p_c.value, _addr(out)

            def body(r0, r1):
                return (_vp(a_y + r0 * ys), ys, _vp(a_c + (r0 >> 1) * cs), cs, _vp(a_d + r0 * ds), ds,
                        _u64((r1 - r0) << 32 | w), alpha)
            st = _bands(threads, h, 2, fn, body, 4 * w)
        if st:
            _status(st, function)
        return out
    decode.__name__ = decode.__qualname__ = function
    decode.__doc__ = """%s to a (h, w, 4) BGRA image with constant ``alpha``: ``src`` is one
    (h * 3 / 2, w) frame, or the (h, w) luma plane with the %s pairs as
    ``uv`` ((h/2, w) bytes or (h/2, w/2, 2)). An odd last column or row is not
    converted (``OddSizeWarning``; 0 in a new array).""" % (function[:4].upper(), pairs)
    return decode


nv12_to_bgra = _semi_planar(_Nv12ToBgra, "nv12_to_bgra", "Cb Cr")
nv21_to_bgra = _semi_planar(_Nv21ToBgra, "nv21_to_bgra", "Cr Cb")


def ycbcr420_to_bgra(src, cb=None, cr=None, alpha=255, out=None, *, threads=None):
    """Three-plane YCbCr 4:2:0 to a (h, w, 4) BGRA image with constant
    ``alpha``: ``src`` is the (h, w) luma plane with ``cb`` and ``cr``
    ((h/2, w/2) each), or one contiguous I420 frame of (h * 3 / 2, w) bytes
    (Y, then Cb, then Cr) with an even width."""
    if alpha.__class__ is not int or not 0 <= alpha <= 255:
        alpha = _byte(alpha, "alpha")
    if cb is None and cr is None:
        fh, w, ys = _image(src, "src", 1)
        if fh % 3 or w & 1:
            raise ValueError("src: shape %s is not an I420 frame of h * 3 / 2 rows and an even width "
                             "(pass the planes as cb= and cr=)" % (src.shape,))
        if ys != w:
            raise ValueError("src: a single I420 frame must be contiguous (row stride %d, width %d)" % (ys, w))
        h = fh // 3 * 2
        a_y = _addr(src)
        a_b = a_y + h * w
        a_r = a_b + (h >> 1) * (w >> 1)
        bs = rs = w >> 1
    elif cb is None or cr is None:
        raise TypeError("ycbcr420_to_bgra: give both cb and cr, or a single I420 frame")
    else:
        h, w, ys = _image(src, "src", 1)
        bs, rs = _chroma_pair(cb, cr, ("cb", "cr"), h, w)
        a_y, a_b, a_r = _addr(src), _addr(cb), _addr(cr)
    if out is None:
        out = (_zeros if (h | w) & 1 else _empty)((h, w, 4), _U8)
        ds = 4 * w
    else:
        ds = _out(out, "out", 4, h, w)
    steps = _pack3i(ys, bs, rs)
    if threads is None or threads == 1:
        st = _YCbCr420ToBgra(_pack3p(a_y, a_b, a_r), steps, _ptr(out), ds, _u64(h << 32 | w), alpha)
    else:
        a_d = _addr(out)

        def body(r0, r1):
            c = r0 >> 1
            return (_pack3p(a_y + r0 * ys, a_b + c * bs, a_r + c * rs), steps, _vp(a_d + r0 * ds), ds,
                    _u64((r1 - r0) << 32 | w), alpha)
        st = _bands(threads, h, 2, _YCbCr420ToBgra, body, 4 * w)
    if st:
        _status(st, "ycbcr420_to_bgra")
    return out
