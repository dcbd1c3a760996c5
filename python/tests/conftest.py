"""Shared pieces of the package's tests: the C exports called directly, with
prototypes of their own (argtypes, a real ImageSize structure), so the
package's way of passing arguments is checked against the plain one."""
import ctypes

import numpy as np
import pytest

import pixmill


class ImageSize(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int32), ("height", ctypes.c_int32)]


_P = ctypes.c_void_p
_I = ctypes.c_int32
_S = ImageSize
_B = ctypes.c_uint8
_PROTOS = {
    "SetPixels32": (ctypes.c_uint32, _P, _I, _S),
    "CopyImage8": (_P, _I, _P, _I, _S),
    "CopyImage32": (_P, _I, _P, _I, _S),
    "CopyChannel4To1": (_P, _I, _P, _I, _S),
    "MergePlanes4": (_P, _I, _P, _I, _S),
    "SplitPlanes4": (_P, _I, _P, _I, _S),
    "AddUniformNoise4": (_P, _I, _S, _B, _B, ctypes.POINTER(ctypes.c_uint32)),
    "BgraToYCbCr420": (_P, _I, _P, _P, _S),
    "BgraToYuv420": (_P, _I, _P, _P, _S),
    "BgraToNv12": (_P, _I, _P, _I, _P, _I, _S),
    "Nv12ToBgra": (_P, _I, _P, _I, _P, _I, _S, _B),
    "Nv21ToBgra": (_P, _I, _P, _I, _P, _I, _S, _B),
    "YCbCr420ToBgra": (_P, _P, _P, _I, _S, _B),
    "YvyuToBgra": (_P, _I, _P, _I, _S, _B),
    "Yuy2ToBgra": (_P, _I, _P, _I, _S, _B),
    "UyvyToBgra": (_P, _I, _P, _I, _S, _B),
    "CopyPixels3To4": (_P, _I, _P, _I, _S),
    "SwapChannels3": (_P, _I, _P, _I, _S, ctypes.POINTER(ctypes.c_int32)),
    "SwapChannels3To4": (_P, _I, _P, _I, _S, ctypes.POINTER(ctypes.c_int32), _B),
}


class RawLibrary:
    """The library the package loaded, through a second handle."""

    def __init__(self, path):
        self._lib = ctypes.CDLL(path)
        for name, args in _PROTOS.items():
            fn = getattr(self._lib, name)
            fn.argtypes = args
            fn.restype = ctypes.c_int32
            setattr(self, name, fn)


@pytest.fixture(scope="session")
def C():
    return RawLibrary(pixmill.library_path)


def ptr(a, offset=0):
    return a.__array_interface__["data"][0] + offset


def step(a):
    return a.strides[0]


def size(h, w):
    return ImageSize(w, h)


def ptrs(*arrays):
    return (ctypes.c_void_p * len(arrays))(*(ptr(a) for a in arrays))


def steps(*arrays):
    return (ctypes.c_int32 * len(arrays))(*(step(a) for a in arrays))


def ints(*values):
    return (ctypes.c_int32 * len(values))(*values)
