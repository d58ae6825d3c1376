/*
 * Improves a tetrahedral solid in place with three sweeps in a fixed order: facet flips, edge
 * swaps, then collapses of short edges. A candidate goes through a validity, a constraint and a
 * metric test in that order, and how far it gets decides which counter of the sweep's tally grows.
 * The tests read the solid directly while the operations go through a constraint modifier built on
 * the same solid and modifier, so later candidates see the changes made by earlier ones. The facet
 * and edge stores are enabled and the short length is measured before the first sweep.
 */
#include "quality_pass.h"

#include <absl/container/flat_hash_set.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "talvo/basic/tetrahedron_conventions.h"
#include "talvo/geometry/measures.h"
#include "talvo/modifier_common/modifiable_object.h"
#include "talvo/modifier_solid/constraint_predicates.h"
#include "talvo/modifier_solid/improvement_predicates.h"
#include "talvo/modifier_solid/one_ring.h"
#include "talvo/modifier_solid/tetrahedral_solid_constraint_modifier.h"
#include "talvo/modifier_solid/tetrahedral_solid_improvement_simulator.h"
#include "talvo/modifier_solid/validity.h"
#include "talvo/remesher_solid/mesh_quality.h"

namespace talvo::tools {
namespace {

// Worst-quality model: an operation improves the mesh when the worst tetrahedron it creates is
// better than the worst one it replaces.
class MeanRatioSimulator final : public TetrahedralSolidImprovementSimulator3D {
 public:
  using TetrahedralSolidImprovementSimulator3D::TetrahedralSolidImprovementSimulator3D;

  std::string metric_name() const override { return "minimum mean ratio"; }
  // Folds two metrics into the worse one, so a group of tetrahedra scores as its worst member: 0.3
  // and 0.7 give 0.3.
  double combine_metrics(double first, double second) const override {
    return std::min(first, second);
  }
  bool is_improvement(const std::array<double, 2>& old_and_new) const override {
    // The margin turns away ties and gains of rounding size: going from 0.5 to 0.5 is no
    // improvement, so an operation and its reverse cannot both pass.
    return old_and_new[1] > old_and_new[0] + 1e-9;
  }
  double tetrahedron_metric(const Tetrahedron& tetrahedron) const override {
    return tetrahedron_mean_ratio(tetrahedron);
  }
};

using Progress = std::function<void(const std::string&, index_t, index_t)>;

// The sweeps visit the tetrahedra alive when each sweep starts, with the planar border rule.
class QualitySweeps {
 public:
  // The members are built in declaration order, since the simulator and the constraint modifier
  // need `solid_`. `progress` is held by reference and must outlive this object.
  QualitySweeps(TetrahedralSolidModifier& modifier, const Progress& progress,
                const KeptFacets& kept)
      : modifier_(modifier),
        solid_(modifier.solid()),
        simulator_(solid_),
        constrained_(ModifiableObject<TetrahedralSolid<3>>{solid_, modifier},
                     constraints_keeping(kept)),
        progress_(progress) {
    // Taken by value because the sort changes it. Sorted triples let `is_kept` find a facet
    // whatever the order its vertices are listed in.
    for (std::array<index_t, 3> facet : kept) {
      std::sort(facet.begin(), facet.end());
      kept_.insert(facet);
    }
  }

  OperationTally flip_facets() {
    OperationTally tally;
    const index_t nb_tetrahedra = solid_.nb_polyhedra();
    for (index_t t = 0; t < nb_tetrahedra; ++t) {
      report("facet flips", t, nb_tetrahedra);
      // The activity test runs again before each facet because an applied flip replaces `t`
      // itself, and its remaining facets must not be tried after that.
      for (local_index_t f = 0; f < 4 && modifier_.is_tetrahedron_active(t); ++f) {
        const PolyhedronFacet facet{t, f};
        const std::optional<index_t> across = solid_.polyhedron_adjacent(facet);
        // A facet between tetrahedra 3 and 8 is tried from 3 and skipped from 8, so it enters the
        // tally once.
        if (!across || *across < t) {
          continue;  // border, or seen from the other side already
        }
        // The constraints name the vertices and edges of kept facets, not the facets, so the flip
        // of a kept facet is refused here. As the first test, it counts such a facet as refused
        // even when its flip would also be invalid.
        if (is_kept(facet)) {
          ++tally.refused_by_border;
        } else if (!is_swap_facet_valid(solid_, facet)) {
          ++tally.invalid;
        } else if (!is_swap_facet_allowed_by_constraints(constrained_.modifiable_solid(), facet,
                                                         std::nullopt,
                                                         constrained_.constraints())) {
          ++tally.refused_by_border;
        } else if (!does_swap_facet_improve_metric(solid_, facet, simulator_)) {
          ++tally.not_improving;
        } else {
          constrained_.swap_facet(facet, std::nullopt);
          ++tally.applied;
        }
      }
    }
    return tally;
  }

  // Swaps each edge to the first ring vertex that is valid, allowed and improving.
  OperationTally swap_edges() {
    // An edge is met from each tetrahedron around it. The sorted vertex pair makes those meetings
    // one key, so it is tried and counted once per sweep, even if its surroundings change later.
    absl::flat_hash_set<std::array<index_t, 2>> tried;
    return for_each_edge("edge swaps", [&](const PolyhedronFacetEdge& edge, Attempt& attempt) {
      std::array<index_t, 2> key = solid_.polyhedron_facet_edge_vertices(edge);
      std::sort(key.begin(), key.end());
      if (!tried.insert(key).second) {
        return false;
      }
      // The ring is gathered once, before any swap. A swap removes the edge, so the loop has to
      // stop right after one is applied.
      for (const index_t apex :
           internal::unordered_one_ring_vertices(solid_, key, solid_.polyhedra_around_edge(edge))) {
        if (!is_swap_edge_valid(solid_, edge, apex)) {
          continue;
        }
        attempt.valid = true;
        if (!is_swap_edge_allowed_by_constraints(constrained_.modifiable_solid(), edge, apex,
                                                 std::nullopt, constrained_.constraints())) {
          continue;
        }
        attempt.allowed = true;
        if (does_swap_edge_improve_metric(solid_, edge, apex, simulator_)) {
          constrained_.swap_edge(edge, apex, std::nullopt);
          attempt.applied = true;
          break;
        }
      }
      return true;
    });
  }

  // Collapses each edge shorter than `short_length` onto one of its ends (so no vertex leaves
  // the border's planes), the first direction that is valid, allowed and improving.
  OperationTally collapse_short_edges(double short_length) {
    return for_each_edge("collapses", [&](const PolyhedronFacetEdge& edge, Attempt& attempt) {
      const std::array<index_t, 2> ends = solid_.polyhedron_facet_edge_vertices(edge);
      // Taking the edge only with its smaller vertex first drops the opposite orientation. No set
      // of tried edges is kept here, so an edge that stays can be tried and counted again from
      // another tetrahedron around it.
      if (ends[0] > ends[1] || solid_.edge_length(ends) >= short_length) {
        return false;
      }
      // A collapse deletes the tetrahedra around the edge and glues their outer facets together;
      // one holding a kept facet could take that facet with it, so such edges stay.
      const std::uint32_t directions =
          shell_holds_kept_facet(edge) ? 0
                                       : allowed_collapse_edge_by_constraints(
                                             constrained_.modifiable_solid(), edge,
                                             constrained_.constraints());
      // The end at index 1 is tried as the survivor first, then the end at index 0. With an empty
      // `directions` mask the validity test still runs, so an edge of a kept shell with a valid
      // direction counts as refused, not as invalid.
      for (const local_index_t kept : {local_index_t{1}, local_index_t{0}}) {
        const Point<3> target = solid_.point(ends[kept]);
        if (!is_collapse_edge_valid(solid_, edge, target)) {
          continue;
        }
        attempt.valid = true;
        const std::uint32_t bit =
            kept == 1 ? COLLAPSE_E0_ONTO_E1_ALLOWED : COLLAPSE_E1_ONTO_E0_ALLOWED;
        if ((directions & bit) == 0) {
          continue;
        }
        attempt.allowed = true;
        if (does_collapse_edge_improve_metric(solid_, edge, target, simulator_)) {
          // For `kept` == 1 the pair is {ends[0], ends[1]}: the end given up, then the end that
          // stays.
          constrained_.collapse_edge(edge, {ends[1 - kept], ends[kept]});
          attempt.applied = true;
          break;
        }
      }
      return true;
    });
  }

 private:
  // How far the candidates of one edge got: some valid, some also allowed, one applied.
  struct Attempt {
    bool valid{false};
    bool allowed{false};
    bool applied{false};
  };

  // Calls `try_edge(edge, attempt)` for each facet edge of the tetrahedra alive when the sweep
  // starts (while its tetrahedron stays alive); it returns false for an edge it skips.
  template <typename TryEdge>
  OperationTally for_each_edge(const std::string& what, const TryEdge& try_edge) {
    OperationTally tally;
    const index_t nb_tetrahedra = solid_.nb_polyhedra();
    for (index_t t = 0; t < nb_tetrahedra; ++t) {
      report(what, t, nb_tetrahedra);
      for (local_index_t f = 0; f < 4 && modifier_.is_tetrahedron_active(t); ++f) {
        for (local_index_t e = 0; e < 3 && modifier_.is_tetrahedron_active(t); ++e) {
          Attempt attempt;
          if (try_edge(PolyhedronFacetEdge{{t, f}, e}, attempt)) {
            // The furthest stage reached by any candidate decides. An edge with one apex refused
            // by the constraints and another allowed but not improving counts as not improving.
            ++(attempt.applied   ? tally.applied
               : attempt.allowed ? tally.not_improving
               : attempt.valid   ? tally.refused_by_border
                                 : tally.invalid);
          }
        }
      }
    }
    return tally;
  }

  // The planar border rule, and the vertices and edges of the kept facets immuable.
  static TetrahedralSolidConstraintModifier::Constraints constraints_keeping(
      const KeptFacets& kept) {
    TetrahedralSolidConstraintModifier::Constraints constraints;
    constraints.border_constraint = BorderConstraint::planar;
    for (const std::array<index_t, 3>& facet : kept) {
      for (int v = 0; v < 3; ++v) {
        constraints.immuable_vertices.add(facet[v]);
        // The modulo closes the triangle: facet 4, 9, 2 gives the edges 4-9, 2-9 and 2-4. Sorting
        // gives an edge shared by two kept facets the same key both times.
        std::array<index_t, 2> edge{facet[v], facet[(v + 1) % 3]};
        std::sort(edge.begin(), edge.end());
        constraints.immuable_edges.add(edge);
      }
    }
    return constraints;
  }

  // Looks at all four facets of each tetrahedron around the edge, not just those touching it,
  // because the collapse affects the outer facets as well.
  bool shell_holds_kept_facet(const PolyhedronFacetEdge& edge) const {
    if (kept_.empty()) {
      return false;
    }
    for (const index_t tetrahedron : solid_.polyhedra_around_edge(edge)) {
      for (local_index_t f = 0; f < 4; ++f) {
        if (is_kept({tetrahedron, f})) {
          return true;
        }
      }
    }
    return false;
  }

  // Facets are recognised by their vertices rather than by tetrahedron and local index, so a kept
  // facet is still found after the tetrahedra beside it have been replaced.
  bool is_kept(const PolyhedronFacet& facet) const {
    if (kept_.empty()) {
      return false;
    }
    const PolyhedronFacetVertices v = solid_.polyhedron_facet_vertices(facet);
    std::array<index_t, 3> key{v[0], v[1], v[2]};
    std::sort(key.begin(), key.end());
    return kept_.contains(key);
  }

  // `done` is a zero-based index and is passed on plus one. With a total of 3000 the callback gets
  // 1, 1025, 2049 and 3000, so the last call reports completion.
  void report(const std::string& what, index_t done, index_t total) const {
    if (progress_ && (done % 1024 == 0 || done + 1 == total)) {
      progress_(what, done + 1, total);
    }
  }

  TetrahedralSolidModifier& modifier_;
  const TetrahedralSolid<3>& solid_;
  MeanRatioSimulator simulator_;
  TetrahedralSolidConstraintModifier constrained_;
  const Progress& progress_;
  absl::flat_hash_set<std::array<index_t, 3>> kept_;
};

// Three quarters of the mean edge length of the active tetrahedra.
double short_edge_length(const TetrahedralSolidModifier& modifier) {
  const TetrahedralSolid<3>& solid = modifier.solid();
  double total_length = 0;
  index_t nb_edges = 0;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    if (!modifier.is_tetrahedron_active(t)) {
      continue;
    }
    // Each tetrahedron adds its own six edges, so an edge shared by five tetrahedra weighs five
    // times in the mean.
    for (const auto& ends : TETRAHEDRON_EDGE_VERTICES) {
      total_length += solid.edge_length({solid.polyhedron_vertex(PolyhedronVertex{t, ends[0]}),
                                         solid.polyhedron_vertex(PolyhedronVertex{t, ends[1]})});
      ++nb_edges;
    }
  }
  // Without an active tetrahedron the result is 0, which avoids a division by zero and makes no
  // edge count as short. A mean of 2 gives 1.5.
  return nb_edges == 0 ? 0 : 0.75 * total_length / nb_edges;
}

}  // namespace

QualityPassReport run_quality_pass(TetrahedralSolidModifier& modifier, const Progress& progress,
                                   const KeptFacets& kept) {
  modifier.solid().enable_facets();
  modifier.solid().enable_edges();
  QualityPassReport report;
  // Measured before the flips and swaps, so the collapse threshold depends on the mesh as it was
  // given and not on what the earlier sweeps did.
  report.short_edge_length = short_edge_length(modifier);
  QualitySweeps sweeps{modifier, progress, kept};
  report.flips = sweeps.flip_facets();
  report.edge_swaps = sweeps.swap_edges();
  report.collapses = sweeps.collapse_short_edges(report.short_edge_length);
  return report;
}

}  // namespace talvo::tools
