// Point insertion with snapping: a point that coincides with a vertex of the element returns that
// vertex and leaves the solid untouched; any other point splits the element through the
// modifier's virtual operations.
#include "talvo/modifier_solid/tetrahedral_solid_epsilon_modifier.h"

#include <absl/strings/str_cat.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "modifier_test_fixtures.h"
#include "talvo/geometry/distances.h"
#include "talvo/modifier_solid/modifier_solid_exception.h"

namespace talvo {
namespace {

using test::expect_active_consistent;
using test::expect_consistent;

// Everything an insertion could change in the solid and in the modifier's records.
struct SolidSnapshot {
  explicit SolidSnapshot(const TetrahedralSolidModifier& modifier) {
    const TetrahedralSolid<3>& solid = modifier.solid();
    nb_vertices = solid.nb_vertices();
    nb_facets = solid.facets().nb_facets();
    nb_edges = solid.edges().nb_edges();
    for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
      vertices.push_back(test::vertices_of(solid, t));
      for (local_index_t f = 0; f < 4; ++f) {
        adjacents.push_back(solid.polyhedron_adjacent({t, f}));
      }
      active.push_back(modifier.is_tetrahedron_active(t));
    }
  }

  bool operator==(const SolidSnapshot& other) const {
    return nb_vertices == other.nb_vertices && nb_facets == other.nb_facets &&
           nb_edges == other.nb_edges && vertices == other.vertices &&
           adjacents == other.adjacents && active == other.active;
  }

  index_t nb_vertices{0};
  index_t nb_facets{0};
  index_t nb_edges{0};
  std::vector<std::array<index_t, 4>> vertices;
  std::vector<std::optional<index_t>> adjacents;
  std::vector<bool> active;
};

enum class Element { tetrahedron, facet, edge, facet_edge };

// What an insertion returned, whatever its record type.
struct Insertion {
  index_t vertex{NO_ID};
  std::size_t nb_tetrahedra{0};
  std::size_t nb_other_entries{0};  // facets and edges
  std::array<index_t, 2> edge_vertices{{NO_ID, NO_ID}};
};

Insertion summary(const SplitInfo& info) {
  return {info.vertex,
          info.tetrahedra.size(),
          info.facets.size() + info.edges.size(),
          {{NO_ID, NO_ID}}};
}

Insertion summary(const SplitEdgeInfo& info) {
  return {info.vertex, info.first_tetrahedra.size() + info.second_tetrahedra.size(),
          info.first_facets.size() + info.second_facets.size() + info.middle_facets.size() +
              info.first_edges.size() + info.second_edges.size() + info.middle_edges.size(),
          info.edge_vertices};
}

//      3       4 = (1, 1, 1)
//      |     /
//      0 ---- 2      two_tetrahedra: tetrahedron 0, its facet 0 = (1, 3, 2) shared with
//     /              tetrahedron 1, and the shared edge 1-2, which is edge 2 (2 -> 1) of that
//    1               facet
const PolyhedronFacet SHARED_FACET{0, 0};
const PolyhedronFacetEdge SHARED_FACET_EDGE{SHARED_FACET, 2};

Insertion insert(TetrahedralSolidEpsilonModifier& modifier, Element element,
                 const Point<3>& point) {
  const TetrahedralSolid<3>& solid = modifier.solid();
  switch (element) {
    case Element::tetrahedron:
      return summary(modifier.insert_point_in_tetrahedron(0, point));
    case Element::facet:
      return summary(modifier.insert_point_on_facet(SHARED_FACET, point));
    case Element::edge:
      return summary(
          modifier.insert_point_on_edge(solid.edges().edge_from_vertices({1, 2}).value(), point));
    case Element::facet_edge:
      return summary(modifier.insert_point_on_edge(SHARED_FACET_EDGE, point));
  }
  return {};
}

struct SnapCase {
  const char* name;
  Element element;
  index_t anchor;   // the vertex the point is placed near
  Point<3> toward;  // direction of the offset from the anchor, inside the element
  double distance;  // length of the offset
  bool snaps;
  std::size_t nb_split_tetrahedra;  // when it does not snap
};

const Point<3> TETRAHEDRON_CENTROID{{0.25, 0.25, 0.25}};
const Point<3> FACET_CENTROID{{1.0 / 3, 1.0 / 3, 1.0 / 3}};
const Point<3> VERTEX_1{{1, 0, 0}};
const Point<3> VERTEX_2{{0, 1, 0}};

// 5e-7 always snaps, 2e-6 never does. 1.3e-6 along the edge 1-2 is about 9.2e-7 on each of two
// axes: it coincides with vertex 1 for a facet insertion (per-axis test) but is farther than
// 1e-6, so an edge insertion splits.
std::vector<SnapCase> snap_cases() {
  return {
      {"tetrahedron_at_third_vertex", Element::tetrahedron, 2, TETRAHEDRON_CENTROID, 0, true, 4},
      {"tetrahedron_5e7", Element::tetrahedron, 3, TETRAHEDRON_CENTROID, 5e-7, true, 4},
      {"tetrahedron_2e6", Element::tetrahedron, 3, TETRAHEDRON_CENTROID, 2e-6, false, 4},
      {"facet_5e7", Element::facet, 1, FACET_CENTROID, 5e-7, true, 6},
      {"facet_2e6", Element::facet, 1, FACET_CENTROID, 2e-6, false, 6},
      {"facet_1_3e6_along_edge", Element::facet, 1, VERTEX_2, 1.3e-6, true, 6},
      {"edge_5e7_first", Element::edge, 1, VERTEX_2, 5e-7, true, 4},
      {"edge_5e7_second", Element::edge, 2, VERTEX_1, 5e-7, true, 4},
      {"edge_2e6", Element::edge, 1, VERTEX_2, 2e-6, false, 4},
      {"edge_1_3e6", Element::edge, 1, VERTEX_2, 1.3e-6, false, 4},
      {"facet_edge_5e7", Element::facet_edge, 1, VERTEX_2, 5e-7, true, 4},
      {"facet_edge_2e6", Element::facet_edge, 2, VERTEX_1, 2e-6, false, 4},
  };
}

class SnapOrSplit : public testing::TestWithParam<SnapCase> {};

TEST_P(SnapOrSplit, SnapsOnlyWithinTheTolerance) {
  const SnapCase& param = GetParam();
  auto mesh = test::two_tetrahedra();
  const TetrahedralSolid<3>& solid = mesh->solid;
  solid.enable_facets();
  solid.enable_edges();
  TetrahedralSolidEpsilonModifier modifier{solid, mesh->builder};
  const Point<3>& anchor = solid.point(param.anchor);
  const Vector<3> direction = Vector<3>{anchor, param.toward}.normalize();
  const Point<3> point = anchor + direction * param.distance;
  const SolidSnapshot before{modifier};

  const Insertion result = insert(modifier, param.element, point);

  if (param.snaps) {
    EXPECT_EQ(result.vertex, param.anchor);
    EXPECT_EQ(result.nb_tetrahedra, 0);
    EXPECT_EQ(result.nb_other_entries, 0);
    EXPECT_THAT(result.edge_vertices, testing::ElementsAre(NO_ID, NO_ID));
    EXPECT_TRUE(SolidSnapshot{modifier} == before) << "a snapped insertion changed the solid";
  } else {
    EXPECT_EQ(result.vertex, before.nb_vertices);
    EXPECT_EQ(solid.point(result.vertex), point);
    EXPECT_EQ(result.nb_tetrahedra, param.nb_split_tetrahedra);
    EXPECT_GT(result.nb_other_entries, 0);
    expect_active_consistent(modifier);
  }
}

INSTANTIATE_TEST_SUITE_P(TwoTetrahedra, SnapOrSplit, testing::ValuesIn(snap_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

//    3
//    |
//    0 1 ---- 2      vertex 1 only 4e-7 from vertex 0: a point between them coincides with both
TEST(EpsilonInsertion, PointOnBothEndsOfATinyEdgeGivesTheFirst) {
  auto mesh = test::make_solid({{0, 0, 0}, {4e-7, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2, 3}});
  const TetrahedralSolid<3>& solid = mesh->solid;
  solid.enable_edges();
  TetrahedralSolidEpsilonModifier modifier{solid, mesh->builder};
  const Point<3> between{{2e-7, 0, 0}};
  const SolidSnapshot before{modifier};

  EXPECT_EQ(modifier.insert_point_on_edge(solid.edges().edge_from_vertices({0, 1}).value(), between)
                .vertex,
            0);
  // Facet 2 of the tetrahedron lists (3, 1, 0) and its edge 1 runs 1 -> 0, yet the edge form
  // tests the edge store's order, smaller vertex first.
  EXPECT_EQ(modifier.insert_point_on_edge(PolyhedronFacetEdge{{0, 2}, 1}, between).vertex, 0);
  EXPECT_EQ(modifier.insert_point_in_tetrahedron(0, between).vertex, 0);
  // On that facet, vertex 1 comes first.
  EXPECT_EQ(modifier.insert_point_on_facet(PolyhedronFacet{0, 2}, between).vertex, 1);
  EXPECT_TRUE(SolidSnapshot{modifier} == before);
}

// The edge tolerance is strict: a point exactly 1e-6 from vertex 0 along the edge 0-1 (the
// distance computes exactly) splits, the next double towards the vertex snaps.
TEST(EpsilonInsertion, EdgeSnappingIsStrictAtTheTolerance) {
  for (const bool by_facet_edge : {false, true}) {
    for (const bool at_tolerance : {true, false}) {
      SCOPED_TRACE(absl::StrCat(by_facet_edge ? "facet edge" : "edge index",
                                at_tolerance ? ", at 1e-6" : ", just below 1e-6"));
      auto mesh = test::lone_tetrahedron();
      const TetrahedralSolid<3>& solid = mesh->solid;
      solid.enable_edges();
      TetrahedralSolidEpsilonModifier modifier{solid, mesh->builder};
      const Point<3> point{{at_tolerance ? 1e-6 : std::nextafter(1e-6, 0.0), 0, 0}};
      ASSERT_EQ(point_point_distance(point, solid.point(0)) == 1e-6, at_tolerance);

      const SplitEdgeInfo info =
          by_facet_edge
              ? modifier.insert_point_on_edge(
                    solid.polyhedron_facet_edge_from_vertices({0, 1}).value(), point)
              : modifier.insert_point_on_edge(solid.edges().edge_from_vertices({0, 1}).value(),
                                              point);

      if (at_tolerance) {
        EXPECT_EQ(info.vertex, 4);
        EXPECT_EQ(info.first_tetrahedra.size() + info.second_tetrahedra.size(), 2);
        expect_active_consistent(modifier);
      } else {
        EXPECT_EQ(info.vertex, 0);
        EXPECT_TRUE(info.first_tetrahedra.empty());
        EXPECT_EQ(solid.nb_vertices(), 4);
      }
    }
  }
}

TEST(EpsilonInsertion, FacetEdgeWithoutEdgeStoreIsABadOptionalAccess) {
  auto mesh = test::lone_tetrahedron();
  const TetrahedralSolid<3>& solid = mesh->solid;
  TetrahedralSolidEpsilonModifier modifier{solid, mesh->builder};
  const SolidSnapshot before{modifier};
  // Even a point that would snap: the edge is looked up first.
  EXPECT_THROW(modifier.insert_point_on_edge(PolyhedronFacetEdge{{0, 3}, 0}, solid.point(0)),
               std::bad_optional_access);
  EXPECT_THROW(modifier.insert_point_on_edge(PolyhedronFacetEdge{{0, 3}, 0}, Point<3>{{0.5, 0, 0}}),
               std::bad_optional_access);
  EXPECT_TRUE(SolidSnapshot{modifier} == before);
}

// Counts the splits the insertions reach through the virtual interface.
class CountingModifier : public TetrahedralSolidEpsilonModifier {
 public:
  using TetrahedralSolidEpsilonModifier::split_edge;
  using TetrahedralSolidEpsilonModifier::split_facet;
  using TetrahedralSolidEpsilonModifier::TetrahedralSolidEpsilonModifier;

  SplitInfo split_tetrahedron(index_t tetrahedron, const Point<3>& point) override {
    ++nb_tetrahedron_splits;
    return TetrahedralSolidEpsilonModifier::split_tetrahedron(tetrahedron, point);
  }
  SplitFacetInfo split_facet(const PolyhedronFacet& facet, const Point<3>& point) override {
    ++nb_facet_splits;
    return TetrahedralSolidEpsilonModifier::split_facet(facet, point);
  }
  SplitEdgeInfo split_edge(index_t edge, const Point<3>& point) override {
    ++nb_edge_splits;
    return TetrahedralSolidEpsilonModifier::split_edge(edge, point);
  }

  int nb_tetrahedron_splits{0};
  int nb_facet_splits{0};
  int nb_edge_splits{0};
};

TEST(EpsilonInsertion, SplitsGoThroughTheVirtualOperations) {
  auto mesh = test::two_tetrahedra();
  const TetrahedralSolid<3>& solid = mesh->solid;
  solid.enable_edges();
  CountingModifier modifier{solid, mesh->builder};

  modifier.insert_point_in_tetrahedron(0, solid.point(0));
  modifier.insert_point_on_facet(SHARED_FACET, solid.point(3));
  modifier.insert_point_on_edge(SHARED_FACET_EDGE, solid.point(1));
  EXPECT_EQ(modifier.nb_tetrahedron_splits + modifier.nb_facet_splits + modifier.nb_edge_splits, 0);

  modifier.insert_point_in_tetrahedron(1, Point<3>{{0.5, 0.5, 0.5}});
  modifier.insert_point_on_facet(SHARED_FACET, Point<3>{{0.25, 0.25, 0.5}});
  modifier.insert_point_on_edge(solid.polyhedron_facet_edge_from_vertices({1, 2}).value(),
                                Point<3>{{0.5, 0.5, 0}});
  EXPECT_EQ(modifier.nb_tetrahedron_splits, 1);
  EXPECT_EQ(modifier.nb_facet_splits, 1);
  EXPECT_EQ(modifier.nb_edge_splits, 1);
  expect_active_consistent(modifier);
}

// Weights strictly inside (0, 1), summing to 1: a point well inside the element.
template <std::size_t N>
std::array<double, N> inner_weights(std::mt19937& rng) {
  std::uniform_real_distribution<double> draw{0.2, 1.0};
  std::array<double, N> w{};
  double sum = 0;
  for (double& x : w) sum += (x = draw(rng));
  for (double& x : w) x /= sum;
  return w;
}

template <std::size_t N>
Point<3> combine(const TetrahedralSolid<3>& solid, const std::array<index_t, N>& vertices,
                 const std::array<double, N>& weights) {
  Point<3> point;
  for (std::size_t i = 0; i < N; ++i) point += solid.point(vertices[i]) * weights[i];
  return point;
}

// Random insertions on a real mesh, half of them within 5e-7 per axis of a vertex of the chosen
// element (so also closer than 1e-6): those return that vertex and add nothing, the others
// split. The solid stays consistent throughout and after the clean.
TEST(EpsilonInsertion, RandomInsertionsOnARealMesh) {
  constexpr unsigned SEED = 20240611;
  auto mesh = test::real_mesh("cube_1e3");
  const TetrahedralSolid<3>& solid = mesh->solid;
  solid.enable_facets();
  solid.enable_edges();
  TetrahedralSolidEpsilonModifier modifier{solid, mesh->builder};
  std::mt19937 rng{SEED};
  std::uniform_real_distribution<double> jitter{-5e-7, 5e-7};
  int nb_snapped = 0;
  for (int step = 0; step < 300; ++step) {
    SCOPED_TRACE(absl::StrCat("seed=", SEED, " step=", step));
    const auto active = test::active_tetrahedra(modifier);
    const index_t t = active[std::uniform_int_distribution<std::size_t>{0, active.size() - 1}(rng)];
    const PolyhedronFacet facet{t, static_cast<local_index_t>(rng() % 4)};
    const PolyhedronFacetEdge edge{facet, static_cast<local_index_t>(rng() % 3)};
    const auto facet_vertices = solid.polyhedron_facet_vertices(facet);
    const auto edge_vertices = solid.polyhedron_facet_edge_vertices(edge);
    const bool near_vertex = rng() % 2 == 0;
    const index_t nb_vertices = solid.nb_vertices();
    const index_t nb_tetrahedra = solid.nb_polyhedra();
    index_t anchor = NO_ID;
    Point<3> point;
    const auto near = [&](index_t vertex) {
      anchor = vertex;
      return solid.point(vertex) + Vector<3>{{{jitter(rng), jitter(rng), jitter(rng)}}};
    };
    Insertion result;
    switch (rng() % 3) {
      case 0:
        point = near_vertex
                    ? near(solid.polyhedron_vertex({t, static_cast<local_index_t>(rng() % 4)}))
                    : combine(solid, test::vertices_of(solid, t), inner_weights<4>(rng));
        result = summary(modifier.insert_point_in_tetrahedron(t, point));
        break;
      case 1:
        point = near_vertex ? near(facet_vertices[rng() % 3])
                            : combine(solid,
                                      std::array<index_t, 3>{facet_vertices[0], facet_vertices[1],
                                                             facet_vertices[2]},
                                      inner_weights<3>(rng));
        result = summary(modifier.insert_point_on_facet(facet, point));
        break;
      default:
        point = near_vertex ? near(edge_vertices[rng() % 2])
                            : combine(solid, edge_vertices, inner_weights<2>(rng));
        result = summary(modifier.insert_point_on_edge(edge, point));
        break;
    }
    if (near_vertex) {
      ++nb_snapped;
      EXPECT_EQ(result.vertex, anchor);
      EXPECT_EQ(result.nb_tetrahedra, 0);
      EXPECT_EQ(solid.nb_vertices(), nb_vertices);
      EXPECT_EQ(solid.nb_polyhedra(), nb_tetrahedra);
    } else {
      EXPECT_EQ(result.vertex, nb_vertices);
      EXPECT_GT(result.nb_tetrahedra, 0);
    }
  }
  EXPECT_GT(nb_snapped, 100);
  expect_active_consistent(modifier);
  modifier.clean();
  expect_consistent(solid);
}

}  // namespace
}  // namespace talvo

namespace talvo {
namespace {

// Located insertion: the point goes in on the element it lies on (inside a tetrahedron, on a
// facet, on an edge of the border line x = y = 0), a point at a vertex gives that vertex, and a
// point outside changes nothing. Seeds are deliberately far from the points.
TEST(EpsilonInsertion, InsertPointLocatesTheElementFirst) {
  auto mesh = test::real_mesh("cube_1e3");
  const TetrahedralSolid<3>& solid = mesh->solid;
  solid.enable_edges();
  TetrahedralSolidEpsilonModifier modifier{solid, mesh->builder};
  EXPECT_THROW(modifier.insert_point(Point<3>{{0.5, 0.5, 0.5}}, solid.nb_polyhedra()),
               TalvoCommonModifierSolidException);
  EXPECT_THROW(modifier.insert_point(Point<3>{{std::nan(""), 0.5, 0.5}}, 0),
               TalvoCommonModifierSolidException);

  const SolidSnapshot untouched{modifier};
  EXPECT_FALSE(modifier.insert_point(Point<3>{{1.5, 0.5, 0.5}}, 0).has_value());
  const std::optional<SplitInfo> at_vertex = modifier.insert_point(solid.point(7), 0);
  ASSERT_TRUE(at_vertex.has_value());
  EXPECT_EQ(at_vertex->vertex, 7u);
  EXPECT_TRUE(at_vertex->tetrahedra.empty());
  EXPECT_TRUE(SolidSnapshot{modifier} == untouched);

  // A border edge on the line x = y = 0: its midpoint lies exactly on it.
  std::optional<std::array<index_t, 2>> line_edge;
  for (index_t e = 0; e < solid.edges().nb_edges() && !line_edge; ++e) {
    const auto ends = solid.edges().edge_vertices(e);
    const auto on_line = [&](index_t v) {
      return solid.point(v).value(0) == 0 && solid.point(v).value(1) == 0;
    };
    if (on_line(ends[0]) && on_line(ends[1])) {
      line_edge = ends;
    }
  }
  ASSERT_TRUE(line_edge.has_value());
  const std::array<index_t, 4> tetrahedron = test::vertices_of(solid, solid.nb_polyhedra() / 2);
  const auto facet = solid.polyhedron_facet_vertices({solid.nb_polyhedra() / 3, 0});
  const std::vector<Point<3>> points{
      combine(solid, tetrahedron, {0.25, 0.25, 0.25, 0.25}),
      combine(solid, std::array<index_t, 3>{facet[0], facet[1], facet[2]}, {0.2, 0.3, 0.5}),
      solid.edge_barycenter(*line_edge)};
  for (const Point<3>& point : points) {
    SCOPED_TRACE(point.string());
    const index_t nb_vertices = solid.nb_vertices();
    const std::optional<SplitInfo> inserted = modifier.insert_point(point, 0);
    ASSERT_TRUE(inserted.has_value());
    EXPECT_EQ(inserted->vertex, nb_vertices);
    EXPECT_EQ(solid.point(inserted->vertex), point);
    EXPECT_FALSE(inserted->tetrahedra.empty());
    expect_active_consistent(modifier);
  }
  // The edge split replaced the line edge by its two halves.
  EXPECT_FALSE(solid.polyhedron_around_edge(*line_edge).has_value());
  modifier.clean();
  expect_consistent(solid);
}

TEST(EpsilonInsertion, InsertPointNeedsTheEdgeStore) {
  auto mesh = test::real_mesh("cube_1e3");
  TetrahedralSolidEpsilonModifier modifier{mesh->solid, mesh->builder};
  EXPECT_THROW(modifier.insert_point(Point<3>{{0.5, 0.5, 0.5}}, 0),
               TalvoCommonModifierSolidException);
  EXPECT_EQ(modifier.solid().nb_vertices(), mesh->solid.nb_vertices());
}

}  // namespace
}  // namespace talvo
