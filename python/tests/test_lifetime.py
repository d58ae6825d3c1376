"""A modifier keeps its solid alive; nothing leaks once both are gone."""
import gc

import talvo
from conftest import centroid, load


def test_modifier_keeps_its_solid_alive():
    gc.collect()
    baseline = talvo._nb_alive_solids()

    def make_modifier():
        solid = load("cube_1e3")
        return talvo.Modifier(solid)  # the only reference to the solid goes out of scope

    modifier = make_modifier()
    gc.collect()
    assert talvo._nb_alive_solids() == baseline + 1
    solid = modifier.solid
    assert solid.nb_modifiers == 1
    modifier.split_tetrahedron(0, centroid(solid, 0))
    assert modifier.check_consistency() == ""
    del solid
    gc.collect()
    assert talvo._nb_alive_solids() == baseline + 1

    del modifier
    gc.collect()
    assert talvo._nb_alive_solids() == baseline


def test_freed_modifier_cleans_its_solid_and_detaches(cube):
    modifier = talvo.Modifier(cube)
    modifier.split_tetrahedron(0, centroid(cube, 0))
    nb_stored = cube.nb_tetrahedra
    del modifier
    gc.collect()
    assert cube.nb_modifiers == 0
    assert cube.nb_tetrahedra == nb_stored - 1
    assert cube.check_consistency() == ""
    talvo.Modifier(cube)  # a new one may attach


def test_records_and_views_outlive_their_modifier():
    gc.collect()
    baseline = talvo._nb_alive_solids()
    modifier = talvo.Modifier(load("cube_1e3"))
    split = modifier.split_tetrahedron(0, centroid(modifier.solid, 0))
    mappings = modifier.clean()
    view = mappings.tetrahedra
    del modifier, mappings
    gc.collect()
    assert talvo._nb_alive_solids() == baseline
    assert view[0] == talvo.NO_ID and len(split.tetrahedra) == 4
