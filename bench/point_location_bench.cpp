// Point location on cube_1e5 (96905 tetrahedra): detail::search_containing_tetrahedron, ns per
// search, tetrahedra the straight walk went through (counter "crossed") and tetrahedra the
// best-first walk examined when the straight walk left the answer to it (counter "examined"),
// both per search.
//
// Inputs, generated once with fixed seeds:
// - walk/<step>: 4096 points of a random walk inside the unit cube, each step <step> percent of
//   the mean edge length long in a random direction (reflected at the cube's faces); every
//   search starts from the tetrahedron found for the previous point, as an inserter does;
// - in_start: the same walk points, each searched from its own containing tetrahedron (the
//   cost of the seeds alone);
// - far_start: 4096 points uniform in the cube, each searched from a random tetrahedron.
// With TALVO_HAVE_CGAL, CGAL's Delaunay_triangulation_3::locate runs on the same points, hinted
// with the previous point's cell (walk) or a random cell (far_start). Its triangulation is the
// Delaunay triangulation of the mesh's points, not the mesh itself, so the two walks cross
// comparable but not identical cells.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

#include "talvo/geometry/point.h"
#include "talvo/mesh/mesh_io.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"
#include "talvo/modifier_solid/find_containing_tetrahedron.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

#ifdef TALVO_HAVE_CGAL
#include <CGAL/Delaunay_triangulation_3.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#endif

namespace {

using talvo::index_t;
using talvo::Point;

constexpr std::size_t NB_POINTS = 4096;

// The mesh with a modifier over it, loaded once for every benchmark.
struct LocationMesh {
  LocationMesh() {
    talvo::read_tetgen_solid(TALVO_TEST_DATA_DIR "/cube_1e5.1.node",
                             TALVO_TEST_DATA_DIR "/cube_1e5.1.ele", solid);
    double total = 0;
    std::size_t count = 0;
    for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
      const auto vertices = solid.polyhedron_vertices(t);
      for (std::size_t i = 0; i < 4; ++i) {
        for (std::size_t j = i + 1; j < 4; ++j) {
          total += solid.edge_length({vertices[i], vertices[j]});
          ++count;
        }
      }
    }
    mean_edge_length = total / static_cast<double>(count);
  }

  talvo::TetrahedralSolid<3> solid;
  talvo::TetrahedralSolidBuilder<3> builder{solid};
  talvo::TetrahedralSolidModifier modifier{solid, builder};
  double mean_edge_length{0};
};

LocationMesh& location_mesh() {
  static LocationMesh* mesh = new LocationMesh;  // lives until exit; never cleaned
  return *mesh;
}

// Folds a coordinate back into [0, 1] as a reflection at the faces.
double reflect(double x) {
  x = std::fmod(std::fabs(x), 2.0);
  return x > 1.0 ? 2.0 - x : x;
}

std::vector<Point<3>> random_walk(double step, std::uint32_t seed) {
  std::mt19937 rng{seed};
  std::normal_distribution<double> gaussian;
  std::uniform_real_distribution<double> unit(0.05, 0.95);
  std::vector<Point<3>> points;
  points.reserve(NB_POINTS);
  Point<3> current{{unit(rng), unit(rng), unit(rng)}};
  for (std::size_t i = 0; i < NB_POINTS; ++i) {
    std::array<double, 3> direction{{gaussian(rng), gaussian(rng), gaussian(rng)}};
    const double norm = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                  direction[2] * direction[2]);
    for (talvo::local_index_t axis = 0; axis < 3; ++axis) {
      current.set_value(axis, reflect(current.value(axis) + step * direction[axis] / norm));
    }
    points.push_back(current);
  }
  return points;
}

std::vector<Point<3>> uniform_points(std::uint32_t seed) {
  std::mt19937 rng{seed};
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<Point<3>> points(NB_POINTS);
  for (auto& p : points) p = Point<3>{{unit(rng), unit(rng), unit(rng)}};
  return points;
}

index_t locate(const LocationMesh& mesh, const Point<3>& point, index_t start) {
  const auto found =
      talvo::detail::find_containing_tetrahedron(point, mesh.solid, mesh.modifier, start);
  if (!found) throw std::runtime_error("a point of the unit cube was not located");
  return *found;
}

// Each point's start: the tetrahedron of the previous point (the first one's own tetrahedron).
std::vector<index_t> previous_point_starts(const LocationMesh& mesh,
                                           const std::vector<Point<3>>& points) {
  std::vector<index_t> starts(points.size());
  index_t previous = locate(mesh, points.front(), 0);
  for (std::size_t i = 0; i < points.size(); ++i) {
    starts[i] = previous;
    previous = locate(mesh, points[i], previous);
  }
  return starts;
}

void run_searches(benchmark::State& state, const LocationMesh& mesh,
                  const std::vector<Point<3>>& points, const std::vector<index_t>& starts) {
  std::size_t i = 0;
  double examined = 0;
  double crossed = 0;
  for (auto _ : state) {
    const talvo::detail::ContainingTetrahedronSearch search =
        talvo::detail::search_containing_tetrahedron(points[i], mesh.solid, mesh.modifier,
                                                     starts[i]);
    benchmark::DoNotOptimize(search.tetrahedron);
    examined += search.nb_examined_tetrahedra;
    crossed += search.nb_crossed_tetrahedra;
    i = i + 1 == points.size() ? 0 : i + 1;
  }
  state.counters["examined"] = benchmark::Counter(examined, benchmark::Counter::kAvgIterations);
  state.counters["crossed"] = benchmark::Counter(crossed, benchmark::Counter::kAvgIterations);
}

void BM_Locate_Walk(benchmark::State& state) {
  const LocationMesh& mesh = location_mesh();
  const double step = static_cast<double>(state.range(0)) / 100.0 * mesh.mean_edge_length;
  const std::vector<Point<3>> points = random_walk(step, 7);
  const std::vector<index_t> starts = previous_point_starts(mesh, points);
  run_searches(state, mesh, points, starts);
}
BENCHMARK(BM_Locate_Walk)->Arg(25)->Arg(100)->Arg(400)->ArgName("step_percent");

void BM_Locate_InStart(benchmark::State& state) {
  const LocationMesh& mesh = location_mesh();
  const std::vector<Point<3>> points = random_walk(mesh.mean_edge_length, 7);
  std::vector<index_t> starts(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) starts[i] = locate(mesh, points[i], 0);
  run_searches(state, mesh, points, starts);
}
BENCHMARK(BM_Locate_InStart);

void BM_Locate_FarStart(benchmark::State& state) {
  const LocationMesh& mesh = location_mesh();
  const std::vector<Point<3>> points = uniform_points(11);
  std::mt19937 rng{13};
  std::uniform_int_distribution<index_t> tetrahedron(0, mesh.solid.nb_polyhedra() - 1);
  std::vector<index_t> starts(points.size());
  for (auto& start : starts) start = tetrahedron(rng);
  run_searches(state, mesh, points, starts);
}
BENCHMARK(BM_Locate_FarStart);

}  // namespace

#ifdef TALVO_HAVE_CGAL
namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Delaunay = CGAL::Delaunay_triangulation_3<Kernel>;

struct CgalMesh {
  CgalMesh() {
    const LocationMesh& mesh = location_mesh();
    std::vector<Kernel::Point_3> points;
    points.reserve(mesh.solid.nb_vertices());
    for (index_t v = 0; v < mesh.solid.nb_vertices(); ++v) {
      points.push_back(to_cgal(mesh.solid.point(v)));
    }
    triangulation.insert(points.begin(), points.end());
    for (auto cell = triangulation.finite_cells_begin(); cell != triangulation.finite_cells_end();
         ++cell) {
      cells.push_back(cell);
    }
  }

  static Kernel::Point_3 to_cgal(const Point<3>& p) {
    return Kernel::Point_3{p.value(0), p.value(1), p.value(2)};
  }

  Delaunay triangulation;
  std::vector<Delaunay::Cell_handle> cells;
};

CgalMesh& cgal_mesh() {
  static CgalMesh* mesh = new CgalMesh;
  return *mesh;
}

std::vector<Kernel::Point_3> to_cgal(const std::vector<Point<3>>& points) {
  std::vector<Kernel::Point_3> converted;
  converted.reserve(points.size());
  for (const auto& p : points) converted.push_back(CgalMesh::to_cgal(p));
  return converted;
}

void run_cgal_searches(benchmark::State& state, const std::vector<Kernel::Point_3>& points,
                       const std::vector<Delaunay::Cell_handle>& hints) {
  const Delaunay& triangulation = cgal_mesh().triangulation;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(triangulation.locate(points[i], hints[i]));
    i = i + 1 == points.size() ? 0 : i + 1;
  }
  state.counters["cells"] = static_cast<double>(cgal_mesh().cells.size());
}

void BM_CgalLocate_Walk(benchmark::State& state) {
  const double step =
      static_cast<double>(state.range(0)) / 100.0 * location_mesh().mean_edge_length;
  const std::vector<Kernel::Point_3> points = to_cgal(random_walk(step, 7));
  const Delaunay& triangulation = cgal_mesh().triangulation;
  std::vector<Delaunay::Cell_handle> hints(points.size());
  Delaunay::Cell_handle previous = triangulation.locate(points.front());
  for (std::size_t i = 0; i < points.size(); ++i) {
    hints[i] = previous;
    previous = triangulation.locate(points[i], previous);
  }
  run_cgal_searches(state, points, hints);
}
BENCHMARK(BM_CgalLocate_Walk)->Arg(25)->Arg(100)->Arg(400)->ArgName("step_percent");

void BM_CgalLocate_FarStart(benchmark::State& state) {
  const std::vector<Kernel::Point_3> points = to_cgal(uniform_points(11));
  const std::vector<Delaunay::Cell_handle>& cells = cgal_mesh().cells;
  std::mt19937 rng{13};
  std::uniform_int_distribution<std::size_t> cell(0, cells.size() - 1);
  std::vector<Delaunay::Cell_handle> hints(points.size());
  for (auto& hint : hints) hint = cells[cell(rng)];
  run_cgal_searches(state, points, hints);
}
BENCHMARK(BM_CgalLocate_FarStart);

}  // namespace
#endif

BENCHMARK_MAIN();
