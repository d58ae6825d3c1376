"""Solids from NumPy arrays and back: copies, views, orientation, refused input."""
import gc

import numpy as np
import pytest

import talvo
from conftest import load


def two_tetrahedra():
    points = np.array([[0, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1], [1, 1, 1]], dtype=np.float64)
    # The second one is given negatively oriented.
    return points, np.array([[0, 1, 2, 3], [1, 3, 2, 4]], dtype=np.int32)


def test_round_trip_of_a_real_mesh():
    solid = load("lshape_1e3")
    rebuilt = talvo.Solid(solid.points(), solid.tetrahedra())
    np.testing.assert_array_equal(rebuilt.points(), solid.points())
    np.testing.assert_array_equal(rebuilt.tetrahedra(), solid.tetrahedra())
    np.testing.assert_array_equal(rebuilt.adjacents(), solid.adjacents())
    assert rebuilt.check_consistency() == ""


def test_negative_tetrahedra_are_turned_and_adjacencies_computed():
    points, tetrahedra = two_tetrahedra()
    solid = talvo.Solid(points, tetrahedra)
    np.testing.assert_array_equal(solid.tetrahedra(), [[0, 1, 2, 3], [1, 3, 4, 2]])
    np.testing.assert_array_equal(
        solid.adjacents(), [[1, talvo.NO_ID, talvo.NO_ID, talvo.NO_ID],
                            [talvo.NO_ID, talvo.NO_ID, 0, talvo.NO_ID]])
    assert solid.check_consistency() == ""
    kept = talvo.Solid(points, tetrahedra, orient=False)
    np.testing.assert_array_equal(kept.tetrahedra(), tetrahedra)
    assert "negative volume" in kept.check_consistency()


def test_views_share_the_storage_and_are_read_only():
    cube = load("cube_1e3")
    view = cube.tetrahedra_view()
    assert view.dtype == np.uint32 and view.shape == (cube.nb_tetrahedra, 4)
    assert not view.flags.writeable and not view.flags.owndata
    np.testing.assert_array_equal(view, cube.tetrahedra())
    np.testing.assert_array_equal(cube.adjacents_view(), cube.adjacents())
    with pytest.raises(ValueError):
        view[0, 0] = 1
    # The view holds the solid: dropping every other reference frees nothing.
    gc.collect()
    alive = talvo._nb_alive_solids()
    expected = cube.tetrahedra()
    del cube
    gc.collect()
    assert talvo._nb_alive_solids() == alive
    np.testing.assert_array_equal(view, expected)
    del view
    gc.collect()
    assert talvo._nb_alive_solids() == alive - 1


def test_any_integer_and_float_dtype_is_taken():
    points, tetrahedra = two_tetrahedra()
    for dtype in (np.int64, np.uint32, np.uint16):
        solid = talvo.Solid(points.astype(np.float32), tetrahedra.astype(dtype))
        assert solid.nb_tetrahedra == 2
    assert talvo.Solid(points.tolist(), tetrahedra.tolist()).check_consistency() == ""


@pytest.mark.parametrize("points, tetrahedra, error", [
    (np.zeros((4, 2)), [[0, 1, 2, 3]], ValueError),
    (np.eye(4, 3), [[0, 1, 2]], ValueError),
    (np.eye(4, 3), [[0, 1, 2, 4]], IndexError),
    (np.eye(4, 3), [[0, 1, 2, -1]], IndexError),
    (np.eye(4, 3), np.array([[0, 1, 2, 3.0]]), TypeError),
    (np.array([[0, 0, np.nan], [1, 0, 0], [0, 1, 0], [0, 0, 1]]), [[0, 1, 2, 3]], ValueError),
])
def test_bad_arrays_are_refused_before_any_change(points, tetrahedra, error):
    with pytest.raises(error):
        talvo.Solid(points, np.asarray(tetrahedra))
    solid = talvo.Solid(*two_tetrahedra())
    with pytest.raises(error):
        solid.append(points, np.asarray(tetrahedra))
    assert (solid.nb_vertices, solid.nb_tetrahedra) == (5, 2)


def test_append_shifts_indices():
    points, tetrahedra = two_tetrahedra()
    solid = talvo.Solid(points, tetrahedra)
    solid.append(points + 10, tetrahedra)
    assert solid.tetrahedron(2) == [5, 6, 7, 8]
    assert solid.check_consistency() == ""


def test_empty_solid():
    solid = talvo.Solid()
    assert solid.points().shape == (0, 3)
    assert solid.tetrahedra().shape == (0, 4)
    assert solid.tetrahedra_view().shape == (0, 4)
    with pytest.raises(IndexError):
        solid.point(0)
