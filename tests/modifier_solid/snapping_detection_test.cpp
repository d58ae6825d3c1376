// Snapping detection on polyhedra, polyhedron facets and facet edges: which local vertex a point
// coincides with, in which local numbering, and with which tolerance.
#include "talvo/modifier_solid/snapping_detection.h"

#include <absl/strings/str_cat.h>
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include "modifier_test_fixtures.h"
#include "talvo/basic/tetrahedron_conventions.h"

namespace talvo {
namespace {

using detail::snapping_detection;

// Offsets from a vertex, with whether the platform's coincidence test (every coordinate within
// 1e-6) accepts them.
struct Offset {
  const char* name;
  std::array<double, 3> delta;
  bool coincides;
};

const std::vector<Offset>& offsets() {
  static const std::vector<Offset> table{
      {"exact", {{0, 0, 0}}, true},
      {"5e-7", {{5e-7, -5e-7, 5e-7}}, true},
      // 1.56e-6 away, but within 1e-6 on every axis: a box test, not a distance test.
      {"9e-7_each_axis", {{9e-7, 9e-7, -9e-7}}, true},
      {"2e-6_one_axis", {{0, 2e-6, 0}}, false},
  };
  return table;
}

Point<3> shifted(const Point<3>& point, const std::array<double, 3>& delta) {
  return point + Vector<3>{delta};
}

//      3
//      |
//      0 ---- 2      lone_tetrahedron: every vertex, every offset
//     /
//    1
TEST(SnappingDetection, PolyhedronGivesTheCoincidingLocalVertex) {
  auto mesh = test::lone_tetrahedron();
  const TetrahedralSolid<3>& solid = mesh->solid;
  for (const Offset& offset : offsets()) {
    for (local_index_t local = 0; local < 4; ++local) {
      SCOPED_TRACE(absl::StrCat(offset.name, " vertex ", local));
      const Point<3> point =
          shifted(solid.point(solid.polyhedron_vertex({0, local})), offset.delta);
      const std::optional<local_index_t> expected =
          offset.coincides ? std::optional<local_index_t>{local} : std::nullopt;
      EXPECT_EQ(snapping_detection<3>(solid, 0, point), expected);
    }
  }
  EXPECT_EQ(snapping_detection<3>(solid, 0, Point<3>{{0.25, 0.25, 0.25}}), std::nullopt);
}

// The facet form numbers the facet's own vertices (facet-table order), which differs from the
// polyhedron-local numbering on every facet but facet 3; the vertex opposite never snaps.
TEST(SnappingDetection, FacetGivesTheFacetLocalIndex) {
  auto mesh = test::lone_tetrahedron();
  const TetrahedralSolid<3>& solid = mesh->solid;
  const Offset& near = offsets()[1];
  const Offset& away = offsets()[3];
  for (local_index_t f = 0; f < 4; ++f) {
    const PolyhedronFacet facet{0, f};
    for (local_index_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(absl::StrCat("facet ", f, " facet vertex ", i));
      const index_t vertex = solid.polyhedron_facet_vertex({facet, i});
      ASSERT_EQ(vertex, TETRAHEDRON_FACET_VERTICES[f][i]);  // vertex v is local v here
      EXPECT_EQ(snapping_detection<3>(solid, facet, shifted(solid.point(vertex), near.delta)), i);
      EXPECT_EQ(snapping_detection<3>(solid, facet, shifted(solid.point(vertex), away.delta)),
                std::nullopt);
    }
    const Point<3>& opposite = solid.point(solid.polyhedron_vertex({0, f}));
    EXPECT_EQ(snapping_detection<3>(solid, facet, opposite), std::nullopt) << "facet " << int{f};
  }
}

TEST(SnappingDetection, FacetEdgeGivesZeroForItsFirstVertexAndOneForItsSecond) {
  auto mesh = test::lone_tetrahedron();
  const TetrahedralSolid<3>& solid = mesh->solid;
  const Offset& near = offsets()[2];
  for (local_index_t f = 0; f < 4; ++f) {
    for (local_index_t e = 0; e < 3; ++e) {
      SCOPED_TRACE(absl::StrCat("facet ", f, " edge ", e));
      const PolyhedronFacetEdge edge{{0, f}, e};
      const auto vertices = solid.polyhedron_facet_edge_vertices(edge);
      const index_t third =
          solid.polyhedron_facet_vertex({{0, f}, static_cast<local_index_t>((e + 2) % 3)});
      EXPECT_EQ(snapping_detection<3>(solid, edge, shifted(solid.point(vertices[0]), near.delta)),
                0);
      EXPECT_EQ(snapping_detection<3>(solid, edge, shifted(solid.point(vertices[1]), near.delta)),
                1);
      EXPECT_EQ(snapping_detection<3>(solid, edge, solid.point(third)), std::nullopt);
    }
  }
}

//    3
//    |
//    0 1 ---- 2      vertex 1 only 4e-7 from vertex 0: a point between them coincides with both,
//                    and the first in local order wins in every form
TEST(SnappingDetection, PointCoincidingWithTwoVerticesGivesTheFirst) {
  auto mesh = test::make_solid({{0, 0, 0}, {4e-7, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2, 3}});
  const TetrahedralSolid<3>& solid = mesh->solid;
  ASSERT_EQ(test::vertices_of(solid, 0), (std::array<index_t, 4>{0, 1, 2, 3}));
  const Point<3> between{{2e-7, 0, 0}};

  EXPECT_EQ(snapping_detection<3>(solid, 0, between), 0);
  // Facet 2 lists (3, 1, 0): vertex 1 comes first there.
  EXPECT_EQ(snapping_detection<3>(solid, PolyhedronFacet{0, 2}, between), 1);
  // Edge 0 of facet 3 runs 0 -> 1; edge 1 of facet 2 runs 1 -> 0, so there vertex 1 is first.
  EXPECT_EQ(snapping_detection<3>(solid, PolyhedronFacetEdge{{0, 3}, 0}, between), 0);
  EXPECT_EQ(snapping_detection<3>(solid, PolyhedronFacetEdge{{0, 2}, 1}, between), 0);
}

}  // namespace
}  // namespace talvo
