// The does_*_improve_metric predicates: the old and new folds they hand to is_improvement, on
// drawn solids whose metrics (6 x volume, summed) are computed by hand below, including the
// predictions with nothing to measure.
#include "talvo/modifier_solid/improvement_predicates.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <absl/container/fixed_array.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "improvement_drawn_solids.h"
#include "improvement_test_support.h"
#include "modifier_test_fixtures.h"
#include "talvo/geometry/measures.h"
#include "talvo/modifier_solid/tetrahedra_after.h"

namespace talvo {
namespace {

using test::cube_five;
using test::edge_of;
using test::facet_opposite;
using test::octahedron;
using test::oriented_solid;
using test::RecordingSimulator;
using test::SolidWithBuilder;

// The octahedron with one more tetrahedron (1, 2, 3, 6), 6 = (1, 1, 1), on the top facet of T0.
std::unique_ptr<SolidWithBuilder> capped_octahedron() {
  return oriented_solid(
      {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, 1, 1}},
      {{0, 1, 2, 3}, {0, 1, 3, 4}, {0, 1, 4, 5}, {0, 1, 5, 2}, {1, 2, 3, 6}});
}

using Predicate = std::function<bool(const TetrahedralSolid<3>&, const RecordingSimulator&)>;

struct FoldCase {
  std::string name;
  std::function<std::unique_ptr<SolidWithBuilder>()> fixture;
  Predicate predicate;
  double old_value;
  double new_value;
};

void PrintTo(const FoldCase& c, std::ostream* os) { *os << c.name; }

class ImprovementFolds : public testing::TestWithParam<FoldCase> {};

TEST_P(ImprovementFolds, HandsTheHandComputedPairToIsImprovement) {
  const FoldCase& c = GetParam();
  auto mesh = c.fixture();
  const RecordingSimulator simulator{mesh->solid};

  const bool improves = c.predicate(mesh->solid, simulator);

  ASSERT_EQ(simulator.decisions.size(), 1);
  EXPECT_NEAR(simulator.decisions[0][0], c.old_value, 1e-12);
  EXPECT_NEAR(simulator.decisions[0][1], c.new_value, 1e-12);
  EXPECT_EQ(improves, simulator.decisions[0][1] > simulator.decisions[0][0]);
}

// Hand computations (m = 6 x signed volume; two_tetrahedra: m(T0) = 1, m(T1) = 2; T0 = (0, 1, 2,
// 3) at the unit corner, T1 = (1, 2, 3, 4) with 4 = (1, 1, 1)).
INSTANTIATE_TEST_SUITE_P(
    DrawnSolids, ImprovementFolds,
    testing::Values(
        // Halves at P = (.5, .5, .5): T0 with 1 or 2 at P, .5 each; T1 with 1 or 2 at P, .5 each.
        FoldCase{"split_edge", test::two_tetrahedra,
                 [](const auto& solid, const auto& simulator) {
                   return does_split_edge_improve_metric(solid, edge_of(solid, 1, 2, 0),
                                                         Point<3>{{0.5, 0.5, 0.5}}, simulator);
                 },
                 3.0, 2.0},
        // Old is T0 and T1, both cut; the six pieces at the facet's centroid fill them.
        FoldCase{"split_inner_facet_measures_both_sides", test::two_tetrahedra,
                 [](const auto& solid, const auto& simulator) {
                   return does_split_facet_improve_metric(solid, facet_opposite(solid, 0, 0),
                                                          Point<3>{{1.0 / 3, 1.0 / 3, 1.0 / 3}},
                                                          simulator);
                 },
                 3.0, 3.0},
        // The border facet {0, 2, 3} of T0: old is T0 alone, its three pieces fill it.
        FoldCase{"split_border_facet", test::two_tetrahedra,
                 [](const auto& solid, const auto& simulator) {
                   return does_split_facet_improve_metric(solid, facet_opposite(solid, 0, 1),
                                                          Point<3>{{0, 1.0 / 3, 1.0 / 3}},
                                                          simulator);
                 },
                 1.0, 1.0},
        // Vertex 1 to (.5, 0, 0): T0 becomes .5, T1 becomes 1.5.
        FoldCase{
            "move_point", test::two_tetrahedra,
            [](const auto& solid, const auto& simulator) {
              return does_move_point_improve_metric(solid, 1, Point<3>{{0.5, 0, 0}}, simulator);
            },
            3.0, 2.0},
        // Kept 0: old is the star of the removed vertex 1, the shell T0 and T1; T1 with 1 at 0's
        // point is (0, 2, 3, 4), m = 1.
        FoldCase{"collapse_onto_e0", test::two_tetrahedra,
                 [](const auto& solid, const auto& simulator) {
                   return does_collapse_edge_improve_metric(solid, edge_of(solid, 0, 1, 0), 0,
                                                            simulator);
                 },
                 3.0, 1.0},
        // Kept 1: old is the star of the removed vertex 0, the shell T0 alone; nothing new.
        FoldCase{"collapse_onto_e1_predicts_nothing", test::two_tetrahedra,
                 [](const auto& solid, const auto& simulator) {
                   return does_collapse_edge_improve_metric(solid, edge_of(solid, 0, 1, 0), 1,
                                                            simulator);
                 },
                 1.0, 0.0},
        // Onto (.5, 0, 0): the shell T0 goes, T1 is reshaped (m 2 -> 1.5); old is both.
        FoldCase{"collapse_onto_point", test::two_tetrahedra,
                 [](const auto& solid, const auto& simulator) {
                   return does_collapse_edge_improve_metric(solid, edge_of(solid, 0, 1, 0),
                                                            Point<3>{{0.5, 0, 0}}, simulator);
                 },
                 3.0, 1.5},
        // The shell alone: it goes, nothing is reshaped.
        FoldCase{"collapse_onto_point_predicts_nothing", test::lone_tetrahedron,
                 [](const auto& solid, const auto& simulator) {
                   return does_collapse_edge_improve_metric(solid, edge_of(solid, 0, 1, 0),
                                                            Point<3>{{0.5, 0, 0}}, simulator);
                 },
                 1.0, 0.0},
        // 4 x 2 removed; the four tetrahedra from apex 2 fill the same octahedron.
        FoldCase{"swap_edge", octahedron,
                 [](const auto& solid, const auto& simulator) {
                   return does_swap_edge_improve_metric(solid, edge_of(solid, 0, 1, 0), 2,
                                                        simulator);
                 },
                 8.0, 8.0},
        FoldCase{"swap_edge_with_apex_off_the_ring", octahedron,
                 [](const auto& solid, const auto& simulator) {
                   return does_swap_edge_improve_metric(solid, edge_of(solid, 2, 3, 0), 5,
                                                        simulator);
                 },
                 0.0, 0.0},
        FoldCase{"swap_edge_with_a_ring_of_two", test::lone_tetrahedron,
                 [](const auto& solid, const auto& simulator) {
                   return does_swap_edge_improve_metric(solid, edge_of(solid, 0, 1, 0), 2,
                                                        simulator);
                 },
                 0.0, 0.0},
        // T0 and T1 swapped 2-3 through the facet they share: the three new ones fill both.
        FoldCase{"swap_facet", test::two_tetrahedra,
                 [](const auto& solid, const auto& simulator) {
                   return does_swap_facet_improve_metric(solid, facet_opposite(solid, 0, 0),
                                                         simulator);
                 },
                 3.0, 3.0},
        // Old: the shell (4 x 2); apex 2 lies in no other tetrahedron (T0 and T3 hold it, both
        // in the shell, measured once). New: the swap from apex 2 with the apex at the centre:
        // (P,3,4,1), (0,P,3,4), (P,4,5,1), (0,P,4,5).
        FoldCase{"split_collapse_edge", octahedron,
                 [](const auto& solid, const auto& simulator) {
                   return does_split_collapse_edge_improve_metric(solid, edge_of(solid, 0, 1, 0), 2,
                                                                  Point<3>{{0, 0, 0}}, simulator);
                 },
                 8.0, 4.0},
        // The same with the cap (1, 2, 3, 6), m = 2, on the top facet of T0: the apex's one
        // tetrahedron off the shell joins both sides, reshaped to (1, P, 3, 6), m = 1.
        FoldCase{"split_collapse_edge_with_the_apex_off_the_shell", capped_octahedron,
                 [](const auto& solid, const auto& simulator) {
                   return does_split_collapse_edge_improve_metric(solid, edge_of(solid, 0, 1, 0), 2,
                                                                  Point<3>{{0, 0, 0}}, simulator);
                 },
                 10.0, 5.0},
        // Apex 0 slides onto the shared facet, through to apex 4: the pair is the swap's.
        FoldCase{"split_collapse_facet", test::two_tetrahedra,
                 [](const auto& solid, const auto& simulator) {
                   return does_split_collapse_facet_improve_metric(
                       solid, facet_opposite(solid, 0, 0), simulator);
                 },
                 3.0, 3.0},
        FoldCase{"split_collapse_border_facet_predicts_nothing", test::two_tetrahedra,
                 [](const auto& solid, const auto& simulator) {
                   return does_split_collapse_facet_improve_metric(
                       solid, facet_opposite(solid, 0, 1), simulator);
                 },
                 1.0, 0.0},
        // Apex 1 of the central tetrahedron to the cube centre through facet {2, 4, 7}. Old:
        // central and corner 6 (2 + 1), then the star of 1 without the central one (3 x 1).
        // New: (c, c', 6, P) for the three facet edges, .5 each, then corners 0, 3 and 5 with
        // 1 at P, .5 each.
        FoldCase{"split_collapse_facet_to_a_point", cube_five,
                 [](const auto& solid, const auto& simulator) {
                   return does_split_collapse_facet_improve_metric(
                       solid, facet_opposite(solid, 0, 1), Point<3>{{0.5, 0.5, 0.5}}, simulator);
                 },
                 6.0, 3.0},
        // Opposite edges 0-1 and 2-3 of T0: T0, around both, counts once, then T1 (1 + 2); T0
        // vanishes, T1 is split along 2-3 at P = (.25, .25, .25) into two pieces of .75.
        FoldCase{"split_split_collapse", test::two_tetrahedra,
                 [](const auto& solid, const auto& simulator) {
                   return does_split_split_collapse_edge_improve_metric(
                       solid, edge_of(solid, 0, 1, 0), edge_of(solid, 2, 3, 0),
                       Point<3>{{0.25, 0.25, 0.25}}, simulator);
                 },
                 3.0, 1.5},
        FoldCase{"split_split_collapse_of_a_lone_tetrahedron", test::lone_tetrahedron,
                 [](const auto& solid, const auto& simulator) {
                   return does_split_split_collapse_edge_improve_metric(
                       solid, edge_of(solid, 0, 1, 0), edge_of(solid, 2, 3, 0),
                       Point<3>{{0.25, 0.25, 0.25}}, simulator);
                 },
                 1.0, 0.0}),
    [](const auto& info) { return info.param.name; });

// A swap-edge record with nothing on either side compares (0, 0); with removed tetrahedra but
// nothing new, (old, 0).
TEST(SwapEdgeImprovement, EmptyPredictionsCompareZero) {
  auto mesh = test::two_tetrahedra();
  const RecordingSimulator simulator{mesh->solid};

  const SwapEdgeTetrahedraAfter nothing{0, 0, absl::FixedArray<index_t>(0)};
  detail::does_swap_edge_improve_metric(nothing, simulator);

  SwapEdgeTetrahedraAfter only_removed{0, 2, absl::FixedArray<index_t>(0)};
  only_removed.removed_tetrahedra[0] = 0;
  only_removed.removed_tetrahedra[1] = 1;
  detail::does_swap_edge_improve_metric(only_removed, simulator);

  EXPECT_THAT(simulator.decisions, testing::ElementsAre(std::array<double, 2>{{0.0, 0.0}},
                                                        std::array<double, 2>{{3.0, 0.0}}));
  EXPECT_EQ(simulator.nb_evaluations, 2);
}

TEST(SwapFacetImprovement, BorderFacetHasNoTetrahedronAcross) {
  auto mesh = test::two_tetrahedra();
  const RecordingSimulator simulator{mesh->solid};
  EXPECT_THROW(
      does_swap_facet_improve_metric(mesh->solid, facet_opposite(mesh->solid, 0, 1), simulator),
      std::bad_optional_access);
  EXPECT_TRUE(simulator.decisions.empty());
}

// The second question about the same swap measures only the predicted tetrahedra.
TEST(SwapEdgeImprovement, CachedCallMeasuresOnlyThePrediction) {
  auto mesh = octahedron();
  const RecordingSimulator simulator{mesh->solid};
  const auto edge = edge_of(mesh->solid, 0, 1, 0);

  does_swap_edge_improve_metric(mesh->solid, edge, 2, simulator);
  EXPECT_EQ(simulator.nb_evaluations, 4 + 4);
  does_swap_edge_improve_metric(mesh->solid, edge, 3, simulator);
  EXPECT_EQ(simulator.nb_evaluations, 8 + 4);
}

// The minimum of the volumes: an operation improves when its worst tetrahedron beats the old worst.
class MinimumVolumeSimulator : public TetrahedralSolidImprovementSimulator3D {
 public:
  using TetrahedralSolidImprovementSimulator3D::TetrahedralSolidImprovementSimulator3D;
  std::string metric_name() const override { return "minimum volume"; }
  double combine_metrics(double first, double second) const override {
    return std::min(first, second);
  }
  bool is_improvement(const std::array<double, 2>& old_and_new) const override {
    return old_and_new[1] > old_and_new[0];
  }
  double tetrahedron_metric(const Tetrahedron& tetrahedron) const override {
    return tetrahedron_volume(tetrahedron);
  }
};

//            3               the edge 0-1 (0 below, 1 above, at (0, -.5)) inside the ring
//         /     \            2 = (1, 0), 3 = (0, .05), 4 = (-1, 0), 5 = (0, -1), z = 0; 3 lies
//        4 ----- 2          just above the diagonal 2-4. The fan from 2 keeps the sliver
//         \  01 /            triangle 2-3-4; the fan from 3 has only fat triangles.
//            5
TEST(SwapEdgeImprovement, MinimumFoldRejectsTheSwapThatKeepsASliver) {
  auto mesh =
      oriented_solid({{0, -0.5, -1}, {0, -0.5, 1}, {1, 0, 0}, {0, 0.05, 0}, {-1, 0, 0}, {0, -1, 0}},
                     {{0, 1, 2, 3}, {0, 1, 3, 4}, {0, 1, 4, 5}, {0, 1, 5, 2}});
  const MinimumVolumeSimulator simulator{mesh->solid};
  const auto edge = edge_of(mesh->solid, 0, 1, 0);

  EXPECT_TRUE(does_swap_edge_improve_metric(mesh->solid, edge, 3, simulator));
  EXPECT_FALSE(does_swap_edge_improve_metric(mesh->solid, edge, 2, simulator));
}

//      3                  T0 = (0, 1, 2, 3) at the unit corner (volume 1/6), T1 = (1, 2, 3, 4)
//      |  4               on its facet {1, 2, 3} with 4 = (.5, .8, .8) (volume 1.1/6), and the
//  5 - 0 ---- 2           sliver S = (0, 2, 3, 5) on its facet {0, 2, 3} with 5 = (-.1, .3, .3)
//     /                   (volume .1/6). The edge 0-1 has T0 as its shell; vertex 0 holds the
//    1                    sliver, vertex 1 holds T1.
std::unique_ptr<SolidWithBuilder> sliver_at_the_corner() {
  return oriented_solid({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5, 0.8, 0.8},
                         {-0.1, 0.3, 0.3}},
                        {{0, 1, 2, 3}, {1, 2, 3, 4}, {0, 2, 3, 5}});
}

// A collapse onto a vertex is judged by the tetrahedra it replaces, the removed vertex's star,
// never by the kept vertex's other tetrahedra, which keep their shape.
TEST(CollapseEdgeImprovement, MinimumFoldJudgesTheRemovedVertexStar) {
  auto mesh = sliver_at_the_corner();
  const MinimumVolumeSimulator simulator{mesh->solid};
  const auto edge = edge_of(mesh->solid, 0, 1, 0);

  // Onto 0: T0 goes and T1 shrinks to (0, 2, 3, 4), volume .5/6, worse than the replaced T0 and
  // T1; the sliver at 0 is untouched and says nothing about this collapse.
  EXPECT_FALSE(does_collapse_edge_improve_metric(mesh->solid, edge, 0, simulator));
  // Onto 1: T0 goes and the sliver becomes (1, 2, 3, 5), volume .5/6: an improvement, although
  // T1, kept as it is, stays better than the result.
  EXPECT_TRUE(does_collapse_edge_improve_metric(mesh->solid, edge, 1, simulator));
}

}  // namespace
}  // namespace talvo
