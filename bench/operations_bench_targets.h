// The elements every operation of the side-by-side benchmark is applied to, drawn once per mesh
// from the unmodified mesh with fixed seeds, so that every run and both libraries (CGAL's
// counterparts take the same lists) work on the same elements at the same points.
//
// Each list is applied in order to a freshly built mesh, and every element in it must still be
// what it was when it was drawn. Two rules keep it so:
// - splits replace only the tetrahedra of their shell: a list of splits keeps shells pairwise
//   disjoint (the 1-to-4 split list is every tetrahedron once);
// - the other operations reshape the neighbourhood of their vertices: an element is kept only
//   when no vertex of the tetrahedra it changes was claimed by an element drawn before, and then
//   claims them all. A later element therefore meets exactly the neighbourhood its checks saw.
// Only elements that our checks accept are listed.
//
// A Morton-order mesh takes the lists of its input order mapped through the renumbering: the
// same elements at the same points, under their new indices.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <absl/container/inlined_vector.h>

#include <absl/types/span.h>

#include "operations_bench_meshes.h"
#include "talvo/basic/common.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/geometry/point.h"
#include "talvo/mesh/solid_mesh_builder.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/modifier_solid/one_ring.h"
#include "talvo/modifier_solid/topological_invalidities.h"
#include "talvo/modifier_solid/validity.h"

namespace talvo::bench {

struct TetrahedronTarget {
  index_t tetrahedron{NO_ID};
  Point<3> point;
};

struct FacetTarget {
  PolyhedronFacet facet;
  Point<3> point;
};

struct EdgeTarget {
  PolyhedronFacetEdge edge;
  Point<3> point;
  index_t apex{NO_ID};
};

struct EdgePairTarget {
  PolyhedronFacetEdge first;
  PolyhedronFacetEdge second;
  Point<3> point;
};

struct VertexTarget {
  index_t vertex{NO_ID};
  Point<3> point;
};

struct OperationTargets {
  std::vector<TetrahedronTarget> split_tetrahedron;      // every tetrahedron, at its centroid
  std::vector<FacetTarget> split_facet;                  // at the facet centroid
  std::vector<EdgeTarget> split_edge;                    // at the edge midpoint
  std::vector<EdgeTarget> collapse_edge;                 // two inner vertices, onto the midpoint
  std::vector<EdgeTarget> swap_edge;                     // inner edge, first ring vertex accepted
  std::vector<EdgeTarget> swap_edge_ring3;               // inner edge of 3 tetrahedra (3-2 flip)
  std::vector<FacetTarget> swap_facet;                   // inner facet (2-3 flip)
  std::vector<EdgeTarget> split_collapse_edge;           // inner edge, inner apex, at the apex
  std::vector<FacetTarget> split_collapse_facet;         // inner facet, at its apex
  std::vector<EdgePairTarget> split_split_collapse;      // two opposite inner edges
  std::vector<VertexTarget> move_point;                  // inner vertex, moved a little
  std::vector<TetrahedronTarget> insert_in_tetrahedron;  // random inner point
  std::vector<FacetTarget> insert_on_facet;              // random point of the facet
  std::vector<EdgeTarget> insert_on_edge;                // random point of the edge
  std::vector<TetrahedronTarget> insert_snapped;         // 1e-7 from a vertex: nothing is split
  // Configurations the adjacency removals apply to: pairs of tetrahedra glued through two
  // facets, and pairs glued through three.
  index_t nb_double_adjacencies{0};
  index_t nb_triple_adjacencies{0};
};

namespace internal_targets {

// Marks on tetrahedra (for disjoint shells) or on vertices (for disjoint neighbourhoods).
class Claims {
 public:
  explicit Claims(index_t size) : claimed_(size, false) {}

  // Claims every entry unless one is claimed already.
  bool take(absl::Span<const index_t> entries) {
    for (const index_t e : entries) {
      if (claimed_[e]) return false;
    }
    for (const index_t e : entries) claimed_[e] = true;
    return true;
  }

 private:
  std::vector<bool> claimed_;
};

inline std::vector<index_t> shuffled_tetrahedra(const TetrahedralSolid<3>& solid,
                                                std::mt19937& rng) {
  std::vector<index_t> order(solid.nb_polyhedra());
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), rng);
  return order;
}

inline PolyhedronFacet random_facet(index_t t, std::mt19937& rng) {
  return {t, static_cast<local_index_t>(rng() % 4)};
}

inline PolyhedronFacetEdge random_facet_edge(index_t t, std::mt19937& rng) {
  return {random_facet(t, rng), static_cast<local_index_t>(rng() % 3)};
}

inline double uniform(std::mt19937& rng) {
  return std::uniform_real_distribution<double>{0.0, 1.0}(rng);
}

// A random point strictly inside the simplex of the vertices (weights kept away from 0).
inline Point<3> random_inner_point(const TetrahedralSolid<3>& solid,
                                   absl::Span<const index_t> vertices, std::mt19937& rng) {
  std::array<double, 4> weights{};
  double total = 0;
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    weights[i] = 0.1 + uniform(rng);
    total += weights[i];
  }
  Point<3> point;
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    point += solid.point(vertices[i]) * (weights[i] / total);
  }
  return point;
}

// The vertices of the listed tetrahedra, repeats included.
inline std::vector<index_t> vertices_of(const TetrahedralSolid<3>& solid,
                                        absl::Span<const index_t> tetrahedra) {
  std::vector<index_t> vertices;
  for (const index_t t : tetrahedra) {
    for (const index_t v : solid.polyhedron_vertices(t)) vertices.push_back(v);
  }
  return vertices;
}

inline void append_around_vertex(const TetrahedralSolid<3>& solid, index_t vertex,
                                 std::vector<index_t>& tetrahedra) {
  for (const PolyhedronVertex& entry : solid.polyhedra_around_vertex(vertex)) {
    tetrahedra.push_back(entry.polyhedron_id);
  }
}

inline bool is_inner_edge(const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge) {
  return !solid.is_edge_on_border(solid.polyhedron_facet_edge_vertices(edge),
                                  edge.polyhedron_facet.polyhedron_id);
}

inline void draw_splits(const TetrahedralSolid<3>& solid, OperationTargets& targets) {
  std::mt19937 rng{20240601};
  const std::vector<index_t> order = shuffled_tetrahedra(solid, rng);
  for (const index_t t : order) {
    const Point<3> point = centroid(solid, solid.polyhedron_vertices(t));
    if (is_split_tetrahedron_valid(solid, t, point)) targets.split_tetrahedron.push_back({t, point});
  }
  Claims facet_shells{solid.nb_polyhedra()};
  for (const index_t t : order) {
    const PolyhedronFacet facet = random_facet(t, rng);
    absl::InlinedVector<index_t, 2> shell{t};
    if (const auto other = solid.polyhedron_adjacent(facet)) shell.push_back(*other);
    const Point<3> point = centroid(solid, solid.polyhedron_facet_vertices(facet));
    if (is_split_facet_valid(solid, facet, point) && facet_shells.take(shell)) {
      targets.split_facet.push_back({facet, point});
    }
  }
  Claims edge_shells{solid.nb_polyhedra()};
  for (const index_t t : order) {
    const PolyhedronFacetEdge edge = random_facet_edge(t, rng);
    const Point<3> point = centroid(solid, solid.polyhedron_facet_edge_vertices(edge));
    const auto shell = solid.polyhedra_around_edge(edge);
    if (is_split_edge_valid(solid, edge, point) && edge_shells.take(shell)) {
      targets.split_edge.push_back({edge, point, NO_ID});
    }
  }
}

inline void draw_insertions(const TetrahedralSolid<3>& solid, OperationTargets& targets) {
  std::mt19937 rng{20240602};
  const std::vector<index_t> order = shuffled_tetrahedra(solid, rng);
  for (const index_t t : order) {
    targets.insert_in_tetrahedron.push_back(
        {t, random_inner_point(solid, solid.polyhedron_vertices(t), rng)});
  }
  Claims facet_shells{solid.nb_polyhedra()};
  for (const index_t t : order) {
    const PolyhedronFacet facet = random_facet(t, rng);
    absl::InlinedVector<index_t, 2> shell{t};
    if (const auto other = solid.polyhedron_adjacent(facet)) shell.push_back(*other);
    if (facet_shells.take(shell)) {
      targets.insert_on_facet.push_back(
          {facet, random_inner_point(solid, solid.polyhedron_facet_vertices(facet), rng)});
    }
  }
  Claims edge_shells{solid.nb_polyhedra()};
  for (const index_t t : order) {
    const PolyhedronFacetEdge edge = random_facet_edge(t, rng);
    if (edge_shells.take(solid.polyhedra_around_edge(edge))) {
      const auto vertices = solid.polyhedron_facet_edge_vertices(edge);
      targets.insert_on_edge.push_back({edge, random_inner_point(solid, vertices, rng), NO_ID});
    }
  }
  const std::size_t nb_snapped = std::min<std::size_t>(order.size(), 100000);
  for (std::size_t i = 0; i < nb_snapped; ++i) {
    const index_t t = order[i];
    const index_t corner = solid.polyhedron_vertex({t, static_cast<local_index_t>(rng() % 4)});
    targets.insert_snapped.push_back({t, solid.point(corner) + Point<3>{{1e-7, -1e-7, 1e-7}}});
  }
}

inline void draw_swaps(const TetrahedralSolid<3>& solid, OperationTargets& targets) {
  std::mt19937 rng{20240603};
  const std::vector<index_t> order = shuffled_tetrahedra(solid, rng);
  Claims facet_claims{solid.nb_vertices()};
  for (const index_t t : order) {
    const PolyhedronFacet facet = random_facet(t, rng);
    if (!is_swap_facet_valid(solid, facet)) continue;
    const std::array<index_t, 2> pair{t, solid.polyhedron_adjacent(facet).value()};
    if (facet_claims.take(vertices_of(solid, pair))) targets.swap_facet.push_back({facet, {}});
  }
  Claims edge_claims{solid.nb_vertices()};
  Claims ring3_claims{solid.nb_vertices()};
  for (const index_t t : order) {
    const PolyhedronFacetEdge edge = random_facet_edge(t, rng);
    if (!is_inner_edge(solid, edge)) continue;
    const auto around = solid.polyhedra_around_edge(edge);
    const EdgeOneRing ring =
        internal::one_ring_vertices(solid, solid.polyhedron_facet_edge_vertices(edge), around);
    const auto apex = std::find_if(ring.vertices.begin(), ring.vertices.end(),
                                   [&](index_t r) { return is_swap_edge_valid(solid, edge, r); });
    if (apex == ring.vertices.end()) continue;
    const std::vector<index_t> claimed = vertices_of(solid, around);
    if (edge_claims.take(claimed)) targets.swap_edge.push_back({edge, {}, *apex});
    if (around.size() == 3 && ring3_claims.take(claimed)) {
      targets.swap_edge_ring3.push_back({edge, {}, *apex});
    }
  }
}

inline void draw_collapses(const TetrahedralSolid<3>& solid, OperationTargets& targets) {
  std::mt19937 rng{20240604};
  const std::vector<index_t> order = shuffled_tetrahedra(solid, rng);
  Claims claims{solid.nb_vertices()};
  for (const index_t t : order) {
    const PolyhedronFacetEdge edge = random_facet_edge(t, rng);
    const std::array<index_t, 2> w = solid.polyhedron_facet_edge_vertices(edge);
    if (solid.is_vertex_on_border(w[0]) || solid.is_vertex_on_border(w[1])) continue;
    const Point<3> middle = (solid.point(w[0]) + solid.point(w[1])) / 2.0;
    if (!is_collapse_edge_valid(solid, edge, middle)) continue;
    std::vector<index_t> touched;
    append_around_vertex(solid, w[0], touched);
    append_around_vertex(solid, w[1], touched);
    if (claims.take(vertices_of(solid, touched))) {
      targets.collapse_edge.push_back({edge, middle, NO_ID});
    }
  }
}

inline bool passes(const BorderRingCheck& check) {
  return check.border_ring_valid && check.border_facets_valid;
}

inline void draw_split_collapses(const TetrahedralSolid<3>& solid, OperationTargets& targets) {
  std::mt19937 rng{20240605};
  const std::vector<index_t> order = shuffled_tetrahedra(solid, rng);
  Claims edge_claims{solid.nb_vertices()};
  for (const index_t t : order) {
    const PolyhedronFacetEdge edge = random_facet_edge(t, rng);
    if (!is_inner_edge(solid, edge)) continue;
    const auto around = solid.polyhedra_around_edge(edge);
    const EdgeOneRing ring =
        internal::one_ring_vertices(solid, solid.polyhedron_facet_edge_vertices(edge), around);
    const index_t apex = ring.vertices[rng() % ring.vertices.size()];
    if (solid.is_vertex_on_border(apex) || !is_split_collapse_edge_valid(solid, edge, apex) ||
        !passes(does_split_collapse_edge_create_topological_invalidities(solid, edge, apex))) {
      continue;
    }
    std::vector<index_t> touched(around.begin(), around.end());
    append_around_vertex(solid, apex, touched);
    if (edge_claims.take(vertices_of(solid, touched))) {
      targets.split_collapse_edge.push_back({edge, solid.point(apex), apex});
    }
  }
  Claims facet_claims{solid.nb_vertices()};
  for (const index_t t : order) {
    const PolyhedronFacet facet = random_facet(t, rng);
    const auto other = solid.polyhedron_adjacent(facet);
    const index_t apex = solid.polyhedron_vertex({t, facet.facet_id});
    if (!other || solid.is_vertex_on_border(apex) || !is_split_collapse_facet_valid(solid, facet) ||
        !passes(does_split_collapse_facet_create_topological_invalidities(solid, facet))) {
      continue;
    }
    std::vector<index_t> touched{t, *other};
    append_around_vertex(solid, apex, touched);
    if (facet_claims.take(vertices_of(solid, touched))) {
      targets.split_collapse_facet.push_back({facet, solid.point(apex)});
    }
  }
}

inline void draw_split_split_collapses(const TetrahedralSolid<3>& solid,
                                       OperationTargets& targets) {
  static constexpr std::array<std::array<local_index_t, 4>, 3> OPPOSITE_EDGES{
      {{{0, 1, 2, 3}}, {{0, 2, 1, 3}}, {{0, 3, 1, 2}}}};
  std::mt19937 rng{20240606};
  const std::vector<index_t> order = shuffled_tetrahedra(solid, rng);
  Claims claims{solid.nb_vertices()};
  for (const index_t t : order) {
    const auto& pair = OPPOSITE_EDGES[rng() % 3];
    const auto vertex = [&](local_index_t l) { return solid.polyhedron_vertex({t, l}); };
    const std::array<index_t, 2> first{{vertex(pair[0]), vertex(pair[1])}};
    const std::array<index_t, 2> second{{vertex(pair[2]), vertex(pair[3])}};
    if (solid.is_edge_on_border(first, t) || solid.is_edge_on_border(second, t)) continue;
    const PolyhedronFacetEdge first_edge = solid.polyhedron_facet_edge_from_vertices(first, t).value();
    const PolyhedronFacetEdge second_edge =
        solid.polyhedron_facet_edge_from_vertices(second, t).value();
    const Point<3> point = (centroid(solid, first) + centroid(solid, second)) / 2.0;
    if (!is_split_split_collapse_valid(solid, first_edge, second_edge, point)) continue;
    std::vector<index_t> touched;
    for (const auto& edge : {first_edge, second_edge}) {
      const auto around = solid.polyhedra_around_edge(edge);
      touched.insert(touched.end(), around.begin(), around.end());
    }
    if (claims.take(vertices_of(solid, touched))) {
      targets.split_split_collapse.push_back({first_edge, second_edge, point});
    }
  }
}

inline void draw_moves(const TetrahedralSolid<3>& solid, double step, OperationTargets& targets) {
  std::mt19937 rng{20240607};
  std::normal_distribution<double> gaussian;
  const std::vector<index_t> order = shuffled_tetrahedra(solid, rng);
  Claims claims{solid.nb_vertices()};
  for (const index_t t : order) {
    const index_t vertex = solid.polyhedron_vertex({t, static_cast<local_index_t>(rng() % 4)});
    if (solid.is_vertex_on_border(vertex)) continue;
    Point<3> point = solid.point(vertex);
    for (local_index_t axis = 0; axis < 3; ++axis) {
      point.set_value(axis, point.value(axis) + step * gaussian(rng));
    }
    if (!is_move_point_valid(solid, vertex, point)) continue;
    std::vector<index_t> touched;
    append_around_vertex(solid, vertex, touched);
    if (claims.take(vertices_of(solid, touched))) targets.move_point.push_back({vertex, point});
  }
}

inline void count_adjacency_configurations(const TetrahedralSolid<3>& solid,
                                           OperationTargets& targets) {
  // A pair glued through two facets is seen from both of its tetrahedra; one glued through the
  // three facets around a vertex likewise.
  index_t doubles = 0;
  index_t triples = 0;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    std::array<index_t, 4> adjacent{};
    for (local_index_t f = 0; f < 4; ++f) {
      adjacent[f] = solid.polyhedron_adjacent({t, f}).value_or(NO_ID);
    }
    for (local_index_t f = 0; f < 4; ++f) {
      if (adjacent[f] == NO_ID) continue;
      const auto shared = std::count(adjacent.begin() + f, adjacent.end(), adjacent[f]);
      if (shared == 2 && std::count(adjacent.begin(), adjacent.end(), adjacent[f]) == 2) ++doubles;
      if (shared == 3) ++triples;
    }
  }
  targets.nb_double_adjacencies = doubles / 2;
  targets.nb_triple_adjacencies = triples / 2;
}

}  // namespace internal_targets

// Element indices under an old-to-new renumbering; local indices and points do not change
// (renumbering keeps the local vertex order of every polyhedron).
class RenumberedElements {
 public:
  explicit RenumberedElements(const SolidRenumbering& renumbering) : renumbering_(renumbering) {}

  index_t polyhedron(index_t t) const { return renumbering_.polyhedra[t]; }
  // NO_ID (no vertex) stays NO_ID.
  index_t vertex(index_t v) const { return v == NO_ID ? NO_ID : renumbering_.vertices[v]; }
  PolyhedronFacet facet(PolyhedronFacet f) const {
    f.polyhedron_id = polyhedron(f.polyhedron_id);
    return f;
  }
  PolyhedronFacetEdge edge(PolyhedronFacetEdge e) const {
    e.polyhedron_facet = facet(e.polyhedron_facet);
    return e;
  }

  void apply(TetrahedronTarget& t) const { t.tetrahedron = polyhedron(t.tetrahedron); }
  void apply(FacetTarget& t) const { t.facet = facet(t.facet); }
  void apply(EdgeTarget& t) const {
    t.edge = edge(t.edge);
    t.apex = vertex(t.apex);
  }
  void apply(EdgePairTarget& t) const {
    t.first = edge(t.first);
    t.second = edge(t.second);
  }
  void apply(VertexTarget& t) const { t.vertex = vertex(t.vertex); }

  template <typename Target>
  void apply(std::vector<Target>& list) const {
    for (Target& target : list) apply(target);
  }

 private:
  const SolidRenumbering& renumbering_;
};

inline OperationTargets renumbered(OperationTargets targets, const SolidRenumbering& renumbering) {
  const RenumberedElements map{renumbering};
  for (auto* list : {&targets.split_tetrahedron, &targets.insert_in_tetrahedron,
                     &targets.insert_snapped}) {
    map.apply(*list);
  }
  for (auto* list : {&targets.split_facet, &targets.swap_facet, &targets.split_collapse_facet,
                     &targets.insert_on_facet}) {
    map.apply(*list);
  }
  for (auto* list : {&targets.split_edge, &targets.collapse_edge, &targets.swap_edge,
                     &targets.swap_edge_ring3, &targets.split_collapse_edge,
                     &targets.insert_on_edge}) {
    map.apply(*list);
  }
  map.apply(targets.split_split_collapse);
  map.apply(targets.move_point);
  return targets;
}

// Drawn once per mesh and kept for the whole run.
inline const OperationTargets& operation_targets(const std::string& mesh_name) {
  static std::map<std::string, std::unique_ptr<OperationTargets>> cache;
  std::unique_ptr<OperationTargets>& targets = cache[mesh_name];
  if (targets) return *targets;
  if (is_morton_mesh(mesh_name)) {
    const std::string input = input_mesh(mesh_name);
    targets = std::make_unique<OperationTargets>(
        renumbered(operation_targets(input), morton_order(input)));
    return *targets;
  }
  namespace draw = internal_targets;
  const OurMesh mesh{mesh_name, false};
  targets = std::make_unique<OperationTargets>();
  draw::draw_splits(mesh.solid, *targets);
  draw::draw_insertions(mesh.solid, *targets);
  draw::draw_swaps(mesh.solid, *targets);
  draw::draw_collapses(mesh.solid, *targets);
  draw::draw_split_collapses(mesh.solid, *targets);
  draw::draw_split_split_collapses(mesh.solid, *targets);
  draw::draw_moves(mesh.solid, 0.1 * mean_edge_length(mesh.solid), *targets);
  draw::count_adjacency_configurations(mesh.solid, *targets);
  return *targets;
}

}  // namespace talvo::bench
