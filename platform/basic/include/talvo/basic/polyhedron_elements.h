// Handles that name an element of one polyhedron: a vertex, a facet, an edge of a facet, or a
// vertex of a facet. Local facet f is opposite local vertex f; local edge e of a facet joins the
// facet's vertices e and (e + 1) mod 3. Default handles are (NO_ID, NO_LID).
#pragma once

#include <tuple>
#include <utility>

#include "talvo/basic/common.h"

namespace talvo {

// Small value types that name an element by a polyhedron index and local indices, so it can be
// stored, compared, sorted and hashed. The facet-edge and facet-vertex handles nest a
// PolyhedronFacet and let its operators and hash treat that part before adding their own local
// index. Within each type, equality, order and hash read the same fields, which lets the handles
// serve as keys in sorted and absl hash containers alike.
struct PolyhedronVertex {
  PolyhedronVertex() = default;
  PolyhedronVertex(index_t polyhedron, local_index_t vertex)
      : polyhedron_id(polyhedron), vertex_id(vertex) {}

  friend bool operator==(const PolyhedronVertex& a, const PolyhedronVertex& b) {
    return a.polyhedron_id == b.polyhedron_id && a.vertex_id == b.vertex_id;
  }
  friend bool operator!=(const PolyhedronVertex& a, const PolyhedronVertex& b) { return !(a == b); }
  // Lexicographic with the polyhedron first, so sorting groups the handles of one polyhedron: (1,
  // 3) comes before (2, 0).
  friend bool operator<(const PolyhedronVertex& a, const PolyhedronVertex& b) {
    return std::tie(a.polyhedron_id, a.vertex_id) < std::tie(b.polyhedron_id, b.vertex_id);
  }
  template <typename H>
  friend H AbslHashValue(H h, const PolyhedronVertex& v) {
    return H::combine(std::move(h), v.polyhedron_id, v.vertex_id);
  }

  index_t polyhedron_id{NO_ID};
  local_index_t vertex_id{NO_LID};
};

// Names a facet as seen from one polyhedron. Two polyhedra sharing a triangle name it with
// different handles, for example (4, 1) and (7, 2), and these compare unequal.
struct PolyhedronFacet {
  PolyhedronFacet() = default;
  PolyhedronFacet(index_t polyhedron, local_index_t facet)
      : polyhedron_id(polyhedron), facet_id(facet) {}

  friend bool operator==(const PolyhedronFacet& a, const PolyhedronFacet& b) {
    return a.polyhedron_id == b.polyhedron_id && a.facet_id == b.facet_id;
  }
  friend bool operator!=(const PolyhedronFacet& a, const PolyhedronFacet& b) { return !(a == b); }
  friend bool operator<(const PolyhedronFacet& a, const PolyhedronFacet& b) {
    return std::tie(a.polyhedron_id, a.facet_id) < std::tie(b.polyhedron_id, b.facet_id);
  }
  // Must combine exactly the fields operator== compares; otherwise equal handles could hash
  // differently and lookups would miss.
  template <typename H>
  friend H AbslHashValue(H h, const PolyhedronFacet& f) {
    return H::combine(std::move(h), f.polyhedron_id, f.facet_id);
  }

  index_t polyhedron_id{NO_ID};
  local_index_t facet_id{NO_LID};
};

// The edge index is local to the facet, not to the polyhedron, so an edge where two facets of a
// polyhedron meet has two unequal handles.
struct PolyhedronFacetEdge {
  PolyhedronFacetEdge() = default;
  PolyhedronFacetEdge(const PolyhedronFacet& facet, local_index_t edge)
      : polyhedron_facet(facet), edge_id(edge) {}

  friend bool operator==(const PolyhedronFacetEdge& a, const PolyhedronFacetEdge& b) {
    return a.polyhedron_facet == b.polyhedron_facet && a.edge_id == b.edge_id;
  }
  friend bool operator!=(const PolyhedronFacetEdge& a, const PolyhedronFacetEdge& b) {
    return !(a == b);
  }
  // Uses the facet's own operator< first, giving the order polyhedron, facet, edge: ((2, 0), 2)
  // comes before ((2, 1), 0).
  friend bool operator<(const PolyhedronFacetEdge& a, const PolyhedronFacetEdge& b) {
    return std::tie(a.polyhedron_facet, a.edge_id) < std::tie(b.polyhedron_facet, b.edge_id);
  }
  template <typename H>
  friend H AbslHashValue(H h, const PolyhedronFacetEdge& e) {
    return H::combine(std::move(h), e.polyhedron_facet, e.edge_id);
  }

  PolyhedronFacet polyhedron_facet;
  local_index_t edge_id{NO_LID};
};

// Here vertex_id is a position in the facet's vertex list, unlike PolyhedronVertex::vertex_id.
// With TETRAHEDRON_FACET_VERTICES, facet 1 lists {0, 2, 3}, so its vertex 1 is vertex 2 of the
// tetrahedron.
struct PolyhedronFacetVertex {
  PolyhedronFacetVertex() = default;
  PolyhedronFacetVertex(const PolyhedronFacet& facet, local_index_t vertex)
      : polyhedron_facet(facet), vertex_id(vertex) {}

  friend bool operator==(const PolyhedronFacetVertex& a, const PolyhedronFacetVertex& b) {
    return a.polyhedron_facet == b.polyhedron_facet && a.vertex_id == b.vertex_id;
  }
  friend bool operator!=(const PolyhedronFacetVertex& a, const PolyhedronFacetVertex& b) {
    return !(a == b);
  }
  friend bool operator<(const PolyhedronFacetVertex& a, const PolyhedronFacetVertex& b) {
    return std::tie(a.polyhedron_facet, a.vertex_id) < std::tie(b.polyhedron_facet, b.vertex_id);
  }
  template <typename H>
  friend H AbslHashValue(H h, const PolyhedronFacetVertex& v) {
    return H::combine(std::move(h), v.polyhedron_facet, v.vertex_id);
  }

  PolyhedronFacet polyhedron_facet;
  local_index_t vertex_id{NO_LID};
};

}  // namespace talvo
