/*
 * Answers topology and geometry queries on a tetrahedral mesh and fills its facet and edge stores
 * on demand. A polyhedron record holds four vertex indices and four neighbour indices, one per
 * local facet, and TETRAHEDRON_FACET_VERTICES turns a local facet into positions among those
 * vertices. A neighbour is stored as a polyhedron index alone, so the facet on its side is
 * recovered by matching vertices. The stores are filled by one pass over the polyhedra when
 * enabled; after that the builder calls the same add functions for each polyhedron it appends or
 * changes.
 */
#include "talvo/mesh/solid_mesh.h"

#include <algorithm>
#include <cassert>

#include "local_topology.h"
#include "talvo/basic/tetrahedron_conventions.h"
#include "talvo/geometry/basic_objects.h"
#include "talvo/geometry/distances.h"
#include "talvo/mesh/vertex_tuple_table.h"

namespace talvo {
namespace {

// Counts capacity rather than size, so room held by a reserve is included. Memory that the
// elements themselves own elsewhere is not.
template <typename Container>
std::size_t vector_bytes(const Container& container) {
  return container.capacity() * sizeof(typename Container::value_type);
}

}  // namespace

SolidMesh<3>::SolidMesh() = default;
SolidMesh<3>::~SolidMesh() = default;

// Goes from the position in the facet to the position in the polyhedron, then to the mesh vertex.
// No index is range-checked, so the caller must pass an existing polyhedron, a facet below 4 and a
// vertex below 3.
index_t SolidMesh<3>::polyhedron_facet_vertex(const PolyhedronFacetVertex& facet_vertex) const {
  const PolyhedronFacet& facet = facet_vertex.polyhedron_facet;
  return polyhedra_[facet.polyhedron_id]
      .vertices[TETRAHEDRON_FACET_VERTICES[facet.facet_id][facet_vertex.vertex_id]];
}

// The vertices keep the order of the convention table and are not sorted; polyhedron_facet_normal
// builds its triangle in this order.
PolyhedronFacetVertices SolidMesh<3>::polyhedron_facet_vertices(
    const PolyhedronFacet& facet) const {
  const std::array<index_t, 4>& vertices = polyhedra_[facet.polyhedron_id].vertices;
  const std::array<local_index_t, 3>& locals = TETRAHEDRON_FACET_VERTICES[facet.facet_id];
  return {vertices[locals[0]], vertices[locals[1]], vertices[locals[2]]};
}

// Position f of the result is local facet f. Four entries fit in the inline storage, so no heap
// allocation is made for them.
absl::InlinedVector<PolyhedronFacetVertices, 4> SolidMesh<3>::polyhedron_facets_vertices(
    index_t polyhedron) const {
  absl::InlinedVector<PolyhedronFacetVertices, 4> facets;
  for (local_index_t f = 0; f < 4; ++f) {
    facets.push_back(polyhedron_facet_vertices({polyhedron, f}));
  }
  return facets;
}

std::array<index_t, 2> SolidMesh<3>::polyhedron_facet_edge_vertices(
    const PolyhedronFacetEdge& edge) const {
  const PolyhedronFacet& facet = edge.polyhedron_facet;
  const std::array<index_t, 4>& vertices = polyhedra_[facet.polyhedron_id].vertices;
  const std::array<local_index_t, 3>& locals = TETRAHEDRON_FACET_VERTICES[facet.facet_id];
  // Edge e joins facet vertex e to the next one, and the modulo closes the loop: edge 2 runs from
  // facet vertex 2 back to facet vertex 0.
  return {vertices[locals[edge.edge_id]], vertices[locals[(edge.edge_id + 1) % 3]]};
}

std::optional<local_index_t> SolidMesh<3>::facet_in_polyhedron(
    index_t polyhedron, absl::Span<const index_t> vertices) const {
  // A facet here has exactly three vertices; this test also keeps the reads of vertices[0] to
  // vertices[2] within the span.
  if (vertices.size() != 3) {
    return std::nullopt;
  }
  return internal::matching_facet(polyhedra_[polyhedron].vertices, vertices[0], vertices[1],
                                  vertices[2]);
}

// The sum starts from a default Point<3>, so the mean relies on that being the origin.
Point<3> SolidMesh<3>::polyhedron_barycenter(index_t polyhedron) const {
  Point<3> sum;
  for (const index_t vertex : polyhedra_[polyhedron].vertices) {
    sum += point(vertex);
  }
  return sum / 4.;
}

Point<3> SolidMesh<3>::polyhedron_facet_barycenter(const PolyhedronFacet& facet) const {
  Point<3> sum;
  for (const index_t vertex : polyhedron_facet_vertices(facet)) {
    sum += point(vertex);
  }
  return sum / 3.;
}

Point<3> SolidMesh<3>::edge_barycenter(const std::array<index_t, 2>& vertices) const {
  return (point(vertices[0]) + point(vertices[1])) / 2.;
}

double SolidMesh<3>::edge_length(const std::array<index_t, 2>& vertices) const {
  return point_point_distance(point(vertices[0]), point(vertices[1]));
}

// The vertex order decides which way the normal points. An empty result from Triangle is passed
// on, so callers must handle a facet without a normal.
std::optional<Vector<3>> SolidMesh<3>::polyhedron_facet_normal(const PolyhedronFacet& facet) const {
  const PolyhedronFacetVertices vertices = polyhedron_facet_vertices(facet);
  return Triangle<3>{point(vertices[0]), point(vertices[1]), point(vertices[2])}.normal();
}

std::optional<PolyhedronFacet> SolidMesh<3>::polyhedron_adjacent_facet(
    const PolyhedronFacet& facet) const {
  const PolyhedronRecord& record = polyhedra_[facet.polyhedron_id];
  const index_t adjacent = record.adjacents[facet.facet_id];
  // An index past the last polyhedron is treated like NO_ID, which keeps the read of
  // polyhedra_[adjacent] below in range.
  if (adjacent == NO_ID || adjacent >= nb_polyhedra()) {
    return std::nullopt;
  }
  const std::array<local_index_t, 3>& locals = TETRAHEDRON_FACET_VERTICES[facet.facet_id];
  const std::optional<local_index_t> adjacent_facet =
      internal::matching_facet(polyhedra_[adjacent].vertices, record.vertices[locals[0]],
                               record.vertices[locals[1]], record.vertices[locals[2]]);
  // The neighbour has no facet with these three vertices, so the stored link does not describe a
  // shared facet and is reported as no neighbour.
  if (!adjacent_facet) {
    return std::nullopt;
  }
  return PolyhedronFacet{adjacent, *adjacent_facet};
}

std::array<std::optional<PolyhedronFacet>, 4> SolidMesh<3>::polyhedron_adjacent_facets(
    index_t polyhedron) const {
  const PolyhedronRecord& record = polyhedra_[polyhedron];
  // The four neighbours are usually four cache misses: start them all before matching the
  // first, so that they are waited for once.
  for (const index_t adjacent : record.adjacents) {
    if (adjacent < nb_polyhedra()) {
      detail::prefetch_for_write(&polyhedra_[adjacent]);
    }
  }
  // The same matching as polyhedron_adjacent_facet, written out so that the record is read once.
  std::array<std::optional<PolyhedronFacet>, 4> adjacent_facets;
  // Slot f always stands for local facet f: a facet without a usable neighbour leaves its slot
  // empty instead of shifting the others.
  for (local_index_t f = 0; f < 4; ++f) {
    const index_t adjacent = record.adjacents[f];
    // One comparison covers both cases, since NO_ID is not below the number of polyhedra.
    if (adjacent >= nb_polyhedra()) {
      continue;
    }
    const std::array<local_index_t, 3>& locals = TETRAHEDRON_FACET_VERTICES[f];
    if (const std::optional<local_index_t> adjacent_facet = internal::matching_facet(
            polyhedra_[adjacent].vertices, record.vertices[locals[0]], record.vertices[locals[1]],
            record.vertices[locals[2]])) {
      adjacent_facets[f].emplace(adjacent, *adjacent_facet);
    }
  }
  return adjacent_facets;
}

absl::InlinedVector<PolyhedronFacet, 4> SolidMesh<3>::polyhedron_facets_on_border(
    index_t polyhedron) const {
  absl::InlinedVector<PolyhedronFacet, 4> border;
  for (local_index_t f = 0; f < 4; ++f) {
    // Only a stored NO_ID counts as border; the neighbour's vertices are not matched here, unlike
    // in polyhedron_adjacent_facet.
    if (polyhedra_[polyhedron].adjacents[f] == NO_ID) {
      border.emplace_back(polyhedron, f);
    }
  }
  return border;
}

namespace {

// Whether the edge has to be looked up: with `holding` set, only when it holds that vertex.
bool edge_holds(const std::array<index_t, 4>& vertices, const std::array<local_index_t, 2>& edge,
                index_t holding) {
  return holding == NO_ID || vertices[edge[0]] == holding || vertices[edge[1]] == holding;
}

}  // namespace

// With `holding` set, only facets around that vertex are inserted. For vertices {5, 6, 7, 9} and
// holding 9, the three facets containing 9 are found or created, while facet 5, 6, 7 is expected
// to be stored already.
void SolidMesh<3>::add_polyhedron_facets(index_t polyhedron, index_t holding) const {
  const std::array<index_t, 4>& vertices = polyhedra_[polyhedron].vertices;
  for (local_index_t f = 0; f < 4; ++f) {
    const std::array<local_index_t, 3>& locals = TETRAHEDRON_FACET_VERTICES[f];
    const std::array<index_t, 3> facet{vertices[locals[0]], vertices[locals[1]],
                                       vertices[locals[2]]};
    if (holding == NO_ID || facet_holds_vertex(polyhedron, f, holding)) {
      facets_.find_or_create_facet(facet);
    } else {
      // This is the caller's promise, checked only when assertions are on: the lookup disappears
      // with NDEBUG, and a missing facet is not created here.
      assert(facets_.facet_from_vertices(facet) && "a skipped facet is already stored");
    }
  }
}

// Same contract as add_polyhedron_facets. For vertices {5, 6, 7, 9} and holding 9, edges 5-9, 6-9
// and 7-9 are found or created; 5-6, 5-7 and 6-7 must already be stored.
void SolidMesh<3>::add_polyhedron_edges(index_t polyhedron, index_t holding) const {
  const std::array<index_t, 4>& vertices = polyhedra_[polyhedron].vertices;
  for (const std::array<local_index_t, 2>& locals : TETRAHEDRON_EDGE_VERTICES) {
    const std::array<index_t, 2> edge{vertices[locals[0]], vertices[locals[1]]};
    if (edge_holds(vertices, locals, holding)) {
      edges_.find_or_create_edge(edge);
    } else {
      assert(edges_.edge_from_vertices(edge) && "a skipped edge is already stored");
    }
  }
}

void SolidMesh<3>::prefetch_polyhedron_facets(index_t polyhedron, index_t holding) const {
  const std::array<index_t, 4>& vertices = polyhedra_[polyhedron].vertices;
  for (local_index_t f = 0; f < 4; ++f) {
    // Keep this condition equal to the one in add_polyhedron_facets, so that what is prefetched is
    // what the insertion then looks up. The builder prefetches a whole batch before inserting any
    // of it.
    if (holding == NO_ID || facet_holds_vertex(polyhedron, f, holding)) {
      const std::array<local_index_t, 3>& locals = TETRAHEDRON_FACET_VERTICES[f];
      facets_.prefetch_facet({vertices[locals[0]], vertices[locals[1]], vertices[locals[2]]});
    }
  }
}

void SolidMesh<3>::prefetch_polyhedron_edges(index_t polyhedron, index_t holding) const {
  const std::array<index_t, 4>& vertices = polyhedra_[polyhedron].vertices;
  for (const std::array<local_index_t, 2>& locals : TETRAHEDRON_EDGE_VERTICES) {
    if (edge_holds(vertices, locals, holding)) {
      edges_.prefetch_edge({vertices[locals[0]], vertices[locals[1]]});
    }
  }
}

// Const although it writes the flag and the store, which are derived from the polyhedra. Further
// calls return at once, so it can be called before each use.
void SolidMesh<3>::enable_facets() const {
  if (facets_enabled_) {
    return;
  }
  facets_enabled_ = true;
  // Starting empty makes facet indices follow the first encounter, by polyhedron and then by local
  // facet. A facet shared by two polyhedra gets its index from the lower one.
  facets_.clear();
  // About two polyhedra per facet in a closed mesh.
  facets_.reserve(2 * static_cast<std::size_t>(nb_polyhedra()) + 16);
  for (index_t polyhedron = 0; polyhedron < nb_polyhedra(); ++polyhedron) {
    add_polyhedron_facets(polyhedron);
  }
}

void SolidMesh<3>::enable_edges() const {
  if (edges_enabled_) {
    return;
  }
  edges_enabled_ = true;
  edges_.clear();
  // About one edge per polyhedron and one per vertex in a closed mesh.
  const std::size_t expected = static_cast<std::size_t>(nb_polyhedra()) + nb_vertices() + 16;
  // For 1000 polyhedra and 200 vertices this makes room for 1216 edges. It is only an estimate: a
  // mesh with a large border can hold more.
  edges_.reserve(expected);
  for (index_t polyhedron = 0; polyhedron < nb_polyhedra(); ++polyhedron) {
    add_polyhedron_edges(polyhedron);
  }
}

std::size_t SolidMesh<3>::memory_bytes() const {
  std::size_t bytes = vector_bytes(polyhedra_) + vector_bytes(vertex_associations_);
  // Points are counted by number of vertices, not by capacity, so spare room in their storage is
  // left out. Attribute values are not part of the total either.
  bytes += static_cast<std::size_t>(nb_vertices()) * sizeof(Point<3>);
  bytes += vector_bytes(facets_.facet_vertices_) + facets_.facet_of_.memory_bytes();
  bytes += vector_bytes(edges_.edge_vertices_) + edges_.edge_of_.memory_bytes();
  return bytes;
}

}  // namespace talvo
