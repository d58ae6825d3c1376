"""The constraint modifier's sets and predicates, and its operations keeping the sets true."""
import gc

import numpy as np
import pytest

import talvo
from conftest import load


def inner_edges(solid):
    """(tetrahedron, facet, edge) handles of edges with both ends inside the solid, with them."""
    for t in range(solid.nb_tetrahedra):
        vertices = solid.tetrahedron(t)
        inner = [v for v in vertices if not solid.is_vertex_on_border(v)]
        if len(inner) >= 2:
            yield solid.polyhedron_facet_edge(inner[0], inner[1]), inner[0], inner[1]


def inner_edge(solid):
    return next(inner_edges(solid))


def test_sets_and_predicates(cube):
    cube.enable_edges()
    constraints = talvo.ConstraintModifier(talvo.Modifier(cube), border="fixed")
    border_vertex = next(v for v in range(cube.nb_vertices) if cube.is_vertex_on_border(v))
    assert not constraints.is_move_point_allowed(border_vertex)
    constraints.border = "none"
    assert constraints.is_move_point_allowed(border_vertex)
    constraints.add_immuable_vertex(border_vertex)
    assert constraints.is_immuable_vertex(border_vertex)
    assert not constraints.is_move_point_allowed(border_vertex)

    edge, v0, v1 = inner_edge(cube)
    both = talvo.COLLAPSE_E0_ONTO_E1_ALLOWED | talvo.COLLAPSE_E1_ONTO_E0_ALLOWED
    assert constraints.allowed_collapse_edge(edge) == both
    constraints.add_immuable_edge(v0, v1)
    assert constraints.is_immuable_edge(v1, v0)
    assert constraints.allowed_collapse_edge(edge) == 0
    constraints.add_forbidden_edge(3, 4)
    constraints.add_forbidden_facet(3, 4, 5)
    assert constraints.is_forbidden_edge(4, 3) and constraints.is_forbidden_facet(5, 3, 4)
    with pytest.raises(ValueError):
        constraints.border = "sometimes"
    with pytest.raises(IndexError):
        constraints.add_immuable_vertex(cube.nb_vertices)


def test_collapse_through_the_constraint_modifier(cube):
    cube.enable_edges()
    modifier = talvo.Modifier(cube)
    constraints = talvo.ConstraintModifier(modifier)
    edge, v0, v1 = next((edge, v0, v1) for edge, v0, v1 in inner_edges(cube)
                        if talvo.is_collapse_edge_valid(cube, edge, cube.point(v1)))
    with pytest.raises(ValueError):
        constraints.collapse_edge(edge, v0, (v1 + 1) % cube.nb_vertices)
    target = cube.point(v1)
    vertex, old_vertices, tetrahedra = constraints.collapse_edge(edge, v0, v1)
    np.testing.assert_array_equal(cube.point(vertex), target)
    assert sorted(old_vertices) == sorted([v0, v1]) and len(tetrahedra) > 0
    assert modifier.check_consistency() == ""


def test_the_constraint_modifier_keeps_its_modifier_and_solid_alive():
    gc.collect()
    baseline = talvo._nb_alive_solids()
    constraints = talvo.ConstraintModifier(talvo.Modifier(load("cube_1e3")))
    gc.collect()
    assert talvo._nb_alive_solids() == baseline + 1
    assert constraints.modifier.check_consistency() == ""
    del constraints
    gc.collect()
    assert talvo._nb_alive_solids() == baseline
