// Answers to the solid queries found by scanning every polyhedron: the oracles of the walk and
// lookup tests. Quadratic when asked for every vertex, so used on meshes of about 1e3 to 1e4
// tetrahedra through precomputed tables.
#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "talvo/basic/tetrahedron_conventions.h"
#include "talvo/mesh/solid_mesh.h"

namespace talvo::test {

// Derives vertex, edge and facet incidences from the polyhedron vertex lists alone, so that they
// can be compared with what a solid answers through its associations and stores. Facets are keyed
// by their sorted vertices and edges by ordered pairs, which makes the two sides of a shared facet
// fall on one key. The constructor fills all tables and the accessors just read them, so the
// object is a snapshot and must be rebuilt after the solid changes. Border information is the
// exception to the independence: it is taken from the solid's own adjacency answer.
inline std::array<index_t, 3> sorted3(index_t a, index_t b, index_t c) {
  std::array<index_t, 3> triple{a, b, c};
  std::sort(triple.begin(), triple.end());
  return triple;
}

// Per-vertex tables built in one scan over all polyhedra.
class BruteForceSolid {
 public:
  // Over the polyhedra `alive` accepts (all when empty).
  explicit BruteForceSolid(const SolidMesh<3>& solid,
                           const std::function<bool(index_t)>& alive = {})
      : polyhedra_of_vertex_(solid.nb_vertices()),
        border_vertices_(solid.nb_vertices(), false),
        neighbours_(solid.nb_vertices()) {
    for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
      // An empty std::function converts to false and throws when called, so it is tested first;
      // without a filter nothing is skipped.
      if (alive && !alive(t)) {
        continue;
      }
      for (local_index_t l = 0; l < 4; ++l) {
        const index_t v = solid.polyhedron_vertex({t, l});
        polyhedra_of_vertex_[v].insert(t);
        for (local_index_t m = 0; m < 4; ++m) {
          // Compares local positions, not vertex indices: a polyhedron that repeats a vertex lists
          // that vertex as its own neighbour.
          if (m != l) {
            neighbours_[v].insert(solid.polyhedron_vertex({t, m}));
          }
        }
      }
      for (local_index_t f = 0; f < 4; ++f) {
        const PolyhedronFacetVertices facet = solid.polyhedron_facet_vertices({t, f});
        const std::array<index_t, 3> key = sorted3(facet[0], facet[1], facet[2]);
        polyhedra_of_facet_[key].insert(t);
        // A facet held by two polyhedra that are not glued counts as border here, on both sides.
        // The filter plays no part in this answer.
        if (solid.is_polyhedron_facet_on_border({t, f})) {
          for (int e = 0; e < 3; ++e) {
            border_vertices_[facet[e]] = true;
            // The modulo closes the triangle: corners (0,1), (1,2), (2,0).
            border_edges_.insert(ordered({facet[e], facet[(e + 1) % 3]}));
          }
        }
      }
      for (const std::array<local_index_t, 2>& edge : TETRAHEDRON_EDGE_VERTICES) {
        // Neighbouring polyhedra meet the same edge with its ends in either order; ordering them
        // makes the set keep it once.
        edges_.insert(ordered(
            {solid.polyhedron_vertex({t, edge[0]}), solid.polyhedron_vertex({t, edge[1]})}));
      }
    }
  }

  // Smaller vertex first: {5, 2} becomes {2, 5}, and a pair already in order is returned as it is.
  static std::array<index_t, 2> ordered(std::array<index_t, 2> edge) {
    if (edge[1] < edge[0]) {
      std::swap(edge[0], edge[1]);
    }
    return edge;
  }

  const std::set<index_t>& polyhedra_of_vertex(index_t v) const { return polyhedra_of_vertex_[v]; }
  // Intersects the sets of the two ends, so the order of the ends does not matter. Both must be
  // valid vertex indices, as the tables are read unchecked.
  std::set<index_t> polyhedra_of_edge(const std::array<index_t, 2>& edge) const {
    std::set<index_t> result;
    for (const index_t t : polyhedra_of_vertex_[edge[0]]) {
      if (polyhedra_of_vertex_[edge[1]].count(t) != 0) {
        result.insert(t);
      }
    }
    return result;
  }
  // The key must be sorted, for instance by sorted3; another order finds nothing and reads as a
  // facet no polyhedron has, which gives an empty set.
  std::set<index_t> polyhedra_of_facet(const std::array<index_t, 3>& sorted) const {
    const auto it = polyhedra_of_facet_.find(sorted);
    return it == polyhedra_of_facet_.end() ? std::set<index_t>{} : it->second;
  }
  const std::map<std::array<index_t, 3>, std::set<index_t>>& facets() const {
    return polyhedra_of_facet_;
  }
  const std::set<std::array<index_t, 2>>& edges() const { return edges_; }
  bool is_vertex_on_border(index_t v) const { return border_vertices_[v]; }
  bool is_edge_on_border(const std::array<index_t, 2>& edge) const {
    // Orders the pair itself, so callers may pass the ends either way round.
    return border_edges_.count(ordered(edge)) != 0;
  }
  const std::set<index_t>& neighbours(index_t v) const { return neighbours_[v]; }

 private:
  std::vector<std::set<index_t>> polyhedra_of_vertex_;
  std::map<std::array<index_t, 3>, std::set<index_t>> polyhedra_of_facet_;
  std::set<std::array<index_t, 2>> edges_;
  std::set<std::array<index_t, 2>> border_edges_;
  std::vector<bool> border_vertices_;
  std::vector<std::set<index_t>> neighbours_;
};

}  // namespace talvo::test
