"""The cutter and the remesher through the module."""
import numpy as np
import pytest

import talvo
from conftest import load


def far_apart_inner_vertices(solid):
    points = solid.points()
    inner = [v for v in range(solid.nb_vertices) if not solid.is_vertex_on_border(v)]
    begin = min(inner, key=lambda v: np.linalg.norm(points[v] - [0.3, 0.3, 0.3]))
    end = min(inner, key=lambda v: np.linalg.norm(points[v] - [0.7, 0.6, 0.65]))
    return begin, end


def test_cut_along_path_makes_a_chain_of_edges(cube):
    cube.enable_edges()
    modifier = talvo.Modifier(cube)
    begin, end = far_apart_inner_vertices(cube)
    info = talvo.cut_along_path(modifier, begin, end)
    chain = [vertex for vertex, _ in info.vertices]
    assert chain[0] == begin and chain[-1] == end
    for v0, v1 in zip(chain, chain[1:]):
        assert cube.edge_from_vertices(v0, v1) is not None
    assert len(info.path_edges) == len(chain) - 1
    assert modifier.check_consistency() == ""
    modifier.clean()
    assert modifier.check_consistency() == ""


def test_cut_refusals(cube):
    modifier = talvo.Modifier(cube)
    with pytest.raises(talvo.Error) as raised:  # the edge store is not enabled
        talvo.cut_along_path(modifier, 0, 1)
    assert raised.value.type == 0 and raised.value.library == "CutterSolid"
    cube.enable_edges()
    with pytest.raises(talvo.Error) as raised:
        talvo.cut_along_path(modifier, 0, talvo.NO_ID)
    assert raised.value.message == "[cut_along_path] Given vertex does not exist"


def test_cut_along_triangle(cube):
    cube.enable_edges()
    cube.enable_facets()
    modifier = talvo.Modifier(cube)
    points = cube.points()
    corners = [int(np.argmin(np.linalg.norm(points - target, axis=1)))
               for target in ([0.2, 0.2, 0.5], [0.8, 0.3, 0.5], [0.5, 0.8, 0.5])]
    info = talvo.cut_along_triangle(modifier, *corners)
    assert len(info.sides) == 3 and len(info.patch.patch_facets) > 0
    assert modifier.check_consistency() == ""


def test_remesh_keeps_a_consistent_solid():
    solid = load("cube_1e3")
    before = talvo.measure_quality(solid)
    statistics = talvo.remesh(solid, 1.5 * before.mean_edge_length, iterations=1)
    assert [p.pass_name for p in statistics.passes] == ["split", "collapse", "flip", "smooth"]
    assert solid.check_consistency() == ""
    after = talvo.measure_quality(solid)
    assert after.nb_tetrahedra < before.nb_tetrahedra
    assert after.min_dihedral_angle >= statistics.input_min_dihedral_angle - 1e-9
    with pytest.raises(talvo.Error) as raised:
        talvo.remesh(solid, -1.0)
    assert raised.value.type == 0
    modifier = talvo.Modifier(solid)
    with pytest.raises(ValueError):
        talvo.remesh(solid, 1.0)
    del modifier
