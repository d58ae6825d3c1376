// Collapses of one edge for the passes that remove edges: to the edge's midpoint when the
// border allows it, otherwise onto one of its vertices through the constraint modifier; never
// creating an edge longer than 4/3 of its target size.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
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
  using Neighbours = absl::InlinedVector<index_t, 32>;

  explicit EdgeCollapser(RemeshPass& pass)
      : pass_(pass),
        on_border_(border_vertices(pass.solid)) {}

  // Collapses the edge (to its midpoint, or onto one of its vertices) if a way passes every
  // test; otherwise returns the refusal of the direction that went furthest. The tests run
  // cheapest first: lengths, quality (measured on the stars walked once), then the constraint
  // predicate and the validity checks, which walk the stars again.
  Refusal try_collapse(const PolyhedronFacetEdge& edge) {
    const std::array<index_t, 2> ends = pass_.solid.polyhedron_facet_edge_vertices(edge);
    const Stars stars = read_stars(ends);
    if (try_collapse_to_middle(edge, ends, stars)) {
      return Refusal::none;
    }
    const std::array<bool, 2> long_edge{creates_long_edge(stars.neighbours[0], ends[1], ends[1]),
                                        creates_long_edge(stars.neighbours[1], ends[0], ends[0])};
    if (long_edge[0] && long_edge[1]) {
      return Refusal::long_edge;
    }
    // Per kept end: whether moving the other one onto it passes the quality rule.
    std::array<bool, 2> quality_allows{false, false};
    for (const unsigned char kept : {static_cast<unsigned char>(0), static_cast<unsigned char>(1)}) {
      quality_allows[kept] =
          !long_edge[1 - kept] &&
          passes_quality(stars, {kept == 1, kept == 0}, pass_.solid.point(ends[kept]));
    }
    if (!quality_allows[0] && !quality_allows[1]) {
      return long_edge[0] || long_edge[1] ? Refusal::long_edge : Refusal::quality;
    }
    const std::uint32_t allowed = allowed_directions(edge, ends);
    Refusal furthest = Refusal::constraints;
    for (const unsigned char kept : {static_cast<unsigned char>(1), static_cast<unsigned char>(0)}) {
      const std::uint32_t bit = kept == 1 ? COLLAPSE_E0_ONTO_E1_ALLOWED : COLLAPSE_E1_ONTO_E0_ALLOWED;
      const Refusal refusal = (allowed & bit) == 0  ? Refusal::constraints
                              : long_edge[1 - kept] ? Refusal::long_edge
                              : !quality_allows[kept] ? Refusal::quality
                                                      : test_validity(edge, kept);
      if (refusal == Refusal::none) {
        apply(edge, ends, kept);
        return Refusal::none;
      }
      furthest = std::max(furthest, refusal);
    }
    return furthest;
  }

 private:
  // The collapse directions the constraints allow. Between two inner vertices that are no
  // features, both: only feature vertices and edges are immuable (and an immuable edge's ends are
  // feature vertices), nothing is forbidden, and the border rule does not apply; the predicate,
  // which walks both stars, is left out there.
  std::uint32_t allowed_directions(const PolyhedronFacetEdge& edge,
                                   const std::array<index_t, 2>& ends) const {
    if (!on_border_[ends[0]] && !on_border_[ends[1]] &&
        !pass_.features.is_feature_vertex(ends[0]) &&
        !pass_.features.is_feature_vertex(ends[1]) && !has_forbidden_elements(pass_)) {
      return COLLAPSE_E0_ONTO_E1_ALLOWED | COLLAPSE_E1_ONTO_E0_ALLOWED;
    }
    return allowed_collapse_edge_by_constraints(pass_.modifiable(), edge, pass_.constraints());
  }

  // The two ends' stars, walked once per candidate, and the ends' neighbours read from them.
  struct Stars {
    std::array<index_t, 2> ends;
    std::array<PolyhedraAroundVertex, 2> around;
    std::array<Neighbours, 2> neighbours;
  };

  Stars read_stars(const std::array<index_t, 2>& ends) {
    Stars stars;
    stars.ends = ends;
    for (std::size_t k = 0; k < 2; ++k) {
      stars.around[k] = pass_.solid.polyhedra_around_vertex(ends[k]);
      Neighbours& neighbours = stars.neighbours[k];
      // Each vertex met is stamped with this star's number: seen once, listed once.
      ++stamp_;
      seen_.resize(pass_.solid.nb_vertices(), 0);
      seen_[ends[k]] = stamp_;
      for (const PolyhedronVertex& around : stars.around[k]) {
        for (const index_t corner : pass_.solid.polyhedron_vertices(around.polyhedron_id)) {
          if (seen_[corner] != stamp_) {
            seen_[corner] = stamp_;
            neighbours.push_back(corner);
          }
        }
      }
    }
    return stars;
  }

  // The quality rule on the tetrahedra the collapse reshapes: each moved end's star off the
  // shell, that end moved to `target`, against the moved ends' stars as they are (the
  // improvement predicates' sets). The first reshaped tetrahedron that the rule refuses ends it.
  // With `keep_worst`, the reshaped tetrahedra must also stay at least as good as the moved
  // stars' worst.
  bool passes_quality(const Stars& stars, std::array<bool, 2> moved, const Point<3>& target,
                      bool keep_worst = false) const {
    const RemeshQualityModel& quality = pass_.quality;
    double old_worst = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < 2; ++k) {
      if (moved[k]) {
        for (const PolyhedronVertex& around : stars.around[k]) {
          old_worst = std::min(old_worst, quality.cached_metric(around.polyhedron_id));
        }
      }
    }
    for (std::size_t k = 0; k < 2; ++k) {
      if (!moved[k]) {
        continue;
      }
      const index_t other = stars.ends[1 - k];
      for (const PolyhedronVertex& around : stars.around[k]) {
        if (pass_.solid.vertex_in_polyhedron(around.polyhedron_id, other).has_value()) {
          continue;  // a shell tetrahedron: it disappears
        }
        Tetrahedron reshaped = pass_.solid.tetrahedron(around.polyhedron_id);
        reshaped.set_point(around.vertex_id, target);
        if (keep_worst) {
          const double metric = quality.metric_of(quality.measure(reshaped));
          if (metric < old_worst || quality.refuses(old_worst, metric)) {
            return false;
          }
        } else if (quality.refuses_tetrahedron(old_worst, reshaped)) {
          return false;
        }
      }
    }
    // No reshaped tetrahedron refuses the collapse: their worst passes the rule.
    return true;
  }

  // An edge collapses to its midpoint when it can: that lengthens the edges around it least.
  // Allowed for an inner edge (both vertices off the border) and for an edge between two
  // non-feature vertices lying in one border plane, whose midpoint stays in that plane; the
  // planar rule then holds without the constraint modifier, which only collapses onto a vertex.
  // An inner edge whose midpoint would stretch a neighbour's edge too far, or spoil a
  // tetrahedron, goes to the centroid of the two ends' neighbours instead: when coarsening, the
  // edges left are mostly those next to earlier collapses, lopsided stars that the midpoint leaves
  // lopsided. The centroid must not spoil the stars' worst tetrahedron: taken under the sizing
  // rule alone, it lowered the worst figures on the remeshing rows. Only under a uniform sizing:
  // a merged vertex takes the mean of its ends' sizes, which is the size at the midpoint, not at
  // the centroid.
  bool try_collapse_to_middle(const PolyhedronFacetEdge& edge, const std::array<index_t, 2>& ends,
                              const Stars& stars) {
    if (!is_middle_allowed(ends)) {
      return false;
    }
    // The merged vertex gets the mean of the ends' sizes.
    const double merged_size = pass_.sizing.edge_target(ends);
    const Point<3> middle = pass_.solid.edge_barycenter(ends);
    if (passes_merged_position(edge, ends, stars, middle, merged_size, false)) {
      collapse_to(edge, ends, middle);
      return true;
    }
    if (on_border_[ends[0]] || on_border_[ends[1]] || !pass_.sizing.is_uniform()) {
      return false;
    }
    const Point<3> centroid = neighbours_centroid(stars, ends);
    if (passes_merged_position(edge, ends, stars, centroid, merged_size, true)) {
      collapse_to(edge, ends, centroid);
      return true;
    }
    return false;
  }

  bool passes_merged_position(const PolyhedronFacetEdge& edge, const std::array<index_t, 2>& ends,
                              const Stars& stars, const Point<3>& target, double target_size,
                              bool keep_worst) {
    return !creates_long_edge(stars.neighbours[0], target, target_size, ends[1]) &&
           !creates_long_edge(stars.neighbours[1], target, target_size, ends[0]) &&
           passes_quality(stars, {true, true}, target, keep_worst) &&
           test_validity(edge, target) == Refusal::none;
  }

  // The centroid of the vertices joined to either end (each counted once, the ends left out).
  Point<3> neighbours_centroid(const Stars& stars, const std::array<index_t, 2>& ends) {
    ++stamp_;
    seen_[ends[0]] = stamp_;
    seen_[ends[1]] = stamp_;
    std::array<double, 3> sum{0, 0, 0};
    double count = 0;
    for (const Neighbours& neighbours : stars.neighbours) {
      for (const index_t neighbour : neighbours) {
        if (seen_[neighbour] == stamp_) {
          continue;
        }
        seen_[neighbour] = stamp_;
        const Point<3>& point = pass_.solid.point(neighbour);
        for (local_index_t d = 0; d < 3; ++d) {
          sum[d] += point.value(d);
        }
        ++count;
      }
    }
    return Point<3>{{sum[0] / count, sum[1] / count, sum[2] / count}};
  }

  void collapse_to(const PolyhedronFacetEdge& edge, const std::array<index_t, 2>& ends,
                   const Point<3>& target) {
    const KeptSurfaces::Remembered references = pass_.surfaces.remember(ends);
    const TetrahedralSolidModifier::CollapseEdgeInfo collapse =
        pass_.modifier.collapse_edge(edge, target);
    pass_.surfaces.restore(references, ends, collapse.vertex.new_element);
    pass_.forget_quality(collapse.modified_tetrahedra);
    on_border_.resize(pass_.solid.nb_vertices(), on_border_[ends[0]]);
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

  // The geometric and topological validity of the collapse (its quality passed already).
  template <typename Target>
  Refusal test_validity(const PolyhedronFacetEdge& edge, const Target& kept) const {
    const TetrahedralSolid<3>& solid = pass_.solid;
    if (!is_collapse_edge_valid(solid, edge, kept)) {
      return Refusal::validity;
    }
    const BorderRingCheck ring = does_collapse_edge_create_topological_invalidities(solid, edge);
    if (!ring.border_ring_valid || !ring.border_facets_valid ||
        !collapse_edge_validity(solid, edge, kept).link_valid) {
      return Refusal::validity;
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
  // Per vertex, the number of the last star that listed it (see read_stars).
  std::vector<std::uint64_t> seen_;
  std::uint64_t stamp_{0};
};

}  // namespace talvo::internal
