import os
import pathlib

import numpy as np
import pytest

import talvo

DATA_DIR = pathlib.Path(
    os.environ.get("TALVO_TEST_DATA_DIR", pathlib.Path(__file__).parents[2] / "tests" / "data"))


def load(name):
    """A solid read from the TetGen files tests/data/<name>.1.node/.ele."""
    return talvo.read_tetgen(str(DATA_DIR / f"{name}.1.node"), str(DATA_DIR / f"{name}.1.ele"))


@pytest.fixture
def cube():
    return load("cube_1e3")


@pytest.fixture
def unit_tetrahedron():
    points = np.array([[0, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]], dtype=np.float64)
    return talvo.Solid(points, np.array([[0, 1, 2, 3]]))


def centroid(solid, tetrahedron):
    return np.mean([solid.point(v) for v in solid.tetrahedron(tetrahedron)], axis=0)
