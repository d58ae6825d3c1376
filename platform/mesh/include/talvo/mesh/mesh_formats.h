// Reading and writing tetrahedral meshes in the file formats mesh people use, with the element
// references: the region of each tetrahedron and the surface reference of each border triangle.
//
// | extension        | format                         | references carried                   |
// |------------------|--------------------------------|--------------------------------------|
// | `.mesh`          | Medit, ASCII                   | vertex, triangle and tetrahedron refs |
// | `.msh`           | gmsh MSH 4.1 or 2.2, ASCII     | physical tags of triangles and tetrahedra |
// | `.vtu`           | VTK XML unstructured grid, ASCII | cell data "reference"              |
//
// VTK readers also take the references from cell data "gmsh:physical" or "medit:ref" when
// "reference" is missing (what other tools write after reading gmsh or Medit files).
// | `.vtk`           | legacy VTK unstructured grid, ASCII (4.x and 5.1 layouts) | cell data "reference" |
// | `.node` / `.ele` | TetGen (reading: no references) | writing: region attribute in `.ele`, markers in `.face` |
//
// Every reading error throws KesmarException (type data, project "Kesmar", library "Mesh") whose
// message names the file and, for malformed contents, the line. Counts read from a file are never
// trusted for allocation: storage grows with what the file really holds.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "talvo/basic/common.h"
#include "talvo/basic/uuid.h"
#include "talvo/geometry/point.h"
#include "talvo/mesh/export.h"
#include "talvo/mesh/tetrahedral_solid.h"

namespace talvo {

// A mesh file's contents as plain arrays, vertex indices 0-based. `tetrahedron_regions` has one
// value per tetrahedron and `triangle_references` one per triangle (0 where a file gives none).
struct ReferencedMeshArrays {
  std::vector<Point<3>> points;
  std::vector<std::array<index_t, 4>> tetrahedra;
  std::vector<int> tetrahedron_regions;
  std::vector<std::array<index_t, 3>> triangles;
  std::vector<int> triangle_references;
};

enum class MeshFileFormat { medit, gmsh41, gmsh22, vtu, legacy_vtk, tetgen };

// The format of a path by its extension (`.msh` is gmsh 4.1 for writing; reading finds the
// version in the file). Throws KesmarException for an unknown extension.
KESMAR_MESH_EXPORT MeshFileFormat mesh_file_format(std::string_view path);

// For TetGen, `path` is the `.node` or `.ele` file; the other one has the same base name.
KESMAR_MESH_EXPORT ReferencedMeshArrays read_mesh_file(std::string_view path);
KESMAR_MESH_EXPORT void write_mesh_file(const ReferencedMeshArrays& mesh, std::string_view path);
KESMAR_MESH_EXPORT void write_mesh_file(const ReferencedMeshArrays& mesh, std::string_view path,
                                        MeshFileFormat format);

// One reader and one writer per format, for callers that know theirs.
KESMAR_MESH_EXPORT ReferencedMeshArrays read_medit_mesh(std::string_view path);
KESMAR_MESH_EXPORT void write_medit_mesh(const ReferencedMeshArrays& mesh, std::string_view path);
// Reads MSH 4.1 and 2.2 (ASCII); a reference is the element's first physical tag, 0 without one.
KESMAR_MESH_EXPORT ReferencedMeshArrays read_gmsh_mesh(std::string_view path);
// `version` is "4.1" or "2.2". References must be >= 0 (0: no physical group).
KESMAR_MESH_EXPORT void write_gmsh_mesh(const ReferencedMeshArrays& mesh, std::string_view path,
                                        std::string_view version = "4.1");
KESMAR_MESH_EXPORT ReferencedMeshArrays read_vtu_mesh(std::string_view path);
KESMAR_MESH_EXPORT void write_vtu_mesh(const ReferencedMeshArrays& mesh, std::string_view path);
KESMAR_MESH_EXPORT ReferencedMeshArrays read_legacy_vtk_mesh(std::string_view path);
KESMAR_MESH_EXPORT void write_legacy_vtk_mesh(const ReferencedMeshArrays& mesh,
                                              std::string_view path);
// Writes `<base>.node`, `<base>.ele` (one attribute: the region) and `<base>.face` (border
// triangles with their reference as boundary marker).
KESMAR_MESH_EXPORT void write_tetgen_mesh(const ReferencedMeshArrays& mesh,
                                          std::string_view base);

// Where a solid read from a file keeps its references: an int polyhedron attribute "region"
// (assignable, so tetrahedra made from a tetrahedron inherit its region) and an int facet
// attribute "border_reference" (the facet store is enabled by read_solid).
struct SolidReferenceAttributes {
  uuid region;
  uuid border_reference;
};

// Reads `path` by its extension and appends its mesh to `solid` (an empty solid, usually):
// tetrahedra are oriented positively, adjacencies computed, the facet store enabled, and the
// references stored in two new attributes. Triangles that are no facet of the mesh are refused.
KESMAR_MESH_EXPORT SolidReferenceAttributes read_solid(std::string_view path,
                                                       TetrahedralSolid<3>& solid);

// The arrays of the tetrahedra `is_alive` accepts (all when empty), every vertex of the solid,
// and as triangles their border facets (facets without a neighbour, turned to face outwards)
// and the inner facets with a nonzero reference (interfaces between regions, in the orientation
// of the tetrahedron of smaller index). References come from `references` when given (0 for a
// facet without one), else are 0.
KESMAR_MESH_EXPORT ReferencedMeshArrays solid_mesh_arrays(
    const TetrahedralSolid<3>& solid, const std::function<bool(index_t)>& is_alive = {},
    const SolidReferenceAttributes* references = nullptr);

// solid_mesh_arrays written by the extension of `path`.
KESMAR_MESH_EXPORT void write_solid(const TetrahedralSolid<3>& solid, std::string_view path,
                                    const std::function<bool(index_t)>& is_alive = {},
                                    const SolidReferenceAttributes* references = nullptr);

}  // namespace talvo
