// Spatial order of a solid: a renumbering that stores neighbours in space next to each other in
// memory.
//
// Mesh generators number tetrahedra in the order they made them, which scatters neighbouring
// tetrahedra over the whole array. Every walk and every local operation then jumps across memory,
// and past about 1e5 tetrahedra each jump is a cache miss. Sorting vertices by the Morton
// (Z-order) code of their points and polyhedra by that of their barycenters keeps most
// neighbours within a few cache lines.
//
//   builder.renumber(morton_renumbering(solid));  // right after building the solid
#pragma once

#include "talvo/mesh/export.h"
#include "talvo/mesh/solid_mesh.h"
#include "talvo/mesh/solid_mesh_builder.h"

namespace talvo {

// Old-to-new permutations of the vertices (by the Morton code of their points) and of every
// polyhedron, replaced ones included (by the code of their barycenters), in the bounding box of
// the points, 21 bits per axis; equal codes keep their former order. Changes nothing: apply it
// with SolidMeshBuilder<3>::renumber.
KESMAR_MESH_EXPORT SolidRenumbering morton_renumbering(const SolidMesh<3>& solid);

}  // namespace talvo
