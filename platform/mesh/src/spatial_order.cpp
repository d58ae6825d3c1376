/*
 * Computes new numbers for the vertices and polyhedra of a solid so that elements close in space
 * tend to get close numbers. A grid is fitted to the bounding box of the vertices, then vertices
 * and polyhedron barycenters are coded in that same grid, and sorting the codes yields the
 * old-to-new tables. The solid is only read; applying the tables is left to the caller.
 */
#include "talvo/mesh/spatial_order.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace talvo {
namespace {

constexpr int BITS_PER_AXIS = 21;

// The 21 low bits of `value`, two zero bits inserted after each.
std::uint64_t spread_bits(std::uint64_t value) {
  value &= (std::uint64_t{1} << BITS_PER_AXIS) - 1;
  // Each step shifts the upper part of every bit group away and masks off the leftover copies,
  // until single bits stand three apart. The value 3 passes the first four steps unchanged, then
  // (3 | 12) & mask gives 9, binary 1001.
  value = (value | value << 32) & 0x1F00000000FFFFull;
  value = (value | value << 16) & 0x1F0000FF0000FFull;
  value = (value | value << 8) & 0x100F00F00F00F00Full;
  value = (value | value << 4) & 0x10C30C30C30C30C3ull;
  value = (value | value << 2) & 0x1249249249249249ull;
  return value;
}

// Morton codes of points in a fixed box: each axis cut into 2^21 cells.
class MortonGrid {
 public:
  explicit MortonGrid(const SolidMesh<3>& solid) {
    lower_.fill(0.);
    std::array<double, 3> upper{0., 0., 0.};
    for (index_t vertex = 0; vertex < solid.nb_vertices(); ++vertex) {
      const Point<3>& point = solid.point(vertex);
      for (local_index_t axis = 0; axis < 3; ++axis) {
        const double value = point.value(axis);
        if (vertex == 0 || value < lower_[axis]) {
          lower_[axis] = value;
        }
        if (vertex == 0 || value > upper[axis]) {
          upper[axis] = value;
        }
      }
    }
    constexpr double LAST_CELL = static_cast<double>((std::uint64_t{1} << BITS_PER_AXIS) - 1);
    for (local_index_t axis = 0; axis < 3; ++axis) {
      const double extent = upper[axis] - lower_[axis];
      // A flat axis or an empty solid has no extent; scale 0 then puts every point in cell 0 and
      // avoids dividing by zero.
      scale_[axis] = extent > 0. ? LAST_CELL / extent : 0.;
    }
  }

  std::uint64_t code(const Point<3>& point) const {
    constexpr double LAST_CELL = static_cast<double>((std::uint64_t{1} << BITS_PER_AXIS) - 1);
    std::uint64_t code = 0;
    for (local_index_t axis = 0; axis < 3; ++axis) {
      double cell = (point.value(axis) - lower_[axis]) * scale_[axis];
      // A barycenter may round a hair outside the box; a NaN coordinate lands in cell 0.
      if (!(cell > 0.)) {
        cell = 0.;
      }
      // spread_bits drops bits beyond the 21st, so a cell of 2097152 would wrap around to 0.
      cell = std::min(cell, LAST_CELL);
      code |= spread_bits(static_cast<std::uint64_t>(cell)) << axis;
    }
    return code;
  }

 private:
  std::array<double, 3> lower_;
  std::array<double, 3> scale_{{0., 0., 0.}};
};

// Old-to-new for elements sorted by code, ties in their former order.
std::vector<index_t> old_to_new_by_code(std::vector<std::pair<std::uint64_t, index_t>> codes) {
  // Indices are distinct, so comparing whole pairs leaves no equal elements and an unstable sort
  // is enough. Codes 9, 4, 9 of elements 0, 1, 2 give the table 1, 0, 2.
  std::sort(codes.begin(), codes.end());
  std::vector<index_t> old_to_new(codes.size());
  for (std::size_t position = 0; position < codes.size(); ++position) {
    old_to_new[codes[position].second] = static_cast<index_t>(position);
  }
  return old_to_new;
}

}  // namespace

SolidRenumbering morton_renumbering(const SolidMesh<3>& solid) {
  const MortonGrid grid{solid};
  std::vector<std::pair<std::uint64_t, index_t>> codes;
  codes.reserve(solid.nb_vertices());
  for (index_t vertex = 0; vertex < solid.nb_vertices(); ++vertex) {
    codes.emplace_back(grid.code(solid.point(vertex)), vertex);
  }
  SolidRenumbering renumbering;
  renumbering.vertices = old_to_new_by_code(std::move(codes));
  // The move left the vector in an unspecified state, so it is cleared before being refilled.
  codes.clear();
  codes.reserve(solid.nb_polyhedra());
  for (index_t polyhedron = 0; polyhedron < solid.nb_polyhedra(); ++polyhedron) {
    codes.emplace_back(grid.code(solid.polyhedron_barycenter(polyhedron)), polyhedron);
  }
  renumbering.polyhedra = old_to_new_by_code(std::move(codes));
  return renumbering;
}

}  // namespace talvo
