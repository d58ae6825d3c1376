// Split-collapse operations: the records they return, their agreement with their predictions on
// drawn solids and real meshes, their failures, and derived modifiers taking part.
#include <algorithm>
#include <array>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <absl/strings/str_cat.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "improvement_drawn_solids.h"
#include "split_collapse_test_support.h"
#include "talvo/modifier_solid/modifier_solid_exception.h"
#include "talvo/modifier_solid/one_ring.h"
#include "talvo/modifier_solid/tetrahedra_after.h"
#include "talvo/modifier_solid/validity.h"

namespace talvo::test {
namespace {

using ::testing::ElementsAreArray;

// Checks operations that split an edge or a facet and then collapse the new vertex, first on small
// solids with results worked out by hand, then on random candidates in real meshes. The usual path
// is to compute the expected tetrahedra and a snapshot of the geometry on the unchanged solid, run
// the operation, and compare the solid and the returned record with them. The order matters, since
// the operation changes the solid that the prediction reads. A recording modifier keeps the
// results of the inner splits and collapses, from which the hand-made cases rebuild the expected
// record; the helper here contributes the replaced ids, in mapping order and with repeats kept.
std::vector<index_t> replaced_by(const SplitEdgeInfo::Mappings& mappings) {
  std::vector<index_t> old;
  for (const auto& mapping : mappings) {
    old.push_back(mapping.old_element);
  }
  return old;
}

// The parts are joined in the order given and nothing is sorted or merged. The tests compare the
// result element by element, so they also fix the order of the ids in the returned record.
std::vector<index_t> concatenated(std::vector<std::vector<index_t>> parts) {
  std::vector<index_t> all;
  for (const auto& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// Octahedron, edge 0-1 into apex 2 at the apex's own point: the edge disappears as in a swap
// from 2. The split halves holding 2 form the collapse's shell.
TEST(SplitCollapseEdge, AtTheApexPointActsAsASwapFromTheApex) {
  auto mesh = octahedron();
  const TetrahedralSolid<3>& solid = mesh->solid;
  RecordingModifier modifier{solid, mesh->builder};
  const auto edge = edge_of(solid, 0, 1, 0);
  ASSERT_TRUE(is_split_collapse_edge_valid(solid, edge, 2));
  // With no point given, the operation ends at the apex's own position, so this is where the
  // merged vertex is expected.
  const Point<3> apex_point = solid.point(2);
  const SplitCollapseEdgeTetrahedraAfter after =
      tetrahedra_after_split_collapse_edge(solid, edge, 2);
  // Taken before the operation, because the comparison needs the geometry as it was and the next
  // call changes it.
  const GeometryBefore before{modifier};

  const SplitCollapseInfo info = modifier.split_collapse_edge(edge, 2);

  EXPECT_EQ(info.apex, 2);
  ASSERT_EQ(modifier.edge_splits.size(), 1);
  ASSERT_EQ(modifier.collapses.size(), 1);
  const SplitEdgeInfo& split = modifier.edge_splits[0];
  const CollapseEdgeInfo& collapse = modifier.collapses[0];
  EXPECT_EQ(info.vertex, collapse.vertex.new_element);
  // The collapse runs from the apex to the new vertex: the apex is the first merged vertex.
  EXPECT_THAT(collapse.vertex.old_elements, testing::ElementsAre(2, split.vertex));
  // The record lists the collapse's removals first, then the tetrahedra replaced by the split,
  // first halves before second halves: 4 + 4 + 4 = 12 entries here. Ids may therefore repeat.
  EXPECT_THAT(info.removed_tetrahedra,
              ElementsAreArray(
                  concatenated({collapse.removed_tetrahedra, replaced_by(split.first_tetrahedra),
                                replaced_by(split.second_tetrahedra)})));
  EXPECT_THAT(info.modified_tetrahedra, ElementsAreArray(collapse.modified_tetrahedra));
  // Each tetrahedron around the edge is listed once per half.
  for (index_t t = 0; t < 4; ++t) {
    EXPECT_EQ(std::count(info.removed_tetrahedra.begin(), info.removed_tetrahedra.end(), t), 2)
        << t;
  }
  // The collapse removes the tetrahedra that hold both the apex and the new vertex: two of the
  // four around the edge contain vertex 2, and each was cut in two.
  EXPECT_EQ(collapse.removed_tetrahedra.size(), 4);
  expect_created_as_predicted(modifier, before, predicted_change(after), info, apex_point);
  // The split turns 4 tetrahedra into 8 halves and the collapse removes 4 of them.
  EXPECT_EQ(active_tetrahedra(modifier).size(), 4);
  // The filter is needed because replaced tetrahedra are still stored in the solid and would be
  // counted as well.
  EXPECT_NEAR(total_volume(solid, [&](index_t t) { return modifier.is_tetrahedron_active(t); }),
              8.0 / 6, 1e-12);
  expect_active_consistent(modifier);
}

// Cube of five, apex 1 of the central tetrahedron onto the cube centre through facet {2, 4, 7}:
// the central tetrahedron and corner 6 are replaced, corners 0, 3 and 5 follow vertex 1, and
// the cube loses its corner at 1: 3 new tetrahedra and 3 reshaped ones of 6 x volume .5 each.
TEST(SplitCollapseFacet, ApexSlidesThroughTheFacet) {
  auto mesh = cube_five();
  const TetrahedralSolid<3>& solid = mesh->solid;
  // Enabled before the modifier is built, so the compound operation also has to carry the stored
  // facets and edges through both of its steps.
  solid.enable_facets();
  solid.enable_edges();
  RecordingModifier modifier{solid, mesh->builder};
  const PolyhedronFacet facet = facet_opposite(solid, 0, 1);
  const Point<3> centre{{0.5, 0.5, 0.5}};
  ASSERT_TRUE(is_split_collapse_facet_valid(solid, facet, centre));
  const SplitCollapseTetrahedraAfter after =
      tetrahedra_after_split_collapse_facet(solid, facet, centre);
  const GeometryBefore before{modifier};

  const SplitCollapseInfo info = modifier.split_collapse_facet(facet, centre);

  EXPECT_EQ(info.apex, 1);
  ASSERT_EQ(modifier.facet_splits.size(), 1);
  ASSERT_EQ(modifier.collapses.size(), 1);
  const CollapseEdgeInfo& collapse = modifier.collapses[0];
  std::vector<index_t> split_olds;
  for (const auto& mapping : modifier.facet_splits[0].tetrahedra) {
    split_olds.push_back(mapping.old_element);
  }
  // Tetrahedra 0 and 4 lie on either side of the facet and each is cut in three, so each old id
  // appears three times.
  EXPECT_THAT(split_olds, ElementsAreArray({0, 0, 0, 4, 4, 4}));
  EXPECT_THAT(collapse.vertex.old_elements,
              testing::ElementsAre(1, modifier.facet_splits[0].vertex));
  // Nine entries in all: the three thirds of tetrahedron 0, which join the apex to the new vertex
  // and go in the collapse, then the six old ids of the split.
  EXPECT_THAT(info.removed_tetrahedra,
              ElementsAreArray(concatenated({collapse.removed_tetrahedra, split_olds})));
  EXPECT_THAT(info.modified_tetrahedra, ElementsAreArray(collapse.modified_tetrahedra));
  expect_created_as_predicted(modifier, before, predicted_change(after), info, centre);
  // Six tetrahedra of volume 0.5 / 6 each give 0.5. The volume drops here because the apex is a
  // corner of the cube and moves inwards.
  EXPECT_NEAR(total_volume(solid, [&](index_t t) { return modifier.is_tetrahedron_active(t); }),
              0.5, 1e-12);
  expect_active_consistent(modifier);
}

// Two tetrahedra, apex 0 onto the shared facet at its own point: the same three tetrahedra as
// the 2-3 swap of that facet.
TEST(SplitCollapseFacet, AtTheApexPointActsAsAFacetSwap) {
  auto mesh = two_tetrahedra();
  const TetrahedralSolid<3>& solid = mesh->solid;
  RecordingModifier modifier{solid, mesh->builder};
  const PolyhedronFacet facet = facet_opposite(solid, 0, 0);
  ASSERT_TRUE(is_split_collapse_facet_valid(solid, facet));
  const Point<3> apex_point = solid.point(0);
  const SplitCollapseTetrahedraAfter after = tetrahedra_after_split_collapse_facet(solid, facet);
  const GeometryBefore before{modifier};

  const SplitCollapseInfo info = modifier.split_collapse_facet(facet);

  EXPECT_EQ(info.apex, 0);
  expect_created_as_predicted(modifier, before, predicted_change(after), info, apex_point);
  // The facet split cuts the two tetrahedra into six, and the collapse removes the three that hold
  // the apex, which leaves the three on the other side.
  EXPECT_EQ(active_tetrahedra(modifier).size(), 3);
  expect_active_consistent(modifier);
}

// Cube of five, opposite edges 1-2 and 4-7 of the central tetrahedron at the cube centre: the
// central tetrahedron vanishes and each corner is cut in two.
TEST(SplitSplitCollapse, OppositeEdgesOfOneTetrahedron) {
  auto mesh = cube_five();
  const TetrahedralSolid<3>& solid = mesh->solid;
  RecordingModifier modifier{solid, mesh->builder};
  const auto edge0 = edge_of(solid, 1, 2, 0);
  const auto edge1 = edge_of(solid, 4, 7, 0);
  const Point<3> centre{{0.5, 0.5, 0.5}};
  const TetrahedraAfter after = tetrahedra_after_split_split_collapse(solid, edge0, edge1, centre);
  // Collected while both edges still exist. The prediction is assembled by hand below from the new
  // tetrahedra it lists and this set of touched ones.
  const auto touched = detail::split_split_collapse_polyhedra(solid, edge0, edge1);
  const GeometryBefore before{modifier};

  const SplitCollapseInfo info = modifier.split_split_collapse(edge0, edge1, centre);

  // No existing vertex plays the apex: the two vertices merged are both created by the operation.
  EXPECT_EQ(info.apex, NO_ID);
  ASSERT_EQ(modifier.edge_splits.size(), 2);
  ASSERT_EQ(modifier.collapses.size(), 1);
  const SplitEdgeInfo& first = modifier.edge_splits[0];
  const SplitEdgeInfo& second = modifier.edge_splits[1];
  // The splits follow the order of the arguments. The second edge was given through tetrahedron 0,
  // which the first split replaces, and it must still be found and split between 4 and 7.
  EXPECT_THAT(first.edge_vertices, testing::ElementsAre(1, 2));
  EXPECT_THAT(second.edge_vertices, testing::ElementsAre(4, 7));
  // The collapse runs from the first new vertex to the second.
  EXPECT_THAT(modifier.collapses[0].vertex.old_elements,
              testing::ElementsAre(first.vertex, second.vertex));
  // The second split also replaces the two halves of the central tetrahedron made by the first, so
  // this list holds ids that did not exist before the call.
  EXPECT_THAT(info.removed_tetrahedra,
              ElementsAreArray(concatenated(
                  {modifier.collapses[0].removed_tetrahedra, replaced_by(first.first_tetrahedra),
                   replaced_by(first.second_tetrahedra), replaced_by(second.first_tetrahedra),
                   replaced_by(second.second_tetrahedra)})));
  PredictedChange predicted;
  for (const ModifiedTetrahedron& entry : after.tetrahedra) {
    predicted.new_tetrahedra.push_back(entry.tetrahedron);
  }
  predicted.removed.insert(touched.polyhedra.begin(), touched.polyhedra.end());
  expect_created_as_predicted(modifier, before, predicted, info, centre);
  // The four corners cut in two make 8. The central tetrahedron ends up in four quarters, each
  // holding both new vertices, and the collapse removes them all.
  EXPECT_EQ(active_tetrahedra(modifier).size(), 8);
  expect_active_consistent(modifier);
}

// Apex 4 is not on a tetrahedron around edge 0-1 (which only tetrahedron 0 holds): no edge
// would join 4 to the split's new vertex, so the call is refused before the split.
TEST(SplitCollapseEdge, ApexOffTheEdgeIsRefusedBeforeTheSplit) {
  auto mesh = two_tetrahedra();
  const TetrahedralSolid<3>& solid = mesh->solid;
  RecordingModifier modifier{solid, mesh->builder};
  // A split would add a vertex, so an unchanged count at the end shows that nothing was started
  // before the refusal.
  const index_t nb_vertices = solid.nb_vertices();

  EXPECT_THAT(
      [&] { modifier.split_collapse_edge(edge_of(solid, 0, 1, 0), 4, Point<3>{{0.5, 0, 0}}); },
      ::testing::ThrowsMessage<TalvoCommonModifierSolidException>(::testing::StrEq(
          "[TetrahedralSolidModifier::split_collapse_edge] Apex 4 is not in the one ring of "
          "edge (0, 1)")));
  EXPECT_TRUE(modifier.edge_splits.empty());
  EXPECT_TRUE(modifier.collapses.empty());
  EXPECT_EQ(solid.nb_vertices(), nb_vertices);
  EXPECT_EQ(active_tetrahedra(modifier).size(), 2);
  expect_active_consistent(modifier);
}

// A derived modifier whose split_edge refuses to work: the compound operation stops there.
class RefusingSplitModifier : public TetrahedralSolidModifier {
 public:
  using TetrahedralSolidModifier::split_edge;
  using TetrahedralSolidModifier::TetrahedralSolidModifier;
  // It throws before touching the solid, which lets the test require an unchanged one. Declaring
  // this overload would hide any others of the same name in the base class, hence the
  // using-declaration above.
  SplitEdgeInfo split_edge(const PolyhedronFacetEdge&, const Point<3>&) override {
    throw std::runtime_error("refused");
  }
};

TEST(SplitCollapseEdge, GoesThroughTheDerivedSplit) {
  auto mesh = octahedron();
  RefusingSplitModifier modifier{mesh->solid, mesh->builder};
  const index_t nb_vertices = mesh->solid.nb_vertices();
  // The exception can only come from the override, so it shows that the compound operation calls
  // the virtual split. The same modifier serves for the second call because the first left the
  // solid as it was.
  EXPECT_THROW(modifier.split_collapse_edge(edge_of(mesh->solid, 0, 1, 0), 2), std::runtime_error);
  EXPECT_THROW(modifier.split_split_collapse(edge_of(mesh->solid, 0, 1, 0),
                                             edge_of(mesh->solid, 2, 3, 0), Point<3>{}),
               std::runtime_error);
  EXPECT_EQ(mesh->solid.nb_vertices(), nb_vertices);
  EXPECT_EQ(active_tetrahedra(modifier).size(), 4);
}

// ---- Real meshes ----

enum class Kind { edge, edge_to_point, facet, facet_to_point, split_split };

// The result becomes part of a test name, so it must be unique for each kind and hold only
// letters, digits and underscores.
std::string kind_name(Kind kind) {
  switch (kind) {
    case Kind::edge:
      return "edge";
    case Kind::edge_to_point:
      return "edge_to_point";
    case Kind::facet:
      return "facet";
    case Kind::facet_to_point:
      return "facet_to_point";
    case Kind::split_split:
      return "split_split";
  }
  return "";
}

// Everything one attempt needs: the operation's elements, drawn at random around an active
// tetrahedron.
struct Candidate {
  index_t tetrahedron{NO_ID};
  PolyhedronFacetEdge edge;
  PolyhedronFacetEdge other_edge;  // opposite `edge` in the tetrahedron (split_split)
  PolyhedronFacet facet;
  // Stays NO_ID for split_split, which tells apply_and_compare that there is no apex position to
  // copy.
  index_t apex{NO_ID};
  // Filled for every kind but ignored by the two forms that take no point, edge and facet.
  Point<3> point;
};

Candidate draw_candidate(const TetrahedralSolidModifier& modifier, Kind kind, std::mt19937& rng) {
  const TetrahedralSolid<3>& solid = modifier.solid();
  Candidate c;
  std::uniform_int_distribution<index_t> any_tetrahedron{0, solid.nb_polyhedra() - 1};
  // Redrawing until an active one comes up gives each active tetrahedron the same chance. At least
  // one must be active, or the loop does not end.
  do {
    c.tetrahedron = any_tetrahedron(rng);
  } while (!modifier.is_tetrahedron_active(c.tetrahedron));
  const auto local = [&rng](int n) {
    return static_cast<local_index_t>(std::uniform_int_distribution<int>{0, n - 1}(rng));
  };
  const auto vertices = solid.polyhedron_vertices(c.tetrahedron);
  // The fraction of the way from the apex to the middle of the edge or facet. Staying at or below
  // 0.6 keeps the target short of that middle, where the tetrahedra around it would be flattened.
  const double towards = std::uniform_real_distribution<double>{0.1, 0.6}(rng);
  switch (kind) {
    case Kind::edge:
    case Kind::edge_to_point: {
      // The six edges each belong to two of the four facets, so the twelve possible draws give
      // every edge the same chance.
      c.edge = PolyhedronFacetEdge{{c.tetrahedron, local(4)}, local(3)};
      const auto edge_vertices = solid.polyhedron_facet_edge_vertices(c.edge);
      // Around a border edge the ring is open and the prediction fans from the apex across the
      // gap between the ring's ends, which the operation does not fill: keep the apex at an end
      // there.
      const EdgeOneRing ring =
          internal::one_ring_vertices(solid, edge_vertices, solid.polyhedra_around_edge(c.edge));
      if (ring.closed) {
        c.apex = ring.vertices[std::uniform_int_distribution<std::size_t>{
            0, ring.vertices.size() - 1}(rng)];
      } else {
        c.apex = local(2) == 0 ? ring.vertices.front() : ring.vertices.back();
      }
      const Point<3> middle = (solid.point(edge_vertices[0]) + solid.point(edge_vertices[1])) / 2.0;
      c.point = solid.point(c.apex) + (middle - solid.point(c.apex)) * towards;
      break;
    }
    case Kind::facet:
    case Kind::facet_to_point: {
      c.facet = PolyhedronFacet{c.tetrahedron, local(4)};
      // Facet i of a tetrahedron is the one opposite local vertex i, so the facet's own index also
      // gives the apex.
      c.apex = solid.polyhedron_vertex({c.tetrahedron, c.facet.facet_id});
      const Point<3> middle = solid.polyhedron_facet_barycenter(c.facet);
      c.point = solid.point(c.apex) + (middle - solid.point(c.apex)) * towards;
      break;
    }
    case Kind::split_split: {
      const local_index_t a = local(4);
      // The offset added to a is 1, 2 or 3, so b always differs from a. For a = 2 and a draw of 1,
      // b = (2 + 1 + 1) % 4 = 0.
      const local_index_t b = (a + 1 + local(3)) % 4;
      std::array<index_t, 2> others;
      std::size_t n = 0;
      // Exactly two indices remain, which fills the array and gives the opposite edge: with a = 2
      // and b = 0 they are 1 and 3.
      for (local_index_t i = 0; i < 4; ++i) {
        if (i != a && i != b) {
          others[n++] = vertices[i];
        }
      }
      // Any two vertices of a tetrahedron are joined by an edge, so both lookups find one.
      c.edge = solid.polyhedron_facet_edge_from_vertices({vertices[a], vertices[b]}, c.tetrahedron)
                   .value();
      c.other_edge = solid.polyhedron_facet_edge_from_vertices(others, c.tetrahedron).value();
      c.point = centroid(solid, {vertices[0], vertices[1], vertices[2], vertices[3]});
      break;
    }
  }
  return c;
}

// Each case must pass the same arguments as the matching call in apply_and_compare; otherwise the
// check would accept a different operation from the one applied.
bool is_valid(const TetrahedralSolid<3>& solid, Kind kind, const Candidate& c) {
  switch (kind) {
    case Kind::edge:
      return is_split_collapse_edge_valid(solid, c.edge, c.apex);
    case Kind::edge_to_point:
      return is_split_collapse_edge_valid(solid, c.edge, c.apex, c.point);
    case Kind::facet:
      return is_split_collapse_facet_valid(solid, c.facet);
    case Kind::facet_to_point:
      return is_split_collapse_facet_valid(solid, c.facet, c.point);
    case Kind::split_split:
      return is_split_split_collapse_valid(solid, c.edge, c.other_edge, c.point);
  }
  return false;
}

// Predicts, applies and compares one valid candidate.
void apply_and_compare(RecordingModifier& modifier, Kind kind, const Candidate& c) {
  const TetrahedralSolid<3>& solid = modifier.solid();
  const GeometryBefore before{modifier};
  // The apex's position is copied: the prediction of the point-less forms refers to it.
  const Point<3> apex_point = c.apex == NO_ID ? Point<3>{} : solid.point(c.apex);
  switch (kind) {
    case Kind::edge: {
      const auto after = tetrahedra_after_split_collapse_edge(solid, c.edge, c.apex);
      // Reduced to the predicted change before the operation runs, since the prediction can refer
      // to points of the solid that the call is about to modify.
      const PredictedChange predicted = predicted_change(after);
      const SplitCollapseInfo info = modifier.split_collapse_edge(c.edge, c.apex);
      EXPECT_EQ(info.apex, c.apex);
      expect_created_as_predicted(modifier, before, predicted, info, apex_point);
      break;
    }
    case Kind::edge_to_point: {
      const auto after = tetrahedra_after_split_collapse_edge(solid, c.edge, c.apex, c.point);
      const PredictedChange predicted = predicted_change(after);
      const SplitCollapseInfo info = modifier.split_collapse_edge(c.edge, c.apex, c.point);
      // In the forms with a point, the merged vertex is expected at the given point instead of the
      // apex's position.
      expect_created_as_predicted(modifier, before, predicted, info, c.point);
      break;
    }
    case Kind::facet: {
      const auto after = tetrahedra_after_split_collapse_facet(solid, c.facet);
      const PredictedChange predicted = predicted_change(after);
      const SplitCollapseInfo info = modifier.split_collapse_facet(c.facet);
      EXPECT_EQ(info.apex, c.apex);
      expect_created_as_predicted(modifier, before, predicted, info, apex_point);
      break;
    }
    case Kind::facet_to_point: {
      const auto after = tetrahedra_after_split_collapse_facet(solid, c.facet, c.point);
      const PredictedChange predicted = predicted_change(after);
      const SplitCollapseInfo info = modifier.split_collapse_facet(c.facet, c.point);
      expect_created_as_predicted(modifier, before, predicted, info, c.point);
      break;
    }
    case Kind::split_split: {
      const auto after =
          tetrahedra_after_split_split_collapse(solid, c.edge, c.other_edge, c.point);
      // As for the prediction, the touched tetrahedra must be read before the call replaces them.
      const auto touched = detail::split_split_collapse_polyhedra(solid, c.edge, c.other_edge);
      PredictedChange predicted;
      for (const ModifiedTetrahedron& entry : after.tetrahedra) {
        predicted.new_tetrahedra.push_back(entry.tetrahedron);
      }
      predicted.removed.insert(touched.polyhedra.begin(), touched.polyhedra.end());
      const SplitCollapseInfo info = modifier.split_split_collapse(c.edge, c.other_edge, c.point);
      EXPECT_EQ(info.apex, NO_ID);
      expect_created_as_predicted(modifier, before, predicted, info, c.point);
      break;
    }
  }
}

class SplitCollapseOnRealMeshes : public testing::TestWithParam<std::tuple<std::string, Kind>> {};

// Random candidates (fixed seed) until a number of them passed the validity check; every applied
// one must create what it predicted, and the solid must stay consistent throughout.
TEST_P(SplitCollapseOnRealMeshes, ValidOperationsCreateTheirPrediction) {
  const auto& [name, kind] = GetParam();
  auto mesh = real_mesh(name);
  mesh->solid.enable_facets();
  mesh->solid.enable_edges();
  // One modifier serves for all attempts, so later candidates are drawn on a solid already changed
  // by the earlier ones and still holding replaced tetrahedra.
  RecordingModifier modifier{mesh->solid, mesh->builder};
  constexpr unsigned SEED = 20240607;
  std::mt19937 rng{SEED};
  int applied = 0;
  // Ten successes end the loop early and 400 draws bound it when few candidates are valid. The
  // expectation after the loop fails if the draws run out first.
  for (int attempt = 0; attempt < 400 && applied < 10; ++attempt) {
    SCOPED_TRACE(absl::StrCat("seed=", SEED, " attempt=", attempt));
    const Candidate candidate = draw_candidate(modifier, kind, rng);
    // A refused candidate leaves the solid unchanged, but the generator has moved on, so the next
    // attempt draws another one.
    if (!is_valid(mesh->solid, kind, candidate)) {
      continue;
    }
    apply_and_compare(modifier, kind, candidate);
    expect_active_consistent(modifier);
    // Stops at the first failure, because further operations on a wrong solid would only bury the
    // useful message. Failed expectations count here too, not only assertions.
    if (HasFailure()) {
      return;
    }
    ++applied;
  }
  EXPECT_GE(applied, 10);
  // The clean drops the replaced tetrahedra, so the last check can cover the whole solid and not
  // just its active part.
  modifier.clean();
  expect_consistent(mesh->solid);
}

INSTANTIATE_TEST_SUITE_P(Meshes, SplitCollapseOnRealMeshes,
                         testing::Combine(testing::Values("cube_1e3", "lshape_1e3"),
                                          testing::Values(Kind::edge, Kind::edge_to_point,
                                                          Kind::facet, Kind::facet_to_point,
                                                          Kind::split_split)),
                         [](const auto& info) {
                           // Two meshes and five kinds give ten tests, with names such as
                           // cube_1e3_edge_to_point.
                           return std::get<0>(info.param) + "_" +
                                  kind_name(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace talvo::test
