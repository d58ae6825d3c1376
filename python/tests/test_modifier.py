"""The modifier's operations on real meshes, checked by the consistency checker before and
after clean(), and its refusals as talvo.Error."""
import random

import numpy as np
import pytest

import talvo
from conftest import centroid, load


def expect_consistent(modifier):
    assert modifier.check_consistency() == ""


def edge_midpoint(solid, v0, v1):
    return (np.asarray(solid.point(v0)) + np.asarray(solid.point(v1))) / 2


def test_split_and_collapse_on_a_real_mesh(cube):
    modifier = talvo.Modifier(cube)
    split = modifier.split_tetrahedron(10, centroid(cube, 10))
    assert split.vertex == cube.nb_vertices - 1
    np.testing.assert_array_equal(split.tetrahedra[:, 1], [10] * 4)
    assert not modifier.is_tetrahedron_active(10)
    assert all(modifier.is_tetrahedron_active(t) for t in split.tetrahedra[:, 0])
    expect_consistent(modifier)

    # Collapse an edge from the new vertex to its midpoint, as the validity check allows.
    collapsed = None
    for tetrahedron in split.tetrahedra[:, 0]:
        for other in cube.tetrahedron(tetrahedron):
            if other == split.vertex:
                continue
            edge = cube.polyhedron_facet_edge(split.vertex, other)
            point = edge_midpoint(cube, split.vertex, other)
            if talvo.is_collapse_edge_valid(cube, edge, point):
                collapsed = modifier.collapse_edge(edge, point)
                break
        if collapsed:
            break
    assert collapsed is not None
    assert sorted(collapsed.merged_vertices)[0] <= split.vertex
    assert len(collapsed.removed_tetrahedra) > 0
    expect_consistent(modifier)

    nb_active = int(modifier.active_tetrahedra().sum())
    mappings = modifier.clean()
    assert cube.nb_tetrahedra == nb_active
    assert mappings.tetrahedra[10] == talvo.NO_ID
    assert not mappings.tetrahedra.flags.writeable
    expect_consistent(modifier)
    assert cube.check_consistency() == ""


def test_random_splits_with_store_indices():
    seed = 20261219
    rng = random.Random(seed)
    solid = load("lshape_1e3")
    solid.enable_edges()
    solid.enable_facets()
    modifier = talvo.Modifier(solid)
    for step in range(200):
        kind = rng.randrange(3)
        if kind == 0:
            tetrahedron = rng.randrange(solid.nb_tetrahedra)
            if modifier.is_tetrahedron_active(tetrahedron):
                modifier.split_tetrahedron(tetrahedron, centroid(solid, tetrahedron))
        elif kind == 1:
            edge = rng.randrange(solid.nb_edges)
            v0, v1 = solid.edge_vertices(edge)
            point = edge_midpoint(solid, v0, v1)
            try:
                modifier.split_edge(edge, point)
            except talvo.Error as error:  # an edge of replaced tetrahedra only
                assert error.type == 0, f"seed {seed} step {step}"
        else:
            facet = rng.randrange(solid.nb_facets)
            corners = [solid.point(v) for v in solid.facet_vertices(facet)]
            try:
                modifier.split_facet(facet, np.mean(corners, axis=0))
            except talvo.Error as error:
                assert error.type == 0, f"seed {seed} step {step}"
    assert modifier.check_consistency() == "", f"seed {seed}"
    modifier.clean()
    assert modifier.check_consistency() == "", f"seed {seed}"


def test_batched_splits_match_single_ones():
    single, batched = load("cube_1e3"), load("cube_1e3")
    tetrahedra = np.arange(0, 60, 3)
    points = np.array([centroid(single, t) for t in tetrahedra])
    one_by_one = talvo.Modifier(single)
    vertices = [one_by_one.split_tetrahedron(int(t), p).vertex for t, p in zip(tetrahedra, points)]
    in_one_call = talvo.Modifier(batched)
    np.testing.assert_array_equal(in_one_call.split_tetrahedra(tetrahedra, points), vertices)
    np.testing.assert_array_equal(batched.tetrahedra(), single.tetrahedra())
    with pytest.raises(talvo.Error):  # already split: the first ones stay split
        in_one_call.split_tetrahedra([1, 0], points[:2])
    assert not in_one_call.is_tetrahedron_active(1)
    with pytest.raises(ValueError):
        in_one_call.split_tetrahedra([1], points[:2])


def test_swap_and_move(cube):
    modifier = talvo.Modifier(cube)
    swapped = None
    for tetrahedron in range(cube.nb_tetrahedra):
        for facet in range(4):
            if cube.adjacents()[tetrahedron, facet] != talvo.NO_ID and talvo.is_swap_facet_valid(
                    cube, (tetrahedron, facet)):
                swapped = modifier.swap_facet((tetrahedron, facet))
                break
        if swapped:
            break
    assert swapped is not None and len(swapped.new_tetrahedra) == 3
    expect_consistent(modifier)
    inner = next(v for v in range(cube.nb_vertices) if not cube.is_vertex_on_border(v))
    target = np.asarray(cube.point(inner)) + 1e-3
    if talvo.is_move_point_valid(cube, inner, target):
        modifier.move_point(inner, target)
        np.testing.assert_array_equal(cube.point(inner), target)
    far = talvo.move_point_validity(cube, inner, (100.0, 100.0, 100.0))
    assert not far.valid and len(far.invalid_tetrahedra) == len(far.origins) > 0
    expect_consistent(modifier)


@pytest.mark.parametrize("call", [
    lambda m: m.split_tetrahedron(talvo.NO_ID, (0, 0, 0)),
    lambda m: m.split_tetrahedron(0, (float("nan"), 0, 0)),
    lambda m: m.split_facet((0, 4), (0, 0, 0)),
    lambda m: m.split_edge((0, 0, 3), (0, 0, 0)),
    lambda m: m.split_edge(0, (0, 0, 0)),  # edges not enabled
    lambda m: m.move_point(10 ** 6, (0, 0, 0)),
])
def test_refusals_raise_with_type_code_and_change_nothing(cube, call):
    modifier = talvo.Modifier(cube)
    before = cube.tetrahedra()
    with pytest.raises(talvo.Error) as raised:
        call(modifier)
    assert raised.value.type == 0
    assert raised.value.message.startswith("[")
    assert isinstance(raised.value, RuntimeError)
    np.testing.assert_array_equal(cube.tetrahedra(), before)


def test_python_side_argument_errors(cube):
    modifier = talvo.Modifier(cube)
    with pytest.raises(IndexError):
        modifier.is_tetrahedron_active(cube.nb_tetrahedra)
    with pytest.raises(TypeError):
        modifier.split_tetrahedron(-1, (0, 0, 0))
    with pytest.raises(TypeError):
        modifier.split_facet((0, 300), (0, 0, 0))
    with pytest.raises(ValueError):
        talvo.Modifier(cube)  # one modifier per solid


def test_point_location_after_splits(cube):
    modifier = talvo.Modifier(cube)
    point = centroid(cube, 5)
    modifier.split_tetrahedron(5, point)
    found = modifier.find_containing_tetrahedron(point * 0.999 + centroid(cube, 6) * 0.001, 5)
    assert found is not None and modifier.is_tetrahedron_active(found)
    assert modifier.find_containing_tetrahedron((50.0, 50.0, 50.0), 0) is None
    assert modifier.updated_vertex(0) == 0
    assert 5 not in modifier.updated_tetrahedron(5)


def test_quality_report(cube):
    quality = talvo.measure_quality(cube, 0.1)
    assert quality.nb_tetrahedra == cube.nb_tetrahedra
    assert 0 < quality.min_dihedral_angle <= quality.mean_min_dihedral_angle < 90
    assert 0 < quality.min_mean_ratio <= quality.mean_mean_ratio <= 1
