// The metric predicates fold their sides in the order of the prediction records: with an
// order-sensitive combination, every (old, new) pair handed to is_improvement must equal the
// fold of the matching tetrahedra_after_* record, entry by entry, on a real mesh with a border.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <absl/strings/str_cat.h>
#include <gtest/gtest.h>

#include "modifier_test_fixtures.h"
#include "talvo/geometry/measures.h"
#include "talvo/modifier_solid/improvement_predicates.h"
#include "talvo/modifier_solid/one_ring.h"
#include "talvo/modifier_solid/tetrahedra_after.h"
#include "talvo/modifier_solid/tetrahedral_solid_improvement_simulator.h"

namespace talvo {
namespace {

// combine(v, running) = 0.75 v + 0.25 running: any change of order changes the value.
class OrderSensitiveSimulator : public TetrahedralSolidImprovementSimulator3D {
 public:
  using TetrahedralSolidImprovementSimulator3D::TetrahedralSolidImprovementSimulator3D;
  std::string metric_name() const override { return "order sensitive"; }
  double combine_metrics(double first, double second) const override {
    return 0.75 * first + 0.25 * second;
  }
  bool is_improvement(const std::array<double, 2>& old_and_new) const override {
    decisions.push_back(old_and_new);
    return old_and_new[1] > old_and_new[0];
  }
  double tetrahedron_metric(const Tetrahedron& tetrahedron) const override {
    return tetrahedron_volume(tetrahedron);
  }
  mutable std::vector<std::array<double, 2>> decisions;
};

class Fold {
 public:
  explicit Fold(const OrderSensitiveSimulator& simulator) : simulator_(simulator) {}
  void add(double metric) {
    value_ = empty_ ? metric : simulator_.combine_metrics(metric, value_);
    empty_ = false;
  }
  void add_existing(index_t tetrahedron) { add(simulator_.metric(tetrahedron)); }
  void add_predicted(const Tetrahedron& tetrahedron) {
    add(simulator_.tetrahedron_metric(tetrahedron));
  }
  double value() const { return value_; }

 private:
  const OrderSensitiveSimulator& simulator_;
  double value_{0.0};
  bool empty_{true};
};

template <typename Entries>
double predicted_fold(const OrderSensitiveSimulator& simulator, const Entries& entries) {
  Fold fold{simulator};
  for (const ModifiedTetrahedron& entry : entries) fold.add_predicted(entry.tetrahedron);
  return fold.value();
}

// The last decision the predicate took, which must be the expected pair exactly.
void expect_last_decision(const OrderSensitiveSimulator& simulator, double old_value,
                          double new_value) {
  ASSERT_FALSE(simulator.decisions.empty());
  EXPECT_EQ(simulator.decisions.back()[0], old_value);
  EXPECT_EQ(simulator.decisions.back()[1], new_value);
}

TEST(ImprovementFoldOrder, EveryPredicateFoldsItsRecordInOrder) {
  const auto mesh = test::real_mesh("lshape_1e3");
  const TetrahedralSolid<3>& solid = mesh->solid;
  const OrderSensitiveSimulator simulator{solid};
  for (index_t t = 0; t < solid.nb_polyhedra(); t += 7) {
    for (local_index_t f = 0; f < 4; ++f) {
      const PolyhedronFacetEdge edge{{t, f}, static_cast<local_index_t>(t % 3)};
      SCOPED_TRACE(absl::StrCat("tetrahedron ", t, " facet ", f));
      const auto vertices = solid.polyhedron_facet_edge_vertices(edge);
      const Point<3> middle = solid.edge_barycenter(vertices);
      const unsigned char kept = static_cast<unsigned char>(f % 2);

      // Onto a vertex: the removed vertex's star (shell and reshaped) in walk order.
      does_collapse_edge_improve_metric(solid, edge, kept, simulator);
      Fold star{simulator};
      for (const PolyhedronVertex& around : solid.polyhedra_around_vertex(vertices[1 - kept])) {
        star.add_existing(around.polyhedron_id);
      }
      expect_last_decision(simulator, star.value(),
                           predicted_fold(simulator,
                                          tetrahedra_after_collapse_edge(solid, edge, kept)
                                              .tetrahedra));

      // Onto a point: e0's star in walk order, then e1's tetrahedra off the shell.
      const TetrahedraAfter onto_middle = tetrahedra_after_collapse_edge(solid, edge, middle);
      does_collapse_edge_improve_metric(solid, edge, middle, simulator);
      Fold stars{simulator};
      for (const PolyhedronVertex& around : solid.polyhedra_around_vertex(vertices[0])) {
        stars.add_existing(around.polyhedron_id);
      }
      for (const PolyhedronVertex& around : solid.polyhedra_around_vertex(vertices[1])) {
        if (!solid.vertex_in_polyhedron(around.polyhedron_id, vertices[0])) {
          stars.add_existing(around.polyhedron_id);
        }
      }
      expect_last_decision(simulator, stars.value(),
                           predicted_fold(simulator, onto_middle.tetrahedra));

      // Two edges of t: the tetrahedra around either, each once, in the prediction's list order.
      const PolyhedronFacetEdge other_edge{{t, static_cast<local_index_t>((f + 1) % 4)},
                                           static_cast<local_index_t>((t + 1) % 3)};
      const auto other_vertices = solid.polyhedron_facet_edge_vertices(other_edge);
      const bool same_edge = std::is_permutation(other_vertices.begin(), other_vertices.end(),
                                                 vertices.begin());
      if (!same_edge) {
        does_split_split_collapse_edge_improve_metric(solid, edge, other_edge, middle, simulator);
        Fold touched{simulator};
        for (const index_t s :
             detail::split_split_collapse_polyhedra(solid, edge, other_edge).polyhedra) {
          touched.add_existing(s);
        }
        expect_last_decision(
            simulator, touched.value(),
            predicted_fold(simulator,
                           tetrahedra_after_split_split_collapse(solid, edge, other_edge, middle)
                               .tetrahedra));
      }

      // A split of the facet: combine_metrics(the facet's tetrahedron, the one across), as for
      // the other predicates of a facet pair; the facet's tetrahedron alone on the border.
      const PolyhedronFacet facet{t, f};
      const Point<3> facet_middle = solid.polyhedron_facet_barycenter(facet);
      does_split_facet_improve_metric(solid, facet, facet_middle, simulator);
      double cut = simulator.metric(t);
      if (const auto across = solid.polyhedron_adjacent_facet(facet)) {
        cut = simulator.combine_metrics(cut, simulator.metric(across->polyhedron_id));
      }
      expect_last_decision(simulator, cut,
                           predicted_fold(simulator,
                                          tetrahedra_after_split_facet(solid, facet, facet_middle)
                                              .tetrahedra));

      const auto shell = solid.polyhedra_around_edge(edge);
      const auto ring = internal::one_ring_vertices(solid, vertices, shell);
      for (const index_t apex : ring.vertices) {
        SCOPED_TRACE(absl::StrCat("apex ", apex));
        const SwapEdgeTetrahedraAfter swap = tetrahedra_after_swap_edge(solid, edge, apex);
        does_swap_edge_improve_metric(solid, edge, apex, simulator);
        Fold removed{simulator};
        for (const index_t r : swap.removed_tetrahedra) removed.add_existing(r);
        Fold created{simulator};
        for (const Tetrahedron& n : swap.tetrahedra) created.add_predicted(n);
        expect_last_decision(simulator, removed.value(), created.value());

        const SplitCollapseEdgeTetrahedraAfter split_collapse =
            tetrahedra_after_split_collapse_edge(solid, edge, apex, middle);
        does_split_collapse_edge_improve_metric(solid, edge, apex, middle, simulator);
        // The shell, then the apex's tetrahedra off the shell, each once.
        Fold before{simulator};
        for (const index_t s : shell) before.add_existing(s);
        for (const PolyhedronVertex& around : solid.polyhedra_around_vertex(apex)) {
          if (std::find(shell.begin(), shell.end(), around.polyhedron_id) == shell.end()) {
            before.add_existing(around.polyhedron_id);
          }
        }
        Fold after{simulator};
        for (const Tetrahedron& n : split_collapse.tetrahedra) after.add_predicted(n);
        for (const ModifiedTetrahedron& m : split_collapse.modified_tetrahedra) {
          after.add_predicted(m.tetrahedron);
        }
        expect_last_decision(simulator, before.value(), after.value());
      }
    }
  }
}

}  // namespace
}  // namespace talvo
