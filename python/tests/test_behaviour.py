"""numpy one-liners, frame forms, noise, odd sizes, threads and refusals."""
import warnings

import numpy as np
import pytest

import pixmill

rng = np.random.default_rng(7)
BGRA = rng.integers(0, 256, (10, 14, 4), dtype=np.uint8)
RGB = rng.integers(0, 256, (10, 14, 3), dtype=np.uint8)
PLANE = rng.integers(0, 256, (10, 14), dtype=np.uint8)


def _swap3_expected(src, order):
    e = src.copy()
    e[..., :3] = src[..., list(order)]
    return e


def _swap3to4_expected(src, order, fill, old):
    e = old.copy()
    for k, o in enumerate(order):
        if o < 3:
            e[..., k] = src[..., o]
        elif o == 3:
            e[..., k] = fill
    return e


OLD = rng.integers(0, 256, (10, 14, 4), dtype=np.uint8)

ONE_LINERS = [
    ("copy_image8", lambda: pixmill.copy_image8(PLANE), PLANE),
    ("copy_image32", lambda: pixmill.copy_image32(BGRA[::-1]), BGRA[::-1]),
    ("set_pixels32", lambda: pixmill.set_pixels32(0x11223344, shape=(3, 5)),
     np.full((3, 5, 4), [0x44, 0x33, 0x22, 0x11], np.uint8)),
    ("set_pixels32 bytes", lambda: pixmill.set_pixels32((1, 2, 3, 4), out=OLD.copy()[2:5, 1:4]),
     np.full((3, 3, 4), [1, 2, 3, 4], np.uint8)),
    ("copy_channel4_to1", lambda: pixmill.copy_channel4_to1(BGRA, 1), BGRA[..., 1]),
    ("split_planes4", lambda: pixmill.split_planes4(BGRA), np.moveaxis(BGRA, 2, 0)),
    ("merge_planes4", lambda: pixmill.merge_planes4(np.moveaxis(BGRA, 2, 0).copy()), BGRA),
    ("merge_planes4 list", lambda: pixmill.merge_planes4([BGRA[..., c].copy() for c in range(4)]), BGRA),
    ("copy_pixels3_to4", lambda: pixmill.copy_pixels3_to4(RGB, out=OLD.copy()), np.dstack([RGB, OLD[..., 3]])),
    ("swap_channels3", lambda: pixmill.swap_channels3(BGRA, (2, 1, 0)), _swap3_expected(BGRA, (2, 1, 0))),
    ("swap_channels3 repeat", lambda: pixmill.swap_channels3(BGRA, (0, 0, 0)), _swap3_expected(BGRA, (0, 0, 0))),
    ("swap_channels3 in place", lambda: (lambda a: pixmill.swap_channels3(a, (2, 1, 0), out=a))(BGRA.copy()),
     _swap3_expected(BGRA, (2, 1, 0))),
    ("swap_channels3_to4", lambda: pixmill.swap_channels3_to4(RGB, (2, 1, 0, 3), 255),
     np.dstack([RGB[..., ::-1], np.full(RGB.shape[:2], 255, np.uint8)])),
    ("swap_channels3_to4 keep", lambda: pixmill.swap_channels3_to4(RGB, (4, 3, 1, 2 ** 31 - 1), 9, out=OLD.copy()),
     _swap3to4_expected(RGB, (4, 3, 1, 2 ** 31 - 1), 9, OLD)),
]


@pytest.mark.parametrize("name, call, expected", ONE_LINERS, ids=[c[0] for c in ONE_LINERS])
def test_numpy_one_liners(name, call, expected):
    np.testing.assert_array_equal(call(), expected)


def test_frame_forms_match_planes():
    h, w = 8, 12
    frame = rng.integers(16, 236, (h * 3 // 2, w), dtype=np.uint8)
    y, uv = frame[:h], frame[h:]
    as_planes = pixmill.nv12_to_bgra(y, uv)
    np.testing.assert_array_equal(pixmill.nv12_to_bgra(frame), as_planes)
    np.testing.assert_array_equal(pixmill.nv12_to_bgra(y, uv.reshape(h // 2, w // 2, 2)), as_planes)
    # I420: Y, then the Cb plane, then the Cr plane, each contiguous.
    flat = frame.ravel()
    cb = flat[h * w:h * w + h * w // 4].reshape(h // 2, w // 2)
    cr = flat[h * w + h * w // 4:].reshape(h // 2, w // 2)
    np.testing.assert_array_equal(pixmill.ycbcr420_to_bgra(frame), pixmill.ycbcr420_to_bgra(y, cb, cr))
    # The encoder's frame is its two planes one after the other.
    bgra = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
    y2, uv2 = pixmill.bgra_to_nv12(bgra, planes=True)
    np.testing.assert_array_equal(pixmill.bgra_to_nv12(bgra), np.vstack([y2, uv2]))


def test_round_trip_stays_close():
    """Encoding and decoding a smooth picture changes it by a few levels only
    (a wrong plane order or chroma offset would not)."""
    h, w = 16, 32
    yy, xx = np.mgrid[0:h, 0:w]
    bgra = np.dstack([xx * 6 + 20, yy * 10 + 30, 200 - xx * 4, np.full_like(xx, 255)]).astype(np.uint8)
    for decoded in (pixmill.nv12_to_bgra(pixmill.bgra_to_nv12(bgra)),
                    pixmill.ycbcr420_to_bgra(*pixmill.bgra_to_ycbcr420(bgra))):
        assert np.abs(decoded.astype(int) - bgra).max() <= 12


def test_noise_known_values_and_seed_continues(C):
    image = np.array([[[0, 0, 0, 0], [0, 0, 0, 255]]], np.uint8)
    assert pixmill.add_uniform_noise4(image, 0, 255, 1) == 4052771753
    np.testing.assert_array_equal(image, [[[227, 33, 26, 0], [131, 62, 245, 255]]])
    # The returned seed, passed back, continues as the C caller's word does.
    import ctypes
    from conftest import ptr, size, step
    a = rng.integers(0, 200, (5, 9, 4), dtype=np.uint8)[:, 1:8]
    b = np.ascontiguousarray(a)
    word = ctypes.c_uint32(123)
    seed = 123
    for _ in range(3):
        seed = pixmill.add_uniform_noise4(a, 3, 40, seed)
        assert C.AddUniformNoise4(ptr(b), step(b), size(5, 7), 3, 40, ctypes.byref(word)) == 0
        assert seed == word.value
    np.testing.assert_array_equal(a, b)


def test_odd_size_warns_and_leaves_the_last_column():
    h, w = 4, 7
    y = rng.integers(0, 256, (h, w), dtype=np.uint8)
    uv = rng.integers(0, 256, (h // 2, w + 1), dtype=np.uint8)  # chroma rounded up
    out = np.full((h, w, 4), 5, np.uint8)
    with pytest.warns(pixmill.OddSizeWarning, match="nv12_to_bgra"):
        pixmill.nv12_to_bgra(y, uv, out=out)
    assert (out[:, -1] == 5).all() and (out[:, :-1, 3] == 255).all()
    with pytest.warns(pixmill.OddSizeWarning):
        fresh = pixmill.nv12_to_bgra(y, uv)
    assert (fresh[:, -1] == 0).all()  # a new array starts at zeros


def _r(a):
    """A contiguous copy seen bottom-up (negative row stride)."""
    return np.ascontiguousarray(a)[::-1]


THREADED = [
    ("copy_image8", lambda s, t: pixmill.copy_image8(_r(s[..., 0]), threads=t)),
    ("copy_image32", lambda s, t: pixmill.copy_image32(s, threads=t)),
    ("set_pixels32", lambda s, t: pixmill.set_pixels32(0xAABBCCDD, out=s.copy()[::-1], threads=t)),
    ("copy_channel4_to1", lambda s, t: pixmill.copy_channel4_to1(s, 3, threads=t)),
    ("split_planes4", lambda s, t: pixmill.split_planes4(s, threads=t)),
    ("merge_planes4", lambda s, t: pixmill.merge_planes4(_r(np.moveaxis(s, 2, 0)), threads=t)),
    ("copy_pixels3_to4", lambda s, t: pixmill.copy_pixels3_to4(_r(s[..., :3]), threads=t)),
    ("swap_channels3", lambda s, t: pixmill.swap_channels3(s, (1, 2, 0), threads=t)),
    ("swap_channels3_to4", lambda s, t: pixmill.swap_channels3_to4(_r(s[..., :3]), (2, 3, 1, 0), threads=t)),
    ("bgra_to_ycbcr420", lambda s, t: pixmill.bgra_to_ycbcr420(s, threads=t)),
    ("bgra_to_yuv420", lambda s, t: pixmill.bgra_to_yuv420(s, threads=t)),
    ("bgra_to_nv12", lambda s, t: pixmill.bgra_to_nv12(s, planes=True, threads=t)),
    # chroma of ceil(h / 2) rows: the rounded-up form
    ("nv12_to_bgra", lambda s, t: pixmill.nv12_to_bgra(_r(s[..., 0]), _r(s[::2, ::2, 1:3]), threads=t)),
    ("nv21_to_bgra", lambda s, t: pixmill.nv21_to_bgra(_r(s[..., 1]), _r(s[::2, ::2, :2]), threads=t)),
    ("ycbcr420_to_bgra", lambda s, t: pixmill.ycbcr420_to_bgra(_r(s[..., 0]), _r(s[::2, ::2, 1]), _r(s[::2, ::2, 2]),
                                                               threads=t)),
    ("yuy2_to_bgra", lambda s, t: pixmill.yuy2_to_bgra(_r(s[..., :2]), threads=t)),
    ("yvyu_to_bgra", lambda s, t: pixmill.yvyu_to_bgra(_r(s[..., 2:]), threads=t)),
    ("uyvy_to_bgra", lambda s, t: pixmill.uyvy_to_bgra(_r(s[..., 1:3]), threads=t)),
]


@pytest.mark.filterwarnings("ignore::pixmill.OddSizeWarning")
@pytest.mark.parametrize("name, call", THREADED, ids=[c[0] for c in THREADED])
def test_threads_identical_to_one_call(name, call, monkeypatch):
    """Bands (whole row pairs for 4:2:0) give the bytes of one call, also for
    an odd height and more threads than row pairs; bottom-up views included."""
    monkeypatch.setattr(pixmill, "_BAND_BYTES", 1)  # bands even for these small images
    handed = []
    take = pixmill._take_workers
    monkeypatch.setattr(pixmill, "_take_workers", lambda n: handed.append(n) or take(n))
    for h in (37, 6):
        src = np.random.default_rng(h).integers(0, 256, (h, 38, 4), dtype=np.uint8)[::-1]
        one = call(src, None)
        for t in (2, 5, 64):
            many = call(src, t)
            for a, b in zip(one if isinstance(one, tuple) else (one,), many if isinstance(many, tuple) else (many,)):
                np.testing.assert_array_equal(a, b)
    assert handed  # the pool was used


def test_small_images_stay_on_the_calling_thread(monkeypatch):
    monkeypatch.setattr(pixmill, "_take_workers", lambda n: pytest.fail("a small image was split"))
    pixmill.nv12_to_bgra(np.zeros((96, 64), np.uint8), threads=8)


def _fill_with(value):
    return np.full((6, 8, 4), value, np.uint8)


# (call, exception, text naming the argument)
BAD = [
    (lambda: pixmill.copy_image32(BGRA.astype(np.uint16)), TypeError, "src: dtype"),
    (lambda: pixmill.copy_image32(BGRA.tolist()), TypeError, "src: expected a numpy array"),
    (lambda: pixmill.copy_image32(BGRA[..., :3]), ValueError, r"src: expected a \(height, width, 4\)"),
    (lambda: pixmill.copy_image32(BGRA[:, ::2]), ValueError, "src: the pixels of a row must be adjacent"),
    (lambda: pixmill.copy_image32(BGRA[:, ::-1]), ValueError, "src: the pixels of a row must be adjacent"),
    (lambda: pixmill.copy_image8(BGRA[..., 0]), ValueError, "src: the pixels of a row must be adjacent"),
    (lambda: pixmill.copy_image32(BGRA[..., ::-1]), ValueError, "src: the 4 bytes of a pixel must be adjacent"),
    (lambda: pixmill.copy_image32(BGRA[:0]), ValueError, "src: empty image"),
    (lambda: pixmill.copy_image32(np.asfortranarray(BGRA)), ValueError, "src:"),
    (lambda: pixmill.copy_image32(BGRA, out=np.zeros((10, 13, 4), np.uint8)), ValueError, "out: shape"),
    (lambda: pixmill.copy_image32(BGRA, out=np.zeros((10, 14, 4), np.int8)),
     TypeError, "out: dtype"),
    (lambda: pixmill.copy_image32(BGRA, out=np.broadcast_to(BGRA[:1], BGRA.shape)), ValueError, "out: array is read-only"),
    (lambda: pixmill.copy_channel4_to1(BGRA, 4), ValueError, "channel"),
    (lambda: pixmill.merge_planes4([PLANE, PLANE, PLANE]), ValueError, "planes: expected four planes"),
    (lambda: pixmill.merge_planes4([PLANE, PLANE, PLANE, PLANE[::-1]]), ValueError, "share one row stride"),
    (lambda: pixmill.merge_planes4([PLANE, PLANE, PLANE, PLANE[:, 1:]]), ValueError, r"planes\[3\]: shape"),
    (lambda: pixmill.split_planes4(BGRA, out=np.zeros((4, 10, 13), np.uint8)), ValueError, "out: shape"),
    (lambda: pixmill.add_uniform_noise4(BGRA.copy(), 0, 256, 1), ValueError, "high"),
    (lambda: pixmill.add_uniform_noise4(BGRA.copy(), 0, 9, -1), ValueError, "seed"),
    (lambda: pixmill.add_uniform_noise4(np.broadcast_to(BGRA, BGRA.shape), 0, 9), ValueError, "image: array is read-only"),
    (lambda: pixmill.nv12_to_bgra(PLANE), ValueError, "src: 10 rows is not a frame"),
    (lambda: pixmill.nv12_to_bgra(PLANE, PLANE[:4]), ValueError, "uv: shape"),
    (lambda: pixmill.nv12_to_bgra(PLANE, PLANE[:5, :12]), ValueError, "uv: shape"),
    (lambda: pixmill.nv12_to_bgra(PLANE, PLANE[:5], alpha=300), ValueError, "alpha"),
    (lambda: pixmill.ycbcr420_to_bgra(PLANE, PLANE[:5, :7]), TypeError, "give both cb and cr"),
    (lambda: pixmill.ycbcr420_to_bgra(PLANE, PLANE[:5, :7], PLANE[:5, :6]), ValueError, "cr: shape"),
    (lambda: pixmill.ycbcr420_to_bgra(PLANE[:9][::-1]), ValueError, "src: a single I420 frame must be contiguous"),
    (lambda: pixmill.bgra_to_ycbcr420(BGRA, out=(PLANE, PLANE[:5, :7], PLANE[:4, :7].copy())), ValueError,
     r"out\[2\]: shape"),
    (lambda: pixmill.bgra_to_nv12(BGRA[:9]), ValueError, "src: an odd height"),
    (lambda: pixmill.bgra_to_nv12(BGRA, out=np.zeros((14, 14), np.uint8)), ValueError, "out: shape"),
    (lambda: pixmill.swap_channels3(BGRA, (0, 1)), ValueError, "order"),
    (lambda: pixmill.swap_channels3_to4(RGB, (0, 1, 2, 2 ** 31)), ValueError, "order"),
    (lambda: pixmill.swap_channels3_to4(RGB, (0, 1, 2, 3), fill=-1), ValueError, "fill"),
    (lambda: pixmill.set_pixels32(2 ** 32, shape=(2, 2)), ValueError, "value"),
    (lambda: pixmill.set_pixels32(0), TypeError, "give out= or shape="),
    (lambda: pixmill.copy_image32(BGRA, threads=0), ValueError, "threads"),
]


@pytest.mark.parametrize("call, exc, text", BAD, ids=[b[2] for b in BAD])
def test_refusals_name_the_argument(call, exc, text):
    with pytest.raises(exc, match=text):
        call()


def test_undersized_out_refused_and_nothing_written():
    """A destination one row or column short, or a chroma plane short of a
    row, is refused before the library is called: nothing changes."""
    cases = [
        (lambda o: pixmill.copy_image32(BGRA, out=o), np.full((9, 14, 4), 3, np.uint8)),
        (lambda o: pixmill.swap_channels3(BGRA, (2, 1, 0), out=o), np.full((10, 13, 4), 3, np.uint8)),
        (lambda o: pixmill.nv12_to_bgra(np.zeros((15, 14), np.uint8), out=o), np.full((10, 13, 4), 3, np.uint8)),
        (lambda o: pixmill.bgra_to_nv12(BGRA, out=o), np.full((14, 14), 3, np.uint8)),
        (lambda o: pixmill.bgra_to_nv12(BGRA, out=(np.zeros((10, 14), np.uint8), o)), np.full((4, 14), 3, np.uint8)),
    ]
    for call, out in cases:
        before = out.copy()
        with pytest.raises(ValueError, match="out"):
            call(out)
        np.testing.assert_array_equal(out, before)


def test_library_errors_carry_the_status_name():
    out = np.full((10, 1, 4), 3, np.uint8)
    y, cb, cr = (np.full(s, 3, np.uint8) for s in ((10, 1), (5, 0), (5, 0)))
    with pytest.raises(pixmill.Error) as e:
        pixmill.bgra_to_ycbcr420(BGRA[:, :1], out=(y, cb, cr))  # below its 2 x 2 minimum
    assert (e.value.status, e.value.name) == (-6, "StatusSizeError")
    assert (y == 3).all()
    with pytest.raises(pixmill.Error, match="StatusChannelOrderError") as e:
        pixmill.swap_channels3(BGRA[:, :1], (0, 1, 3), out=out)
    assert e.value.status == -60 and (out == 3).all()
    with pytest.raises(pixmill.Error, match="StatusStepError"):
        pixmill.add_uniform_noise4(out[::-1], 0, 9)  # rows must ascend
    assert (out == 3).all()
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        pixmill.bgra_to_ycbcr420(BGRA)  # even size: no warning


def test_callers_on_several_threads_share_the_workers(monkeypatch):
    """Python threads that each split their calls into bands at once get
    their own results (the workers are taken and given back per call)."""
    import threading
    monkeypatch.setattr(pixmill, "_BAND_BYTES", 1)
    frames = [np.random.default_rng(i).integers(0, 256, (30, 40), dtype=np.uint8) for i in range(4)]
    expected = [pixmill.nv12_to_bgra(f) for f in frames]
    failures = []

    def caller(i):
        for _ in range(25):
            if not np.array_equal(pixmill.nv12_to_bgra(frames[i], threads=3), expected[i]):
                failures.append(i)

    callers = [threading.Thread(target=caller, args=(i,)) for i in range(4)]
    for t in callers:
        t.start()
    for t in callers:
        t.join()
    assert not failures
