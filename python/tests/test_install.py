"""Finding the library: the build tree, an installed prefix, PIXMILL_LIBRARY."""
import os
import subprocess
import sys

import pytest

import pixmill

BUILD = os.environ.get("PIXMILL_BUILD_DIR")
needs_build = pytest.mark.skipif(not BUILD, reason="PIXMILL_BUILD_DIR (set by the CTest test) names the build tree")

PROBE = ("import numpy, pixmill; "
         "print(pixmill.__file__); print(pixmill.library_path); "
         "print(pixmill.copy_image8(numpy.arange(6, dtype=numpy.uint8).reshape(2, 3))[1, 2])")


def _run(pythonpath, cwd, **env):
    clean = {k: v for k, v in os.environ.items()
             if k not in ("PYTHONPATH", "PIXMILL_LIBRARY", "LD_LIBRARY_PATH")}
    clean.update(env)
    if pythonpath:
        clean["PYTHONPATH"] = pythonpath
    return subprocess.run([sys.executable, "-c", PROBE], cwd=cwd, env=clean, capture_output=True, text=True)


@needs_build
def test_build_tree_imports_with_pythonpath(tmp_path):
    r = _run(os.path.join(BUILD, "python"), tmp_path)
    assert r.returncode == 0, r.stderr
    package, library, value = r.stdout.split()
    assert package.startswith(os.path.realpath(BUILD)) or package.startswith(BUILD)
    assert os.path.realpath(library) == os.path.realpath(os.path.join(BUILD, "libpixmill.so.0"))
    assert value == "5"


@needs_build
def test_installed_package_finds_the_installed_library(tmp_path):
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", BUILD, "--prefix", str(prefix)], check=True, capture_output=True)
    # Moved after installing: the package finds the library by relative path.
    moved = tmp_path / "moved"
    prefix.rename(moved)
    site = moved / "lib" / "python3" / "dist-packages"
    r = _run(str(site), tmp_path)
    assert r.returncode == 0, r.stderr
    package, library, value = r.stdout.split()
    assert package == str(site / "pixmill" / "__init__.py")
    assert os.path.realpath(library).startswith(str(moved / "lib"))
    assert value == "5"


def test_pixmill_library_must_be_absolute_and_is_not_second_guessed(tmp_path):
    here = os.path.dirname(os.path.dirname(pixmill.__file__))
    r = _run(here, tmp_path, PIXMILL_LIBRARY="libpixmill.so.0")
    assert r.returncode != 0 and "PIXMILL_LIBRARY must be an absolute path" in r.stderr
    r = _run(here, tmp_path, PIXMILL_LIBRARY=str(tmp_path / "missing.so"))
    assert r.returncode != 0 and "missing.so" in r.stderr  # no fallback to another library
    r = _run(here, tmp_path, PIXMILL_LIBRARY=os.path.realpath(pixmill.library_path))
    assert r.returncode == 0, r.stderr
    assert r.stdout.split()[1] == os.path.realpath(pixmill.library_path)
