// The passes that bring edge lengths towards h: splits of long edges, collapses of short ones.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "remesh_pass.h"
#include "talvo/geometry/distances.h"
#include "talvo/modifier_solid/constraint_predicates.h"
#include "talvo/modifier_solid/improvement_predicates.h"
#include "talvo/modifier_solid/topological_invalidities.h"
#include "talvo/modifier_solid/validity.h"

namespace talvo::internal {
namespace {

struct EdgeCandidate {
  double length;
  std::array<index_t, 2> vertices;
};

// The solid's edges (its edge store is exact right after a clean) that pass `keep`, sorted
// by length with `longest_first` deciding the direction.
template <typename Keep>
std::vector<EdgeCandidate> edges_by_length(const TetrahedralSolid<3>& solid, const Keep& keep,
                                           bool longest_first) {
  std::vector<EdgeCandidate> candidates;
  const SolidEdges<3>& edges = solid.edges();
  for (index_t e = 0; e < edges.nb_edges(); ++e) {
    const std::array<index_t, 2>& vertices = edges.edge_vertices(e);
    const double length = solid.edge_length(vertices);
    if (keep(length)) {
      candidates.push_back({length, vertices});
    }
  }
  std::sort(candidates.begin(), candidates.end(),
            [longest_first](const EdgeCandidate& a, const EdgeCandidate& b) {
              return longest_first ? a.length > b.length : a.length < b.length;
            });
  return candidates;
}

// Why one direction of a collapse was refused, in the order the tests run.
enum class CollapseRefusal { none, constraints, long_edge, validity, quality };

class EdgeCollapser {
 public:
  explicit EdgeCollapser(RemeshPass& pass)
      : pass_(pass), long_length_(4.0 / 3.0 * pass.options.target_edge_length),
        on_border_(border_vertices(pass.solid)) {}

  // Collapses the edge (to its midpoint, or onto one of its vertices) if a way passes every
  // test and returns the merged vertex; otherwise counts the refusal of the direction that went
  // furthest and returns nothing.
  std::optional<index_t> try_collapse(const PolyhedronFacetEdge& edge) {
    const std::array<index_t, 2> ends = pass_.solid.polyhedron_facet_edge_vertices(edge);
    if (const std::optional<index_t> merged = try_collapse_to_middle(edge, ends)) {
      return merged;
    }
    // The length test is the cheapest and refuses most candidates: it runs first, for both
    // directions, before the constraint predicate walks the two vertices' stars.
    const std::array<bool, 2> long_edge{creates_long_edge(ends[0], ends[1]),
                                        creates_long_edge(ends[1], ends[0])};
    if (long_edge[0] && long_edge[1]) {
      ++pass_.statistics.refused_by_quality;
      return std::nullopt;
    }
    const std::uint32_t allowed =
        allowed_collapse_edge_by_constraints(pass_.modifiable(), edge, pass_.constraints());
    CollapseRefusal furthest = CollapseRefusal::constraints;
    for (const unsigned char kept : {static_cast<unsigned char>(1), static_cast<unsigned char>(0)}) {
      const std::uint32_t bit = kept == 1 ? COLLAPSE_E0_ONTO_E1_ALLOWED : COLLAPSE_E1_ONTO_E0_ALLOWED;
      const CollapseRefusal refusal = (allowed & bit) == 0 ? CollapseRefusal::constraints
                                      : long_edge[1 - kept] ? CollapseRefusal::long_edge
                                                            : test(edge, kept);
      if (refusal == CollapseRefusal::none) {
        return apply(edge, ends, kept);
      }
      furthest = std::max(furthest, refusal);
    }
    switch (furthest) {
      case CollapseRefusal::constraints:
        ++pass_.statistics.refused_by_constraints;
        break;
      case CollapseRefusal::validity:
        ++pass_.statistics.refused_by_validity;
        break;
      default:
        ++pass_.statistics.refused_by_quality;
        break;
    }
    return std::nullopt;
  }

 private:
  // An edge collapses to its midpoint when it can: that lengthens the edges around it least.
  // Allowed for an inner edge (both vertices off the border) and for an edge between two
  // non-feature vertices lying in one border plane, whose midpoint stays in that plane; the
  // planar rule then holds without the constraint modifier, which only collapses onto a vertex.
  std::optional<index_t> try_collapse_to_middle(const PolyhedronFacetEdge& edge,
                                                const std::array<index_t, 2>& ends) {
    if (!is_middle_allowed(ends)) {
      return std::nullopt;
    }
    const Point<3> middle = pass_.solid.edge_barycenter(ends);
    if (creates_long_edge(ends[0], middle, ends[1]) || creates_long_edge(ends[1], middle, ends[0]) ||
        test(edge, middle) != CollapseRefusal::none) {
      return std::nullopt;
    }
    const TetrahedralSolidModifier::CollapseEdgeInfo collapse =
        pass_.modifier.collapse_edge(edge, middle);
    pass_.forget_quality(collapse.modified_tetrahedra);
    on_border_.resize(pass_.solid.nb_vertices(), on_border_[ends[0]]);
    ++pass_.statistics.applied;
    return collapse.vertex.new_element;
  }

  bool is_middle_allowed(const std::array<index_t, 2>& ends) const {
    if (!on_border_[ends[0]] && !on_border_[ends[1]]) {
      return true;
    }
    if (!on_border_[ends[0]] || !on_border_[ends[1]] || pass_.features.is_feature_vertex(ends[0]) ||
        pass_.features.is_feature_vertex(ends[1])) {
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
  CollapseRefusal test(const PolyhedronFacetEdge& edge, const Target& kept) const {
    const TetrahedralSolid<3>& solid = pass_.solid;
    if (!is_collapse_edge_valid(solid, edge, kept)) {
      return CollapseRefusal::validity;
    }
    const BorderRingCheck ring = does_collapse_edge_create_topological_invalidities(solid, edge);
    if (!ring.border_ring_valid || !ring.border_facets_valid ||
        !collapse_edge_validity(solid, edge, kept).link_valid) {
      return CollapseRefusal::validity;
    }
    if (!does_collapse_edge_improve_metric(solid, edge, kept, pass_.quality)) {
      return CollapseRefusal::quality;
    }
    return CollapseRefusal::none;
  }

  // Whether moving `from` onto `to` would join `to` to a neighbour of `from` lying too far.
  bool creates_long_edge(index_t from, index_t to) const {
    return creates_long_edge(from, pass_.solid.point(to), to);
  }
  // Whether moving `from` to `target` (with `other`, the edge's other vertex) would join it to a
  // neighbour lying too far.
  bool creates_long_edge(index_t from, const Point<3>& target, index_t other) const {
    for (const index_t neighbour : pass_.solid.vertices_around_vertex(from)) {
      if (neighbour != other &&
          point_point_distance(target, pass_.solid.point(neighbour)) > long_length_) {
        return true;
      }
    }
    return false;
  }

  index_t apply(const PolyhedronFacetEdge& edge, const std::array<index_t, 2>& ends,
                unsigned char kept) {
    const ConstraintCollapseInfo collapse =
        pass_.constrained.collapse_edge(edge, {ends[1 - kept], ends[kept]});
    // The reshaped tetrahedra keep their indices.
    pass_.forget_quality(collapse.tetrahedra);
    // The merged vertex lies where `to` stood, on the border or not.
    on_border_.resize(pass_.solid.nb_vertices(), on_border_[ends[kept]]);
    ++pass_.statistics.applied;
    return collapse.vertex;
  }

  RemeshPass& pass_;
  double long_length_;
  // Per vertex, grown with the vertices the collapses create.
  std::vector<bool> on_border_;
};

}  // namespace

void run_split_pass(RemeshPass& pass) {
  const TetrahedralSolid<3>& solid = pass.solid;
  const double long_length = 4.0 / 3.0 * pass.options.target_edge_length;
  const std::vector<EdgeCandidate> candidates =
      edges_by_length(solid, [&](double length) { return length > long_length; }, true);
  ProgressReporter progress{pass.options, pass.statistics.iteration, pass.statistics.pass,
                            static_cast<index_t>(candidates.size())};
  pass.statistics.candidates = static_cast<index_t>(candidates.size());
  for (index_t i = 0; i < candidates.size(); ++i) {
    progress.advance(i);
    // Splits remove only the edge they split: every other candidate is still there.
    const std::array<index_t, 2>& vertices = candidates[i].vertices;
    const PolyhedronFacetEdge edge = solid.polyhedron_facet_edge_from_vertices(vertices).value();
    const Point<3> middle = solid.edge_barycenter(vertices);
    if (!is_split_edge_valid(solid, edge, middle)) {
      ++pass.statistics.refused_by_validity;
    } else if (!does_split_edge_improve_metric(solid, edge, middle, pass.quality)) {
      ++pass.statistics.refused_by_quality;
    } else {
      const bool feature = pass.features.is_feature_edge(vertices);
      const ConstraintOperationInfo split = pass.constrained.split_edge(edge, middle);
      if (feature) {
        pass.features.record_split(vertices, split.vertex);
      }
      ++pass.statistics.applied;
    }
  }
  progress.finish();
}

void run_collapse_pass(RemeshPass& pass) {
  const TetrahedralSolid<3>& solid = pass.solid;
  const double short_length = 0.8 * pass.options.target_edge_length;
  // One sweep, shortest first. Queueing the short edges each collapse leaves was tried: on the
  // cube meshes it collapsed under 1% more edges for a slower pass.
  const std::vector<EdgeCandidate> candidates =
      edges_by_length(solid, [&](double length) { return length < short_length; }, false);
  ProgressReporter progress{pass.options, pass.statistics.iteration, pass.statistics.pass,
                            static_cast<index_t>(candidates.size())};
  EdgeCollapser collapser{pass};
  for (index_t i = 0; i < candidates.size(); ++i) {
    progress.advance(i);
    // Earlier collapses rename vertices: follow them, and drop edges that vanished or grew.
    const std::optional<index_t> first = pass.modifier.updated_vertex(candidates[i].vertices[0]);
    const std::optional<index_t> second = pass.modifier.updated_vertex(candidates[i].vertices[1]);
    if (!first || !second || *first == *second) {
      continue;
    }
    const std::array<index_t, 2> vertices{*first, *second};
    if (solid.edge_length(vertices) >= short_length) {
      continue;
    }
    if (const std::optional<PolyhedronFacetEdge> edge =
            solid.polyhedron_facet_edge_from_vertices(vertices)) {
      ++pass.statistics.candidates;
      collapser.try_collapse(*edge);
    }
  }
  progress.finish();
}

}  // namespace talvo::internal
