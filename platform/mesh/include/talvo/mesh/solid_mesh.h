// A solid made of tetrahedra: vertices with coordinates, four vertices and four adjacency records
// per polyhedron, one association per vertex, optional facet and edge stores, and attributes.
//
// Storage is contiguous and indexed by index_t: 16 bytes of vertices and 16 bytes of adjacency
// per polyhedron, a PolyhedronVertex association and a point per vertex.
//
// Rules every caller may rely on:
// - Queries by vertex (walks around vertices and edges, lookups of polyhedron facets and facet
//   edges by vertices, border tests of vertices and edges) reach polyhedra only from the vertex's
//   association through adjacency records of polyhedra holding the vertex. A polyhedron that was
//   replaced (its vertices re-associated elsewhere, its neighbours' records rewired) is never
//   found by them, although it stays in the arrays until it is deleted. No cache is kept.
// - An adjacency record names the neighbour polyhedron only. The neighbour's facet is found by
//   matching vertex sets when polyhedron_adjacent_facet is called.
// - Lookups that may fail return an empty optional.
// - Lookups by vertex sets ignore the order, except polyhedron_facet_edge_from_vertices, whose
//   result runs from vertices[0] to vertices[1].
// - Walks and lists are returned by value: callers keep them while they change the mesh.
//
// Local conventions (talvo/basic/tetrahedron_conventions.h): facet f is opposite vertex f; edge e
// of a facet joins its vertices e and (e + 1) mod 3.
#pragma once

#include <absl/container/inlined_vector.h>
#include <absl/types/span.h>

#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "talvo/basic/checks.h"
#include "talvo/basic/common.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/geometry/point.h"
#include "talvo/mesh/attribute_manager.h"
#include "talvo/mesh/coordinate_reference_system.h"
#include "talvo/mesh/export.h"
#include "talvo/mesh/mesh_types.h"
#include "talvo/mesh/solid_edges.h"
#include "talvo/mesh/solid_facets.h"
#include "talvo/mesh/vertex_set.h"

namespace talvo {

template <>
class KESMAR_MESH_EXPORT SolidMesh<3> : public VertexSet,
                                        public CoordinateReferenceSystemManagers<3> {
 public:
  SolidMesh();
  ~SolidMesh() override;

  // ---- Counts and vertices of polyhedra, facets and edges ----
  index_t nb_polyhedra() const { return static_cast<index_t>(polyhedra_.size()); }
  local_index_t nb_polyhedron_vertices(index_t /*polyhedron*/) const { return 4; }
  local_index_t nb_polyhedron_facets(index_t /*polyhedron*/) const { return 4; }
  local_index_t nb_polyhedron_facet_vertices(const PolyhedronFacet& /*facet*/) const { return 3; }

  // REQUIRES (all polyhedron arguments): polyhedron < nb_polyhedra(), local indices < 4 (facet
  // vertices and edges < 3). The two lookups below check it with TALVO_CHECKS.
  index_t polyhedron_vertex(const PolyhedronVertex& polyhedron_vertex) const {
    check_hot_polyhedron("polyhedron_vertex", polyhedron_vertex.polyhedron_id);
    if constexpr (HOT_QUERY_CHECKS) {
      if (polyhedron_vertex.vertex_id >= 4) {
        throw_hot_query_out_of_range("polyhedron_vertex", polyhedron_vertex.vertex_id, 4);
      }
    }
    return polyhedra_[polyhedron_vertex.polyhedron_id].vertices[polyhedron_vertex.vertex_id];
  }
  PolyhedronVertices polyhedron_vertices(index_t polyhedron) const {
    check_hot_polyhedron("polyhedron_vertices", polyhedron);
    const std::array<index_t, 4>& vertices = polyhedra_[polyhedron].vertices;
    return {vertices[0], vertices[1], vertices[2], vertices[3]};
  }
  // The first local index holding `vertex`.
  std::optional<local_index_t> vertex_in_polyhedron(index_t polyhedron, index_t vertex) const {
    const std::array<index_t, 4>& vertices = polyhedra_[polyhedron].vertices;
    for (local_index_t v = 0; v < 4; ++v) {
      if (vertices[v] == vertex) {
        return v;
      }
    }
    return std::nullopt;
  }
  // Two distinct local indices holding vertices[0] and vertices[1], in that order (the first
  // local index of vertices[0], then the first other one of vertices[1]; so (p, p) finds a
  // polyhedron that holds p twice).
  std::optional<std::array<local_index_t, 2>> edge_vertices_in_polyhedron(
      index_t polyhedron, const std::array<index_t, 2>& vertices) const {
    const std::optional<local_index_t> first = vertex_in_polyhedron(polyhedron, vertices[0]);
    if (!first) {
      return std::nullopt;
    }
    const std::array<index_t, 4>& polyhedron_vertices = polyhedra_[polyhedron].vertices;
    for (local_index_t v = 0; v < 4; ++v) {
      if (v != *first && polyhedron_vertices[v] == vertices[1]) {
        return std::array<local_index_t, 2>{*first, v};
      }
    }
    return std::nullopt;
  }
  index_t polyhedron_facet_vertex(const PolyhedronFacetVertex& facet_vertex) const;
  // In facet-table order.
  PolyhedronFacetVertices polyhedron_facet_vertices(const PolyhedronFacet& facet) const;
  // Facets 0..3.
  absl::InlinedVector<PolyhedronFacetVertices, 4> polyhedron_facets_vertices(
      index_t polyhedron) const;
  // (facet vertex e, facet vertex (e + 1) mod 3).
  std::array<index_t, 2> polyhedron_facet_edge_vertices(const PolyhedronFacetEdge& edge) const;
  // The local facet of `polyhedron` whose vertex set equals `vertices` (any order).
  std::optional<local_index_t> facet_in_polyhedron(index_t polyhedron,
                                                   absl::Span<const index_t> vertices) const;

  // ---- Geometry of elements ----
  Point<3> polyhedron_barycenter(index_t polyhedron) const;
  Point<3> polyhedron_facet_barycenter(const PolyhedronFacet& facet) const;
  Point<3> edge_barycenter(const std::array<index_t, 2>& vertices) const;
  // The distance between the two points; needs no edge store.
  double edge_length(const std::array<index_t, 2>& vertices) const;
  // The unit right-hand normal of the facet in table order (it points into a positive
  // tetrahedron); empty when the facet is degenerate.
  std::optional<Vector<3>> polyhedron_facet_normal(const PolyhedronFacet& facet) const;

  // ---- Adjacency and border ----
  // The recorded neighbour across the facet; empty on the border. No facet matching.
  std::optional<index_t> polyhedron_adjacent(const PolyhedronFacet& facet) const {
    const index_t adjacent = polyhedra_[facet.polyhedron_id].adjacents[facet.facet_id];
    if (adjacent == NO_ID) {
      return std::nullopt;
    }
    return adjacent;
  }
  // {neighbour, the neighbour's local facet with the same vertex set}; empty on the border and
  // when no facet of the recorded neighbour matches.
  std::optional<PolyhedronFacet> polyhedron_adjacent_facet(const PolyhedronFacet& facet) const;
  // polyhedron_adjacent_facet of facets 0..3. The neighbours are read together: a caller that
  // needs all four waits for their cache misses once rather than four times.
  std::array<std::optional<PolyhedronFacet>, 4> polyhedron_adjacent_facets(
      index_t polyhedron) const;
  bool is_polyhedron_facet_on_border(const PolyhedronFacet& facet) const {
    return polyhedra_[facet.polyhedron_id].adjacents[facet.facet_id] == NO_ID;
  }
  // In local facet order.
  absl::InlinedVector<PolyhedronFacet, 4> polyhedron_facets_on_border(index_t polyhedron) const;
  // True when a polyhedron around the vertex has a border facet holding it.
  bool is_vertex_on_border(index_t vertex) const;
  // True when the walk around the edge meets the border (does not close). False when no
  // polyhedron around vertices[0] holds the edge.
  bool is_edge_on_border(const std::array<index_t, 2>& vertices) const;
  bool is_edge_on_border(const std::array<index_t, 2>& vertices, index_t first_polyhedron) const;

  // ---- Walks ----
  // The association; empty for an isolated vertex.
  std::optional<PolyhedronVertex> polyhedron_around_vertex(index_t vertex) const {
    const PolyhedronVertex& association = vertex_associations_[vertex];
    if (association.polyhedron_id == NO_ID) {
      return std::nullopt;
    }
    return association;
  }
  // Isolated means: no association.
  bool is_vertex_isolated(index_t vertex) const {
    return vertex_associations_[vertex].polyhedron_id == NO_ID;
  }
  // Every polyhedron vertex holding `vertex` reachable from its association, each polyhedron
  // once: breadth-first from the association, crossing the facets of each polyhedron in
  // increasing local order. Empty for an isolated vertex.
  PolyhedraAroundVertex polyhedra_around_vertex(index_t vertex) const;
  // The same walk seeded at `first`.
  PolyhedraAroundVertex polyhedra_around_vertex(const PolyhedronVertex& first) const;
  // Rotational order from `first_polyhedron`: a full turn for an inner edge; for a border edge
  // first one direction up to the border, then, from `first_polyhedron` again, the other one
  // (consecutive entries are neighbours except at that one jump). The first direction crosses
  // the facet opposite the non-edge vertex of smaller local index. A step stops at a polyhedron
  // already listed or one lacking either vertex, so a walk started from a replaced polyhedron
  // ends. REQUIRES: first_polyhedron holds both vertices (otherwise only it is returned).
  PolyhedraAroundEdge polyhedra_around_edge(const std::array<index_t, 2>& vertices,
                                            index_t first_polyhedron) const;
  // The same walk from the first polyhedron around vertices[0] that holds vertices[1]; empty
  // when there is none.
  PolyhedraAroundEdge polyhedra_around_edge(const std::array<index_t, 2>& vertices) const;
  PolyhedraAroundEdge polyhedra_around_edge(const PolyhedronFacetEdge& edge) const;
  // The first polyhedron around vertices[0] with two distinct local vertices holding
  // vertices[0] and vertices[1] (so (p, p) asks for a polyhedron holding p twice).
  std::optional<index_t> polyhedron_around_edge(const std::array<index_t, 2>& vertices) const;
  // The distinct other vertices of the polyhedra around `vertex`, in order of first appearance
  // over polyhedra_around_vertex and local order.
  absl::InlinedVector<index_t, 20> vertices_around_vertex(index_t vertex) const;

  // ---- Lookups by vertices ----
  // The first polyhedron facet, in polyhedra_around_vertex(vertices[0]) order and local facet
  // order, with this vertex set.
  std::optional<PolyhedronFacet> polyhedron_facet_from_vertices(
      absl::Span<const index_t> vertices) const;
  // The facet of `polyhedron` when it has one with this vertex set; otherwise the first match of
  // the walk around vertices[0], seeded at `polyhedron` when it holds vertices[0].
  std::optional<PolyhedronFacet> polyhedron_facet_from_vertices(absl::Span<const index_t> vertices,
                                                                index_t polyhedron) const;
  // Every polyhedron facet with this vertex set: the first found, then its adjacent facet.
  absl::InlinedVector<PolyhedronFacet, 2> polyhedra_from_facet_vertices(
      absl::Span<const index_t> vertices) const;
  // The facet edge running from vertices[0] to vertices[1] in the first polyhedron around
  // vertices[0] holding vertices[1].
  std::optional<PolyhedronFacetEdge> polyhedron_facet_edge_from_vertices(
      const std::array<index_t, 2>& vertices) const;
  // The same within `polyhedron` only.
  std::optional<PolyhedronFacetEdge> polyhedron_facet_edge_from_vertices(
      const std::array<index_t, 2>& vertices, index_t polyhedron) const;

  // ---- Facet and edge stores ----
  // Building a store takes every polyhedron in index order (replaced ones included), facets in
  // local order, edges in the order (0,1),(0,2),(0,3),(1,2),(1,3),(2,3). Enabling twice does
  // nothing. Const: the owner may enable them on a mesh it hands out as const. Not safe while
  // another thread queries the mesh.
  void enable_facets() const;
  void enable_edges() const;
  bool are_facets_enabled() const { return facets_enabled_; }
  bool are_edges_enabled() const { return edges_enabled_; }
  // Usable while disabled: an empty store whose lookups find nothing.
  const SolidFacets<3>& facets() const { return facets_; }
  const SolidEdges<3>& edges() const { return edges_; }

  // Non-const from a const mesh, like every attribute manager of a mesh.
  AttributeManager& polyhedron_attribute_manager() const { return polyhedron_attributes_; }

  // The stored polyhedron records, for zero-copy array views (language bindings): polyhedron p's
  // four vertices are the index_t values at polyhedron_records() + p * polyhedron_record_stride(),
  // its four adjacency records the four after them. nullptr when there is no polyhedron. The
  // pointer is invalidated by any creation or deletion of polyhedra.
  const index_t* polyhedron_records() const {
    return polyhedra_.empty() ? nullptr : polyhedra_.front().vertices.data();
  }
  // In index_t values.
  static constexpr std::size_t polyhedron_record_stride() {
    return sizeof(PolyhedronRecord) / sizeof(index_t);
  }

  // Bytes held by the arrays of the mesh (capacity of polyhedra, vertices and stores), for
  // memory reports.
  std::size_t memory_bytes() const;

 private:
  friend class SolidMeshBuilder<3>;
  friend class SolidFacetsBuilder<3>;
  friend class SolidEdgesBuilder<3>;

  void check_hot_polyhedron(std::string_view query, index_t polyhedron) const {
    if constexpr (HOT_QUERY_CHECKS) {
      if (polyhedron >= nb_polyhedra()) {
        throw_hot_query_out_of_range(query, polyhedron, nb_polyhedra());
      }
    }
  }

  // Breadth-first walk around the vertex of `first`, appending each polyhedron vertex reached
  // to `reached` and calling visit(PolyhedronVertex) on it as it is reached (the order of
  // `reached`); stops as soon as visit returns true, and then returns true.
  template <typename Visitor>
  bool walk_around_vertex(const PolyhedronVertex& first, PolyhedraAroundVertex& reached,
                          Visitor&& visit) const;
  // The association when it holds the vertex; otherwise a polyhedron vertex of the associated
  // polyhedron holding it; empty when neither exists.
  std::optional<PolyhedronVertex> walk_start(index_t vertex) const;
  bool facet_holds_vertex(index_t polyhedron, local_index_t facet, index_t vertex) const {
    const std::array<index_t, 4>& vertices = polyhedra_[polyhedron].vertices;
    for (local_index_t v = 0; v < 4; ++v) {
      if (v != facet && vertices[v] == vertex) {
        return true;
      }
    }
    return false;
  }
  // Store the polyhedron's facets / edges; with `holding` set, only those holding that vertex
  // (the others are known to be stored already).
  void add_polyhedron_facets(index_t polyhedron, index_t holding = NO_ID) const;
  void add_polyhedron_edges(index_t polyhedron, index_t holding = NO_ID) const;
  // Start loading the store slots that add_polyhedron_facets / add_polyhedron_edges will probe.
  void prefetch_polyhedron_facets(index_t polyhedron, index_t holding = NO_ID) const;
  void prefetch_polyhedron_edges(index_t polyhedron, index_t holding = NO_ID) const;

  // Vertices and adjacency records side by side: a walk reads both for every polyhedron it
  // reaches, and two polyhedra share one cache line.
  struct PolyhedronRecord {
    std::array<index_t, 4> vertices;
    // NO_ID on the border.
    std::array<index_t, 4> adjacents;
  };
  std::vector<PolyhedronRecord> polyhedra_;
  // One per vertex; (NO_ID, NO_LID) when isolated.
  std::vector<PolyhedronVertex> vertex_associations_;
  mutable AttributeManager polyhedron_attributes_;
  mutable SolidFacets<3> facets_;
  mutable SolidEdges<3> edges_;
  mutable bool facets_enabled_{false};
  mutable bool edges_enabled_{false};
};

}  // namespace talvo
