/*
 * Fills caller-owned solids from mesh files or hand-written vertex lists, and refines them through
 * the mesh builder. The hand-made shapes go through build_solid, which settles orientation and
 * adjacency in one place. The splitting helpers need such a finished solid:
 * split_random_tetrahedra picks tetrahedra and calls split_by_hand, which reads the old
 * adjacencies and writes the new ones itself. Replaced tetrahedra stay stored, so the returned
 * flags tell which ones still count.
 */
#include "support/mesh_fixtures.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "support/test_data.h"
#include "talvo/mesh/consistency_check.h"
#include "talvo/mesh/mesh_io.h"

namespace talvo::test {

void load_test_solid(std::string_view name, TetrahedralSolid<3>& solid) {
  const std::string base{name};
  read_tetgen_solid(test_data_path(base + ".1.node"), test_data_path(base + ".1.ele"), solid);
}

void build_solid(const std::vector<Point<3>>& points,
                 const std::vector<std::array<index_t, 4>>& tetrahedra,
                 TetrahedralSolid<3>& solid) {
  build_tetrahedral_solid(TetrahedralMeshArrays{points, tetrahedra}, solid);
}

void expect_consistent(const SolidMesh<3>& solid, std::function<bool(index_t)> alive) {
  const std::string report = check_solid_consistency(solid, alive);
  EXPECT_TRUE(report.empty()) << report;
}

void build_single_tetrahedron(TetrahedralSolid<3>& solid) {
  build_solid({Point<3>{{0, 0, 0}}, Point<3>{{1, 0, 0}}, Point<3>{{0, 1, 0}}, Point<3>{{0, 0, 1}}},
              {{0, 1, 2, 3}}, solid);
}

void build_two_tetrahedra(TetrahedralSolid<3>& solid) {
  build_solid({Point<3>{{0, 0, 0}}, Point<3>{{1, 0, 0}}, Point<3>{{0, 1, 0}}, Point<3>{{0, 0, 1}},
               Point<3>{{1, 1, 1}}},
              {{0, 1, 2, 3}, {1, 2, 3, 4}}, solid);
}

void build_three_around_edge(TetrahedralSolid<3>& solid) {
  build_solid({Point<3>{{0, 0, 0}}, Point<3>{{0, 0, 1}}, Point<3>{{1, 0, 0}},
               Point<3>{{-0.5, 0.8, 0}}, Point<3>{{-0.5, -0.8, 0}}},
              {{0, 1, 2, 3}, {0, 1, 3, 4}, {0, 1, 4, 2}}, solid);
}

void build_four_around_edge(TetrahedralSolid<3>& solid) {
  build_solid({Point<3>{{0, 0, -1}}, Point<3>{{0, 0, 1}}, Point<3>{{1, 0, 0}}, Point<3>{{0, 1, 0}},
               Point<3>{{-1, 0, 0}}, Point<3>{{0, -1, 0}}},
              {{0, 1, 2, 3}, {0, 1, 3, 4}, {0, 1, 4, 5}, {0, 1, 5, 2}}, solid);
}

void build_open_fan(TetrahedralSolid<3>& solid) {
  build_solid({Point<3>{{0, 0, -1}}, Point<3>{{0, 0, 1}}, Point<3>{{1, 0, 0}},
               Point<3>{{0.5, 0.8, 0}}, Point<3>{{-0.5, 0.8, 0}}, Point<3>{{-1, 0, 0}}},
              {{0, 1, 2, 3}, {0, 1, 3, 4}, {0, 1, 4, 5}}, solid);
}

void build_cube_five(TetrahedralSolid<3>& solid) {
  std::vector<Point<3>> corners;
  for (index_t corner = 0; corner < 8; ++corner) {
    // Bits 0, 1 and 2 of the corner number are x, y and z: corner 6, binary 110, is (0, 1, 1).
    corners.emplace_back(std::array<double, 3>{static_cast<double>(corner & 1),
                                               static_cast<double>((corner >> 1) & 1),
                                               static_cast<double>((corner >> 2) & 1)});
  }
  // As listed, {0, 1, 2, 4} and {3, 1, 2, 7} have opposite orientations, so build_solid swaps two
  // vertices in one of them; take local vertex numbers from the solid, not from this list.
  build_solid(corners, {{1, 2, 4, 7}, {0, 1, 2, 4}, {3, 1, 2, 7}, {5, 1, 4, 7}, {6, 2, 4, 7}},
              solid);
}

std::array<index_t, 4> split_by_hand(TetrahedralSolid<3>& solid,
                                     TetrahedralSolidBuilder<3>& builder, index_t t) {
  const PolyhedronVertices vertices = solid.polyhedron_vertices(t);
  const index_t p = builder.create_point(solid.polyhedron_barycenter(t));
  std::array<index_t, 4> children{};
  for (local_index_t i = 0; i < 4; ++i) {
    std::array<index_t, 4> child{vertices[0], vertices[1], vertices[2], vertices[3]};
    child[i] = p;
    children[i] = builder.create_tetrahedron(child);
  }
  for (local_index_t i = 0; i < 4; ++i) {
    // Without a value, facet i of t is on the border and the child's facet stays there. Otherwise
    // both sides are set, because the neighbour still points to t.
    if (const std::optional<PolyhedronFacet> outer = solid.polyhedron_adjacent_facet({t, i})) {
      builder.set_polyhedron_adjacent({children[i], i}, outer->polyhedron_id);
      builder.set_polyhedron_adjacent(*outer, children[i]);
    }
    for (local_index_t j = 0; j < 4; ++j) {
      if (j != i) {
        // Facet j of child i and facet i of child j are the same triangle: p and the two vertices
        // of t other than i and j. The loops reach it from both sides.
        builder.set_polyhedron_adjacent({children[i], j}, children[j]);
      }
    }
  }
  return children;
}


std::vector<bool> split_random_tetrahedra(TetrahedralSolid<3>& solid,
                                          TetrahedralSolidBuilder<3>& builder, int count,
                                          unsigned seed) {
  // Every flag starts false, so the solid must hold at least one tetrahedron and none replaced
  // before this call.
  std::vector<bool> replaced(solid.nb_polyhedra(), false);
  std::mt19937 random{seed};
  for (int step = 0; step < count; ++step) {
    index_t t = 0;
    do {
      t = std::uniform_int_distribution<index_t>{0, solid.nb_polyhedra() - 1}(random);
    } while (replaced[t]);
    split_by_hand(solid, builder, t);
    // The new children enter as not replaced, so later steps can draw them and the redraw loop
    // always has a candidate.
    replaced.resize(solid.nb_polyhedra(), false);
    replaced[t] = true;
  }
  return replaced;
}

}  // namespace talvo::test
