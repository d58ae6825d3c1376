// The points that the location benchmarks search for, drawn once per mesh with fixed seeds.
//
// - walk: 4096 points of a random walk in the unit cube, one mean edge length per step in a
//   random direction, reflected at the faces; each search starts where the previous point was
//   found (each library from its own previous answer), as an inserter does;
// - uniform: 4096 points uniform in the cube, each searched from a random tetrahedron
//   (far_starts, the same tetrahedron for both libraries).
// A Morton-order mesh searches the same points, from the same tetrahedra under their new indices.
#pragma once

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "operations_bench_meshes.h"
#include "talvo/basic/common.h"
#include "talvo/geometry/point.h"

namespace talvo::bench {

struct LocationQueries {
  std::vector<Point<3>> walk;
  std::vector<Point<3>> uniform;
  std::vector<index_t> far_starts;
};

namespace internal_locations {

inline constexpr std::size_t NB_POINTS = 4096;

// Folds a coordinate back into [0, 1] as a reflection at the faces.
inline double reflect(double x) {
  x = std::fmod(std::fabs(x), 2.0);
  return x > 1.0 ? 2.0 - x : x;
}

inline std::vector<Point<3>> random_walk(double step) {
  std::mt19937 rng{7};
  std::normal_distribution<double> gaussian;
  std::uniform_real_distribution<double> unit(0.05, 0.95);
  std::vector<Point<3>> points;
  Point<3> current{{unit(rng), unit(rng), unit(rng)}};
  for (std::size_t i = 0; i < NB_POINTS; ++i) {
    const std::array<double, 3> direction{{gaussian(rng), gaussian(rng), gaussian(rng)}};
    const double norm = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                  direction[2] * direction[2]);
    for (local_index_t axis = 0; axis < 3; ++axis) {
      current.set_value(axis, reflect(current.value(axis) + step * direction[axis] / norm));
    }
    points.push_back(current);
  }
  return points;
}

}  // namespace internal_locations

inline const LocationQueries& location_queries(const std::string& mesh_name) {
  static std::map<std::string, std::unique_ptr<LocationQueries>> cache;
  std::unique_ptr<LocationQueries>& queries = cache[mesh_name];
  if (!queries && is_morton_mesh(mesh_name)) {
    const std::string input = input_mesh(mesh_name);
    queries = std::make_unique<LocationQueries>(location_queries(input));
    const SolidRenumbering& renumbering = morton_order(input);
    for (index_t& start : queries->far_starts) start = renumbering.polyhedra[start];
  }
  if (!queries) {
    namespace draw = internal_locations;
    const OurMesh mesh{mesh_name, false};
    queries = std::make_unique<LocationQueries>();
    queries->walk = draw::random_walk(mean_edge_length(mesh.solid));
    std::mt19937 rng{11};
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<index_t> tetrahedron(0, mesh.solid.nb_polyhedra() - 1);
    for (std::size_t i = 0; i < draw::NB_POINTS; ++i) {
      queries->uniform.push_back(Point<3>{{unit(rng), unit(rng), unit(rng)}});
      queries->far_starts.push_back(tetrahedron(rng));
    }
  }
  return *queries;
}

}  // namespace talvo::bench
