// The pieces of a partitioned remesh: the solid as plain arrays, a dual-graph partition of its
// tetrahedra, the interface between the parts, the splits that shorten long interface edges, and
// the extraction of one part as a solid of its own with maps back to the global indices.
//
// A part's interface is what it shares with the other parts: the facets held by tetrahedra of two
// parts, and every vertex held by tetrahedra of two or more parts (a vertex or an edge where parts
// only touch is interface too). While the parts are remeshed apart, the interface must not change,
// so that the parts glue back vertex by vertex.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "talvo/basic/common.h"
#include "talvo/geometry/point.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"
#include "talvo/parallel_remesher_solid/export.h"

namespace talvo {

// A solid as points and positive tetrahedra, with no adjacency: what the parts are cut from and
// glued back into.
struct TetrahedralSoup {
  std::vector<Point<3>> points;
  std::vector<std::array<index_t, 4>> tetrahedra;
};

// The solid's points and tetrahedra, in its order. REQUIRES: no replaced tetrahedra are stored.
TALVOCOMMON_PARALLEL_REMESHER_SOLID_EXPORT TetrahedralSoup soup_from_solid(
    const TetrahedralSolid<3>& solid);
// Empties the solid, then fills it with the soup's points and tetrahedra and glues them.
TALVOCOMMON_PARALLEL_REMESHER_SOLID_EXPORT void write_soup_to_solid(
    const TetrahedralSoup& soup, TetrahedralSolid<3>& solid, TetrahedralSolidBuilder<3>& builder);

// The part (0 .. nb_parts - 1) of each tetrahedron: a k-way partition of the dual graph, whose
// nodes are the tetrahedra and whose links are their shared facets. A facet holding a vertex
// flagged in `heavy_vertices` (may be empty) weighs `heavy_weight` instead of 1, so that the cut
// keeps away from those vertices. The same input and seed give the same parts.
// Throws TalvoCommonParallelRemesherSolidException (data) when nb_parts is 0 or exceeds the number
// of tetrahedra, and (internal) when the partitioner fails.
TALVOCOMMON_PARALLEL_REMESHER_SOLID_EXPORT std::vector<index_t> partition_tetrahedra(
    const TetrahedralSoup& soup, index_t nb_parts, index_t seed,
    const std::vector<bool>& heavy_vertices = {}, index_t heavy_weight = 1);

struct PartInterface {
  // One flag per soup vertex.
  std::vector<bool> vertices;
  // Vertex triples, sorted increasingly.
  absl::flat_hash_set<std::array<index_t, 3>> facets;
};

TALVOCOMMON_PARALLEL_REMESHER_SOLID_EXPORT PartInterface find_part_interface(
    const TetrahedralSoup& soup, const std::vector<index_t>& part);

struct InterfaceSettling {
  index_t splits{0};
  // Tetrahedra given to another part.
  index_t moved_tetrahedra{0};
  // Inner vertices moved off the plane of two interface facets.
  index_t nudged_vertices{0};
};

// Makes the interface one that the parts' remesh leaves alone (see parallel_remesh.h): interface
// edges longer than `max_length` are split at their midpoints (inner edges a little off it, by
// 1e-4 times `max_length`, so that the halves of a split facet are not in one plane), longest
// first, each tetrahedron
// around the edge giving two of the same part. A split is refused when a new tetrahedron's
// largest dihedral cosine exceeds `worst_dihedral_cosine` (its smallest dihedral angle would be
// below the solid's smallest), or when its mean ratio is below both `min_mean_ratio` and the
// worst of the tetrahedra it replaces. Sweeps of splits that share no tetrahedron run until one
// splits nothing; then the edges still too long, and the edges and vertices where a part touches
// itself (its walks around them would see one side only), are taken off the interface by giving
// all their tetrahedra to the part holding most of them. Where two border facets of a part
// through an interface edge lie in one plane (the part's remesh sees no feature there), an inner
// vertex of theirs is nudged off the plane by 1e-4 times `max_length`, under the same dihedral
// floor. The sweeps start again after each change, until nothing changes (or a bound on the
// sweeps is reached).
TALVOCOMMON_PARALLEL_REMESHER_SOLID_EXPORT InterfaceSettling settle_interface(
    TetrahedralSoup& soup, std::vector<index_t>& part, double max_length,
    double worst_dihedral_cosine, double min_mean_ratio);

// One part as a solid of its own, glued, with its vertices in increasing global order.
struct SolidPart {
  std::unique_ptr<TetrahedralSolid<3>> solid;
  // Local to global, for vertices and tetrahedra.
  std::vector<index_t> global_vertices;
  std::vector<index_t> global_tetrahedra;
  // The part's interface facets and vertices, as global indices (sorted triples; increasing).
  std::vector<std::array<index_t, 3>> interface_facets;
  std::vector<index_t> interface_vertices;
};

// The part made of the soup's tetrahedra `tetrahedra` (global indices, in that order).
TALVOCOMMON_PARALLEL_REMESHER_SOLID_EXPORT SolidPart extract_part(
    const TetrahedralSoup& soup, const std::vector<index_t>& tetrahedra,
    const PartInterface& interface);

// The global index of each vertex of `solid` (the part after a change) that sits exactly where
// an interface vertex of `part` sat, NO_ID for the others; empty when an interface vertex of the
// part is gone or moved, or when an interface facet of the part is no longer a border facet.
TALVOCOMMON_PARALLEL_REMESHER_SOLID_EXPORT std::vector<index_t> match_interface(
    const SolidPart& part, const TetrahedralSoup& soup, const TetrahedralSolid<3>& solid);

}  // namespace talvo
