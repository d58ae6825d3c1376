// Collapses of one edge for the passes that remove edges: to the edge's midpoint when the
// border allows it, otherwise onto one of its vertices through the constraint modifier; never
// creating an edge longer than 4/3 of its target size.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include <absl/container/inlined_vector.h>

#include "remesh_pass.h"
#include "talvo/geometry/distances.h"
#include "talvo/modifier_solid/constraint_predicates.h"
#include "talvo/modifier_solid/improvement_predicates.h"
#include "talvo/modifier_solid/topological_invalidities.h"
#include "talvo/modifier_solid/validity.h"

namespace talvo::internal {

// Edges longer than LONG times their target are split, shorter than SHORT times collapsed.
constexpr double LONG = 4.0 / 3.0;
constexpr double SHORT = 0.8;

class EdgeCollapser {
 public:
  using Neighbours = absl::InlinedVector<index_t, 20>;

  explicit EdgeCollapser(RemeshPass& pass)
      : pass_(pass),
        on_border_(border_vertices(pass.solid)) {}

  // Collapses the edge (to its midpoint, or onto one of its vertices) if a way passes every
  // test; otherwise returns the refusal of the direction that went furthest.
  Refusal try_collapse(const PolyhedronFacetEdge& edge) {
    const std::array<index_t, 2> ends = pass_.solid.polyhedron_facet_edge_vertices(edge);
    // Each end's neighbours, walked once for the three ways of merging.
    const std::array<Neighbours, 2> neighbours{pass_.solid.vertices_around_vertex(ends[0]),
                                               pass_.solid.vertices_around_vertex(ends[1])};
    if (try_collapse_to_middle(edge, ends, neighbours)) {
      return Refusal::none;
    }
    // The length test is the cheapest and refuses most candidates: it runs first, for both
    // directions, before the constraint predicate walks the two vertices' stars.
    const std::array<bool, 2> long_edge{creates_long_edge(neighbours[0], ends[1], ends[1]),
                                        creates_long_edge(neighbours[1], ends[0], ends[0])};
    if (long_edge[0] && long_edge[1]) {
      return Refusal::long_edge;
    }
    const std::uint32_t allowed =
        allowed_collapse_edge_by_constraints(pass_.modifiable(), edge, pass_.constraints());
    Refusal furthest = Refusal::constraints;
    for (const unsigned char kept : {static_cast<unsigned char>(1), static_cast<unsigned char>(0)}) {
      const std::uint32_t bit = kept == 1 ? COLLAPSE_E0_ONTO_E1_ALLOWED : COLLAPSE_E1_ONTO_E0_ALLOWED;
      const Refusal refusal = (allowed & bit) == 0 ? Refusal::constraints
                                      : long_edge[1 - kept] ? Refusal::long_edge
                                                            : test(edge, kept);
      if (refusal == Refusal::none) {
        apply(edge, ends, kept);
        return Refusal::none;
      }
      furthest = std::max(furthest, refusal);
    }
    return furthest;
  }

 private:
  // An edge collapses to its midpoint when it can: that lengthens the edges around it least.
  // Allowed for an inner edge (both vertices off the border) and for an edge between two
  // non-feature vertices lying in one border plane, whose midpoint stays in that plane; the
  // planar rule then holds without the constraint modifier, which only collapses onto a vertex.
  bool try_collapse_to_middle(const PolyhedronFacetEdge& edge, const std::array<index_t, 2>& ends,
                              const std::array<Neighbours, 2>& neighbours) {
    if (!is_middle_allowed(ends)) {
      return false;
    }
    const Point<3> middle = pass_.solid.edge_barycenter(ends);
    // The merged vertex gets the mean of the ends' sizes.
    const double middle_size = pass_.sizing.edge_target(ends);
    if (creates_long_edge(neighbours[0], middle, middle_size, ends[1]) ||
        creates_long_edge(neighbours[1], middle, middle_size, ends[0]) ||
        test(edge, middle) != Refusal::none) {
      return false;
    }
    const KeptSurfaces::Remembered references = pass_.surfaces.remember(ends);
    const TetrahedralSolidModifier::CollapseEdgeInfo collapse =
        pass_.modifier.collapse_edge(edge, middle);
    pass_.surfaces.restore(references, ends, collapse.vertex.new_element);
    pass_.forget_quality(collapse.modified_tetrahedra);
    on_border_.resize(pass_.solid.nb_vertices(), on_border_[ends[0]]);
    return true;
  }

  bool is_middle_allowed(const std::array<index_t, 2>& ends) const {
    // A feature vertex stays where it is, inside the solid too (a caller's immuable vertex).
    if (pass_.features.is_feature_vertex(ends[0]) || pass_.features.is_feature_vertex(ends[1])) {
      return false;
    }
    if (!on_border_[ends[0]] && !on_border_[ends[1]]) {
      return true;
    }
    if (!on_border_[ends[0]] || !on_border_[ends[1]]) {
      return false;
    }
    const BorderPlane first = border_plane(pass_.solid, ends[0]);
    if (!first.movable) {
      return false;
    }
    const BorderPlane second = border_plane(pass_.solid, ends[1]);
    if (!second.movable || first.normal->cross(*second.normal).length() > 1e-12) {
      return false;
    }
    // Parallel planes: the same one when the edge runs within it.
    const Vector<3> along{pass_.solid.point(ends[0]), pass_.solid.point(ends[1])};
    return std::abs(first.normal->dot(along)) <= 1e-12 * along.length();
  }

  template <typename Target>
  Refusal test(const PolyhedronFacetEdge& edge, const Target& kept) const {
    const TetrahedralSolid<3>& solid = pass_.solid;
    if (!is_collapse_edge_valid(solid, edge, kept)) {
      return Refusal::validity;
    }
    const BorderRingCheck ring = does_collapse_edge_create_topological_invalidities(solid, edge);
    if (!ring.border_ring_valid || !ring.border_facets_valid ||
        !collapse_edge_validity(solid, edge, kept).link_valid) {
      return Refusal::validity;
    }
    if (!does_collapse_edge_improve_metric(solid, edge, kept, pass_.quality)) {
      return Refusal::quality;
    }
    return Refusal::none;
  }

  // Whether moving a vertex of neighbours `neighbours` onto the vertex `to` (whose size it then
  // takes; `other` is the edge's other end) would join it to a neighbour lying too far.
  bool creates_long_edge(const Neighbours& neighbours, index_t to, index_t other) const {
    return creates_long_edge(neighbours, pass_.solid.point(to), pass_.sizing.at(to), other);
  }
  // Whether moving a vertex of neighbours `neighbours` to `target`, of size `target_size`
  // (`other` is the edge's other end), would join it to a neighbour lying too far.
  bool creates_long_edge(const Neighbours& neighbours, const Point<3>& target, double target_size,
                         index_t other) const {
    for (const index_t neighbour : neighbours) {
      if (neighbour != other && point_point_distance(target, pass_.solid.point(neighbour)) >
                                    LONG * 0.5 * (target_size + pass_.sizing.at(neighbour))) {
        return true;
      }
    }
    return false;
  }

  void apply(const PolyhedronFacetEdge& edge, const std::array<index_t, 2>& ends,
             unsigned char kept) {
    const KeptSurfaces::Remembered references = pass_.surfaces.remember(ends);
    const ConstraintCollapseInfo collapse =
        pass_.constrained.collapse_edge(edge, {ends[1 - kept], ends[kept]});
    pass_.surfaces.restore(references, ends, collapse.vertex);
    if (pass_.features.is_feature_vertex(ends[kept])) {
      pass_.features.record_collapse(ends[kept], collapse.vertex,
                                     pass_.solid.vertices_around_vertex(collapse.vertex));
    }
    // The reshaped tetrahedra keep their indices.
    pass_.forget_quality(collapse.tetrahedra);
    // The merged vertex lies where `to` stood, on the border or not.
    on_border_.resize(pass_.solid.nb_vertices(), on_border_[ends[kept]]);
  }

  RemeshPass& pass_;
  // Per vertex, grown with the vertices the collapses create.
  std::vector<bool> on_border_;
};

}  // namespace talvo::internal
