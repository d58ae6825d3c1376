// Remeshing the real cube and L-shape meshes: the result passes the consistency checker, has no
// flat or inverted tetrahedron and no dihedral angle below the input's smallest, keeps every
// border facet in a plane of the domain, keeps volume, border area, corners and the length of
// the feature lines to round-off, and moves its edge lengths towards h. Also the quality figures
// on tetrahedra whose angles are known, the option checks, the progress reports and the passes
// run alone.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <absl/strings/str_cat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/mesh_fixtures.h"
#include "talvo/basic/tetrahedron_conventions.h"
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

// An axis-aligned plane of the domain: coordinate `axis` equals `value`.
using AxisPlane = std::pair<local_index_t, double>;

// The axis plane holding the three points exactly; axis 3 when there is none.
AxisPlane axis_plane(const Point<3>& a, const Point<3>& b, const Point<3>& c) {
  for (local_index_t axis = 0; axis < 3; ++axis) {
    if (a.value(axis) == b.value(axis) && a.value(axis) == c.value(axis)) {
      return {axis, a.value(axis)};
    }
  }
  return {3, 0};
}

// What the remesher must keep of a cube or an L-shape: the border's planes, volume, border area,
// corners, and the feature lines (border edges between two planes).
struct DomainShape {
  std::set<AxisPlane> planes;
  index_t off_plane_facets{0};
  double volume{0};
  double border_area{0};
  std::set<std::array<double, 3>> corners;
  double feature_length{0};
};

DomainShape domain_shape(const TetrahedralSolid<3>& solid) {
  DomainShape shape;
  std::vector<std::set<AxisPlane>> vertex_planes(solid.nb_vertices());
  std::vector<std::pair<std::array<index_t, 2>, AxisPlane>> border_edges;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    shape.volume += tetrahedron_volume(solid.tetrahedron(t));
    for (const PolyhedronFacet& facet : solid.polyhedron_facets_on_border(t)) {
      shape.border_area += triangle_area(solid.triangle(facet));
      const auto v = solid.polyhedron_facet_vertices(facet);
      const AxisPlane plane = axis_plane(solid.point(v[0]), solid.point(v[1]), solid.point(v[2]));
      if (plane.first == 3) {
        ++shape.off_plane_facets;
        continue;
      }
      shape.planes.insert(plane);
      for (local_index_t i = 0; i < 3; ++i) {
        vertex_planes[v[i]].insert(plane);
        std::array<index_t, 2> edge{v[i], v[(i + 1) % 3]};
        std::sort(edge.begin(), edge.end());
        border_edges.push_back({edge, plane});
      }
    }
  }
  // A border edge is a feature when its two border facets lie in different planes.
  std::sort(border_edges.begin(), border_edges.end());
  for (std::size_t i = 0; i + 1 < border_edges.size(); ++i) {
    if (border_edges[i].first == border_edges[i + 1].first &&
        border_edges[i].second != border_edges[i + 1].second) {
      shape.feature_length += solid.edge_length(border_edges[i].first);
    }
  }
  for (index_t v = 0; v < solid.nb_vertices(); ++v) {
    std::set<local_index_t> axes;
    for (const AxisPlane& plane : vertex_planes[v]) {
      axes.insert(plane.first);
    }
    if (axes.size() == 3) {
      const Point<3>& p = solid.point(v);
      shape.corners.insert({p.value(0), p.value(1), p.value(2)});
    }
  }
  return shape;
}

index_t count_non_positive(const TetrahedralSolid<3>& solid) {
  index_t count = 0;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    count += tetrahedron_volume_sign(solid.tetrahedron(t)) == SIDE::positive ? 0 : 1;
  }
  return count;
}

// What every run must keep, whatever its mode: a consistent solid without flat or inverted
// tetrahedra, no dihedral angle below the input's smallest, and the domain's shape.
void expect_guarantees(const TetrahedralSolid<3>& solid, const MeshQuality& before,
                       const DomainShape& shape_before) {
  test::expect_consistent(solid);
  EXPECT_EQ(count_non_positive(solid), 0u);
  EXPECT_GE(measure_mesh_quality(solid, 0).min_dihedral_angle, before.min_dihedral_angle);
  const DomainShape shape_after = domain_shape(solid);
  EXPECT_EQ(shape_after.off_plane_facets, 0u);
  EXPECT_EQ(shape_after.planes, shape_before.planes);
  EXPECT_NEAR(shape_after.volume, shape_before.volume, 1e-12 * shape_before.volume);
  EXPECT_NEAR(shape_after.border_area, shape_before.border_area, 1e-12 * shape_before.border_area);
  EXPECT_EQ(shape_after.corners, shape_before.corners);
  EXPECT_NEAR(shape_after.feature_length, shape_before.feature_length,
              1e-12 * shape_before.feature_length);
}

struct RemeshCase {
  const char* mesh;
  // h as a multiple of the mean input edge length.
  double scale;
  index_t iterations;
};

std::string case_name(const testing::TestParamInfo<RemeshCase>& info) {
  return absl::StrCat(info.param.mesh, "_h", static_cast<int>(info.param.scale * 100), "_it",
                      info.param.iterations);
}

class RemeshGuarantees : public testing::TestWithParam<RemeshCase> {};

TEST_P(RemeshGuarantees, KeepsTheDomainAndNeverGoesBelowTheInputsWorstAngle) {
  const RemeshCase& param = GetParam();
  TetrahedralSolid<3> solid;
  test::load_test_solid(param.mesh, solid);
  const double h = param.scale * mean_edge_length(solid);
  const MeshQuality before = measure_mesh_quality(solid, h);
  const DomainShape shape_before = domain_shape(solid);
  ASSERT_EQ(shape_before.off_plane_facets, 0u);

  TetrahedralSolidBuilder<3> builder{solid};
  RemeshOptions options;
  options.target_edge_length = h;
  options.iterations = param.iterations;
  const RemeshStatistics statistics = remesh(solid, builder, options);

  expect_guarantees(solid, before, shape_before);
  const MeshQuality after = measure_mesh_quality(solid, h);
  EXPECT_DOUBLE_EQ(statistics.input_min_dihedral_angle, before.min_dihedral_angle);
  EXPECT_GT(after.share_edges_in_band, before.share_edges_in_band);
  EXPECT_GT(after.mean_mean_ratio, before.mean_mean_ratio);
  EXPECT_GT(statistics.feature_edges, 0u);

  // Every pass of every iteration is reported, and accounts for at most its candidates.
  ASSERT_EQ(statistics.passes.size(), 4 * param.iterations);
  for (const RemeshPassStatistics& pass : statistics.passes) {
    SCOPED_TRACE(remesh_pass_name(pass.pass));
    EXPECT_LE(pass.applied + pass.refused_by_constraints + pass.refused_by_validity +
                  pass.refused_by_quality,
              pass.candidates);
    EXPECT_GE(pass.seconds, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(RealMeshes, RemeshGuarantees,
                         testing::Values(RemeshCase{"cube_1e3", 1.0, 3},
                                         RemeshCase{"lshape_1e3", 1.0, 3},
                                         RemeshCase{"cube_1e3", 0.6, 2},
                                         RemeshCase{"lshape_1e3", 1.6, 2},
                                         RemeshCase{"cube_1e4", 1.0, 1},
                                         RemeshCase{"cube_1e4", 2.0, 1}),
                         case_name);

TEST(MeshQuality, KnownTetrahedra) {
  const Point<3> o{{0, 0, 0}};
  const Point<3> x{{1, 0, 0}};
  const Point<3> y{{0, 1, 0}};
  const Point<3> z{{0, 0, 1}};
  // The corner tetrahedron: right angles along the axes, acos(1/sqrt(3)) along the slanted facet.
  EXPECT_NEAR(tetrahedron_min_dihedral_angle(Tetrahedron{o, x, y, z}),
              std::acos(1 / std::sqrt(3.0)) * 180 / M_PI, 1e-12);
  EXPECT_NEAR(tetrahedron_mean_ratio(Tetrahedron{o, x, y, z}), 12 * std::cbrt(0.25) / 9, 1e-12);
  // Inradius 1 / (3 + sqrt(3)), circumradius sqrt(3) / 2.
  EXPECT_NEAR(tetrahedron_radius_ratio(Tetrahedron{o, x, y, z}),
              3.0 / (3 + std::sqrt(3.0)) / (std::sqrt(3.0) / 2), 1e-12);
  // The regular tetrahedron: acos(1/3) everywhere, mean ratio 1.
  const Point<3> a{{1, 1, 1}};
  const Point<3> b{{1, -1, -1}};
  const Point<3> c{{-1, 1, -1}};
  const Point<3> d{{-1, -1, 1}};
  const Tetrahedron regular = tetrahedron_volume(Tetrahedron{a, b, c, d}) > 0
                                  ? Tetrahedron{a, b, c, d}
                                  : Tetrahedron{a, c, b, d};
  EXPECT_NEAR(tetrahedron_min_dihedral_angle(regular), std::acos(1.0 / 3) * 180 / M_PI, 1e-12);
  EXPECT_NEAR(tetrahedron_mean_ratio(regular), 1, 1e-12);
  EXPECT_NEAR(tetrahedron_radius_ratio(regular), 1, 1e-12);
  // Inverted and flat tetrahedra score their signed volume.
  EXPECT_NEAR(tetrahedron_min_dihedral_angle(Tetrahedron{o, y, x, z}), -1.0 / 6, 1e-15);
  EXPECT_NEAR(tetrahedron_mean_ratio(Tetrahedron{o, y, x, z}), -1.0 / 6, 1e-15);
  EXPECT_NEAR(tetrahedron_radius_ratio(Tetrahedron{o, y, x, z}), -1.0 / 6, 1e-15);
  const Point<3> in_plane{{1, 1, 0}};
  EXPECT_EQ(tetrahedron_mean_ratio(Tetrahedron{o, x, y, in_plane}), 0);
}

TEST(MeshQuality, FiguresOverTheActiveTetrahedraAndUniqueEdges) {
  TetrahedralSolid<3> solid;
  test::build_two_tetrahedra(solid);
  const MeshQuality all = measure_mesh_quality(solid, 1.0);
  EXPECT_EQ(all.nb_tetrahedra, 2u);
  EXPECT_EQ(all.nb_edges, 9u);  // two tetrahedra sharing a facet
  const MeshQuality first = measure_mesh_quality(solid, 1.0, [](index_t t) { return t == 0; });
  EXPECT_EQ(first.nb_tetrahedra, 1u);
  EXPECT_EQ(first.nb_edges, 6u);
  EXPECT_DOUBLE_EQ(first.min_dihedral_angle,
                   tetrahedron_min_dihedral_angle(solid.tetrahedron(0)));
  EXPECT_DOUBLE_EQ(first.mean_mean_ratio, tetrahedron_mean_ratio(solid.tetrahedron(0)));
  EXPECT_DOUBLE_EQ(first.min_radius_ratio, tetrahedron_radius_ratio(solid.tetrahedron(0)));
  // Edge band: count by hand over the first tetrahedron.
  index_t in_band = 0;
  for (const auto& ends : TETRAHEDRON_EDGE_VERTICES) {
    const double length = solid.edge_length({solid.polyhedron_vertex({0, ends[0]}),
                                             solid.polyhedron_vertex({0, ends[1]})});
    in_band += length >= 0.8 && length <= 4.0 / 3.0 ? 1 : 0;
  }
  EXPECT_DOUBLE_EQ(first.share_edges_in_band, in_band / 6.0);
  EXPECT_EQ(measure_mesh_quality(solid, 0).share_edges_in_band, 0);
}

TEST(Remesh, RefusesBadOptionsBeforeChangingAnything) {
  TetrahedralSolid<3> solid;
  test::build_two_tetrahedra(solid);
  TetrahedralSolidBuilder<3> builder{solid};
  RemeshOptions options;
  for (const double h : {0.0, -1.0, std::nan("")}) {
    options.target_edge_length = h;
    EXPECT_THROW(remesh(solid, builder, options), TalvoCommonRemesherSolidException);
  }
  options.target_edge_length = 1;
  for (const double angle : {-1.0, 181.0}) {
    options.feature_angle = angle;
    EXPECT_THROW(remesh(solid, builder, options), TalvoCommonRemesherSolidException);
  }
  EXPECT_EQ(solid.nb_polyhedra(), 2u);
  EXPECT_FALSE(solid.are_edges_enabled());
  options.feature_angle = 30;
  for (const double angle : {0.0, 90.0}) {
    options.sliver_angle = angle;
    EXPECT_THROW(remesh(solid, builder, options), TalvoCommonRemesherSolidException);
  }
  options.sliver_angle = 15;
  // The sizing must name a double vertex attribute, positive on every vertex.
  AttributeManager& attributes = solid.vertex_attribute_manager();
  const uuid flags;
  attributes.create_attribute<bool>(flags, "flags", true);
  const uuid sizes;
  attributes.create_attribute<double>(sizes, "sizes", 1.0);
  attributes.find_attribute<double>(sizes)->set_value(2, 0.0);
  for (const uuid& sizing : {uuid{}, flags, sizes}) {
    options.sizing_attribute = sizing;
    EXPECT_THROW(remesh(solid, builder, options), TalvoCommonRemesherSolidException);
  }
  // Immuable vertices and edges must be the solid's (the two tetrahedra share facet 1-2-3).
  options.sizing_attribute.reset();
  for (const index_t vertex : {index_t{5}, NO_ID}) {
    options.immuable_vertices = {0, vertex};
    EXPECT_THROW(remesh(solid, builder, options), TalvoCommonRemesherSolidException);
  }
  options.immuable_vertices.clear();
  for (const std::array<index_t, 2> edge :
       {std::array<index_t, 2>{0, 4}, std::array<index_t, 2>{1, 1}, std::array<index_t, 2>{1, 9}}) {
    options.immuable_edges = {{1, 2}, edge};
    EXPECT_THROW(remesh(solid, builder, options), TalvoCommonRemesherSolidException);
  }
  options.immuable_edges.clear();
  EXPECT_FALSE(attributes.find_attribute<double>(sizes)->properties().interpolable);
  options.sizing_attribute.reset();
  EXPECT_EQ(solid.nb_polyhedra(), 2u);
  EXPECT_FALSE(solid.are_edges_enabled());
  TetrahedralSolid<3> empty;
  TetrahedralSolidBuilder<3> empty_builder{empty};
  EXPECT_THROW(remesh(empty, empty_builder, options), TalvoCommonRemesherSolidException);
}

TEST(Remesh, ReportsProgressOfEachPassUpToItsEnd) {
  TetrahedralSolid<3> solid;
  test::load_test_solid("cube_1e3", solid);
  TetrahedralSolidBuilder<3> builder{solid};
  RemeshOptions options;
  options.target_edge_length = mean_edge_length(solid);
  options.iterations = 1;
  std::vector<RemeshProgress> reports;
  options.progress = [&](const RemeshProgress& progress) { reports.push_back(progress); };
  remesh(solid, builder, options);
  ASSERT_FALSE(reports.empty());
  std::vector<RemeshPassKind> finished;
  for (std::size_t i = 0; i < reports.size(); ++i) {
    EXPECT_LE(reports[i].done, reports[i].total);
    if (i > 0 && reports[i].pass == reports[i - 1].pass) {
      EXPECT_GE(reports[i].done, reports[i - 1].done);
    }
    if (reports[i].done == reports[i].total) {
      finished.push_back(reports[i].pass);
    }
  }
  finished.erase(std::unique(finished.begin(), finished.end()), finished.end());
  EXPECT_THAT(finished, testing::ElementsAre(RemeshPassKind::split, RemeshPassKind::collapse,
                                             RemeshPassKind::flip, RemeshPassKind::smooth));
}

// Without splits and collapses the mesh keeps its vertices; smoothing alone keeps its
// tetrahedra too, vertex for vertex, and only moves inner and in-plane border vertices.
TEST(Remesh, ImprovementPassesAloneKeepTheVertices) {
  TetrahedralSolid<3> solid;
  test::load_test_solid("lshape_1e3", solid);
  const index_t nb_vertices = solid.nb_vertices();
  const MeshQuality before = measure_mesh_quality(solid, 0);
  const DomainShape shape_before = domain_shape(solid);
  TetrahedralSolidBuilder<3> builder{solid};
  RemeshOptions options;
  options.target_edge_length = mean_edge_length(solid);
  options.iterations = 2;
  options.split = false;
  options.collapse = false;
  const RemeshStatistics statistics = remesh(solid, builder, options);
  test::expect_consistent(solid);
  EXPECT_EQ(solid.nb_vertices(), nb_vertices);
  const MeshQuality after = measure_mesh_quality(solid, 0);
  EXPECT_GT(after.min_dihedral_angle, before.min_dihedral_angle);
  EXPECT_GT(after.mean_min_dihedral_angle, before.mean_min_dihedral_angle);
  EXPECT_EQ(domain_shape(solid).corners, shape_before.corners);
  ASSERT_EQ(statistics.passes.size(), 4u);
  EXPECT_GT(statistics.passes[0].applied, 0u);
  EXPECT_GT(statistics.passes[1].applied, 0u);

  std::vector<std::array<index_t, 4>> tetrahedra;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    const auto v = solid.polyhedron_vertices(t);
    tetrahedra.push_back({v[0], v[1], v[2], v[3]});
  }
  options.flip = false;
  options.iterations = 1;
  remesh(solid, builder, options);
  ASSERT_EQ(solid.nb_polyhedra(), tetrahedra.size());
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    const auto v = solid.polyhedron_vertices(t);
    EXPECT_EQ((std::array<index_t, 4>{v[0], v[1], v[2], v[3]}), tetrahedra[t]);
  }
  EXPECT_EQ(domain_shape(solid).off_plane_facets, 0u);
}

// A sizing growing linearly along x: edges get shorter towards the small end, and every vertex,
// created, merged or moved, carries the sizing of where it stands (the field is linear, which
// the interpolation along edges and in tetrahedra reproduces to round-off).
TEST(Remesh, FollowsAPerVertexSizing) {
  TetrahedralSolid<3> solid;
  test::load_test_solid("cube_1e3", solid);
  const double mean = mean_edge_length(solid);
  const auto size_at = [mean](const Point<3>& p) { return mean * (0.5 + 1.5 * p.value(0)); };
  const uuid id;
  solid.vertex_attribute_manager().create_attribute<double>(id, "size", 1.0);
  const auto sizes = solid.vertex_attribute_manager().find_attribute<double>(id);
  for (index_t v = 0; v < solid.nb_vertices(); ++v) {
    sizes->set_value(v, size_at(solid.point(v)));
  }
  const MeshQuality before = measure_mesh_quality(solid, 0);
  const DomainShape shape_before = domain_shape(solid);
  // Mean edge length over x < 0.25 divided by the one over x > 0.75.
  const auto small_to_large = [&solid] {
    std::array<double, 2> sums{0, 0};
    std::array<index_t, 2> counts{0, 0};
    const SolidEdges<3>& edges = solid.edges();
    for (index_t e = 0; e < edges.nb_edges(); ++e) {
      const double x = solid.edge_barycenter(edges.edge_vertices(e)).value(0);
      if (x < 0.25 || x > 0.75) {
        sums[x > 0.75 ? 1 : 0] += solid.edge_length(edges.edge_vertices(e));
        ++counts[x > 0.75 ? 1 : 0];
      }
    }
    return (sums[0] / counts[0]) / (sums[1] / counts[1]);
  };
  solid.enable_edges();
  const double ratio_before = small_to_large();

  TetrahedralSolidBuilder<3> builder{solid};
  RemeshOptions options;
  options.sizing_attribute = id;
  options.iterations = 2;
  const RemeshStatistics statistics = remesh(solid, builder, options);

  expect_guarantees(solid, before, shape_before);
  EXPECT_GT(statistics.passes[0].applied, 0u);  // splits at the large end
  EXPECT_GT(statistics.passes[1].applied, 0u);  // collapses at the small end
  // The sizing asks for 0.65 / 1.6 of the large end's length near the small end.
  EXPECT_GT(ratio_before, 0.85);
  EXPECT_LT(small_to_large(), 0.6);
  EXPECT_FALSE(sizes->properties().interpolable);
  for (index_t v = 0; v < solid.nb_vertices(); ++v) {
    EXPECT_NEAR(sizes->value(v), size_at(solid.point(v)), 1e-12 * mean) << "vertex " << v;
  }
}

// The improvement mode needs no target, keeps every vertex but those a sliver removal merges,
// and raises the smallest dihedral angle; the sliver pass alone removes slivers too.
TEST(Remesh, ImprovementModeRemovesSliversAndKeepsTheSizing) {
  TetrahedralSolid<3> solid;
  test::load_test_solid("cube_1e4", solid);
  const index_t nb_vertices = solid.nb_vertices();
  const double mean = mean_edge_length(solid);
  const MeshQuality before = measure_mesh_quality(solid, 0);
  const DomainShape shape_before = domain_shape(solid);
  TetrahedralSolidBuilder<3> builder{solid};
  RemeshOptions options;
  options.mode = RemeshMode::improve;
  options.iterations = 1;
  options.flip = false;
  options.smooth = false;
  const RemeshStatistics slivers_only = remesh(solid, builder, options);
  expect_guarantees(solid, before, shape_before);
  ASSERT_EQ(slivers_only.passes.size(), 1u);
  EXPECT_EQ(slivers_only.passes[0].pass, RemeshPassKind::sliver);
  EXPECT_GT(slivers_only.passes[0].applied, 0u);
  const MeshQuality after_slivers = measure_mesh_quality(solid, 0);
  EXPECT_GT(after_slivers.min_dihedral_angle, before.min_dihedral_angle);
  EXPECT_GE(after_slivers.min_radius_ratio, before.min_radius_ratio);
  EXPECT_LT(after_slivers.share_below_10_degrees, before.share_below_10_degrees);
  EXPECT_LE(solid.nb_vertices(), nb_vertices);
  EXPECT_GE(solid.nb_vertices() + slivers_only.passes[0].applied, nb_vertices);

  options.flip = true;
  options.smooth = true;
  options.iterations = 2;
  const index_t nb_vertices_before = solid.nb_vertices();
  const RemeshStatistics statistics = remesh(solid, builder, options);
  expect_guarantees(solid, after_slivers, shape_before);
  ASSERT_EQ(statistics.passes.size(), 6u);
  EXPECT_EQ(statistics.passes[0].pass, RemeshPassKind::flip);
  EXPECT_EQ(statistics.passes[1].pass, RemeshPassKind::smooth);
  EXPECT_EQ(statistics.passes[2].pass, RemeshPassKind::sliver);
  index_t removed = 0;
  for (const RemeshPassStatistics& pass : statistics.passes) {
    removed += pass.pass == RemeshPassKind::sliver ? pass.applied : 0;
  }
  EXPECT_GE(solid.nb_vertices() + removed, nb_vertices_before);
  const MeshQuality after = measure_mesh_quality(solid, 0);
  EXPECT_GT(after.min_dihedral_angle, after_slivers.min_dihedral_angle);
  EXPECT_GT(after.mean_mean_ratio, before.mean_mean_ratio);
  EXPECT_DOUBLE_EQ(statistics.input_min_radius_ratio, after_slivers.min_radius_ratio);
  EXPECT_GE(after.min_radius_ratio, after_slivers.min_radius_ratio);
  // The sizing is kept: the mean edge length barely moves.
  EXPECT_NEAR(after.mean_edge_length, mean, 0.05 * mean);
}

}  // namespace
}  // namespace talvo

namespace talvo {
namespace {

// Two tetrahedra touching only at vertex 0: the walk around 0 sees one of them, so the long edges
// of the other have no handle from 0. The remesher leaves them alone instead of failing.
// A jagged surface inside the cube, frozen the way a caller freezes an interface: its vertices and
// edges given as immuable, not to be split. Every triangle of it is still a facet afterwards,
// between the same points, while the rest is remeshed.
TEST(Remesh, KeepsTheCallersImmuableVerticesAndEdges) {
  TetrahedralSolid<3> solid;
  test::load_test_solid("cube_1e3", solid);
  const auto left = [&](index_t t) { return solid.polyhedron_barycenter(t).value(0) < 0.5; };
  RemeshOptions options;
  std::vector<std::array<Point<3>, 3>> surface;
  std::set<std::array<index_t, 2>> edges;
  std::set<index_t> vertices;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    for (local_index_t f = 0; f < 4; ++f) {
      const std::optional<index_t> across = solid.polyhedron_adjacent({t, f});
      if (!left(t) || !across || left(*across)) {
        continue;
      }
      const auto facet = solid.polyhedron_facet_vertices({t, f});
      surface.push_back({solid.point(facet[0]), solid.point(facet[1]), solid.point(facet[2])});
      for (local_index_t i = 0; i < 3; ++i) {
        vertices.insert(facet[i]);
        edges.insert({std::min(facet[i], facet[(i + 1) % 3]),
                      std::max(facet[i], facet[(i + 1) % 3])});
      }
    }
  }
  ASSERT_GT(surface.size(), 50u);
  options.immuable_vertices.assign(vertices.begin(), vertices.end());
  options.immuable_edges.assign(edges.begin(), edges.end());
  options.split_features = false;
  options.target_edge_length = 0.7 * mean_edge_length(solid);
  options.iterations = 2;
  const index_t nb_tetrahedra = solid.nb_polyhedra();
  TetrahedralSolidBuilder<3> builder{solid};
  const RemeshStatistics statistics = remesh(solid, builder, options);
  test::expect_consistent(solid);
  EXPECT_GT(solid.nb_polyhedra(), nb_tetrahedra);
  EXPECT_GE(statistics.feature_vertices, vertices.size());

  std::map<std::array<double, 3>, index_t> by_point;
  for (index_t v = 0; v < solid.nb_vertices(); ++v) {
    const Point<3>& p = solid.point(v);
    by_point[{p.value(0), p.value(1), p.value(2)}] = v;
  }
  const auto vertex_at = [&](const Point<3>& p) -> index_t {
    const auto found = by_point.find({p.value(0), p.value(1), p.value(2)});
    return found == by_point.end() ? NO_ID : found->second;
  };
  for (const auto& triangle : surface) {
    const std::array<index_t, 3> facet{vertex_at(triangle[0]), vertex_at(triangle[1]),
                                       vertex_at(triangle[2])};
    ASSERT_THAT(facet, testing::Not(testing::Contains(NO_ID)));
    EXPECT_TRUE(solid.polyhedron_facet_from_vertices(facet).has_value());
  }
}

TEST(Remesh, SolidTouchingItselfAtAVertex) {
  TetrahedralSolid<3> solid;
  test::build_solid({Point<3>{{0, 0, 0}}, Point<3>{{1, 0, 0}}, Point<3>{{0, 1, 0}},
                     Point<3>{{0, 0, 1}}, Point<3>{{-1, 0, 0}}, Point<3>{{0, -1, 0}},
                     Point<3>{{0, 0, -1}}},
                    {{0, 1, 2, 3}, {0, 4, 5, 6}}, solid);
  TetrahedralSolidBuilder<3> builder{solid};
  RemeshOptions options;
  options.target_edge_length = 0.3;
  options.iterations = 1;
  EXPECT_NO_THROW(remesh(solid, builder, options));
  test::expect_consistent(solid);
}

}  // namespace
}  // namespace talvo
