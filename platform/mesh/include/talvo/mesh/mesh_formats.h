// Reading and writing tetrahedral meshes in the file formats mesh people use, with the element
// references: the region of each tetrahedron and the surface reference of each border triangle.
//
// | extension      | format                                       | references carried      |
// |----------------|----------------------------------------------|-------------------------|
// | `.mesh`        | Medit, ASCII                                 | triangle and tetra refs |
// | `.meshb`       | Medit, binary (versions 1 to 4, byte orders) | as `.mesh`              |
// | `.msh`         | gmsh MSH 4.1 or 2.2, ASCII or binary         | physical tags           |
// | `.vtu`         | VTK XML unstructured grid (see below)        | cell data "reference"   |
// | `.vtk`         | legacy VTK, ASCII (4.x and 5.1 layouts)      | cell data "reference"   |
// | `.node`/`.ele` | TetGen, with `.face`                         | `.ele` region attribute, `.face` markers |
//
// `.vtu` data arrays may be ASCII, inline base64, or appended (raw or base64), compressed with
// zlib or not, with UInt32 or UInt64 headers, in either byte order.
//
// VTK readers also take the references from cell data "gmsh:physical" or "medit:ref" when
// "reference" is missing (what other tools write after reading gmsh or Medit files).
//
// Every reading error throws KesmarException (type data, project "Kesmar", library "Mesh") whose
// message names the file and, for malformed contents, the line (text) or the byte offset
// (binary). Counts read from a file are never trusted for allocation: storage grows with what
// the file really holds, and decompressed sizes are bounded by the compressed ones.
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

enum class MeshFileFormat { medit, medit_binary, gmsh41, gmsh22, vtu, legacy_vtk, tetgen };

// `binary` writes gmsh 4.1 binary for `.msh` and VTK XML with appended raw, zlib-compressed
// data for `.vtu`; other formats have no binary form (`.meshb` is binary by its extension) and
// refuse it.
struct MeshWriteOptions {
  bool binary{false};
};

// The format of a path by its extension (`.msh` is gmsh 4.1 for writing; reading finds the
// version in the file). Throws KesmarException for an unknown extension.
KESMAR_MESH_EXPORT MeshFileFormat mesh_file_format(std::string_view path);

// For TetGen, `path` is the `.node` or `.ele` file; the other one has the same base name.
KESMAR_MESH_EXPORT ReferencedMeshArrays read_mesh_file(std::string_view path);
KESMAR_MESH_EXPORT void write_mesh_file(const ReferencedMeshArrays& mesh, std::string_view path);
KESMAR_MESH_EXPORT void write_mesh_file(const ReferencedMeshArrays& mesh, std::string_view path,
                                        MeshFileFormat format);
KESMAR_MESH_EXPORT void write_mesh_file(const ReferencedMeshArrays& mesh, std::string_view path,
                                        MeshFileFormat format, const MeshWriteOptions& options);

// One reader and one writer per format, for callers that know theirs.
KESMAR_MESH_EXPORT ReferencedMeshArrays read_medit_mesh(std::string_view path);
KESMAR_MESH_EXPORT void write_medit_mesh(const ReferencedMeshArrays& mesh, std::string_view path);
KESMAR_MESH_EXPORT ReferencedMeshArrays read_medit_binary_mesh(std::string_view path);
// Version 2 (32-bit integers, 64-bit reals), or 3 and 4 when the mesh is too large for it.
KESMAR_MESH_EXPORT void write_medit_binary_mesh(const ReferencedMeshArrays& mesh,
                                                std::string_view path);
// Reads MSH 4.1 and 2.2, ASCII and binary (either byte order); a reference is the element's
// first physical tag, 0 without one.
KESMAR_MESH_EXPORT ReferencedMeshArrays read_gmsh_mesh(std::string_view path);
// `version` is "4.1" or "2.2"; `binary` is offered for 4.1. References must be >= 0 (0: no
// physical group).
KESMAR_MESH_EXPORT void write_gmsh_mesh(const ReferencedMeshArrays& mesh, std::string_view path,
                                        std::string_view version = "4.1", bool binary = false);
KESMAR_MESH_EXPORT ReferencedMeshArrays read_vtu_mesh(std::string_view path);
// ASCII data arrays, or with `binary` appended raw data compressed with zlib (UInt64 headers).
KESMAR_MESH_EXPORT void write_vtu_mesh(const ReferencedMeshArrays& mesh, std::string_view path,
                                       bool binary = false);
KESMAR_MESH_EXPORT ReferencedMeshArrays read_legacy_vtk_mesh(std::string_view path);
KESMAR_MESH_EXPORT void write_legacy_vtk_mesh(const ReferencedMeshArrays& mesh,
                                              std::string_view path);
// Writes `<base>.node`, `<base>.ele` (one attribute: the region) and `<base>.face` (border
// triangles with their reference as boundary marker).
KESMAR_MESH_EXPORT void write_tetgen_mesh(const ReferencedMeshArrays& mesh,
                                          std::string_view base);
// Reads `<base>.node`, `<base>.ele` and, when it exists, `<base>.face`. The regions are the
// `.ele` file's first attribute when every value of it is a whole number (0 otherwise, or
// without attributes); the triangles' references are the `.face` markers (0 without markers).
KESMAR_MESH_EXPORT ReferencedMeshArrays read_tetgen_mesh(std::string_view base);

// Where a solid read from a file keeps its references: an int polyhedron attribute "region"
// (assignable, so tetrahedra made from a tetrahedron inherit its region) and an int facet
// attribute "border_reference" (assignable too: the parts of a split facet keep its reference;
// the facet store is enabled by read_solid).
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
                                    const SolidReferenceAttributes* references = nullptr,
                                    const MeshWriteOptions& options = {});

}  // namespace talvo
