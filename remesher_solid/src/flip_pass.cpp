// Facet flips (2-3) and edge swaps, each applied where the worst tetrahedron of the region it
// changes gets better.
#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include <absl/container/inlined_vector.h>

#include "remesh_pass.h"
#include "talvo/modifier_solid/constraint_predicates.h"
#include "talvo/modifier_solid/improvement_predicates.h"
#include "talvo/modifier_solid/one_ring.h"
#include "talvo/modifier_solid/tetrahedra_after.h"
#include "talvo/modifier_solid/validity.h"

namespace talvo::internal {
namespace {

// Regions whose worst tetrahedron has at least this mean ratio are not flipped: flips there
// rarely pay, and skipping them halves the pass on the cube meshes at no measurable loss.
constexpr double GOOD_REGION = 0.8;

template <typename Tetrahedra>
bool is_good_region(const RemeshQualityModel& quality, const Tetrahedra& tetrahedra) {
  return std::all_of(tetrahedra.begin(), tetrahedra.end(),
                     [&](index_t t) { return quality.cached_metric(t) >= GOOD_REGION; });
}

// Flips every inner facet of the tetrahedra alive when the sweep starts.
void flip_facets(RemeshPass& pass, ProgressReporter& progress, index_t offset) {
  const TetrahedralSolid<3>& solid = pass.solid;
  const index_t nb_tetrahedra = solid.nb_polyhedra();
  for (index_t t = 0; t < nb_tetrahedra; ++t) {
    progress.advance(offset + t);
    for (local_index_t f = 0; f < 4 && pass.modifier.is_tetrahedron_active(t); ++f) {
      const PolyhedronFacet facet{t, f};
      const std::optional<index_t> across = solid.polyhedron_adjacent(facet);
      if (!across || *across < t) {
        continue;  // border, or seen from the other side already
      }
      if (is_good_region(pass.quality, std::array<index_t, 2>{t, *across})) {
        continue;
      }
      ++pass.statistics.candidates;
      count(pass.statistics, try_flip_facet(pass, facet));
    }
  }
}

// Tries the swaps of one edge unless its region is good already.
void try_swap_store_edge(RemeshPass& pass, const PolyhedronFacetEdge& edge) {
  const PolyhedraAroundEdge around = pass.solid.polyhedra_around_edge(edge);
  if (is_good_region(pass.quality, around)) {
    return;
  }
  ++pass.statistics.candidates;
  count(pass.statistics, try_swap_edge(pass, edge, around));
}

// Swaps each of the first `nb_edges` edges of the store (exact when the pass starts) that still
// exists, in the store's order.
void swap_edges(RemeshPass& pass, index_t nb_edges, ProgressReporter& progress, index_t offset) {
  const TetrahedralSolid<3>& solid = pass.solid;
  for (index_t e = 0; e < nb_edges; ++e) {
    progress.advance(offset + e);
    const std::optional<PolyhedronFacetEdge> edge =
        solid.polyhedron_facet_edge_from_vertices(solid.edges().edge_vertices(e));
    if (edge) {  // else removed by an earlier swap
      try_swap_store_edge(pass, *edge);
    }
  }
}

}  // namespace

// The remesher forbids no edge nor facet (it runs no operation that records them), so the
// constraints can refuse a flip of an inner facet or a swap of an inner non-feature edge only
// through the border rule, which these never touch: the predicates, which walk vertex stars to
// tell border vertices, are left out for them.
bool has_forbidden_elements(const RemeshPass& pass) {
  return !pass.constraints().forbidden_edges.empty() ||
         !pass.constraints().forbidden_facets.empty();
}

// A facet bounded by feature edges only lies on a kept surface (a caller's frozen interface
// inside the solid, say): a flip would take it away without touching any of its edges.
bool is_feature_facet(const RemeshPass& pass, const PolyhedronFacet& facet) {
  const auto vertices = pass.solid.polyhedron_facet_vertices(facet);
  for (local_index_t i = 0; i < 3; ++i) {
    if (!pass.features.is_feature_edge({vertices[i], vertices[(i + 1) % 3]})) {
      return false;
    }
  }
  return true;
}

// The quality rule on a 2-3 flip without the modifier's prediction: the flip of the facet
// (f0, f1, f2) of t = (f0, f1, f2, a1), opposite the apex a2, creates (a2, a1, f_(k+1), f_(k+2)),
// which is t with f_k replaced by a2 in place (each takes over t's outer facet opposite f_k, so a
// valid flip keeps the orientation). The first new tetrahedron the rule refuses ends it.
bool flip_passes_quality(const RemeshPass& pass, const PolyhedronFacet& facet) {
  const TetrahedralSolid<3>& solid = pass.solid;
  const PolyhedronFacet across = solid.polyhedron_adjacent_facet(facet).value();
  const RemeshQualityModel& quality = pass.quality;
  const double old_worst =
      std::min(quality.cached_metric(facet.polyhedron_id), quality.cached_metric(across.polyhedron_id));
  const Point<3>& apex = solid.point(solid.polyhedron_vertex({across.polyhedron_id, across.facet_id}));
  for (local_index_t k = 0; k < 4; ++k) {
    if (k == facet.facet_id) {
      continue;
    }
    Tetrahedron created = solid.tetrahedron(facet.polyhedron_id);
    created.set_point(k, apex);
    if (quality.refuses_tetrahedron(old_worst, created)) {
      return false;
    }
  }
  // No new tetrahedron refuses the flip: their worst passes the rule.
  return true;
}

Refusal try_flip_facet(RemeshPass& pass, const PolyhedronFacet& facet) {
  if (is_feature_facet(pass, facet)) {
    return Refusal::constraints;
  }
  const bool inner = pass.solid.polyhedron_adjacent(facet).has_value();
  if ((!inner || has_forbidden_elements(pass)) &&
      !is_swap_facet_allowed_by_constraints(pass.modifiable(), facet, std::nullopt,
                                            pass.constraints())) {
    return Refusal::constraints;
  }
  // Quality first: it fails far more often than validity, and costs less.
  if (inner && pass.quality.is_strict()) {
    if (!flip_passes_quality(pass, facet)) {
      return Refusal::quality;
    }
  } else if (!does_swap_facet_improve_metric(pass.solid, facet, pass.quality)) {
    return Refusal::quality;
  }
  if (!is_swap_facet_valid(pass.solid, facet)) {
    return Refusal::validity;
  }
  pass.constrained.swap_facet(facet, std::nullopt);
  return Refusal::none;
}

namespace {

// The quality test of an edge's swaps, one apex after the other, without the modifier's
// prediction: the swap from apex a replaces each shell tetrahedron (e0, e1, v, w) that does not
// hold a by (a, e1, v, w) and (e0, a, v, w), which are the shell tetrahedron with e0, then e1,
// replaced by a in place (each keeps the side of its outer facet, so a valid swap keeps the
// orientation). Around a border edge, the ring's two ends f and l have no shell tetrahedron
// between them, and a swap from any other apex also creates (a, f, l, e0) and (a, f, l, e1),
// measured in their positive orientation (where neither is positive the swap is invalid, which
// the exact validity test then tells). The first new tetrahedron that fails the bar refuses the
// apex.
class FanQualityTest {
 public:
  template <typename Tetrahedra>
  FanQualityTest(const RemeshPass& pass, const std::array<index_t, 2>& edge,
                 const Tetrahedra& around, bool closed)
      : solid_(pass.solid), quality_(pass.quality), edge_(edge) {
    double worst = std::numeric_limits<double>::infinity();
    absl::InlinedVector<std::pair<index_t, int>, 12> ring_counts;
    for (const index_t t : around) {
      ShellTetrahedron shell;
      const auto v = solid_.polyhedron_vertices(t);
      for (local_index_t i = 0; i < 4; ++i) {
        shell.vertices[i] = v[i];
        if (v[i] == edge[0]) {
          shell.ends[0] = i;
        } else if (v[i] == edge[1]) {
          shell.ends[1] = i;
        } else if (!closed) {
          const auto found =
              std::find_if(ring_counts.begin(), ring_counts.end(),
                           [&](const std::pair<index_t, int>& entry) { return entry.first == v[i]; });
          if (found == ring_counts.end()) {
            ring_counts.emplace_back(v[i], 1);
          } else {
            ++found->second;
          }
        }
      }
      shell_.push_back(shell);
      worst = std::min(worst, quality_.cached_metric(t));
    }
    worst_ = worst;
    for (const auto& [vertex, count] : ring_counts) {
      if (count == 1) {
        gap_.push_back(vertex);
      }
    }
    usable_ = closed || gap_.size() == 2;
  }

  // False around a border edge whose ring does not have exactly two ends: the prediction must
  // judge its swaps.
  bool usable() const { return usable_; }

  bool improves(index_t apex) const {
    const Point<3>& apex_point = solid_.point(apex);
    if (gap_.size() == 2 && apex != gap_[0] && apex != gap_[1]) {
      for (const index_t end : edge_) {
        const Tetrahedron tetrahedron{apex_point, solid_.point(gap_[0]), solid_.point(gap_[1]),
                                      solid_.point(end)};
        const Tetrahedron reversed{apex_point, solid_.point(gap_[1]), solid_.point(gap_[0]),
                                   solid_.point(end)};
        TetrahedronMeasures measures = quality_.measure(tetrahedron);
        if (measures.volume < 0) {
          measures = quality_.measure(reversed);
        }
        if (quality_.refuses(worst_, quality_.metric_of(measures))) {
          return false;
        }
      }
    }
    for (const ShellTetrahedron& shell : shell_) {
      const auto& v = shell.vertices;
      if (v[0] == apex || v[1] == apex || v[2] == apex || v[3] == apex) {
        continue;  // it disappears with the swap
      }
      for (const local_index_t end : shell.ends) {
        std::array<const Point<3>*, 4> corners{&solid_.point(v[0]), &solid_.point(v[1]),
                                               &solid_.point(v[2]), &solid_.point(v[3])};
        corners[end] = &apex_point;
        if (quality_.refuses_tetrahedron(
                worst_, Tetrahedron{*corners[0], *corners[1], *corners[2], *corners[3]})) {
          return false;
        }
      }
    }
    return true;
  }

 private:
  struct ShellTetrahedron {
    std::array<index_t, 4> vertices;
    std::array<local_index_t, 2> ends;
  };
  const TetrahedralSolid<3>& solid_;
  const RemeshQualityModel& quality_;
  std::array<index_t, 2> edge_;
  absl::InlinedVector<ShellTetrahedron, 10> shell_;
  // Around a border edge: the ring's two ends.
  absl::InlinedVector<index_t, 2> gap_;
  // The shell's worst metric, which the new tetrahedra must beat.
  double worst_{0};
  bool usable_{true};
};

}  // namespace

// Towards the first ring vertex that passes every test, the cheapest-to-fail first: improvement,
// validity, constraints. The apexes are judged without a prediction (see FanQualityTest); a
// prediction then serves the validity and constraint tests of the apexes that pass.
Refusal try_swap_edge(RemeshPass& pass, const PolyhedronFacetEdge& edge) {
  return try_swap_edge(pass, edge, pass.solid.polyhedra_around_edge(edge));
}

Refusal try_swap_edge(RemeshPass& pass, const PolyhedronFacetEdge& edge,
                      const PolyhedraAroundEdge& around) {
  const TetrahedralSolid<3>& solid = pass.solid;
  const std::array<index_t, 2> vertices = solid.polyhedron_facet_edge_vertices(edge);
  const auto ring = unordered_one_ring_vertices(solid, vertices, around);
  // A closed ring: the edge is inner.
  const bool closed = ring.size() == around.size();
  const bool free =
      closed && !has_forbidden_elements(pass) && !pass.features.is_feature_edge(vertices);
  std::optional<FanQualityTest> fan;
  if (pass.quality.is_strict()) {
    fan.emplace(pass, vertices, around, closed);
    if (!fan->usable()) {
      fan.reset();
    }
  }
  bool improves = false;
  bool valid = false;
  for (const index_t apex : ring) {
    if (fan && !fan->improves(apex)) {
      continue;
    }
    SwapEdgeTetrahedraAfter after = tetrahedra_after_swap_edge(solid, edge, apex);
    if (!fan && !detail::does_swap_edge_improve_metric(after, pass.quality)) {
      continue;
    }
    improves = true;
    if (!detail::is_swap_edge_valid(solid, apex, after)) {
      continue;
    }
    valid = true;
    if (free || detail::is_swap_edge_allowed_by_constraints(pass.modifiable(), edge, apex,
                                                            std::nullopt, after,
                                                            pass.constraints())) {
      // A border edge's swap replaces its border facets: the new ones take their reference.
      const KeptSurfaces::SwappedBorder border =
          ring.size() == around.size() ? KeptSurfaces::SwappedBorder{}
                                       : pass.surfaces.read_swapped_border(vertices, around);
      const std::vector<index_t> created = pass.constrained.swap_edge(edge, apex, std::nullopt);
      pass.surfaces.reference_swapped_border(border, created);
      return Refusal::none;
    }
  }
  return !improves ? Refusal::quality : !valid ? Refusal::validity : Refusal::constraints;
}

void run_flip_pass(RemeshPass& pass) {
  const index_t nb_tetrahedra = pass.solid.nb_polyhedra();
  const index_t nb_edges = pass.solid.edges().nb_edges();
  ProgressReporter progress{pass.options, pass.statistics.iteration, pass.statistics.pass,
                            nb_tetrahedra + nb_edges};
  flip_facets(pass, progress, 0);
  swap_edges(pass, nb_edges, progress, nb_tetrahedra);
  progress.finish();
}

}  // namespace talvo::internal
