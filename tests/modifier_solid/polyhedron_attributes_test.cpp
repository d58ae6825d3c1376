// Polyhedron attributes (a region, say) carried over to the tetrahedra each operation creates:
// which old tetrahedron a swap's new ones inherit from, and on a real mesh with two regions, every
// operation kind keeps each region's volume and leaves no tetrahedron without its region.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "modifier_test_fixtures.h"
#include "swap_and_collapse_test_support.h"
#include "talvo/basic/uuid.h"
#include "talvo/modifier_solid/topological_invalidities.h"
#include "talvo/modifier_solid/validity.h"

namespace talvo {
namespace {

// Adds an int attribute to the solid's polyhedra and fills it by calling region once per
// tetrahedron present now; later ones get their value only from the modifier. The default 0 is a
// value no test here assigns, so a 0 found later marks a tetrahedron that inherited nothing.
std::shared_ptr<VariableAttribute<int>> add_region(const TetrahedralSolid<3>& solid,
                                                   const std::function<int(index_t)>& region) {
  const uuid id;
  solid.polyhedron_attribute_manager().create_attribute<int>(id, "region", 0,
                                                             AttributeProperties{true, false});
  auto attribute = solid.polyhedron_attribute_manager().find_attribute<int>(id);
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    attribute->set_value(t, region(t));
  }
  return attribute;
}

bool holds(const TetrahedralSolid<3>& solid, index_t tetrahedron, index_t vertex) {
  return solid.vertex_in_polyhedron(tetrahedron, vertex).has_value();
}

// With k = 4 the ring is 2, 3, 4, 5 and the shell regions are 10 to 13; the remaining tetrahedra
// get 1. Swapping edge 0-1 towards apex 2 must carry over only regions 11 and 12, because the
// shell tetrahedra of regions 10 and 13 already touch the apex.
TEST(PolyhedronAttributes, SwapEdgeTetrahedraInheritTheShellTetrahedronTheyReplace) {
  // Shell tetrahedra (0, 1, r_i, r_(i+1)) are 3 i; each gets its own region 10 + i.
  auto mesh = test::edge_star_in_bipyramid(4);
  const TetrahedralSolid<3>& solid = mesh->solid;
  const auto region = add_region(solid, [](index_t t) { return t % 3 == 0 ? 10 + int(t / 3) : 1; });
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  const PolyhedronFacetEdge edge = solid.polyhedron_facet_edge_from_vertices({0, 1}).value();
  ASSERT_TRUE(is_swap_edge_valid(solid, edge, 2));

  const SwapEdgeInfo info = modifier.swap_edge(edge, 2);

  // The apex cuts the ring into triangles (2, 3, 4) and (2, 4, 5), and each is joined to both ends
  // of the edge: 2 * 2 = 4.
  ASSERT_EQ(info.new_tetrahedra.size(), 4u);
  for (const index_t created : info.new_tetrahedra) {
    // Away from the apex r_0 = 2, each new tetrahedron holds the pair (r_i, r_(i+1)) of one
    // shell tetrahedron.
    int expected = 0;
    // i = 1 looks for the pair 3, 4 and expects 11; i = 2 looks for 4, 5 and expects 12. A
    // tetrahedron with neither pair keeps expected at 0, which no region has, so it fails.
    for (index_t i = 1; i < 3; ++i) {
      if (holds(solid, created, 2 + i) && holds(solid, created, 2 + i + 1)) {
        expected = 10 + static_cast<int>(i);
      }
    }
    EXPECT_EQ(region->value(created), expected) << "tetrahedron " << created;
  }
}

// The two tetrahedra carry 5 and 6. The swapped facet is named from tetrahedron 0, so that is the
// first side and every new tetrahedron must read 5, although together they also cover the space of
// the other one.
TEST(PolyhedronAttributes, SwapFacetTetrahedraInheritTheFirstSide) {
  auto mesh = test::two_tetrahedra();
  const TetrahedralSolid<3>& solid = mesh->solid;
  const auto region = add_region(solid, [](index_t t) { return 5 + static_cast<int>(t); });
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  ASSERT_TRUE(is_swap_facet_valid(solid, {0, 0}));

  const SwapFacetInfo info = modifier.swap_facet({0, 0});

  for (const index_t created : info.new_tetrahedra) {
    EXPECT_EQ(region->value(created), 5);
  }
}

// cube_1e3 in two regions by the side of x = 0.5 each centroid lies on. Each kind applies up to
// a number of valid operations whose tetrahedra all lie in one region, away from the border.
enum class Kind { split_tetrahedron, split_facet, split_edge, swap_facet, swap_edge, collapse_edge };

struct KindCase {
  std::string name;
  Kind kind;
};

class RegionsThroughOperations : public ::testing::TestWithParam<KindCase> {};

// True strictly inside the unit cube, with a 1e-9 margin so that rounded border coordinates count
// as border. The negated test also rejects a NaN coordinate.
bool is_inner_point(const Point<3>& point) {
  for (local_index_t i = 0; i < 3; ++i) {
    if (!(point.value(i) > 1e-9 && point.value(i) < 1 - 1e-9)) {
      return false;
    }
  }
  return true;
}

TEST_P(RegionsThroughOperations, EveryTetrahedronKeepsItsRegionAndEachRegionItsVolume) {
  auto mesh = test::real_mesh("cube_1e3");
  const TetrahedralSolid<3>& solid = mesh->solid;
  const auto region = add_region(solid, [&](index_t t) {
    return test::centroid(solid, test::vertices_of(solid, t)).value(0) < 0.5 ? 1 : 2;
  });
  // The active test keeps replaced tetrahedra, which stay in the solid until clean(), from being
  // counted on top of those that took their place. The modifier is a parameter because it is built
  // only after this lambda.
  const auto region_volume = [&](int wanted, const TetrahedralSolidModifier& modifier) {
    return test::total_volume(solid, [&](index_t t) {
      return modifier.is_tetrahedron_active(t) && region->value(t) == wanted;
    });
  };
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  const std::array<double, 2> volumes{region_volume(1, modifier), region_volume(2, modifier)};
  // An operation across both regions could hand volume from one to the other and break the final
  // comparison, so callers pass every tetrahedron the operation replaces. An empty list counts as
  // one region.
  const auto one_region = [&](const auto& tetrahedra) {
    for (const auto t : tetrahedra) {
      if (region->value(t) != region->value(*tetrahedra.begin())) {
        return false;
      }
    }
    return true;
  };
  // Tests only the vertex itself: strictly inside the cube, it is surrounded by tetrahedra on all
  // sides.
  const auto star_is_inner = [&](index_t vertex) { return is_inner_point(solid.point(vertex)); };

  index_t applied = 0;
  // Taken before the loop, so tetrahedra created by the operations are never picked as starting
  // points; original ones already replaced are skipped below.
  const index_t nb_tetrahedra = solid.nb_polyhedra();
  for (index_t t = 0; t < nb_tetrahedra && applied < 30; t += 3) {
    if (!modifier.is_tetrahedron_active(t)) {
      continue;
    }
    const auto vertices = test::vertices_of(solid, t);
    // With t rising by 3, the facet index runs 0, 3, 2, 1 and repeats, so all four facets get
    // their turn.
    const PolyhedronFacet facet{t, static_cast<local_index_t>(t % 4)};
    const std::optional<index_t> across = solid.polyhedron_adjacent(facet);
    const PolyhedronFacetEdge edge{facet, 0};
    const std::array<index_t, 2> ends = solid.polyhedron_facet_edge_vertices(edge);
    std::vector<index_t> around_edge;
    for (const index_t a : solid.polyhedra_around_edge(edge)) {
      around_edge.push_back(a);
    }
    // In the cases below, continue moves on to the next t without counting, while break leaves
    // only the switch and reaches ++applied.
    switch (GetParam().kind) {
      case Kind::split_tetrahedron:
        // Needs no check: a single tetrahedron lies in one region and its centroid is inside it.
        modifier.split_tetrahedron(t, test::centroid(solid, vertices));
        break;
      case Kind::split_facet: {
        const auto corners = solid.polyhedron_facet_vertices(facet);
        const Point<3> middle = test::centroid(solid, {corners[0], corners[1], corners[2]});
        // across is empty on a border facet, so it must be tested before it is dereferenced.
        if (!across || !one_region(std::array<index_t, 2>{t, *across}) ||
            !is_split_facet_valid(solid, facet, middle)) {
          continue;
        }
        modifier.split_facet(facet, middle);
        break;
      }
      case Kind::split_edge: {
        const Point<3> middle = solid.edge_barycenter(ends);
        if (!one_region(around_edge) || !is_split_edge_valid(solid, edge, middle)) {
          continue;
        }
        modifier.split_edge(edge, middle);
        break;
      }
      case Kind::swap_facet:
        if (!across || !one_region(std::array<index_t, 2>{t, *across}) ||
            !is_swap_facet_valid(solid, facet)) {
          continue;
        }
        modifier.swap_facet(facet);
        break;
      case Kind::swap_edge: {
        if (!one_region(around_edge) || !star_is_inner(ends[0]) || !star_is_inner(ends[1])) {
          continue;
        }
        bool swapped = false;
        // Being a vertex of the first tetrahedron around the edge, other than its two ends, leaves
        // two ring vertices as candidates; the first valid one is used. The loop must stop right
        // after the swap, since the edge it was searching around is replaced.
        for (const index_t apex : solid.vertices_around_vertex(ends[0])) {
          if (apex != ends[1] && holds(solid, around_edge.front(), apex) &&
              is_swap_edge_valid(solid, edge, apex)) {
            modifier.swap_edge(edge, apex);
            swapped = true;
            break;
          }
        }
        if (!swapped) {
          continue;
        }
        break;
      }
      case Kind::collapse_edge: {
        // Both ends move to the midpoint, so a border end could change the cube's shape and with
        // it the volumes.
        if (!star_is_inner(ends[0]) || !star_is_inner(ends[1])) {
          continue;
        }
        // A collapse reshapes the tetrahedra around either end, not just those around the edge, so
        // both stars must share one region. Tetrahedra holding both ends are listed twice, which
        // one_region tolerates.
        std::vector<index_t> stars;
        for (const index_t end : ends) {
          for (const PolyhedronVertex& around : solid.polyhedra_around_vertex(end)) {
            stars.push_back(around.polyhedron_id);
          }
        }
        const Point<3> middle = solid.edge_barycenter(ends);
        const BorderRingCheck ring = does_collapse_edge_create_topological_invalidities(solid, edge);
        if (!one_region(stars) || !is_collapse_edge_valid(solid, edge, middle) ||
            !ring.border_ring_valid || !ring.border_facets_valid ||
            !collapse_edge_validity(solid, edge, middle).link_valid) {
          continue;
        }
        modifier.collapse_edge(edge, middle);
        break;
      }
    }
    ++applied;
  }
  // Skipped candidates are silent, so without this floor a run that applied almost nothing would
  // pass.
  ASSERT_GE(applied, 10u) << "too few valid operations for the check to mean anything";

  test::expect_active_consistent(modifier);
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    if (modifier.is_tetrahedron_active(t)) {
      EXPECT_TRUE(region->value(t) == 1 || region->value(t) == 2) << "tetrahedron " << t;
    }
  }
  // Compared with the volumes measured before the first operation; the tolerance only absorbs
  // rounding in the sums.
  EXPECT_NEAR(region_volume(1, modifier), volumes[0], 1e-12);
  EXPECT_NEAR(region_volume(2, modifier), volumes[1], 1e-12);
  // Comes last because the checks above rely on the modifier's active state. The solid is then
  // checked with no active filter, so replaced tetrahedra must no longer be in it.
  modifier.clean();
  test::expect_consistent(solid);
}

// The name becomes the suffix of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RegionsThroughOperations,
    ::testing::Values(KindCase{"split_tetrahedron", Kind::split_tetrahedron},
                      KindCase{"split_facet", Kind::split_facet},
                      KindCase{"split_edge", Kind::split_edge},
                      KindCase{"swap_facet", Kind::swap_facet},
                      KindCase{"swap_edge", Kind::swap_edge},
                      KindCase{"collapse_edge", Kind::collapse_edge}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return info.param.name; });

}  // namespace
}  // namespace talvo
