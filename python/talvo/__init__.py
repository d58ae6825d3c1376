"""Tetrahedral meshes edited in place: solids from NumPy arrays, the modifier's local operations
and checks, the cutter, the remesher, mesh files, and meshio interoperability."""

import numpy as _np

from ._talvo import *  # noqa: F401,F403
from ._talvo import Error, Modifier, Solid, _nb_alive_solids  # noqa: F401


def from_meshio(mesh, orient=True):
    """A Solid from a meshio.Mesh: its points and every 'tetra' cell block (other cells are
    ignored). Raises ValueError when the mesh has no tetrahedron."""
    blocks = [block.data for block in mesh.cells if block.type == "tetra"]
    if not blocks:
        raise ValueError("the mesh has no 'tetra' cells")
    points = _np.asarray(mesh.points, dtype=_np.float64)
    if points.shape[1] == 2:
        raise ValueError("the mesh is two-dimensional")
    return Solid(points, _np.concatenate(blocks), orient=orient)


def to_meshio(solid, modifier=None):
    """A meshio.Mesh of the solid (with a modifier: its active tetrahedra only, without
    cleaning): every vertex, one 'tetra' block."""
    import meshio

    if modifier is not None:
        if modifier.solid is not solid:
            raise ValueError("the modifier is not attached to this solid")
        points, tetrahedra = modifier.arrays()
    else:
        points, tetrahedra = solid.points(), solid.tetrahedra()
    return meshio.Mesh(points, [("tetra", tetrahedra.astype(_np.int64))])
