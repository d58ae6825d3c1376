// Small named solids and helpers shared by the constraint modifier and constraint predicate
// tests: a solid with its modifier and constraint modifier, and the configurations the
// constraints are about (an interior vertex, a flat border, border fans, flat tetrahedra that
// form double and triple adjacencies).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "modifier_test_fixtures.h"
#include "talvo/geometry/predicates.h"
#include "talvo/modifier_common/modifiable_object.h"
#include "talvo/modifier_solid/tetrahedral_solid_constraint_modifier.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

namespace talvo::test {

using Constraints = TetrahedralSolidConstraintModifier::Constraints;

// A solid, its modifier and a constraint modifier over both. The modifier is destroyed (and
// cleans the solid) before the solid.
struct ConstrainedSolid {
  explicit ConstrainedSolid(std::unique_ptr<SolidWithBuilder> mesh_in, Constraints constraints = {})
      : mesh(std::move(mesh_in)),
        modifier(std::make_unique<TetrahedralSolidModifier>(mesh->solid, mesh->builder)),
        constrained(ModifiableObject<TetrahedralSolid<3>>{mesh->solid, *modifier},
                    std::move(constraints)) {}

  const TetrahedralSolid<3>& solid() const { return mesh->solid; }
  ModifiableObject<TetrahedralSolid<3>> modifiable() const {
    return ModifiableObject<TetrahedralSolid<3>>{mesh->solid, *modifier};
  }
  Constraints& constraints() { return constrained.constraints(); }
  // The facet edge running from `from` to `to`.
  PolyhedronFacetEdge edge(index_t from, index_t to) const {
    return solid().polyhedron_facet_edge_from_vertices({from, to}).value();
  }
  PolyhedronFacet facet(const std::array<index_t, 3>& vertices) const {
    return solid().polyhedron_facet_from_vertices(vertices).value();
  }

  std::unique_ptr<SolidWithBuilder> mesh;
  std::unique_ptr<TetrahedralSolidModifier> modifier;
  TetrahedralSolidConstraintModifier constrained;
};

//            5 (+z)
//            |  3 (+y)         the interior vertex 0 at the origin inside the octahedron of the
//            | /               unit axis points 1 = +x, 2 = -x, 3 = +y, 4 = -y, 5 = +z, 6 = -z:
//   2 ------ 0 ------ 1        one tetrahedron (0, x, y, z) per octant, eight in all; every
//          / |                 vertex but 0 is on the border, and 1-2, 3-4, 5-6 are no edges
//         4  6
inline std::unique_ptr<SolidWithBuilder> octahedron_star() {
  std::vector<std::array<index_t, 4>> tetrahedra;
  for (const index_t x : {1, 2}) {
    for (const index_t y : {3, 4}) {
      for (const index_t z : {5, 6}) {
        tetrahedra.push_back({0, x, y, z});
      }
    }
  }
  return make_solid(
      {{0, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}, tetrahedra);
}

//   5 ----------- 4      top view of the flat border square z = 0: corners s_i = 2 + i at
//   |  \       /  |      (±1, ±1, 0) counter-clockwise from 2 = (-1, -1, 0), its centre 0 in the
//   |     0       |      same plane, and 1 = (0, 0, -bottom_depth) below: four tetrahedra
//   |  /       \  |      (1, 0, s_i, s_(i+1)). 0 lies on the flat top; 1 and the corners on
//   2 ----------- 3      creases.
inline std::unique_ptr<SolidWithBuilder> flat_top_fan(double bottom_depth = 1) {
  return make_solid(
      {{0, 0, 0}, {0, 0, -bottom_depth}, {-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}},
      {{1, 0, 2, 3}, {1, 0, 3, 4}, {1, 0, 4, 5}, {1, 0, 5, 2}});
}

//        r_1 ... r_(k-1)     k tetrahedra (0, 1, r_i, r_(i+1)) fanned around the vertical
//      /                     border edge 0-1 (0 = (0, 0, -1), 1 = (0, 0, 1)); the ring vertices
//   r_k    (0,1) ---- r_0    r_i = 2 + i lie on the unit circle at z = 0, at angles i * angle / k.
//                            angle = pi: the two border facets through 0-1 are coplanar.
inline std::unique_ptr<SolidWithBuilder> border_fan(index_t k, double angle) {
  std::vector<std::array<double, 3>> points{{0, 0, -1}, {0, 0, 1}};
  std::vector<std::array<index_t, 4>> tetrahedra;
  for (index_t i = 0; i <= k; ++i) {
    const double at = angle * i / k;
    points.push_back({std::cos(at), std::sin(at), 0});
    if (i < k) {
      tetrahedra.push_back({0, 1, 2 + i, 3 + i});
    }
  }
  return make_solid(points, tetrahedra);
}

// Appends a tetrahedron, made positive unless it is flat.
inline index_t add_tetrahedron(SolidWithBuilder& mesh, std::array<index_t, 4> vertices) {
  const auto point = [&](index_t v) -> const Point<3>& { return mesh.solid.point(v); };
  if (orientation_sign(point(vertices[0]), point(vertices[1]), point(vertices[2]),
                       point(vertices[3])) == SIDE::negative) {
    std::swap(vertices[2], vertices[3]);
  }
  return mesh.builder.create_tetrahedron(vertices);
}

// Glues the facets of `first` and `second` with the vertex set `facet`, both ways.
inline void glue(SolidWithBuilder& mesh, index_t first, index_t second,
                 const std::array<index_t, 3>& facet) {
  const local_index_t first_facet = mesh.solid.facet_in_polyhedron(first, facet).value();
  const local_index_t second_facet = mesh.solid.facet_in_polyhedron(second, facet).value();
  mesh.builder.set_polyhedron_adjacent({first, first_facet}, second);
  mesh.builder.set_polyhedron_adjacent({second, second_facet}, first);
}

// The flat configurations are built by hand: their tetrahedra share more facets than a facet
// matching could tell apart.
struct HandBuiltSolid {
  std::unique_ptr<SolidWithBuilder> mesh;
  std::vector<index_t> tetrahedra;
};

inline std::unique_ptr<SolidWithBuilder> points_only(
    const std::vector<std::array<double, 3>>& points) {
  auto mesh = std::make_unique<SolidWithBuilder>();
  for (const auto& point : points) {
    mesh->builder.create_point(Point<3>{point});
  }
  return mesh;
}

//            3 (top)
//          / | \             5 = v, the centroid of the triangle 0-1-2 in the plane z = 0, lies
//        0 --5-- 1           inside exactly two flat tetrahedra, (5, 0, 1, 2) and (5, 0, 2, 1),
//          \ 2 /             which touch through their three facets at 5. Their facets 0-1-2
//            4 (bottom)      are glued to the caps (0, 1, 2, 3) above and, with
//                            `with_bottom_cap`, (0, 2, 1, 4) below. tetrahedra = {flat, flat,
//                            top cap[, bottom cap]}.
inline HandBuiltSolid triple_adjacency(bool with_bottom_cap) {
  HandBuiltSolid built{
      points_only(
          {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.3, 0.3, 1}, {0.3, 0.3, -1}, {1.0 / 3, 1.0 / 3, 0}}),
      {}};
  SolidWithBuilder& mesh = *built.mesh;
  const index_t top = add_tetrahedron(mesh, {0, 1, 2, 3});
  const index_t flat_up = mesh.builder.create_tetrahedron({5, 0, 1, 2});
  const index_t flat_down = mesh.builder.create_tetrahedron({5, 0, 2, 1});
  glue(mesh, flat_up, top, {0, 1, 2});
  for (const std::array<index_t, 3>& facet :
       {std::array<index_t, 3>{5, 0, 1}, {5, 1, 2}, {5, 2, 0}}) {
    glue(mesh, flat_up, flat_down, facet);
  }
  built.tetrahedra = {flat_up, flat_down, top};
  if (with_bottom_cap) {
    const index_t bottom = add_tetrahedron(mesh, {0, 2, 1, 4});
    glue(mesh, flat_down, bottom, {0, 1, 2});
    built.tetrahedra.push_back(bottom);
  }
  return built;
}

//      3 ------- 1           the unit square z = 0 with the diagonals 0-1 and 2-3: the flat
//      |  \   /  |           tetrahedra (0, 1, 2, 3) and (0, 1, 3, 2) touch through both facets
//      |    X    |           around the edge 0-1. Above, the caps (1, 2, 3, 4) and (0, 2, 3, 4)
//      |  /   \  |           with 4 = (0.5, 0.5, 1) hold the first one's two other facets; below,
//      0 ------- 2           (1, 2, 3, 5) and (0, 2, 3, 5) with 5 = (0.5, 0.5, -1) the second's.
//                            tetrahedra = {flat, flat, caps above, caps below}.
inline HandBuiltSolid double_adjacency() {
  HandBuiltSolid built{
      points_only({{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0.5, 0.5, 1}, {0.5, 0.5, -1}}), {}};
  SolidWithBuilder& mesh = *built.mesh;
  const index_t above_1 = add_tetrahedron(mesh, {1, 2, 3, 4});
  const index_t above_0 = add_tetrahedron(mesh, {0, 2, 3, 4});
  const index_t below_1 = add_tetrahedron(mesh, {1, 2, 3, 5});
  const index_t below_0 = add_tetrahedron(mesh, {0, 2, 3, 5});
  const index_t flat_up = mesh.builder.create_tetrahedron({0, 1, 2, 3});
  const index_t flat_down = mesh.builder.create_tetrahedron({0, 1, 3, 2});
  glue(mesh, flat_up, flat_down, {0, 1, 2});
  glue(mesh, flat_up, flat_down, {0, 1, 3});
  glue(mesh, flat_up, above_1, {1, 2, 3});
  glue(mesh, flat_up, above_0, {0, 2, 3});
  glue(mesh, flat_down, below_1, {1, 2, 3});
  glue(mesh, flat_down, below_0, {0, 2, 3});
  glue(mesh, above_0, above_1, {2, 3, 4});
  glue(mesh, below_0, below_1, {2, 3, 5});
  built.tetrahedra = {flat_up, flat_down, above_1, above_0, below_1, below_0};
  return built;
}

}  // namespace talvo::test
