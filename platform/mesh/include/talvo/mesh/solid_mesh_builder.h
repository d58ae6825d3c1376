// Every change to a SolidMesh<3>: points, polyhedron vertices, adjacency records, vertex
// associations, vertex replacement, deletions and adjacency computation.
//
//   TetrahedralSolid<3> solid;
//   TetrahedralSolidBuilder<3> builder{solid};
//   builder.create_point(Point<3>{{0, 0, 0}});  // ... four points
//   builder.create_tetrahedron({0, 1, 2, 3});
//   builder.compute_polyhedron_adjacencies();
//
// What each mutation leaves alone matters as much as what it does:
// - adjacency records are one-way and are written only by set/unset_polyhedron_adjacent and the
//   compute_polyhedron_adjacencies calls;
// - facets and edges are only appended (when the stores are enabled) until delete_isolated_*;
// - delete_polyhedra keeps every vertex, facet and edge index.
// Indices are invalidated only by the deletions, which return old-to-new vectors, and by renumber,
// which applies given ones.
#pragma once

#include <absl/types/span.h>

#include <array>
#include <utility>
#include <vector>

#include "talvo/basic/common.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/geometry/point.h"
#include "talvo/mesh/coordinate_reference_system.h"
#include "talvo/mesh/export.h"
#include "talvo/mesh/mesh_types.h"
#include "talvo/mesh/solid_edges.h"
#include "talvo/mesh/solid_facets.h"
#include "talvo/mesh/solid_mesh.h"
#include "talvo/mesh/vertex_set.h"

namespace talvo {

// The edges and facets that replace_vertex renamed: (index with the old vertex, index with the
// new vertex), in discovery order, without repeats.
struct ReplaceVertexInfo {
  std::vector<std::pair<index_t, index_t>> edges;
  std::vector<std::pair<index_t, index_t>> facets;
};

// A renumbering of a solid's vertices and polyhedra, each an old-to-new permutation.
struct SolidRenumbering {
  std::vector<index_t> vertices;
  std::vector<index_t> polyhedra;
};

template <>
class KESMAR_MESH_EXPORT SolidMeshBuilder<3> : public VertexSetBuilder,
                                               public CoordinateReferenceSystemManagersBuilder<3> {
 public:
  explicit SolidMeshBuilder(SolidMesh<3>& solid);
  ~SolidMeshBuilder() override;

  // Appends an isolated vertex at `point` (vertex attributes grow with their defaults) and
  // returns its index. Earlier point references stay valid.
  index_t create_point(Point<3> point);
  // Room for this many vertices and polyhedra in all, and for the facets and edges they bring to
  // the enabled stores, so that growing the solid up to there reallocates nothing: a caller that
  // knows how far a pass of operations grows the solid keeps allocations and first-touch page
  // faults out of the pass. Changes no element and no index.
  void reserve(index_t nb_vertices, index_t nb_polyhedra);

  // Writes `vertex` at the polyhedron vertex and associates `vertex` with it. The old vertex
  // loses its association if it pointed at this polyhedron vertex. The polyhedron's facets and
  // edges missing from the enabled stores are appended; none is removed. Adjacency records are
  // unchanged. REQUIRES: vertex < nb_vertices().
  void set_polyhedron_vertex(const PolyhedronVertex& polyhedron_vertex, index_t vertex);
  // Writes this facet's record only; the neighbour is not checked.
  void set_polyhedron_adjacent(const PolyhedronFacet& facet, index_t adjacent) {
    solid_.polyhedra_[facet.polyhedron_id].adjacents[facet.facet_id] = adjacent;
  }
  // Makes this facet a border; the neighbour's record is left alone.
  void unset_polyhedron_adjacent(const PolyhedronFacet& facet) {
    solid_.polyhedra_[facet.polyhedron_id].adjacents[facet.facet_id] = NO_ID;
  }
  // Sets the association unchecked.
  void associate_polyhedron_vertex_to_vertex(const PolyhedronVertex& polyhedron_vertex,
                                             index_t vertex) {
    solid_.vertex_associations_[vertex] = polyhedron_vertex;
  }
  // The vertex becomes isolated.
  void disassociate_polyhedron_vertex_to_vertex(index_t vertex) {
    solid_.vertex_associations_[vertex] = PolyhedronVertex{};
  }
  // Lists around a vertex are computed on demand, never cached: nothing to drop. Kept so that
  // callers state where such a list would go stale.
  void reset_polyhedra_around_vertex(index_t /*vertex*/) {}

  // Substitutes new_vertex for old_vertex in every polyhedron around old_vertex (through
  // set_polyhedron_vertex), then leaves old_vertex isolated (not deleted). Lists each renamed
  // edge and facet (both existing and different). Adjacency records are unchanged.
  ReplaceVertexInfo replace_vertex(index_t old_vertex, index_t new_vertex);

  // Deletes the flagged polyhedra (entries past the end of `to_delete` are kept) and returns
  // old-to-new. Records pointing at deleted polyhedra become borders; associations pointing at
  // them are cleared. Polyhedron attributes are compacted; vertex, facet and edge indices stay.
  std::vector<index_t> delete_polyhedra(const std::vector<bool>& to_delete);
  // Deletes the vertices with no association that no polyhedron and no stored facet or edge
  // still uses, and returns old-to-new. Remaps polyhedra, stores and associations; compacts
  // coordinates and vertex attributes.
  std::vector<index_t> delete_isolated_vertices();
  // Moves every vertex and every polyhedron to its new index: coordinates, vertex and polyhedron
  // attributes, polyhedron vertices and adjacency records, associations, and the vertices of the
  // stored facets and edges (whose own indices stay; stored orders are restored: edges
  // increasing, facets from their smallest vertex in the same orientation). Nothing else changes:
  // walks list the same polyhedra under their new indices. Like a deletion, it invalidates point
  // references and every index held outside the solid (renumber right after building or after a
  // modifier's clean). Throws KesmarException, before any change, when either vector is not a
  // permutation of the current vertices or polyhedra.
  void renumber(const SolidRenumbering& renumbering);

  SolidEdgesBuilder<3>& edges_builder() { return edges_builder_; }
  SolidFacetsBuilder<3>& facets_builder() { return facets_builder_; }

  // For each listed polyhedron and each facet: a record whose neighbour still has a facet with
  // the same vertex set is kept; otherwise a polyhedron with that facet is looked for among the
  // listed ones, then around the facet's first vertex, and both records are set. An unmatched
  // record is left unchanged.
  void compute_polyhedron_adjacencies(absl::Span<const index_t> polyhedra);
  // Recomputes every record of the solid from scratch by matching facet vertex sets; facets
  // found in no other polyhedron become borders.
  void compute_polyhedron_adjacencies();

 protected:
  // Appends a polyhedron with these vertices and no adjacency, associates each vertex i with
  // {new, i} (overriding), appends missing facets and edges, grows polyhedron attributes.
  // REQUIRES: every vertex < nb_vertices().
  index_t create_polyhedron(const std::array<index_t, 4>& vertices);
  // Appends the polyhedra in order, exactly as create_polyhedron would one after another (the
  // same indices, associations, stored facets and edges, in the same order), and returns the
  // index of the first. The store lookups of all of them are started together, so that the
  // cache misses of an operation's new polyhedra overlap instead of following each other.
  // REQUIRES: every vertex < nb_vertices().
  index_t create_polyhedra(absl::Span<const std::array<index_t, 4>> polyhedra);
  // The same for polyhedra that take the place of replaced ones around a vertex created for
  // them: a facet or edge of theirs without `new_vertex` is one of the replaced polyhedra, which
  // the stores keep (replaced polyhedra stay in the solid), so only the facets and edges holding
  // `new_vertex` are looked up. The stores end exactly as with create_polyhedra.
  // REQUIRES: as for create_polyhedra; every facet and edge of `polyhedra` that lacks
  // `new_vertex` is one of a polyhedron of the solid.
  index_t create_polyhedra_around_vertex(absl::Span<const std::array<index_t, 4>> polyhedra,
                                         index_t new_vertex);

 private:
  void check_vertices_deletion(const std::vector<bool>& to_delete) const override;
  void update_vertices_deletion(const std::vector<index_t>& old_to_new) override;
  void link_facet(index_t polyhedron, local_index_t facet);
  // Appends the polyhedra and their associations, then the stored elements of polyhedra
  // [first, end) that hold `new_vertex` (all of them when new_vertex is NO_ID), then grows the
  // polyhedron attributes.
  index_t append_polyhedra(absl::Span<const std::array<index_t, 4>> polyhedra,
                           index_t new_vertex);

  SolidMesh<3>& solid_;
  SolidFacetsBuilder<3> facets_builder_;
  SolidEdgesBuilder<3> edges_builder_;
};

}  // namespace talvo
