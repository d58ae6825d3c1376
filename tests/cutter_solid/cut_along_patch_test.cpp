// Cuts along planar patches: the patch becomes a union of mesh facets. Every cut on a real mesh
// is checked with one shared set of invariants (consistency before and after clean, volume,
// patch area, flatness, each front edge in one patch facet and every other patch edge in two).
#include "talvo/cutter_solid/cut_along_patch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/strings/str_cat.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "modifier_solid/modifier_test_fixtures.h"
#include "patch_cut_loops.h"
#include "patch_split_point.h"
#include "talvo/geometry/distances.h"
#include "talvo/geometry/measures.h"

namespace talvo {
namespace {

using Pair = std::array<index_t, 2>;

Pair sorted(index_t a, index_t b) { return a < b ? Pair{a, b} : Pair{b, a}; }

// A real mesh with its stores enabled, a modifier on it and its volume before any cut.
struct CutFixture {
  explicit CutFixture(const std::string& name) : mesh(test::real_mesh(name)) {
    mesh->solid.enable_facets();
    mesh->solid.enable_edges();
    modifier = std::make_unique<TetrahedralSolidModifier>(mesh->solid, mesh->builder);
    volume = test::total_volume(mesh->solid);
  }
  const TetrahedralSolid<3>& solid() const { return mesh->solid; }
  Triangle<3> triangle(index_t a, index_t b, index_t c) const {
    return {solid().point(a), solid().point(b), solid().point(c)};
  }

  std::unique_ptr<test::SolidWithBuilder> mesh;
  std::unique_ptr<TetrahedralSolidModifier> modifier;
  double volume{0};
};

template <typename Exception, typename Call>
std::optional<Exception> caught(Call&& call) {
  try {
    call();
  } catch (const Exception& error) {
    return error;
  }
  return std::nullopt;
}

template <typename Mappings>
void expect_sorted_unique_sources(const Mappings& mappings) {
  for (const auto& mapping : mappings) {
    EXPECT_TRUE(std::adjacent_find(mapping.old_elements.begin(), mapping.old_elements.end(),
                                   [](index_t a, index_t b) { return a >= b; }) ==
                mapping.old_elements.end());
  }
}

// The invariants of a finished cut. `fronts` are the vertex cycles of the patch border before
// the cut; `area` the patch area. Cleans the solid last (every index is stale afterwards).
void expect_conformal_patch(CutFixture& fixture, const CutAlongPatchInfo& info,
                            const Triangle<3>& macro,
                            const std::vector<std::vector<index_t>>& fronts, double area) {
  const TetrahedralSolid<3>& solid = fixture.solid();
  TetrahedralSolidModifier& modifier = *fixture.modifier;
  test::expect_active_consistent(modifier);
  const auto alive = [&](index_t t) { return modifier.is_tetrahedron_active(t); };
  EXPECT_NEAR(test::total_volume(solid, alive), fixture.volume, 1e-9 * fixture.volume);

  const Plane plane = macro.plane().value();
  // Areas projected onto the plane: the patch vertices may lie up to 1e-6 off it, which tilts
  // the facets through them by more than round-off; projected, the facets tile the patch exactly
  // and an overlap or a fold counts twice.
  double patch_area = 0;
  std::map<Pair, int> facets_on_edge;
  for (const MultiMapping<index_t>& patch : info.patch_facets) {
    ASSERT_TRUE(modifier.is_facet_active(patch.new_element));
    const PolyhedronFacetVertices vertices = solid.facets().facet_vertices(patch.new_element);
    const Vector<3> side0{solid.point(vertices[0]), solid.point(vertices[1])};
    const Vector<3> side1{solid.point(vertices[0]), solid.point(vertices[2])};
    patch_area += std::fabs(side0.cross(side1).dot(plane.normal())) / 2;
    for (local_index_t i = 0; i < 3; ++i) {
      EXPECT_LE(point_plane_distance(solid.point(vertices[i]), plane), 1e-6);
      ++facets_on_edge[sorted(vertices[i], vertices[(i + 1) % 3])];
    }
  }
  EXPECT_NEAR(patch_area, area, 1e-9 * std::max(1.0, area));

  std::map<Pair, int> front_edges;
  for (const std::vector<index_t>& front : fronts) {
    for (std::size_t i = 0; i < front.size(); ++i) {
      const index_t a = modifier.updated_vertex(front[i]).value();
      const index_t b = modifier.updated_vertex(front[(i + 1) % front.size()]).value();
      if (a != b) {
        ++front_edges[sorted(a, b)];
      }
    }
  }
  for (const auto& [edge, count] : front_edges) {
    EXPECT_EQ(facets_on_edge[edge], 1) << "front edge " << edge[0] << " " << edge[1];
  }
  for (const auto& [edge, count] : facets_on_edge) {
    if (!front_edges.count(edge)) {
      EXPECT_EQ(count, 2) << "patch edge " << edge[0] << " " << edge[1];
    }
  }
  expect_sorted_unique_sources(info.patch_facets);
  expect_sorted_unique_sources(info.facets);
  expect_sorted_unique_sources(info.edges);
  EXPECT_TRUE(info.degenerate_edges.empty());

  modifier.clean();
  test::expect_consistent(solid);
}

// The border of a union of facets, as half-edge cycles following the facets' own orientation:
// every half-edge whose reverse is not in the union. Empty when the border pinches at a vertex.
std::vector<std::vector<index_t>> border_cycles(const TetrahedralSolid<3>& solid,
                                                const std::vector<index_t>& facets) {
  std::map<Pair, int> half_edges;
  for (const index_t facet : facets) {
    const PolyhedronFacetVertices v = solid.facets().facet_vertices(facet);
    for (local_index_t i = 0; i < 3; ++i) {
      ++half_edges[{v[i], v[(i + 1) % 3]}];
    }
  }
  std::map<index_t, index_t> next;
  for (const auto& [edge, count] : half_edges) {
    if (!half_edges.count({edge[1], edge[0]})) {
      if (next.count(edge[0])) {
        return {};
      }
      next[edge[0]] = edge[1];
    }
  }
  std::vector<std::vector<index_t>> cycles;
  while (!next.empty()) {
    std::vector<index_t> cycle{next.begin()->first};
    for (index_t v = next.begin()->second; v != cycle.front(); v = next.at(v)) {
      cycle.push_back(v);
    }
    for (const index_t v : cycle) {
      next.erase(v);
    }
    cycles.push_back(cycle);
  }
  return cycles;
}

// The border facets on the face z = 0 of the unit cube around `vertex`, `rings` rings deep.
std::vector<index_t> bottom_facets_around(const TetrahedralSolid<3>& solid, index_t vertex,
                                          int rings) {
  std::vector<index_t> reached{vertex};
  std::vector<index_t> facets;
  for (int ring = 0; ring < rings; ++ring) {
    std::vector<index_t> frontier = reached;
    for (const index_t v : frontier) {
      for (const PolyhedronVertex& around : solid.polyhedra_around_vertex(v)) {
        for (const PolyhedronFacet& border : solid.polyhedron_facets_on_border(around.polyhedron_id)) {
          const PolyhedronFacetVertices corners = solid.polyhedron_facet_vertices(border);
          const bool bottom = std::all_of(corners.begin(), corners.end(), [&](index_t c) {
            return solid.point(c).value(2) == 0.0;
          });
          if (!bottom || std::find(corners.begin(), corners.end(), v) == corners.end()) {
            continue;
          }
          const index_t facet = solid.facets().facet_from_vertices(corners).value();
          if (std::find(facets.begin(), facets.end(), facet) == facets.end()) {
            facets.push_back(facet);
            for (const index_t c : corners) {
              if (std::find(reached.begin(), reached.end(), c) == reached.end()) {
                reached.push_back(c);
              }
            }
          }
        }
      }
    }
  }
  return facets;
}

double facets_area(const TetrahedralSolid<3>& solid, const std::vector<index_t>& facets) {
  double area = 0;
  for (const index_t facet : facets) {
    const PolyhedronFacetVertices v = solid.facets().facet_vertices(facet);
    area += triangle_area(Triangle<3>{solid.point(v[0]), solid.point(v[1]), solid.point(v[2])});
  }
  return area;
}

// An inner vertex of the bottom face, well inside it.
index_t bottom_inner_vertex(const TetrahedralSolid<3>& solid) {
  for (index_t v = 0; v < solid.nb_vertices(); ++v) {
    const Point<3>& p = solid.point(v);
    if (p.value(2) == 0.0 && std::fabs(p.value(0) - 0.5) < 0.2 && std::fabs(p.value(1) - 0.5) < 0.2) {
      return v;
    }
  }
  return NO_ID;
}

std::vector<FrontCycle> to_fronts(const std::vector<std::vector<index_t>>& cycles) {
  std::vector<FrontCycle> fronts;
  for (const std::vector<index_t>& cycle : cycles) {
    fronts.emplace_back(cycle);
  }
  return fronts;
}

// ---- The stopping rules of the loops ----

TEST(PatchCutLoops, RefusedItemsAreRetriedAfterProgressAndLeftOnesReturned) {
  // Item 1 can go only once item 2 has; item 3 never goes; item 4 needs nothing.
  std::vector<int> done;
  const auto attempt = [&](int item) {
    if (item == 4) {
      return internal::Attempt::dropped;
    }
    const bool ready = item == 2 || (item == 1 && !done.empty());
    if (!ready) {
      return internal::Attempt::refused;
    }
    done.push_back(item);
    return internal::Attempt::progress;
  };
  const std::deque<int> left = internal::retry_until_no_progress(std::deque<int>{1, 3, 2, 4}, attempt);
  EXPECT_THAT(done, testing::ElementsAre(2, 1));
  EXPECT_THAT(left, testing::ElementsAre(3));
  EXPECT_TRUE(internal::retry_until_no_progress(std::deque<int>{}, attempt).empty());
}

TEST(PatchCutLoops, FinishingOnTheLastAllowedStepSucceeds) {
  for (const std::size_t needed : {0u, 1u, 5u}) {
    SCOPED_TRACE(needed);
    std::size_t steps = 0;
    EXPECT_TRUE(internal::run_within_steps(5, [&] { return steps == needed; }, [&] { ++steps; }));
  }
  std::size_t steps = 0;
  EXPECT_FALSE(internal::run_within_steps(5, [&] { return steps == 6; }, [&] { ++steps; }));
  EXPECT_EQ(steps, 5u);
}

// ---- The split point of a crossing edge ----

TEST(PatchSplitPoint, EveryKindOfIntersection) {
  const Point<3> a{{0, 0, 0}}, b{{1, 0, 0}}, c{{0, 1, 0}};
  const Triangle<3> macro{a, b, c};
  const Point<3> below{{0.25, 0.25, -1}}, above{{0.25, 0.25, 1}};
  const Segment<3> crossing{below, above};
  const Point<3> middle{{0.25, 0.25, 0}};
  using Kind = internal::PatchSplitPoint::Kind;

  const auto split = internal::patch_split_point({middle}, crossing, macro);
  EXPECT_EQ(split.kind, Kind::split);
  EXPECT_EQ(split.point, middle);
  const auto without_point =
      internal::patch_split_point({INTERSECTION_TYPE::incorrect}, crossing, macro);
  EXPECT_EQ(without_point.kind, Kind::incorrect);
  // The platform never attaches a point to this kind; the branch still checks it.
  const auto with_point =
      internal::patch_split_point({INTERSECTION_TYPE::incorrect, middle}, crossing, macro);
  EXPECT_EQ(with_point.kind, Kind::split);
  const Point<3> off{{0.25, 0.25, 0.5}};
  for (const auto& [type, message] :
       {std::pair{INTERSECTION_TYPE::intersect, "[CutAlongFacet::prepare] Incorrect computation of point (0.25 0.25 0.5)"},
        std::pair{INTERSECTION_TYPE::incorrect, "[CutAlongFacet::prepare] Incorrect computation of point(0.25 0.25 0.5)"}}) {
    const auto error = caught<TalvoCommonCutterSolidException>(
        [&, type = type] { internal::patch_split_point({type, off}, Segment<3>{off, above}, macro); });
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(), message);
    EXPECT_EQ(error->type(), ExceptionType::internal);
    EXPECT_EQ(std::any_cast<Point<3>>(error->data()), off);
  }

  const Point<3> in0{{0.1, 0.1, 0}}, in1{{0.2, 0.1, 0}}, lifted0{{0.1, 0.1, 1}},
      lifted1{{0.2, 0.1, 1}};
  EXPECT_EQ(internal::patch_split_point({INTERSECTION_TYPE::parallel}, Segment<3>{in0, in1}, macro).kind,
            Kind::skip);
  EXPECT_EQ(internal::patch_split_point({INTERSECTION_TYPE::parallel}, Segment<3>{in0, lifted1}, macro).kind,
            Kind::parallel_outside);
  // No intersection found: the plane decides.
  EXPECT_EQ(internal::patch_split_point({INTERSECTION_TYPE::none}, crossing, macro).point, middle);
  const Point<3> far_below{{5, 5, -1}}, far_above{{5, 5, 1}};
  const auto too_far = caught<TalvoCommonCutterSolidException>([&] {
    internal::patch_split_point({INTERSECTION_TYPE::none}, Segment<3>{far_below, far_above}, macro);
  });
  ASSERT_TRUE(too_far);
  EXPECT_STREQ(too_far->what(),
               "[CutAlongPatch::process_prepare] Segment-Plane intersection point is too far from "
               "MacroTriangle");
  const auto beside = internal::patch_split_point({INTERSECTION_TYPE::none},
                                                  Segment<3>{lifted0, lifted1}, macro);
  EXPECT_EQ(beside.kind, Kind::split);
  EXPECT_NEAR(beside.point.value(2), 1, 1e-12);
}

// ---- Argument checks: nothing changes ----

TEST(CutAlongPatch, InvalidArgumentsThrowBeforeAnyChange) {
  CutFixture fixture{"cube_1e3"};
  const TetrahedralSolid<3>& solid = fixture.solid();
  const index_t centre = bottom_inner_vertex(solid);
  const std::vector<std::vector<index_t>> ring =
      border_cycles(solid, bottom_facets_around(solid, centre, 1));
  ASSERT_EQ(ring.size(), 1u);
  const Point<3> o{{-1, -1, 0}}, x{{3, -1, 0}}, y{{-1, 3, 0}}, lifted{{-1, 3, 0.5}};
  const Triangle<3> bottom{o, x, y};
  // Two ring vertices apart around a fan are joined by no edge.
  std::vector<index_t> with_gap = ring[0];
  with_gap.erase(with_gap.begin() + 1);
  struct Case {
    const char* name;
    std::vector<std::vector<index_t>> fronts;
    Triangle<3> macro;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no front", {}, bottom,
       "[FindAndCutAlongPatchImpl] Given boundary edges do not define a patch with an inside"},
      {"vertex off the triangle", {ring[0]}, Triangle<3>{o, x, lifted},
       absl::StrCat("[FindAndCutAlongPatchImpl] Front 0 holds vertex ", ring[0][0],
                    ", which is off the MacroTriangle")},
      {"no such vertex", {{ring[0][0], ring[0][1], 999999}}, bottom,
       "[FindAndCutAlongPatchImpl] Front 0 holds vertex 999999, which is not a vertex of the "
       "solid"},
      {"missing edge", {with_gap}, bottom,
       absl::StrCat("[FindAndCutAlongPatchImpl] Front 0 joins vertices ", with_gap[0], " and ",
                    with_gap[1], ", which no mesh edge joins")},
      {"hole running like the outer front", {ring[0], ring[0]}, bottom,
       "[FindAndCutAlongPatchImpl] Front 1 runs the same way as the outer front: a hole must run "
       "the other way"},
  };
  const index_t nb_polyhedra = solid.nb_polyhedra();
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const auto error = caught<TalvoCommonCutterSolidException>(
        [&] { cut_along_patch(solid, *fixture.modifier, to_fronts(test.fronts), test.macro); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->what(), test.message);
    EXPECT_EQ(error->type(), ExceptionType::data);
    EXPECT_EQ(solid.nb_polyhedra(), nb_polyhedra);
  }
  auto plain = test::real_mesh("cube_1e3");
  TetrahedralSolidModifier plain_modifier{plain->solid, plain->builder};
  const auto disabled = caught<TalvoCommonCutterSolidException>([&] {
    cut_along_patch(plain->solid, plain_modifier, to_fronts({{0, 1, 2}}), bottom);
  });
  ASSERT_TRUE(disabled);
  EXPECT_STREQ(disabled->what(),
               "[FindAndCutAlongPatchImpl] The solid's facets and edges must be enabled");
}

// ---- Patches made of existing facets: no split ----

TEST(CutAlongPatch, ExistingInnerFacetIsTheWholePatch) {
  CutFixture fixture{"cube_1e3"};
  const TetrahedralSolid<3>& solid = fixture.solid();
  index_t facet = NO_ID;
  for (index_t t = 0; t < solid.nb_polyhedra() && facet == NO_ID; ++t) {
    if (!solid.is_polyhedron_facet_on_border({t, 0})) {
      facet = solid.facets().facet_from_vertices(solid.polyhedron_facet_vertices({t, 0})).value();
    }
  }
  const PolyhedronFacetVertices v = solid.facets().facet_vertices(facet);
  const OwnerTriangle<3> macro{solid.point(v[0]), solid.point(v[1]), solid.point(v[2])};
  const index_t nb_polyhedra = solid.nb_polyhedra();
  const CutAlongPatchInfo info =
      cut_along_patch(solid, *fixture.modifier, to_fronts({{v[0], v[1], v[2]}}), macro);
  EXPECT_THAT(info.patch_facets, testing::ElementsAre(MultiMapping<index_t>{facet, {facet}}));
  EXPECT_EQ(solid.nb_polyhedra(), nb_polyhedra);
  EXPECT_TRUE(info.tetrahedra.empty());
  EXPECT_TRUE(info.edges.empty());
  expect_conformal_patch(fixture, info, macro, {{v[0], v[1], v[2]}}, triangle_area(macro));
}

TEST(CutAlongPatch, DiskAndAnnulusOnTheBorderFace) {
  CutFixture disk_fixture{"cube_1e4"};
  const TetrahedralSolid<3>& solid = disk_fixture.solid();
  const index_t centre = bottom_inner_vertex(solid);
  ASSERT_NE(centre, NO_ID);
  const std::vector<index_t> inner = bottom_facets_around(solid, centre, 1);
  const std::vector<index_t> outer = bottom_facets_around(solid, centre, 3);
  const std::vector<std::vector<index_t>> ring = border_cycles(solid, inner);
  const std::vector<std::vector<index_t>> disk = border_cycles(solid, outer);
  ASSERT_EQ(ring.size(), 1u);
  ASSERT_EQ(disk.size(), 1u);
  const Point<3> o{{-1, -1, 0}}, x{{3, -1, 0}}, y{{-1, 3, 0}};
  const OwnerTriangle<3> bottom{o, x, y};

  const CutAlongPatchInfo info = cut_along_patch(solid, *disk_fixture.modifier, to_fronts(disk), bottom);
  EXPECT_EQ(info.patch_facets.size(), outer.size());
  EXPECT_TRUE(info.tetrahedra.empty());
  expect_conformal_patch(disk_fixture, info, bottom, disk, facets_area(solid, outer));

  // The same disk with the inner ring as a hole, which runs the other way round.
  CutFixture annulus_fixture{"cube_1e4"};
  const std::vector<index_t> hole(ring[0].rbegin(), ring[0].rend());
  const std::vector<std::vector<index_t>> fronts{disk[0], hole};
  const CutAlongPatchInfo annulus =
      cut_along_patch(annulus_fixture.solid(), *annulus_fixture.modifier, to_fronts(fronts), bottom);
  EXPECT_EQ(annulus.patch_facets.size(), outer.size() - inner.size());
  expect_conformal_patch(annulus_fixture, annulus, bottom, fronts,
                         facets_area(solid, outer) - facets_area(solid, inner));
}

// A vertex 5e-7 above the plane z = 0, inside the front (0, 1, 2), is a patch vertex: its edge
// down to 5, which meets the plane 2e-6 from it, is not split (that split would only add a
// vertex a hair away, joined to it by facets tilted out of the plane).
//
//   2              4 = (0.3, 0.3, 1) above 3, 5 = (2.3, 2.3, -0.5) below and aside;
//   | \            every tetrahedron is a triangle of the fan (0, 1, 3), (1, 2, 3), (2, 0, 3)
//   |  3           coned to 4 or to 5
//   0 --- 1
TEST(CutAlongPatch, VertexWithinTheToleranceIsAPatchVertexAndItsEdgesStayWhole) {
  auto mesh = test::make_solid(
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.3, 0.3, 5e-7}, {0.3, 0.3, 1}, {2.3, 2.3, -0.5}},
      {{0, 1, 3, 4}, {1, 2, 3, 4}, {2, 0, 3, 4}, {1, 0, 3, 5}, {2, 1, 3, 5}, {0, 2, 3, 5}});
  TetrahedralSolid<3>& solid = mesh->solid;
  solid.enable_facets();
  solid.enable_edges();
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  const OwnerTriangle<3> macro{solid.point(0), solid.point(1), solid.point(2)};
  const CutAlongPatchInfo info = cut_along_patch(solid, modifier, to_fronts({{0, 1, 2}}), macro);
  EXPECT_TRUE(info.tetrahedra.empty());
  EXPECT_TRUE(info.edges.empty());
  std::vector<std::array<index_t, 3>> facets;
  for (const MultiMapping<index_t>& facet : info.patch_facets) {
    const PolyhedronFacetVertices v = solid.facets().facet_vertices(facet.new_element);
    std::array<index_t, 3> sorted_vertices{v[0], v[1], v[2]};
    std::sort(sorted_vertices.begin(), sorted_vertices.end());
    facets.push_back(sorted_vertices);
  }
  EXPECT_THAT(facets, testing::UnorderedElementsAre(std::array<index_t, 3>{0, 1, 3},
                                                    std::array<index_t, 3>{1, 2, 3},
                                                    std::array<index_t, 3>{0, 2, 3}));
  test::expect_active_consistent(modifier);
}

// ---- Triangles of mesh vertices: sides as paths, inside as a patch ----

// The vertex nearest to `target`.
index_t nearest_vertex(const TetrahedralSolid<3>& solid, const Point<3>& target) {
  index_t nearest = 0;
  for (index_t v = 1; v < solid.nb_vertices(); ++v) {
    if (point_point_distance(solid.point(v), target) <
        point_point_distance(solid.point(nearest), target)) {
      nearest = v;
    }
  }
  return nearest;
}

// The front the patch stage received: the side chains, followed to their current vertices.
std::vector<index_t> side_chain(const TetrahedralSolidModifier& modifier,
                                const CutAlongTriangleInfo& cut) {
  std::vector<index_t> chain;
  for (const CutAlongPathInfo& side : cut.sides) {
    for (std::size_t i = 0; i + 1 < side.vertices.size(); ++i) {
      const index_t vertex = modifier.updated_vertex(side.vertices[i].new_element).value();
      if (chain.empty() || chain.back() != vertex) {
        chain.push_back(vertex);
      }
    }
  }
  return chain;
}

// Cuts the triangle and checks every invariant; returns the number of patch facets.
std::size_t expect_triangle_cut(CutFixture& fixture, const std::array<index_t, 3>& corners) {
  const OwnerTriangle<3> macro{fixture.solid().point(corners[0]), fixture.solid().point(corners[1]),
                               fixture.solid().point(corners[2])};
  const CutAlongTriangleInfo cut =
      cut_along_triangle(fixture.solid(), *fixture.modifier, corners[0], corners[1], corners[2]);
  const std::size_t nb_facets = cut.patch.patch_facets.size();
  expect_conformal_patch(fixture, cut.patch, macro, {side_chain(*fixture.modifier, cut)},
                         triangle_area(macro));
  return nb_facets;
}

class LargeTriangle : public testing::TestWithParam<std::string> {};

TEST_P(LargeTriangle, AcrossTheCubeGivesHundredsOfPatchFacets) {
  CutFixture fixture{GetParam()};
  const std::array<index_t, 3> corners{nearest_vertex(fixture.solid(), Point<3>{{0.05, 0.05, 0.1}}),
                                       nearest_vertex(fixture.solid(), Point<3>{{0.95, 0.2, 0.8}}),
                                       nearest_vertex(fixture.solid(), Point<3>{{0.2, 0.95, 0.6}})};
  EXPECT_GT(expect_triangle_cut(fixture, corners), 100u);
}

INSTANTIATE_TEST_SUITE_P(Cubes, LargeTriangle, testing::Values("cube_1e4", "cube_1e5"));

TEST(CutAlongTriangle, OnTheBorderFaceTheBorderFacetsAreThePatch) {
  CutFixture fixture{"cube_1e3"};
  const std::array<index_t, 3> corners{nearest_vertex(fixture.solid(), Point<3>{{0, 0, 0}}),
                                       nearest_vertex(fixture.solid(), Point<3>{{1, 0.2, 0}}),
                                       nearest_vertex(fixture.solid(), Point<3>{{0.3, 1, 0}})};
  const index_t nb_polyhedra = fixture.solid().nb_polyhedra();
  EXPECT_GT(expect_triangle_cut(fixture, corners), 10u);
  EXPECT_GT(nb_polyhedra, 0u);
}

TEST(CutAlongTriangle, DegenerateTriangleThrowsBeforeAnyChange) {
  CutFixture fixture{"cube_1e3"};
  const auto error = caught<TalvoCommonCutterSolidException>(
      [&] { cut_along_triangle(fixture.solid(), *fixture.modifier, 3, 3, 7); });
  ASSERT_TRUE(error);
  EXPECT_STREQ(error->what(), "[cut_along_triangle] Given triangle is degenerate");
  const auto missing = caught<TalvoCommonCutterSolidException>(
      [&] { cut_along_triangle(fixture.solid(), *fixture.modifier, 3, 999999, 7); });
  ASSERT_TRUE(missing);
  EXPECT_STREQ(missing->what(), "[cut_along_triangle] Given vertex 999999 does not exist");
}

// Triangles of cube_1e4 whose fronts crowd within the tolerance (side vertices a few 1e-6
// apart, a split point within 1e-6 of a side vertex's chord): the chord test of the closing
// apex refuses the only facet the mesh offers, which the last resort then takes.
class CrowdedFront : public testing::TestWithParam<std::array<index_t, 3>> {};

TEST_P(CrowdedFront, StillCloses) {
  CutFixture fixture{"cube_1e4"};
  expect_triangle_cut(fixture, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cube1e4, CrowdedFront,
                         testing::Values(std::array<index_t, 3>{318, 1371, 1711},
                                         std::array<index_t, 3>{1931, 1080, 1310}));

// Triangles of cube_1e3 with a side through mesh edges up to rounding (its segment passes
// within about 1e-16 of edges next to the earlier sides' vertices). Split as facets (at the
// crossing, or 1e-10 inside the facet when the split there is refused), those crossings would
// leave the edges whole a hair from the side vertices; the prepare stage would then split them
// next to those vertices and the front would fold back between the twins.
class SideThroughEdges : public testing::TestWithParam<std::array<index_t, 3>> {};

TEST_P(SideThroughEdges, Closes) {
  CutFixture fixture{"cube_1e3"};
  expect_triangle_cut(fixture, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cube1e3, SideThroughEdges,
                         testing::Values(std::array<index_t, 3>{5, 224, 92},
                                         std::array<index_t, 3>{4, 182, 255},
                                         std::array<index_t, 3>{298, 182, 162},
                                         std::array<index_t, 3>{182, 11, 175}));

class RandomTriangles : public testing::TestWithParam<std::string> {};

TEST_P(RandomTriangles, OfRandomVerticesEndConformal) {
  constexpr unsigned seed = 1804;
  SCOPED_TRACE(absl::StrCat("seed ", seed));
  std::mt19937 random{seed};
  int cut = 0;
  for (int attempt = 0; attempt < 40 && cut < 12; ++attempt) {
    CutFixture fixture{GetParam()};
    std::uniform_int_distribution<index_t> vertex(0, fixture.solid().nb_vertices() - 1);
    const std::array<index_t, 3> corners{vertex(random), vertex(random), vertex(random)};
    const Triangle<3> triangle = fixture.triangle(corners[0], corners[1], corners[2]);
    if (triangle_area(triangle) < 1e-3) {
      continue;
    }
    SCOPED_TRACE(absl::StrCat("triangle ", corners[0], " ", corners[1], " ", corners[2]));
    try {
      expect_triangle_cut(fixture, corners);
      ++cut;
    } catch (const std::bad_optional_access&) {
      // A side leaves the L-shape: no path, nothing changed.
    } catch (const CutPathException&) {
      // A side the path cut could not make conformal (along the notch's border): the patch
      // stage is not reached.
    } catch (const CutPatchException& error) {
      ADD_FAILURE() << "patch cut stopped: " << error.reason;
    }
  }
  EXPECT_GE(cut, 5);
}

INSTANTIATE_TEST_SUITE_P(Meshes, RandomTriangles, testing::Values("cube_1e3", "lshape_1e3"));

}  // namespace
}  // namespace talvo
