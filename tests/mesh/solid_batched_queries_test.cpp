// Batched creation and batched neighbour queries give exactly what their one-at-a-time
// counterparts give: same indices, associations, stored facets and edges (in the same order),
// same adjacent facets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "support/mesh_fixtures.h"
#include "talvo/basic/tetrahedron_conventions.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"

namespace talvo {
namespace {

// Drives each batched call next to its single-element form and compares everything the two leave
// behind. In the creation test two solids loaded from the same mesh take the same steps: vertex
// lists and points are computed once from the first twin and handed to both builders, so the twins
// must agree index for index after each step for the next one to make sense. This function makes
// the full comparison once a seed's steps are over. The neighbour test needs one solid, since both
// query forms read the same records after some of them have been spoiled.
void expect_same_solids(const TetrahedralSolid<3>& expected, const TetrahedralSolid<3>& actual) {
  // Counts are asserted before the loops because the loops index both solids with the expected
  // ranges; a failed ASSERT leaves this function at once, so no out-of-range read follows.
  ASSERT_EQ(actual.nb_polyhedra(), expected.nb_polyhedra());
  ASSERT_EQ(actual.nb_vertices(), expected.nb_vertices());
  for (index_t t = 0; t < expected.nb_polyhedra(); ++t) {
    ASSERT_EQ(actual.polyhedron_vertices(t), expected.polyhedron_vertices(t)) << t;
  }
  // A new polyhedron takes over the association of its vertices, so this also checks that a batch
  // lets its last polyhedron win, as single calls do.
  for (index_t v = 0; v < expected.nb_vertices(); ++v) {
    ASSERT_EQ(actual.polyhedron_around_vertex(v), expected.polyhedron_around_vertex(v)) << v;
  }
  // Comparing by index, not as sets, makes the order in which missing facets were appended part of
  // the check.
  ASSERT_EQ(actual.facets().nb_facets(), expected.facets().nb_facets());
  for (index_t f = 0; f < expected.facets().nb_facets(); ++f) {
    ASSERT_EQ(actual.facets().facet_vertices(f), expected.facets().facet_vertices(f)) << f;
  }
  ASSERT_EQ(actual.edges().nb_edges(), expected.edges().nb_edges());
  for (index_t e = 0; e < expected.edges().nb_edges(); ++e) {
    ASSERT_EQ(actual.edges().edge_vertices(e), expected.edges().edge_vertices(e)) << e;
  }
  // The attribute manager has to grow with the polyhedra, or attribute values would be missing for
  // the new ones.
  EXPECT_EQ(actual.polyhedron_attribute_manager().nb_elements(),
            expected.polyhedron_attribute_manager().nb_elements());
}

// A random sequence of 1-to-4 fans at a new vertex (both creations) and of arbitrary pairs of
// existing vertices' tetrahedra (plain batch only), replayed one polyhedron at a time on a twin.
TEST(SolidBatchedCreationTest, MatchesOneAtATimeCreation) {
  for (const unsigned seed : {7u, 1234u}) {
    SCOPED_TRACE(seed);
    TetrahedralSolid<3> one_by_one;
    TetrahedralSolid<3> batched;
    test::load_test_solid("lshape_1e3", one_by_one);
    test::load_test_solid("lshape_1e3", batched);
    // The stores are enabled on both twins before any creation, so that each step has to look up
    // and append facets and edges.
    for (TetrahedralSolid<3>* solid : {&one_by_one, &batched}) {
      solid->enable_facets();
      solid->enable_edges();
    }
    TetrahedralSolidBuilder<3> single_builder{one_by_one};
    TetrahedralSolidBuilder<3> batch_builder{batched};
    std::mt19937 rng{seed};
    // Taken once, before the loop: source tetrahedra come from the loaded mesh alone, not from the
    // created ones, which may have repeated vertices.
    const index_t nb_original = one_by_one.nb_polyhedra();
    for (int step = 0; step < 300; ++step) {
      const index_t tetrahedron = rng() % nb_original;
      const PolyhedronVertices vertices = one_by_one.polyhedron_vertices(tetrahedron);
      std::array<std::array<index_t, 4>, 4> created;
      const bool around_new_vertex = rng() % 2 == 0;
      if (around_new_vertex) {
        const Point<3> center = one_by_one.polyhedron_barycenter(tetrahedron);
        const index_t apex = single_builder.create_point(center);
        // The index matters as well as the point, because the vertex lists built below are given
        // to both builders.
        ASSERT_EQ(batch_builder.create_point(center), apex);
        for (local_index_t f = 0; f < 4; ++f) {
          const auto& facet = TETRAHEDRON_FACET_VERTICES[f];
          // Facet f of the source plus the new point, which therefore sits at local index 3 in all
          // four. With facet 0 = (1, 3, 2), the first one is {v1, v3, v2, apex}.
          created[f] = {vertices[facet[0]], vertices[facet[1]], vertices[facet[2]], apex};
        }
      } else {
        // Any vertices of the solid: new and old facets and edges mixed in one batch.
        for (std::array<index_t, 4>& polyhedron : created) {
          // The elements of a braced list are evaluated left to right, so the draws are
          // reproducible for a seed. Nothing prevents a vertex from being drawn twice, so
          // polyhedra with repeated vertices are covered too.
          polyhedron = {vertices[rng() % 4], static_cast<index_t>(rng() % one_by_one.nb_vertices()),
                        static_cast<index_t>(rng() % one_by_one.nb_vertices()), vertices[rng() % 4]};
        }
      }
      // Between 1 and 4 of the prepared polyhedra are used, so incomplete fans and batches of one
      // are covered.
      const std::size_t count = 1 + rng() % 4;
      index_t first_single = NO_ID;
      for (std::size_t k = 0; k < count; ++k) {
        const index_t created_index = single_builder.create_tetrahedron(created[k]);
        // The batch reports the index of its first polyhedron, so that is the one to keep from the
        // single calls.
        if (k == 0) {
          first_single = created_index;
        }
      }
      // The span only views the array, which outlives both calls below.
      const absl::Span<const std::array<index_t, 4>> batch{created.data(), count};
      // The apex is read back from local index 3 of the first polyhedron; in the other branch the
      // polyhedra share no agreed vertex, so the plain batch is used.
      const index_t first_batched =
          around_new_vertex ? batch_builder.create_tetrahedra_around_vertex(batch, created[0][3])
                            : batch_builder.create_tetrahedra(batch);
      // Checked at each step, so a divergence is reported where it starts and not after 300 steps.
      ASSERT_EQ(first_batched, first_single);
    }
    expect_same_solids(one_by_one, batched);
  }
}

TEST(SolidBatchedCreationTest, WithoutStoresAppendsPolyhedraOnly) {
  TetrahedralSolid<3> solid;
  test::build_two_tetrahedra(solid);
  TetrahedralSolidBuilder<3> builder{solid};
  // The solid has vertices 0 to 4, so the apex becomes vertex 5.
  const index_t apex = builder.create_point(Point<3>{{0.2, 0.2, 0.2}});
  const std::array<std::array<index_t, 4>, 2> created{{{0, 1, 2, apex}, {0, 2, 3, apex}}};
  // Two tetrahedra exist already, so the batch occupies indices 2 and 3 and returns 2.
  EXPECT_EQ(builder.create_tetrahedra_around_vertex(created, apex), 2u);
  EXPECT_EQ(solid.nb_polyhedra(), 4u);
  EXPECT_EQ(solid.facets().nb_facets(), 0u);
  EXPECT_EQ(solid.edges().nb_edges(), 0u);
  // Both new tetrahedra hold the apex at local index 3; the association goes to the later one,
  // index 3.
  EXPECT_EQ(solid.polyhedron_around_vertex(apex), (PolyhedronVertex{3, 3}));
  EXPECT_EQ(solid.polyhedron_attribute_manager().nb_elements(), 4u);
}

// Real neighbourhoods, then records that do not match: a neighbour without the facet, one out
// of range and one on the border must all read as polyhedron_adjacent_facet reads them.
TEST(SolidBatchedQueriesTest, AdjacentFacetsMatchOneByOne) {
  TetrahedralSolid<3> solid;
  test::load_test_solid("cube_1e3", solid);
  TetrahedralSolidBuilder<3> builder{solid};
  std::mt19937 rng{99};
  for (int k = 0; k < 40; ++k) {
    // Facets are drawn with replacement, so one record may be spoiled twice; the last write then
    // stands.
    const PolyhedronFacet broken{static_cast<index_t>(rng() % solid.nb_polyhedra()),
                                 static_cast<local_index_t>(rng() % 4)};
    switch (k % 3) {
      case 0:
        // The modulo keeps the index valid, so this case is about an existing neighbour, usually
        // one without the facet.
        builder.set_polyhedron_adjacent(broken, (broken.polyhedron_id + 17) % solid.nb_polyhedra());
        break;
      case 1:
        // Five past the count: the record is present, but there is no such polyhedron to search
        // for the facet.
        builder.set_polyhedron_adjacent(broken, solid.nb_polyhedra() + 5);
        break;
      default:
        // Clears this side only; the former neighbour still points here, and both query forms must
        // agree on that side too.
        builder.unset_polyhedron_adjacent(broken);
    }
  }
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    const std::array<std::optional<PolyhedronFacet>, 4> batched =
        solid.polyhedron_adjacent_facets(t);
    for (local_index_t f = 0; f < 4; ++f) {
      // Position f of the batched answer belongs to local facet f, and an empty optional must
      // match an empty one.
      ASSERT_EQ(batched[f], solid.polyhedron_adjacent_facet({t, f})) << t << " " << int{f};
    }
  }
}

}  // namespace
}  // namespace talvo
