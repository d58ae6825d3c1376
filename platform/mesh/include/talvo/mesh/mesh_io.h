// Reading TetGen meshes and writing legacy VTK files, for tests, benchmarks and the demo.
//
// TetGen files: a `.node` file ("<nb points> 3 <nb attributes> <nb markers>", then one line per
// point "<index> x y z [attributes] [marker]") and an `.ele` file ("<nb tetrahedra> 4 <nb
// attributes>", then "<index> a b c d [attributes]"). Indices are 1-based; lines starting with
// '#' are comments. Reading errors throw KesmarException (type data, project "Kesmar", library
// "Mesh") naming the file and the problem.
#pragma once

#include <absl/types/span.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "talvo/basic/common.h"
#include "talvo/geometry/point.h"
#include "talvo/mesh/export.h"
#include "talvo/mesh/solid_mesh.h"
#include "talvo/mesh/tetrahedral_solid.h"

namespace talvo {

// A mesh as plain arrays, with 0-based vertex indices.
struct TetrahedralMeshArrays {
  std::vector<Point<3>> points;
  std::vector<std::array<index_t, 4>> tetrahedra;
};

// Point coordinates must be finite; the first point is numbered 0 or 1 and the others follow.
// Header counts are trusted only as far as the file can hold them (no reservation beyond its
// size). Every error names the file and the line where reading stopped.
KESMAR_MESH_EXPORT TetrahedralMeshArrays read_tetgen_arrays(std::string_view node_file,
                                                            std::string_view ele_file);
// The same on file contents already in memory; the names only appear in the error messages.
KESMAR_MESH_EXPORT TetrahedralMeshArrays parse_tetgen_arrays(std::string node_content,
                                                             std::string ele_content,
                                                             std::string_view node_name,
                                                             std::string_view ele_name);

// Appends the arrays' points and tetrahedra to `solid` (vertex indices shifted by the solid's
// former vertex count), swapping vertices 2 and 3 of each negatively oriented tetrahedron, then
// computes every adjacency record of the solid.
KESMAR_MESH_EXPORT void build_tetrahedral_solid(const TetrahedralMeshArrays& arrays,
                                                TetrahedralSolid<3>& solid);

// read_tetgen_arrays followed by build_tetrahedral_solid.
KESMAR_MESH_EXPORT void read_tetgen_solid(std::string_view node_file, std::string_view ele_file,
                                          TetrahedralSolid<3>& solid);

// Writes the listed polyhedra (with every vertex of the solid) as a legacy ASCII VTK
// unstructured grid. Throws KesmarException, before opening the file, when a listed index is not
// a polyhedron of the solid, and when the file cannot be written.
KESMAR_MESH_EXPORT void write_vtk_solid(const SolidMesh<3>& solid,
                                        absl::Span<const index_t> polyhedra, std::string_view path);

}  // namespace talvo
