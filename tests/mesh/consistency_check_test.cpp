// The checker finds each kind of damage on a real mesh, and only where it was done.
#include "talvo/mesh/consistency_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "support/mesh_fixtures.h"
#include "talvo/mesh/mesh_io.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"

namespace talvo {
namespace {

using testing::HasSubstr;

// An inner facet of the mesh: the first facet with a neighbour.
PolyhedronFacet inner_facet(const SolidMesh<3>& solid) {
  // The scan goes by polyhedron and then by facet, so the same mesh gives the same facet on each
  // run. A mesh without any adjacency gives a default constructed facet, which callers do not
  // check for, so they need a mesh with at least one glued pair.
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    for (local_index_t f = 0; f < 4; ++f) {
      if (solid.polyhedron_adjacent({t, f})) {
        return {t, f};
      }
    }
  }
  return {};
}

// One kind of damage and the text that must appear in the report for it. The match is on a
// substring, so a damage may cause further messages without failing its case.
struct DamageCase {
  const char* name;
  // The solid and the builder refer to the same mesh: the first is for looking up ids, the second
  // for changing them.
  std::function<void(TetrahedralSolid<3>&, TetrahedralSolidBuilder<3>&)> damage;
  // Polyhedra reported dead to the checker (none when empty).
  std::function<bool(index_t)> alive;
  const char* expected;
};

class ConsistencyCheckTest : public testing::TestWithParam<DamageCase> {};

TEST_P(ConsistencyCheckTest, ReportsTheDamage) {
  TetrahedralSolid<3> solid;
  test::load_test_solid("cube_1e3", solid);
  solid.enable_facets();
  solid.enable_edges();
  // An empty report means no problem was found. Checking this before the damage is done ensures
  // that what is reported later comes from the damage, and the ASSERT stops the test if the loaded
  // mesh is already at fault.
  ASSERT_EQ(check_solid_consistency(solid), "");
  TetrahedralSolidBuilder<3> builder{solid};
  GetParam().damage(solid, builder);
  // The predicate comes into play here and not in the check above, so cases that merely declare a
  // polyhedron dead need no change to the mesh.
  const std::string report = check_solid_consistency(solid, GetParam().alive);
  EXPECT_THAT(report, HasSubstr(GetParam().expected)) << report;
}

// The name of each case becomes part of the test name, so it must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Damages, ConsistencyCheckTest,
    testing::Values(
        DamageCase{"one_way_adjacency",
                   [](TetrahedralSolid<3>& solid, TetrahedralSolidBuilder<3>& builder) {
                     // One side of the pair is cleared, so the neighbour still points at a facet
                     // that now claims to be on the border.
                     builder.unset_polyhedron_adjacent(inner_facet(solid));
                   },
                   {},
                   "which points back at the border"},
        DamageCase{"unglued_shared_facet",
                   [](TetrahedralSolid<3>& solid, TetrahedralSolidBuilder<3>& builder) {
                     const PolyhedronFacet facet = inner_facet(solid);
                     // The facet on the other side has to be fetched before either link is
                     // cleared, because it is found through the adjacency that the next call
                     // removes.
                     const PolyhedronFacet across = solid.polyhedron_adjacent_facet(facet).value();
                     builder.unset_polyhedron_adjacent(facet);
                     builder.unset_polyhedron_adjacent(across);
                   },
                   {},
                   "but are not glued to each other"},
        DamageCase{"adjacency_to_a_polyhedron_without_the_facet",
                   [](TetrahedralSolid<3>& solid, TetrahedralSolidBuilder<3>& builder) {
                     const PolyhedronFacet facet = inner_facet(solid);
                     // The choice between 500 and 501 keeps the facet from pointing at its own
                     // polyhedron, which is a separate case below. Both ids exist, as the mesh has
                     // 1037 tetrahedra.
                     builder.set_polyhedron_adjacent(facet, facet.polyhedron_id == 500 ? 501 : 500);
                   },
                   {},
                   "which has no facet with these vertices"},
        DamageCase{"adjacency_to_itself",
                   [](TetrahedralSolid<3>& solid, TetrahedralSolidBuilder<3>& builder) {
                     const PolyhedronFacet facet = inner_facet(solid);
                     builder.set_polyhedron_adjacent(facet, facet.polyhedron_id);
                   },
                   {},
                   "points at its own polyhedron"},
        DamageCase{"adjacency_to_a_dead_polyhedron",
                   [](TetrahedralSolid<3>&, TetrahedralSolidBuilder<3>&) {},
                   [](index_t t) { return t != 7; }, "which is not alive"},
        DamageCase{"flipped_tetrahedron",
                   [](TetrahedralSolid<3>& solid, TetrahedralSolidBuilder<3>& builder) {
                     // Both vertices are read before either is written, otherwise the second write
                     // would put back the same vertex. Exchanging two corners reverses the
                     // orientation of the tetrahedron and so the sign of its volume.
                     const index_t v2 = solid.polyhedron_vertex({3, 2});
                     const index_t v3 = solid.polyhedron_vertex({3, 3});
                     builder.set_polyhedron_vertex({3, 2}, v3);
                     builder.set_polyhedron_vertex({3, 3}, v2);
                   },
                   {},
                   "has a negative volume"},
        DamageCase{"association_to_another_vertex",
                   [](TetrahedralSolid<3>& solid, TetrahedralSolidBuilder<3>& builder) {
                     // The vertex at corner 0 is told that it sits at corner 1 of the same
                     // tetrahedron, where a different vertex is stored.
                     const index_t v = solid.polyhedron_vertex({0, 0});
                     builder.associate_polyhedron_vertex_to_vertex({0, 1}, v);
                   },
                   {},
                   "which holds another vertex"},
        DamageCase{
            "missing_association",
            [](TetrahedralSolid<3>& solid, TetrahedralSolidBuilder<3>& builder) {
              builder.disassociate_polyhedron_vertex_to_vertex(solid.polyhedron_vertex({9, 2}));
            },
            {},
            "has no association"},
        DamageCase{"association_to_a_dead_polyhedron",
                   [](TetrahedralSolid<3>& solid, TetrahedralSolidBuilder<3>& builder) {
                     // A tetrahedron created over 0's vertices takes their associations; it is
                     // then reported dead, as a replaced one would be.
                     builder.create_tetrahedron(
                         {solid.polyhedron_vertex({0, 0}), solid.polyhedron_vertex({0, 1}),
                          solid.polyhedron_vertex({0, 2}), solid.polyhedron_vertex({0, 3})});
                   },
                   [](index_t t) { return t < 1037; },
                   "is associated with polyhedron 1037, which is not alive"},
        DamageCase{
            "duplicated_tetrahedron",
            [](TetrahedralSolid<3>& solid, TetrahedralSolidBuilder<3>& builder) {
              // The corners are passed in their stored order, so the copy has the same orientation
              // and no negative volume. The mesh numbers its tetrahedra 0 to 1036, which makes the
              // new one 1037 in the expected text.
              const PolyhedronVertices vertices = solid.polyhedron_vertices(0);
              builder.create_tetrahedron({vertices[0], vertices[1], vertices[2], vertices[3]});
            },
            {},
            "Polyhedra 0 and 1037 have the same vertices"}),
    [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST(ConsistencyCheckReportTest, ListsTheFirstFewProblemsAndCountsTheRest) {
  TetrahedralSolid<3> solid;
  test::load_test_solid("lshape_1e3", solid);
  TetrahedralSolidBuilder<3> builder{solid};
  // Clearing facet 0 of each tetrahedron breaks a large number of links at once. A neighbour that
  // meets it through another facet still points back, while one that meets it through its own
  // facet 0 leaves an unglued pair.
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    builder.unset_polyhedron_adjacent({t, 0});
  }
  const std::string report = check_solid_consistency(solid);
  EXPECT_THAT(report, testing::ContainsRegex("\\.\\.\\. and [0-9]+ more adjacency problems"));
  // The bound on line breaks checks that the list is really cut short and the rest is summed up in
  // the "more" line.
  EXPECT_LT(std::count(report.begin(), report.end(), '\n'), 20);
}

TEST(ConsistencyCheckReportTest, ReplacedTetrahedraAreIgnoredWhenReportedDead) {
  TetrahedralSolid<3> solid;
  test::build_two_tetrahedra(solid);
  TetrahedralSolidBuilder<3> builder{solid};
  // Tetrahedron 1 replaced by a copy that takes over its vertices and its neighbour.
  const index_t copy = builder.create_tetrahedron({1, 2, 3, 4});
  // Facet 3 lies opposite corner 3, so in the copy it holds vertices 1, 2 and 3. Both directions
  // must be set, since a link in one direction alone is itself reported as damage.
  builder.set_polyhedron_adjacent({copy, 3}, 0);
  builder.set_polyhedron_adjacent({0, 0}, copy);
  // With no predicate, tetrahedron 1 still counts as alive although its place has been taken, so
  // the report cannot be empty. The next check differs in declaring it dead, and must then find
  // nothing.
  EXPECT_NE(check_solid_consistency(solid), "");
  test::expect_consistent(solid, [](index_t t) { return t != 1; });
}

}  // namespace
}  // namespace talvo

namespace talvo {
namespace {

//   Two positive tetrahedra on facet (0, 1, 2) of the plane z = 0, both apexes above it: glued
//   across the facet, they overlap. Every test but the fold test passes.
TEST(ConsistencyCheckReportTest, FoldedFacetIsReported) {
  TetrahedralMeshArrays arrays;
  arrays.points = {Point<3>{{0, 0, 0}}, Point<3>{{1, 0, 0}}, Point<3>{{0, 1, 0}},
                   Point<3>{{0.2, 0.2, 1}}, Point<3>{{0.3, 0.3, 2}}};
  // Both tetrahedra list the shared facet in the same order, 0 1 2, and have their apex at z = 1
  // and z = 2, so both volumes are positive. Two positive tetrahedra on opposite sides would see
  // that facet in opposite orders.
  arrays.tetrahedra = {{0, 1, 2, 3}, {0, 1, 2, 4}};
  TetrahedralSolid<3> solid;
  build_tetrahedral_solid(arrays, solid);
  // The fold test is about glued pairs, so the test first makes sure that building the solid
  // linked the two across facet 3, the one opposite the apex.
  ASSERT_EQ(solid.polyhedron_adjacent({0, 3}), 1u);

  const std::string report = check_solid_consistency(solid);

  EXPECT_THAT(report, HasSubstr("lie on the same side of their shared facet 0 1 2 (folded)"))
      << report;
  // Exactly one line break means one reported problem, so no other check complains about this
  // mesh.
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;
}

TEST(ConsistencyCheckReportTest, TetrahedronStoredTwiceIsReported) {
  TetrahedralMeshArrays arrays;
  arrays.points = {Point<3>{{0, 0, 0}}, Point<3>{{1, 0, 0}}, Point<3>{{0, 1, 0}},
                   Point<3>{{0, 0, 1}}};
  // The second tetrahedron lists the same corners backwards. That amounts to two swaps, so the
  // orientation and the positive volume are kept, and the duplicate can be found just by comparing
  // vertices without regard to their order.
  arrays.tetrahedra = {{0, 1, 2, 3}, {3, 2, 1, 0}};
  TetrahedralSolid<3> solid;
  build_tetrahedral_solid(arrays, solid);

  EXPECT_THAT(check_solid_consistency(solid),
              HasSubstr("Polyhedra 0 and 1 have the same vertices 0 1 2 3"));
}

}  // namespace
}  // namespace talvo
