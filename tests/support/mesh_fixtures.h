// Shared mesh fixtures: the real test meshes, small hand-made solids, and the consistency
// expectation every mesh test ends with.
//
// Meshes are neither copyable nor movable, so each fixture fills a solid the caller owns:
//   TetrahedralSolid<3> solid;
//   talvo::test::build_two_tetrahedra(solid);
//   TetrahedralSolidBuilder<3> builder{solid};
// Every fixture appends to an empty solid, orients its tetrahedra positively and computes the
// adjacencies; the stores are left disabled.
#pragma once

#include <array>
#include <functional>
#include <string_view>
#include <vector>

#include "talvo/basic/common.h"
#include "talvo/geometry/point.h"
#include "talvo/mesh/solid_mesh.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"

namespace talvo::test {

// Loads tests/data/<name>.1.node and .ele ("cube_1e3", "lshape_1e3", "cube_1e4", ...).
void load_test_solid(std::string_view name, TetrahedralSolid<3>& solid);

// Builds a solid from points and tetrahedra (swapping two vertices of negative ones) and
// computes its adjacencies.
void build_solid(const std::vector<Point<3>>& points,
                 const std::vector<std::array<index_t, 4>>& tetrahedra, TetrahedralSolid<3>& solid);

// Fails the current test with the checker's report unless the solid is consistent over the
// polyhedra `alive` accepts (all when empty).
void expect_consistent(const SolidMesh<3>& solid, std::function<bool(index_t)> alive = {});

//        3
//        |
//        0 ---- 2        one tetrahedron {0, 1, 2, 3}: 0 at the origin, 1, 2, 3 on the axes
//       /
//      1
void build_single_tetrahedron(TetrahedralSolid<3>& solid);

//        3
//        | \             two tetrahedra {0, 1, 2, 3} and {1, 2, 3, 4} glued along facet
//        0 -+- 2         {1, 2, 3}; vertex 4 = (1, 1, 1) sits opposite the origin 0
//       /   4
//      1
void build_two_tetrahedra(TetrahedralSolid<3>& solid);

//            3
//           / \          three tetrahedra around the vertical edge 0-1 (0 below at z = 0,
//          / 0,1\        1 above at z = 1), seen from above: {0,1,2,3}, {0,1,3,4}, {0,1,4,2}.
//         4 ----- 2      The ring 2-3-4 closes: 0-1 is an inner edge.
void build_three_around_edge(TetrahedralSolid<3>& solid);

//            3
//          /   \         four tetrahedra around the vertical edge 0-1 (0 at z = -1, 1 at
//         4  0,1  2      z = +1) through the square 2-3-4-5 (an octahedron):
//          \   /         {0,1,2,3}, {0,1,3,4}, {0,1,4,5}, {0,1,5,2}; 0-1 is an inner edge.
//            5
void build_four_around_edge(TetrahedralSolid<3>& solid);

//        4 ---- 3        three tetrahedra fanned around the vertical edge 0-1 (0 at z = -1,
//       /        \       1 at z = +1) over the half-disk 2-3-4-5: {0,1,2,3}, {0,1,3,4},
//      5   0,1    2      {0,1,4,5}. The fan is open: 0-1 is a border edge.
void build_open_fan(TetrahedralSolid<3>& solid);

//      6 ------ 7        the unit cube (vertex x + 2y + 4z at corner (x, y, z)) cut into five
//      |\      /|        tetrahedra: the central {1, 2, 4, 7} and the four corners
//      | 4 -- 5 |        {0, 1, 2, 4}, {3, 1, 2, 7}, {5, 1, 4, 7}, {6, 2, 4, 7}.
//      2 -|--- 3|
//       \ 0 -- 1         (drawn with 0-1-2-3 at z = 0 and 4-5-6-7 at z = 1)
void build_cube_five(TetrahedralSolid<3>& solid);

// Splits `t` at its barycenter into four children with the mesh builder alone, as a modifier
// would: child i replaces vertex i by the new point, so it keeps the orientation and its facet i
// is t's facet i; the children are glued to each other and to t's outer neighbours. t stays
// stored, replaced, with its stale records. Returns the children.
std::array<index_t, 4> split_by_hand(TetrahedralSolid<3>& solid,
                                     TetrahedralSolidBuilder<3>& builder, index_t t);
// Splits by hand `count` distinct tetrahedra, each still alive when drawn (std::mt19937 with
// `seed`); returns the replaced flags, one per polyhedron of the solid after the splits.
std::vector<bool> split_random_tetrahedra(TetrahedralSolid<3>& solid,
                                          TetrahedralSolidBuilder<3>& builder, int count,
                                          unsigned seed);

}  // namespace talvo::test
