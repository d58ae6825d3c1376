// Regions and surface references through a remeshing: a cube made of two halves glued along the
// plane x = 0.5, each box face with its own border reference. The interface stays where it was
// (its facets cover the unit square exactly), every tetrahedron keeps the region of its side,
// every border facet the reference of its face, and every interface facet its reference.
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/mesh_fixtures.h"
#include "talvo/basic/uuid.h"
#include "talvo/geometry/basic_objects.h"
#include "talvo/geometry/measures.h"
#include "talvo/geometry/predicates.h"
#include "talvo/mesh/attribute_manager.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"
#include "talvo/remesher_solid/mesh_quality.h"
#include "talvo/remesher_solid/remesh.h"
#include "talvo/remesher_solid/remesher_solid_exception.h"

namespace talvo {
namespace {

// Builds a solid from two mirrored half cubes, remeshes it with an int region per tetrahedron and
// an int reference per facet, and recomputes from coordinates alone what those values must be
// afterwards. The builder writes the attributes and hands back their ids in this struct; a test
// passes the ids to the remesher as options, then looks the attributes up again by the same ids.
// The same exact-coordinate classifiers serve for writing the references and for checking them, so
// both sides follow one numbering. A last test gives unusable ids and expects a refusal that
// leaves the solid as it was.
struct TwoHalves {
  uuid region;
  uuid reference;
};

// The reference of the box face holding the facet's three points, 0 when none does:
// x = 0 -> 1, x = 1 -> 2, y = 0 -> 3, y = 1 -> 4, z = 0 -> 5, z = 1 -> 6.
int face_reference(const std::array<Point<3>, 3>& corners) {
  for (local_index_t axis = 0; axis < 3; ++axis) {
    for (const double side : {0.0, 1.0}) {
      // Exact equality is intended: halving and mirroring keep 0 and 1 exact, and a border vertex
      // that drifted off its plane by round-off would make the facet count as off the box.
      if (corners[0].value(axis) == side && corners[1].value(axis) == side &&
          corners[2].value(axis) == side) {
        // For y = 1, axis is 1 and side is 1, giving 1 + 2 + 1 = 4; for z = 0 it is 1 + 4 + 0 = 5.
        return 1 + 2 * axis + (side == 1.0 ? 1 : 0);
      }
    }
  }
  return 0;
}

// Compares without tolerance, which works because 0.5 is exact in binary and is what the squeeze
// makes of x = 1. A vertex moved even slightly off the plane makes its facets fail this test.
bool on_interface(const std::array<Point<3>, 3>& corners) {
  return corners[0].value(0) == 0.5 && corners[1].value(0) == 0.5 && corners[2].value(0) == 0.5;
}

std::array<Point<3>, 3> facet_points(const TetrahedralSolid<3>& solid,
                                     const PolyhedronFacet& facet) {
  const auto v = solid.polyhedron_facet_vertices(facet);
  return {solid.point(v[0]), solid.point(v[1]), solid.point(v[2])};
}

// cube_1e3 squeezed into x in [0, 0.5], and its mirror image through x = 0.5, sharing the
// vertices of that plane. The left half is region 1, the right one region `right_region`; the
// border facets carry their face's reference and the interface facets `interface_reference`
// (an int facet attribute created non-assignable, as a file reader does).
TwoHalves build_two_halves(TetrahedralSolid<3>& solid, int right_region, int interface_reference) {
  TetrahedralSolid<3> cube;
  test::load_test_solid("cube_1e3", cube);
  std::vector<Point<3>> points;
  for (index_t v = 0; v < cube.nb_vertices(); ++v) {
    const Point<3>& p = cube.point(v);
    points.push_back(Point<3>{{0.5 * p.value(0), p.value(1), p.value(2)}});
  }
  std::vector<index_t> mirrored(cube.nb_vertices());
  for (index_t v = 0; v < cube.nb_vertices(); ++v) {
    const Point<3>& p = cube.point(v);
    // Vertices at x = 1 land on x = 0.5 in both halves, so they map to themselves; duplicating
    // them would leave two unconnected borders instead of an interface. Any other vertex gets a
    // new index: x = 0.2 becomes 0.1 on the left and 0.9 on the right.
    if (p.value(0) == 1) {
      mirrored[v] = v;
    } else {
      mirrored[v] = static_cast<index_t>(points.size());
      points.push_back(Point<3>{{1 - 0.5 * p.value(0), p.value(1), p.value(2)}});
    }
  }
  std::vector<std::array<index_t, 4>> tetrahedra;
  for (index_t t = 0; t < cube.nb_polyhedra(); ++t) {
    const auto v = cube.polyhedron_vertices(t);
    tetrahedra.push_back({v[0], v[1], v[2], v[3]});
  }
  for (index_t t = 0; t < cube.nb_polyhedra(); ++t) {
    const auto v = cube.polyhedron_vertices(t);
    // Mirroring reverses orientation, so the second and third vertices are swapped to keep the
    // volumes positive.
    tetrahedra.push_back({mirrored[v[0]], mirrored[v[2]], mirrored[v[1]], mirrored[v[3]]});
  }
  test::build_solid(points, tetrahedra, solid);

  TwoHalves ids;
  solid.polyhedron_attribute_manager().create_attribute<int>(ids.region, "region", 0);
  const auto regions = solid.polyhedron_attribute_manager().find_attribute<int>(ids.region);
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    // Relies on the solid numbering its tetrahedra in the order they were pushed: the left half
    // first, then as many mirrored ones.
    regions->set_value(t, t < cube.nb_polyhedra() ? 1 : right_region);
  }
  // The facets must exist before an attribute can be attached to them and before a facet can be
  // looked up from its vertices.
  solid.enable_facets();
  solid.facets().facet_attribute_manager().create_attribute<int>(ids.reference,
                                                                  "border_reference", 0);
  const auto references =
      solid.facets().facet_attribute_manager().find_attribute<int>(ids.reference);
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    for (local_index_t f = 0; f < 4; ++f) {
      const auto corners = facet_points(solid, {t, f});
      // An inner facet away from the interface lies in no box face and so gets 0. A facet between
      // two tetrahedra is visited twice, but the value depends only on its points, so the second
      // write changes nothing.
      const int reference = on_interface(corners) ? interface_reference : face_reference(corners);
      const auto v = solid.polyhedron_facet_vertices({t, f});
      references->set_value(solid.facets().facet_from_vertices(v).value(), reference);
    }
  }
  return ids;
}

// Two things can mark the interface: a right region other than 1, or a nonzero interface
// reference. A case needs at least one of them, otherwise nothing tells the remesher to keep the
// plane.
struct RegionCase {
  std::string name;
  int right_region;
  int interface_reference;
  RemeshMode mode;
  double scale;  // h as a multiple of the mean input edge length
};

class RegionsAndReferences : public testing::TestWithParam<RegionCase> {};

TEST_P(RegionsAndReferences, AreKeptOnEveryElement) {
  const RegionCase& param = GetParam();
  TetrahedralSolid<3> solid;
  const TwoHalves ids = build_two_halves(solid, param.right_region, param.interface_reference);
  const double input_min_angle = measure_mesh_quality(solid, 0).min_dihedral_angle;
  TetrahedralSolidBuilder<3> builder{solid};
  RemeshOptions options;
  options.mode = param.mode;
  options.target_edge_length = param.scale * mean_edge_length(solid);
  options.iterations = 2;
  options.region_attribute = ids.region;
  options.surface_reference_attribute = ids.reference;
  const RemeshStatistics statistics = remesh(solid, builder, options);

  index_t applied = 0;
  for (const RemeshPassStatistics& pass : statistics.passes) {
    applied += pass.applied;
  }
  // Guards against a vacuous success: a run that changed almost nothing would keep the attributes
  // trivially.
  EXPECT_GT(applied, 100u);
  test::expect_consistent(solid);
  EXPECT_GE(measure_mesh_quality(solid, 0).min_dihedral_angle, input_min_angle);

  const auto regions = solid.polyhedron_attribute_manager().find_attribute<int>(ids.region);
  const auto references =
      solid.facets().facet_attribute_manager().find_attribute<int>(ids.reference);
  EXPECT_FALSE(regions->properties().assignable);
  EXPECT_FALSE(references->properties().assignable);
  std::array<double, 2> side_volume{0, 0};
  double interface_area = 0;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    const Tetrahedron tetrahedron = solid.tetrahedron(t);
    // A positive volume is what makes the side test below sound: at most three vertices can lie on
    // x = 0.5, so the barycenter is strictly off the plane. With three at 0.5 and one at 0.3, x is
    // 0.45.
    ASSERT_GT(tetrahedron_volume(tetrahedron), 0);
    const auto v = solid.polyhedron_vertices(t);
    double x = 0;
    for (const index_t vertex : v) {
      x += solid.point(vertex).value(0) / 4;
    }
    // The interface is kept: every tetrahedron lies on one side, in that side's region.
    const bool left = x < 0.5;
    side_volume[left ? 0 : 1] += tetrahedron_volume(tetrahedron);
    EXPECT_EQ(regions->value(t), left ? 1 : param.right_region) << "tetrahedron " << t;
    for (local_index_t f = 0; f < 4; ++f) {
      const PolyhedronFacet facet{t, f};
      const auto corners = facet_points(solid, facet);
      const std::optional<index_t> across = solid.polyhedron_adjacent(facet);
      const int reference = references->value(
          solid.facets().facet_from_vertices(solid.polyhedron_facet_vertices(facet)).value());
      // No neighbour across means a border facet, which must lie wholly in one box face; the
      // assertion stops the test there, since 0 is no face's reference.
      if (!across) {
        const int face = face_reference(corners);
        ASSERT_NE(face, 0) << "border facet off the box faces";
        EXPECT_EQ(reference, face) << "border facet " << t << ", " << int(f);
      } else if (on_interface(corners)) {
        EXPECT_EQ(reference, param.interface_reference);
        // Equal regions across the interface are expected exactly when the right region is 1. With
        // region 2 the second argument is true, so the comparison of regions must be false.
        EXPECT_NE(regions->value(t) == regions->value(*across), param.right_region != 1);
        interface_area += triangle_area(solid.triangle(facet)) / 2;  // seen from both sides
      } else {
        EXPECT_EQ(reference, 0) << "inner facet " << t << ", " << int(f);
        EXPECT_EQ(regions->value(t), regions->value(*across));
      }
    }
  }
  // Volumes alone would not show a displaced interface whose bulges cancel out; the area summed
  // over facets lying exactly in the plane must also reach 1, so a hole in it is caught.
  EXPECT_NEAR(side_volume[0], 0.5, 1e-12);
  EXPECT_NEAR(side_volume[1], 0.5, 1e-12);
  EXPECT_NEAR(interface_area, 1, 1e-12);
}

// The first case marks the interface by regions only, the second by its reference only, and the
// last two by both. The scales 0.6 and 1.6 push towards splitting and collapsing respectively.
INSTANTIATE_TEST_SUITE_P(
    TwoHalves, RegionsAndReferences,
    testing::Values(RegionCase{"two_regions", 2, 0, RemeshMode::remesh, 1.0},
                    RegionCase{"referenced_interface_refined", 1, 7, RemeshMode::remesh, 0.6},
                    RegionCase{"two_referenced_regions_coarsened", 2, 7, RemeshMode::remesh, 1.6},
                    RegionCase{"two_regions_improved", 2, 7, RemeshMode::improve, 1.0}),
    [](const testing::TestParamInfo<RegionCase>& info) { return info.param.name; });

TEST(RegionsAndReferences, WrongAttributesAreRefusedBeforeAnyChange) {
  TetrahedralSolid<3> solid;
  const TwoHalves ids = build_two_halves(solid, 2, 0);
  const index_t nb_tetrahedra = solid.nb_polyhedra();
  TetrahedralSolidBuilder<3> builder{solid};
  const uuid double_region;
  solid.polyhedron_attribute_manager().create_attribute<double>(double_region, "d", 0.0);
  // Only one of the two ids is set per case, so the expected message can come only from that
  // option.
  struct Wrong {
    std::optional<uuid> region;
    std::optional<uuid> reference;
    std::string message;
  };
  // The first id names a polyhedron attribute of the wrong type, double; the other two name int
  // attributes that belong to the other kind of element.
  for (const Wrong& wrong :
       {Wrong{double_region, std::nullopt,
              "[remesh] The region attribute is not an int polyhedron attribute of the solid"},
        Wrong{ids.reference, std::nullopt,
              "[remesh] The region attribute is not an int polyhedron attribute of the solid"},
        Wrong{std::nullopt, ids.region,
              "[remesh] The surface reference attribute is not an int facet attribute of the "
              "solid"}}) {
    RemeshOptions options;
    // A positive length, so that the refusal comes from the attribute and not from the target.
    options.target_edge_length = 0.1;
    options.region_attribute = wrong.region;
    options.surface_reference_attribute = wrong.reference;
    try {
      remesh(solid, builder, options);
      // Reached only when the call returns normally. An exception of another type is not caught
      // here and fails the test.
      ADD_FAILURE() << "accepted: " << wrong.message;
    } catch (const TalvoCommonRemesherSolidException& error) {
      EXPECT_EQ(std::string{error.what()}, wrong.message);
    }
    // The solid is shared by all the cases, so a refusal must leave it intact for the next one.
    // Edges were not enabled by this test, so finding them enabled would mean the remesher had
    // started preparing the solid before checking its options.
    EXPECT_EQ(solid.nb_polyhedra(), nb_tetrahedra);
    EXPECT_FALSE(solid.are_edges_enabled());
  }
}

}  // namespace
}  // namespace talvo
