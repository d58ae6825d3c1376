"""Files: TetGen in, VTK out, every format by extension, and meshio both ways."""
import numpy as np
import pytest

import talvo
from conftest import centroid


def same_mesh(a, b):
    np.testing.assert_allclose(a.points(), b.points(), rtol=0, atol=1e-12)
    np.testing.assert_array_equal(a.tetrahedra(), b.tetrahedra())


@pytest.mark.parametrize("extension", [".vtk", ".vtu", ".mesh", ".msh"])
def test_write_then_read_by_extension(cube, tmp_path, extension):
    path = str(tmp_path / f"cube{extension}")
    talvo.write(cube, path)
    same_mesh(talvo.read(path), cube)


def test_legacy_vtk_writer_is_read_back(cube, tmp_path):
    path = str(tmp_path / "cube.vtk")
    talvo.write_vtk(cube, path)
    same_mesh(talvo.read(path), cube)


def test_only_active_tetrahedra_are_written(cube, tmp_path):
    modifier = talvo.Modifier(cube)
    modifier.split_tetrahedron(0, centroid(cube, 0))
    path = str(tmp_path / "split.vtk")
    talvo.write_vtk(cube, path, modifier)
    assert talvo.read(path).nb_tetrahedra == cube.nb_tetrahedra - 1
    with pytest.raises(ValueError):
        talvo.write(talvo.Solid(), path, modifier)


def test_reading_errors_carry_the_type_code(tmp_path):
    node = tmp_path / "bad.node"
    node.write_text("2 3 0 0\n1 0 0 0\n")
    (tmp_path / "bad.ele").write_text("0 4 0\n")
    with pytest.raises(talvo.Error) as raised:
        talvo.read_tetgen(str(node), str(tmp_path / "bad.ele"))
    assert raised.value.type == 0 and raised.value.type_name == "data"
    assert "bad.node" in raised.value.message
    assert raised.value.project == "Kesmar" and raised.value.library == "Mesh"
    with pytest.raises(talvo.Error):
        talvo.read(str(tmp_path / "mesh.unknown"))


def test_meshio_round_trip(cube, tmp_path):
    meshio = pytest.importorskip("meshio")
    mesh = talvo.to_meshio(cube)
    assert mesh.cells[0].type == "tetra"
    same_mesh(talvo.from_meshio(mesh), cube)
    # Our files read by meshio, and meshio's written files read by us.
    path = str(tmp_path / "cube.vtu")
    talvo.write(cube, path)
    same_mesh(talvo.from_meshio(meshio.read(path)), cube)
    meshio.write(str(tmp_path / "by_meshio.vtk"), mesh, binary=False)
    same_mesh(talvo.read(str(tmp_path / "by_meshio.vtk")), cube)


def test_from_meshio_needs_tetrahedra():
    meshio = pytest.importorskip("meshio")
    triangles = meshio.Mesh(np.eye(3), [("triangle", np.array([[0, 1, 2]]))])
    with pytest.raises(ValueError):
        talvo.from_meshio(triangles)


def test_to_meshio_of_a_modified_solid(cube):
    pytest.importorskip("meshio")
    modifier = talvo.Modifier(cube)
    modifier.split_tetrahedron(3, centroid(cube, 3))
    mesh = talvo.to_meshio(cube, modifier)
    assert len(mesh.cells[0].data) == cube.nb_tetrahedra - 1
    assert talvo.from_meshio(mesh).check_consistency() == ""
