// The insertion pass: random points along a random walk, each located from the tetrahedron of
// the previous insertion (already replaced, so the search follows the modifier's records) and
// inserted with snapping to nearby vertices.
#pragma once

#include "talvo/mesh/mesh_io.h"

namespace talvo::demo {

// Returns whether the mesh stayed consistent.
bool run_insertion_pass(const TetrahedralMeshArrays& arrays, int nb_points);

}  // namespace talvo::demo
