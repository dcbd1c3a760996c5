"""Finding and loading the pixmill shared library.

Search order: the file named by PIXMILL_LIBRARY (an absolute path; when it is
set nothing else is tried), a library next to the package, the place the
build or install tree recorded in _location.py, and the system's library
path (the dynamic loader's own search). The current directory is never
searched.
"""
import ctypes
import os
import sys

if sys.platform == "win32":
    _NAMES = ("pixmill.dll",)
else:
    _NAMES = ("libpixmill.so.0", "libpixmill.so")

_HERE = os.path.dirname(os.path.abspath(__file__))


def _candidates():
    env = os.environ.get("PIXMILL_LIBRARY")
    if env:
        if not os.path.isabs(env):
            raise ImportError("PIXMILL_LIBRARY must be an absolute path, not %r" % env)
        return [env], True
    found = [os.path.join(_HERE, n) for n in _NAMES if os.path.isfile(os.path.join(_HERE, n))]
    try:
        from ._location import LIBRARY
    except ImportError:
        LIBRARY = None
    if LIBRARY:
        path = os.path.normpath(os.path.join(_HERE, LIBRARY))
        if os.path.isfile(path):
            found.append(path)
    # A bare name: the loader searches its own path (LD_LIBRARY_PATH, the
    # cache, the system directories), not the current directory.
    found.extend(_NAMES)
    return found, False


def load():
    """Returns (CDLL, path) of the first library that loads."""
    paths, explicit = _candidates()
    errors = []
    for path in paths:
        try:
            return ctypes.CDLL(path), path
        except OSError as e:
            errors.append("%s: %s" % (path, e))
            if explicit:
                break
    raise ImportError("pixmill: cannot load the pixmill library (set PIXMILL_LIBRARY to its absolute path)\n  "
                      + "\n  ".join(errors))
