// Remeshing by parts on 1, 2 and 4 threads (second argument) next to the sequential remesher, on
// cube_1e5 and, when scripts/make_bench_mesh.sh made it, cube_1e6; h is the mean input edge
// length, 3 iterations per round, 2 rounds. Wall time per run; the quality figures of the result
// as counters (as in remesher_bench), and how the rounds went: splits and moves that settled the
// interface, and parts that fell back (remeshed without flips, without splits, or kept).
// Each run reads the mesh afresh, outside the timing.
//
// Run: build/bench/bench/parallel_remesher_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "talvo/mesh/mesh_io.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"
#include "talvo/parallel_remesher_solid/parallel_remesh.h"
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

void add_quality(benchmark::State& state, const talvo::MeshQuality& quality) {
  state.counters["tets"] = quality.nb_tetrahedra;
  state.counters["min_dihedral"] = quality.min_dihedral_angle;
  state.counters["mean_min_dihedral"] = quality.mean_min_dihedral_angle;
  state.counters["below_10"] = quality.share_below_10_degrees;
  state.counters["min_ratio"] = quality.min_mean_ratio;
  state.counters["mean_ratio"] = quality.mean_mean_ratio;
  state.counters["in_band"] = quality.share_edges_in_band;
}

// Thread count 0 runs the sequential remesher.
void remesh_mesh(benchmark::State& state, const std::string& name) {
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
    if (nb_threads == 0) {
      talvo::remesh(solid, builder, options);
    } else {
      talvo::ParallelRemeshOptions parallel_options;
      parallel_options.remesh = options;
      parallel_options.nb_threads = nb_threads;
      parallel = talvo::remesh(solid, builder, parallel_options);
    }
    state.PauseTiming();
    add_quality(state, talvo::measure_mesh_quality(solid, h));
    double settle = 0;
    double slowest_part = 0;
    talvo::index_t splits = 0, moved = 0, nudged = 0, no_flips = 0, no_splits = 0, kept = 0;
    for (const auto& round : parallel.rounds) {
      settle += round.partition_seconds + round.split_seconds + round.stitch_seconds;
      for (const double seconds : round.part_seconds) {
        slowest_part = std::max(slowest_part, seconds);
      }
      splits += round.interface_splits;
      moved += round.moved_tetrahedra;
      nudged += round.nudged_vertices;
      no_flips += round.parts_remeshed_without_flips;
      no_splits += round.parts_remeshed_without_splits;
      kept += round.parts_kept;
    }
    state.counters["serial_s"] = settle;
    state.counters["slowest_part_s"] = slowest_part;
    state.counters["splits"] = splits;
    state.counters["moved"] = moved;
    state.counters["nudged"] = nudged;
    state.counters["no_flips"] = no_flips;
    state.counters["no_splits"] = no_splits;
    state.counters["kept"] = kept;
    state.ResumeTiming();
  }
}

void BM_Cube1e5(benchmark::State& state) { remesh_mesh(state, "cube_1e5"); }
void BM_Cube1e6(benchmark::State& state) { remesh_mesh(state, "cube_1e6"); }

BENCHMARK(BM_Cube1e5)->ArgName("threads")->Arg(0)->Arg(1)->Arg(2)->Arg(4)
    ->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Cube1e6)->ArgName("threads")->Arg(0)->Arg(1)->Arg(2)->Arg(4)
    ->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
