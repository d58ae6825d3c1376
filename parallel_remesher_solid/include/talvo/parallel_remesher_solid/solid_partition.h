// The pieces of a partitioned remesh: the solid as plain arrays with their adjacency, a
// dual-graph partition of its tetrahedra, the interface between the parts, the splits that
// shorten long interface edges, a part as plain arrays (what a thread or a rank receives), its
// remesh with the interface frozen, and the gluing of the remeshed parts.
//
// A part's interface is what it shares with the other parts: the facets held by tetrahedra of two
// parts, every vertex held by tetrahedra of two or more parts (a vertex or an edge where parts
// only touch is interface too), and every edge held by tetrahedra of two or more parts. While the
// parts are remeshed apart the interface must not change, so that the parts glue back vertex by
// vertex: its vertices and edges are the part remesh's immuable vertices and edges, and its
// edges are not split.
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
#include "talvo/remesher_solid/remesh.h"

namespace talvo {

// A solid as points and positive tetrahedra: what the parts are cut from and glued back into.
struct TetrahedralSoup {
  std::vector<Point<3>> points;
  std::vector<std::array<index_t, 4>> tetrahedra;
  // The tetrahedron across the facet opposite local vertex f of each tetrahedron; NO_ID on the
  // border.
  std::vector<std::array<index_t, 4>> adjacents;
};

// The solid's points, tetrahedra and adjacency, in its order. REQUIRES: no replaced tetrahedra
// are stored.
TALVOCOMMON_PARALLEL_REMESHER_SOLID_EXPORT TetrahedralSoup soup_from_solid(
    const TetrahedralSolid<3>& solid);
// Empties the solid, then fills it with the soup's points and tetrahedra and the soup's
// adjacency (no facet matching).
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

// The same over the tetrahedra flagged in `active` only (all when it is empty); the others get
// part nb_parts. Throws as above, counting the active tetrahedra.
TALVOCOMMON_PARALLEL_REMESHER_SOLID_EXPORT std::vector<index_t> partition_tetrahedra(
    const TetrahedralSoup& soup, const std::vector<bool>& active, index_t nb_parts, index_t seed,
    const std::vector<bool>& heavy_vertices, index_t heavy_weight);

// Flags the tetrahedra within `layers` rings of the flagged vertices: those holding one for one
// layer, those holding a vertex of those for two, and so on.
TALVOCOMMON_PARALLEL_REMESHER_SOLID_EXPORT std::vector<bool> tetrahedra_near_vertices(
    const TetrahedralSoup& soup, const std::vector<bool>& vertices, index_t layers);

struct PartInterface {
  // One flag per soup vertex.
  std::vector<bool> vertices;
  // Vertex triples and pairs, sorted increasingly.
  absl::flat_hash_set<std::array<index_t, 3>> facets;
  absl::flat_hash_set<std::array<index_t, 2>> edges;
};

TALVOCOMMON_PARALLEL_REMESHER_SOLID_EXPORT PartInterface find_part_interface(
    const TetrahedralSoup& soup, const std::vector<index_t>& part);

// Interface edges longer than `max_length`, which the parts would have to leave long, are split
// at their midpoints beforehand, longest first, each tetrahedron around the edge giving two of
// the same part; the halves and the new edges go back to the queue when they are long too. A
// split is refused when a new tetrahedron's largest dihedral cosine exceeds
// `worst_dihedral_cosine` (its smallest dihedral angle would be below the solid's smallest), or
// when its mean ratio is below both `min_mean_ratio` and the worst of the tetrahedra it replaces;
// a refused edge stays long until a later round puts it inside a part. Every change is local: the
// adjacency is updated around each split. Returns the number of splits.
TALVOCOMMON_PARALLEL_REMESHER_SOLID_EXPORT index_t split_long_interface_edges(
    TetrahedralSoup& soup, std::vector<index_t>& part, double max_length,
    double worst_dihedral_cosine, double min_mean_ratio);

// One part as plain arrays with local indices: what the thread or rank remeshing it receives.
struct PartMesh {
  std::vector<Point<3>> points;
  // Local to global vertex, increasing.
  std::vector<index_t> global_vertices;
  std::vector<std::array<index_t, 4>> tetrahedra;
  // As in the soup; NO_ID across the interface too.
  std::vector<std::array<index_t, 4>> adjacents;
  // Local indices; edges as (smaller, larger) global order.
  std::vector<index_t> interface_vertices;
  std::vector<std::array<index_t, 2>> interface_edges;
  // Global vertex triples, sorted.
  std::vector<std::array<index_t, 3>> interface_facets;
};

// The part made of the soup's tetrahedra `tetrahedra` (in that order); `local_tetrahedron` holds
// the position of each soup tetrahedron within its part's list.
TALVOCOMMON_PARALLEL_REMESHER_SOLID_EXPORT PartMesh extract_part(
    const TetrahedralSoup& soup, const std::vector<index_t>& tetrahedra,
    const std::vector<index_t>& local_tetrahedron, const PartInterface& interface);

// The part's arrays as a glued solid (adjacency taken from the part, no facet matching).
TALVOCOMMON_PARALLEL_REMESHER_SOLID_EXPORT std::unique_ptr<TetrahedralSolid<3>> part_solid(
    const PartMesh& part);

// How a part came out of its remesh.
enum class PartOutcome { remeshed, remeshed_without_flips, remeshed_without_splits, kept };

// A part after its remesh, ready to be glued.
struct RemeshedPart {
  std::vector<Point<3>> points;
  // The global index of each vertex on the interface, NO_ID for the others.
  std::vector<index_t> global_vertices;
  std::vector<std::array<index_t, 4>> tetrahedra;
  std::vector<std::array<index_t, 4>> adjacents;
  PartOutcome outcome{PartOutcome::kept};
  // Remeshes that threw, and interface edges that could not be handed to the remesh (no walk
  // from either end reaches them: the part touches itself there).
  index_t failed_remeshes{0};
  index_t unreachable_edges{0};
  double seconds{0};
};

// The part made of the soup's tetrahedra `tetrahedra` as it is, without a remesh.
TALVOCOMMON_PARALLEL_REMESHER_SOLID_EXPORT RemeshedPart unchanged_part(
    const TetrahedralSoup& soup, const std::vector<index_t>& tetrahedra,
    const std::vector<index_t>& local_tetrahedron, const std::vector<bool>& interface_vertices);

// The global index of each vertex of `solid` (the part after a change) that sits exactly where
// an interface vertex of `part` sat, NO_ID for the others; empty when an interface vertex of the
// part is gone or moved, or when an interface facet of the part is no longer a border facet.
TALVOCOMMON_PARALLEL_REMESHER_SOLID_EXPORT std::vector<index_t> match_interface(
    const PartMesh& part, const TetrahedralSolid<3>& solid);

// Remeshes the part with `options` and its interface as immuable vertices and edges, feature
// edges unsplit. Should the interface change anyway, or the remesh throw, the part is remeshed
// again without flips, then also without splits, and kept as it was as the last resort (the
// outcome says which). Throws TalvoCommonParallelRemesherSolidException (internal) when the
// unchanged part does not match its own interface.
TALVOCOMMON_PARALLEL_REMESHER_SOLID_EXPORT RemeshedPart remesh_part(const PartMesh& part,
                                                                    const RemeshOptions& options);

// The soup made of the remeshed parts, in part order: the interface vertices first, in their
// order in `points_before` (the soup the parts were cut from; its `interface` flags), then the
// other vertices of each part. Adjacency comes from the parts, and across the interface from
// matching the parts' border facets made of interface vertices. Fills `frozen` with the flags of
// the interface vertices in the new soup.
TALVOCOMMON_PARALLEL_REMESHER_SOLID_EXPORT TetrahedralSoup glue_parts(
    const std::vector<Point<3>>& points_before, const std::vector<bool>& interface_vertices,
    const std::vector<RemeshedPart>& parts, std::vector<bool>& frozen);

}  // namespace talvo
