"""Every function against its C export through the same buffers, in
contiguous, cropped and bottom-up (negative row stride) layouts, and the
views against contiguous copies of themselves."""
import numpy as np
import pytest

import pixmill
from conftest import ints, ptr, ptrs, size, step, steps


def _shape(h, w, k):
    return (h, w) if k == 1 else (h, w, k)


def _view_of(big, kind, shape):
    if kind == "crop":
        return big[1:1 + shape[0], 3:3 + shape[1]]
    return big[::-1][2:2 + shape[0], 1:1 + shape[1]]  # "reversed": rows run towards lower addresses


def _layout(a, kind, rng):
    """The same pixels as a, held in another layout (a view into a larger buffer)."""
    if kind == "contiguous":
        return a.copy()
    pad = list(a.shape)
    pad[0] += 3
    pad[1] += 5
    v = _view_of(rng.integers(0, 256, pad, dtype=np.uint8), kind, a.shape)
    v[...] = a
    return v


def _twin(v, kind):
    """The same view into a copy of v's buffer."""
    return v.copy() if kind == "contiguous" else _view_of(v.base.copy(), kind, v.shape)


# name -> (inputs (name, bytes a pixel, shape from h and w), outputs (bytes a pixel, shape),
#          package call, C call)
def _ch(h, w):
    return h // 2, w // 2


CASES = {
    "copy_image8": (
        [("src", 1, lambda h, w: (h, w))], [(1, lambda h, w: (h, w))],
        lambda i, o: pixmill.copy_image8(i["src"], out=o[0]),
        lambda C, i, o, h, w: C.CopyImage8(ptr(i["src"]), step(i["src"]), ptr(o[0]), step(o[0]), size(h, w))),
    "copy_image32": (
        [("src", 4, lambda h, w: (h, w))], [(4, lambda h, w: (h, w))],
        lambda i, o: pixmill.copy_image32(i["src"], out=o[0]),
        lambda C, i, o, h, w: C.CopyImage32(ptr(i["src"]), step(i["src"]), ptr(o[0]), step(o[0]), size(h, w))),
    "copy_channel4_to1": (
        [("src", 4, lambda h, w: (h, w))], [(1, lambda h, w: (h, w))],
        lambda i, o: pixmill.copy_channel4_to1(i["src"], 2, out=o[0]),
        lambda C, i, o, h, w: C.CopyChannel4To1(ptr(i["src"], 2), step(i["src"]), ptr(o[0]), step(o[0]),
                                                size(h, w))),
    "copy_pixels3_to4": (
        [("src", 3, lambda h, w: (h, w))], [(4, lambda h, w: (h, w))],
        lambda i, o: pixmill.copy_pixels3_to4(i["src"], out=o[0]),
        lambda C, i, o, h, w: C.CopyPixels3To4(ptr(i["src"]), step(i["src"]), ptr(o[0]), step(o[0]), size(h, w))),
    "swap_channels3": (
        [("src", 4, lambda h, w: (h, w))], [(4, lambda h, w: (h, w))],
        lambda i, o: pixmill.swap_channels3(i["src"], (2, 0, 0), out=o[0]),
        lambda C, i, o, h, w: C.SwapChannels3(ptr(i["src"]), step(i["src"]), ptr(o[0]), step(o[0]), size(h, w),
                                              ints(2, 0, 0))),
    "swap_channels3_to4": (
        [("src", 3, lambda h, w: (h, w))], [(4, lambda h, w: (h, w))],
        lambda i, o: pixmill.swap_channels3_to4(i["src"], (2, 3, 0, 9), 77, out=o[0]),
        lambda C, i, o, h, w: C.SwapChannels3To4(ptr(i["src"]), step(i["src"]), ptr(o[0]), step(o[0]),
                                                 size(h, w), ints(2, 3, 0, 9), 77)),
    "set_pixels32": (
        [], [(4, lambda h, w: (h, w))],
        lambda i, o: pixmill.set_pixels32(0x80402010, out=o[0]),
        lambda C, i, o, h, w: C.SetPixels32(0x80402010, ptr(o[0]), step(o[0]), size(h, w))),
    "yuy2_to_bgra": (
        [("src", 2, lambda h, w: (h, w))], [(4, lambda h, w: (h, w))],
        lambda i, o: pixmill.yuy2_to_bgra(i["src"], 9, out=o[0]),
        lambda C, i, o, h, w: C.Yuy2ToBgra(ptr(i["src"]), step(i["src"]), ptr(o[0]), step(o[0]), size(h, w), 9)),
    "yvyu_to_bgra": (
        [("src", 2, lambda h, w: (h, w))], [(4, lambda h, w: (h, w))],
        lambda i, o: pixmill.yvyu_to_bgra(i["src"], 9, out=o[0]),
        lambda C, i, o, h, w: C.YvyuToBgra(ptr(i["src"]), step(i["src"]), ptr(o[0]), step(o[0]), size(h, w), 9)),
    "uyvy_to_bgra": (
        [("src", 2, lambda h, w: (h, w))], [(4, lambda h, w: (h, w))],
        lambda i, o: pixmill.uyvy_to_bgra(i["src"], 9, out=o[0]),
        lambda C, i, o, h, w: C.UyvyToBgra(ptr(i["src"]), step(i["src"]), ptr(o[0]), step(o[0]), size(h, w), 9)),
    "nv12_to_bgra": (
        [("y", 1, lambda h, w: (h, w)), ("uv", 2, _ch)], [(4, lambda h, w: (h, w))],
        lambda i, o: pixmill.nv12_to_bgra(i["y"], i["uv"], 200, out=o[0]),
        lambda C, i, o, h, w: C.Nv12ToBgra(ptr(i["y"]), step(i["y"]), ptr(i["uv"]), step(i["uv"]), ptr(o[0]),
                                           step(o[0]), size(h, w), 200)),
    "nv21_to_bgra": (
        [("y", 1, lambda h, w: (h, w)), ("uv", 2, _ch)], [(4, lambda h, w: (h, w))],
        lambda i, o: pixmill.nv21_to_bgra(i["y"], i["uv"], 200, out=o[0]),
        lambda C, i, o, h, w: C.Nv21ToBgra(ptr(i["y"]), step(i["y"]), ptr(i["uv"]), step(i["uv"]), ptr(o[0]),
                                           step(o[0]), size(h, w), 200)),
    "ycbcr420_to_bgra": (
        [("y", 1, lambda h, w: (h, w)), ("cb", 1, _ch), ("cr", 1, _ch)], [(4, lambda h, w: (h, w))],
        lambda i, o: pixmill.ycbcr420_to_bgra(i["y"], i["cb"], i["cr"], 200, out=o[0]),
        lambda C, i, o, h, w: C.YCbCr420ToBgra(ptrs(i["y"], i["cb"], i["cr"]), steps(i["y"], i["cb"], i["cr"]),
                                               ptr(o[0]), step(o[0]), size(h, w), 200)),
    "bgra_to_ycbcr420": (
        [("src", 4, lambda h, w: (h, w))], [(1, lambda h, w: (h, w)), (1, _ch), (1, _ch)],
        lambda i, o: pixmill.bgra_to_ycbcr420(i["src"], out=o),
        lambda C, i, o, h, w: C.BgraToYCbCr420(ptr(i["src"]), step(i["src"]), ptrs(*o), steps(*o), size(h, w))),
    "bgra_to_yuv420": (
        [("src", 4, lambda h, w: (h, w))], [(1, lambda h, w: (h, w)), (1, _ch), (1, _ch)],
        lambda i, o: pixmill.bgra_to_yuv420(i["src"], out=o),
        lambda C, i, o, h, w: C.BgraToYuv420(ptr(i["src"]), step(i["src"]), ptrs(*o), steps(*o), size(h, w))),
    "bgra_to_nv12": (
        [("src", 4, lambda h, w: (h, w))], [(1, lambda h, w: (h, w)), (2, _ch)],
        lambda i, o: pixmill.bgra_to_nv12(i["src"], out=o),
        lambda C, i, o, h, w: C.BgraToNv12(ptr(i["src"]), step(i["src"]), ptr(o[0]), step(o[0]), ptr(o[1]),
                                           step(o[1]), size(h, w))),
}
# split_planes4 and merge_planes4 (planes of one shared step): test_planes_match_c_export


@pytest.mark.filterwarnings("ignore::pixmill.OddSizeWarning")
@pytest.mark.parametrize("hw", [(6, 38), (7, 21), (1, 1)], ids=lambda hw: "%dx%d" % hw[::-1])
@pytest.mark.parametrize("layout", ["contiguous", "crop", "reversed"])
@pytest.mark.parametrize("name", sorted(CASES))
def test_matches_c_export(C, name, layout, hw):
    """The package writes what the export writes when handed the same
    buffers, and nothing outside its views."""
    h, w = hw
    if name == "bgra_to_ycbcr420" and 1 in hw:
        pytest.skip("below the export's 2 x 2 minimum (test_library_errors_carry_the_status_name)")
    rng = np.random.default_rng(len(name) * 1000 + h * 100 + w)
    ins, outs, py, c = CASES[name]
    inputs = {n: _layout(rng.integers(0, 256, _shape(*f(h, w), k), dtype=np.uint8), layout, rng)
              for n, k, f in ins}
    mine = [_layout(rng.integers(0, 256, _shape(*f(h, w), k), dtype=np.uint8), layout, rng) for k, f in outs]
    theirs = [_twin(o, layout) for o in mine]
    before = [_twin(o, layout) for o in mine]
    py(inputs, mine)
    status = c(C, inputs, theirs, h, w)
    assert status in (0, 35)
    for a, b, old in zip(mine, theirs, before):
        np.testing.assert_array_equal(a, b)
        if layout != "contiguous":
            # nothing outside the view changed
            np.testing.assert_array_equal(a.base, b.base)
            probe = old.base.copy()
            _view_of(probe, layout, a.shape)[...] = a
            np.testing.assert_array_equal(probe, a.base)


def _split_planes_c(C, src, planes_array):
    h, w = planes_array.shape[1:]
    return C.SplitPlanes4(ptr(src), step(src), ptrs(*planes_array), planes_array.strides[1], size(h, w))


@pytest.mark.parametrize("layout", ["contiguous", "crop", "reversed"])
def test_planes_match_c_export(C, layout):
    rng = np.random.default_rng(5)
    h, w = 5, 37
    src = _layout(rng.integers(0, 256, (h, w, 4), dtype=np.uint8), layout, rng)
    mine = pixmill.split_planes4(src)
    theirs = np.zeros_like(mine)
    assert _split_planes_c(C, src, theirs) == 0
    np.testing.assert_array_equal(mine, theirs)
    # Planes held as four separate views of one step, merged back.
    planes = [_layout(p, layout, rng) for p in mine]
    if len({p.strides[0] for p in planes}) == 1:
        merged = pixmill.merge_planes4(planes)
        expect = np.zeros((h, w, 4), np.uint8)
        assert C.MergePlanes4(ptrs(*planes), planes[0].strides[0], ptr(expect), step(expect), size(h, w)) == 0
        np.testing.assert_array_equal(merged, expect)


# Views against contiguous copies of the same pixels: what the arrays mean
# does not depend on where and how their rows lie.
VIEW_CALLS = {
    "copy_image8": (1, lambda s: pixmill.copy_image8(s)),
    "copy_image32": (4, lambda s: pixmill.copy_image32(s)),
    "copy_channel4_to1": (4, lambda s: pixmill.copy_channel4_to1(s, 3)),
    "copy_pixels3_to4": (3, lambda s: pixmill.copy_pixels3_to4(s)),
    "swap_channels3": (4, lambda s: pixmill.swap_channels3(s, (1, 2, 0))),
    "swap_channels3_to4": (3, lambda s: pixmill.swap_channels3_to4(s, (0, 0, 3, 1))),
    "split_planes4": (4, lambda s: pixmill.split_planes4(s)),
    "merge_planes4": (1, lambda s: pixmill.merge_planes4([s, s, s, s])),
    "yuy2_to_bgra": (2, lambda s: pixmill.yuy2_to_bgra(s)),
    "yvyu_to_bgra": (2, lambda s: pixmill.yvyu_to_bgra(s)),
    "uyvy_to_bgra": (2, lambda s: pixmill.uyvy_to_bgra(s)),
    "nv12_to_bgra": (1, lambda s: pixmill.nv12_to_bgra(s)),
    "nv21_to_bgra": (1, lambda s: pixmill.nv21_to_bgra(s)),
    "bgra_to_ycbcr420": (4, lambda s: pixmill.bgra_to_ycbcr420(s)),
    "bgra_to_yuv420": (4, lambda s: pixmill.bgra_to_yuv420(s)),
    "bgra_to_nv12": (4, lambda s: pixmill.bgra_to_nv12(s)),
}


@pytest.mark.parametrize("view", ["crop", "reversed", "one row repeated"])
@pytest.mark.parametrize("name", sorted(VIEW_CALLS))
def test_views_match_contiguous_copies(name, view):
    k, call = VIEW_CALLS[name]
    rng = np.random.default_rng(11)
    h, w = 12, 22
    if view == "one row repeated":
        row = rng.integers(0, 256, _shape(1, w, k), dtype=np.uint8)
        src = np.broadcast_to(row, _shape(h, w, k))  # row stride 0
    else:
        src = _layout(rng.integers(0, 256, _shape(h, w, k), dtype=np.uint8), view, rng)
    if view == "one row repeated" and name == "swap_channels3_to4":
        with pytest.raises(pixmill.Error, match="StatusStepError"):  # the export refuses a zero step
            call(src)
        return
    got = call(src)
    want = call(np.ascontiguousarray(src))
    for a, b in zip(got if isinstance(got, tuple) else (got,), want if isinstance(want, tuple) else (want,)):
        np.testing.assert_array_equal(a, b)
