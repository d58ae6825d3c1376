// Remeshing by parts on 1 to 16 threads (second argument) next to the sequential remesher
// (threads 0), on cube_1e5 and, when scripts/make_bench_mesh.sh made it, cube_1e6; h is the mean
// input edge length, 3 iterations per round, 2 rounds. Wall time per run; the quality figures of
// the result as counters (as in remesher_bench), the same figures over the tetrahedra near any
// round's interface (a vertex within h / 2 of where an interface vertex was: "near_*"), and how
// the rounds went: interface splits, serial time, parts that fell back (remeshed without flips,
// without splits, or kept). Each run reads the mesh afresh, outside the timing.
//
// The "Ranks" rows run the distributed remesher over every rank of the run, one part and one
// thread per rank; rank 0 reads the mesh and times, the others only remesh parts.
//
// Run: build/bench/bench/parallel_remesher_bench --benchmark_counters_tabular=true
//      mpirun -n 4 build/bench/bench/parallel_remesher_bench --benchmark_filter=Ranks
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "talvo/geometry/distances.h"
#include "talvo/mesh/mesh_io.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"
#include "talvo/parallel_remesher_solid/parallel_remesh.h"
#ifdef TALVO_HAVE_MPI
#include <mpi.h>

#include "talvo/distributed_remesher_solid/distributed_remesh.h"
#endif
#include "talvo/remesher_solid/mesh_quality.h"
#include "talvo/remesher_solid/remesh.h"

namespace {

using talvo::TetrahedralSolid;
using talvo::TetrahedralSolidBuilder;

// tests/data for the committed meshes, build/bench-data for the generated one.
std::string mesh_base(const std::string& name) {
  const std::string test_data = std::string{TALVO_TEST_DATA_DIR} + "/" + name + ".1";
  if (std::ifstream{test_data + ".node"}) {
    return test_data;
  }
  return std::string{TALVO_BENCH_DATA_DIR} + "/" + name + ".1";
}

bool read_mesh(const std::string& name, TetrahedralSolid<3>& solid) {
  const std::string base = mesh_base(name);
  if (!std::ifstream{base + ".node"}) {
    return false;
  }
  talvo::read_tetgen_solid(base + ".node", base + ".ele", solid);
  return true;
}

void add_quality(benchmark::State& state, const talvo::MeshQuality& quality,
                 const std::string& prefix = "") {
  state.counters[prefix + "tets"] = quality.nb_tetrahedra;
  state.counters[prefix + "min_dihedral"] = quality.min_dihedral_angle;
  if (prefix.empty()) {
    state.counters["mean_min_dihedral"] = quality.mean_min_dihedral_angle;
    state.counters["below_10"] = quality.share_below_10_degrees;
  }
  state.counters[prefix + "min_ratio"] = quality.min_mean_ratio;
  state.counters[prefix + "mean_ratio"] = quality.mean_mean_ratio;
  state.counters[prefix + "in_band"] = quality.share_edges_in_band;
}

// Flags the tetrahedra with a vertex within `radius` of one of the points (a grid of cells of
// that size: the 27 cells around a vertex hold every point that close).
std::vector<bool> near_points(const TetrahedralSolid<3>& solid,
                              const std::vector<talvo::Point<3>>& points, double radius) {
  const auto cell = [radius](const talvo::Point<3>& point) {
    return std::array<long, 3>{static_cast<long>(std::floor(point.value(0) / radius)),
                               static_cast<long>(std::floor(point.value(1) / radius)),
                               static_cast<long>(std::floor(point.value(2) / radius))};
  };
  absl::flat_hash_map<std::array<long, 3>, std::vector<talvo::index_t>> grid;
  for (talvo::index_t i = 0; i < points.size(); ++i) {
    grid[cell(points[i])].push_back(i);
  }
  std::vector<bool> near_vertex(solid.nb_vertices(), false);
  for (talvo::index_t v = 0; v < solid.nb_vertices(); ++v) {
    const auto c = cell(solid.point(v));
    for (long dx = -1; dx <= 1 && !near_vertex[v]; ++dx) {
      for (long dy = -1; dy <= 1 && !near_vertex[v]; ++dy) {
        for (long dz = -1; dz <= 1 && !near_vertex[v]; ++dz) {
          const auto found = grid.find(std::array<long, 3>{c[0] + dx, c[1] + dy, c[2] + dz});
          if (found == grid.end()) {
            continue;
          }
          for (const talvo::index_t i : found->second) {
            if (talvo::point_point_distance(solid.point(v), points[i]) <= radius) {
              near_vertex[v] = true;
              break;
            }
          }
        }
      }
    }
  }
  std::vector<bool> near(solid.nb_polyhedra(), false);
  for (talvo::index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    for (const talvo::index_t v : solid.polyhedron_vertices(t)) {
      near[t] = near[t] || near_vertex[v];
    }
  }
  return near;
}

enum class Runner { threads, ranks };

#ifdef TALVO_HAVE_MPI
int world_size() {
  int size = 1;
  MPI_Comm_size(MPI_COMM_WORLD, &size);
  return size;
}

// Rank 0 tells the other ranks whether another distributed run follows.
void announce_run(int another) { MPI_Bcast(&another, 1, MPI_INT, 0, MPI_COMM_WORLD); }
#endif

// Thread count 0 runs the sequential remesher.
void remesh_mesh(benchmark::State& state, const std::string& name, Runner runner = Runner::threads) {
  const auto nb_threads = static_cast<talvo::index_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    TetrahedralSolid<3> solid;
    if (!read_mesh(name, solid)) {
      state.SkipWithError("mesh missing: run scripts/make_bench_mesh.sh");
      return;
    }
    TetrahedralSolidBuilder<3> builder{solid};
    const double h = talvo::mean_edge_length(solid);
    talvo::RemeshOptions options;
    options.target_edge_length = h;
    options.iterations = 3;
    talvo::ParallelRemeshStatistics parallel;
    state.ResumeTiming();
    if (runner == Runner::ranks) {
#ifdef TALVO_HAVE_MPI
      talvo::ParallelRemeshOptions parallel_options;
      parallel_options.remesh = options;
      parallel_options.nb_threads = 1;
      parallel_options.record_interfaces = true;
      announce_run(1);
      parallel = talvo::remesh_distributed(solid, builder, parallel_options, MPI_COMM_WORLD);
      state.counters["ranks"] = world_size();
#endif
    } else if (nb_threads == 0) {
      talvo::remesh(solid, builder, options);
    } else {
      talvo::ParallelRemeshOptions parallel_options;
      parallel_options.remesh = options;
      parallel_options.nb_threads = nb_threads;
      parallel_options.record_interfaces = true;
      parallel = talvo::remesh(solid, builder, parallel_options);
    }
    state.PauseTiming();
    add_quality(state, talvo::measure_mesh_quality(solid, h));
    double settle = parallel.write_seconds;
    double slowest_parts = 0;
    talvo::index_t splits = 0, fallbacks = 0, kept = 0, unreachable = 0;
    std::vector<talvo::Point<3>> interface_points;
    for (const auto& round : parallel.rounds) {
      settle += round.partition_seconds + round.split_seconds + round.stitch_seconds;
      double slowest = 0;
      for (const double seconds : round.part_seconds) {
        slowest = std::max(slowest, seconds);
      }
      slowest_parts += slowest;
      const std::string round_name = "r" + std::to_string(&round - parallel.rounds.data());
      state.counters[round_name + "_slowest_s"] = slowest;
      state.counters[round_name + "_wall_s"] = round.remesh_seconds;
      state.counters[round_name + "_serial_s"] =
          round.partition_seconds + round.split_seconds + round.stitch_seconds;
      state.counters[round_name + "_partition_s"] = round.partition_seconds;
      state.counters[round_name + "_split_s"] = round.split_seconds;
      state.counters[round_name + "_stitch_s"] = round.stitch_seconds;
      state.counters[round_name + "_remeshed_tets"] = static_cast<double>(
          std::accumulate(round.part_tetrahedra.begin(), round.part_tetrahedra.end(), 0.0));
      state.counters[round_name + "_interface_facets"] = round.interface_facets;
      state.counters[round_name + "_interface_vertices"] = round.interface_vertices;
      splits += round.interface_splits;
      fallbacks += round.parts_remeshed_without_flips + round.parts_remeshed_without_splits;
      kept += round.parts_kept;
      unreachable += round.unreachable_edges;
      interface_points.insert(interface_points.end(), round.interface_points.begin(),
                              round.interface_points.end());
    }
    if (!interface_points.empty()) {
      const std::vector<bool> near = near_points(solid, interface_points, h / 2);
      add_quality(state,
                  talvo::measure_mesh_quality(solid, h, [&near](talvo::index_t t) { return near[t]; }),
                  "near_");
    }
    state.counters["serial_s"] = settle;
    state.counters["write_s"] = parallel.write_seconds;
    state.counters["slowest_parts_s"] = slowest_parts;
    state.counters["splits"] = splits;
    state.counters["fallbacks"] = fallbacks;
    state.counters["kept"] = kept;
    state.counters["unreachable"] = unreachable;
    state.ResumeTiming();
  }
}

void BM_Cube1e5(benchmark::State& state) { remesh_mesh(state, "cube_1e5"); }
void BM_Cube1e6(benchmark::State& state) { remesh_mesh(state, "cube_1e6"); }
// Made by hand (tetgen -pq1.414a0.00000019Q on bench/data/cube.poly), skipped when missing.
void BM_Cube1e7(benchmark::State& state) { remesh_mesh(state, "cube_1e7"); }
#ifdef TALVO_HAVE_MPI
void BM_Cube1e5Ranks(benchmark::State& state) { remesh_mesh(state, "cube_1e5", Runner::ranks); }
void BM_Cube1e6Ranks(benchmark::State& state) { remesh_mesh(state, "cube_1e6", Runner::ranks); }
BENCHMARK(BM_Cube1e5Ranks)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Cube1e6Ranks)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
#endif

BENCHMARK(BM_Cube1e5)->ArgName("threads")->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)
    ->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Cube1e6)->ArgName("threads")->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)
    ->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Cube1e7)->ArgName("threads")->Arg(0)->Arg(8)->Arg(16)
    ->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

#ifdef TALVO_HAVE_MPI
int main(int argc, char** argv) {
  MPI_Init(&argc, &argv);
  int rank = 0;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  if (rank == 0) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    announce_run(0);
  } else {
    // Serve the distributed runs rank 0 announces.
    for (int another = 1;;) {
      MPI_Bcast(&another, 1, MPI_INT, 0, MPI_COMM_WORLD);
      if (another == 0) {
        break;
      }
      TetrahedralSolid<3> solid;
      TetrahedralSolidBuilder<3> builder{solid};
      talvo::ParallelRemeshOptions options;
      options.nb_threads = 1;
      talvo::remesh_distributed(solid, builder, options, MPI_COMM_WORLD);
    }
  }
  MPI_Finalize();
  return 0;
}
#else
BENCHMARK_MAIN();
#endif
