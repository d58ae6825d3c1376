// Small inline containers returned by the solid queries: no heap allocation for usual sizes.
#pragma once

#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>
#include <absl/hash/hash.h>

#include <array>
#include <cstddef>

#include "talvo/basic/common.h"
#include "talvo/basic/polyhedron_elements.h"

namespace talvo {

template <index_t D>
class SolidMesh;
template <index_t D>
class SolidMeshBuilder;
template <index_t D>
class SolidFacets;
template <index_t D>
class SolidFacetsBuilder;
template <index_t D>
class SolidEdges;
template <index_t D>
class SolidEdgesBuilder;
template <index_t D>
class TetrahedralSolid;
template <index_t D>
class TetrahedralSolidBuilder;

// The four vertices of a polyhedron, in local order.
using PolyhedronVertices = absl::InlinedVector<index_t, 4>;
// The three vertices of a polyhedron facet, in the facet table's order.
using PolyhedronFacetVertices = absl::InlinedVector<index_t, 3>;
// Every polyhedron vertex reachable around a vertex, the association first. Inline room for 40:
// a vertex of a quality mesh has about 24 tetrahedra around it (more than 20 for most vertices
// of the test meshes), and a walk that spills to the heap costs more than the walk itself.
using PolyhedraAroundVertex = absl::InlinedVector<PolyhedronVertex, 64>;
// Polyhedra around an edge, in rotational order.
using PolyhedraAroundEdge = absl::InlinedVector<index_t, 10>;

namespace detail {

// Element-wise equality of sorted vertex tuples used as hash keys: std::array's operator==
// becomes a memcmp call, which dominated the probes of facet lookups.
struct VertexTupleEqual {
  template <std::size_t N>
  bool operator()(const std::array<index_t, N>& a, const std::array<index_t, N>& b) const {
    for (std::size_t i = 0; i < N; ++i) {
      if (a[i] != b[i]) {
        return false;
      }
    }
    return true;
  }
};

// A flat hash map keyed by a sorted tuple of N vertices.
template <std::size_t N, typename Value>
using VertexTupleMap = absl::flat_hash_map<std::array<index_t, N>, Value,
                                           absl::Hash<std::array<index_t, N>>, VertexTupleEqual>;

}  // namespace detail
}  // namespace talvo
