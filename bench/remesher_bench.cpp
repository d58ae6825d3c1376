// Isotropic remeshing of lshape_1e4 and cube_1e5 towards h = the mean input edge length, 1 and
// 3 iterations: wall time per run, and the quality figures of the input and of the result as
// counters (minimum and mean of the per-tetrahedron minimum dihedral angle, share below 10
// degrees, minimum and mean mean ratio, share of edges within [0.8 h, 4/3 h], tetrahedra).
// Each run starts from a fresh copy of the mesh, read once per process.
//
// Run: build/release/bench/remesher_bench --benchmark_filter=... (one iteration per case).
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "talvo/mesh/mesh_io.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"
#include "talvo/remesher_solid/mesh_quality.h"
#include "talvo/remesher_solid/remesh.h"

namespace {

using talvo::TetrahedralSolid;

void read_mesh(const std::string& name, TetrahedralSolid<3>& solid) {
  const std::string base = std::string{TALVO_TEST_DATA_DIR} + "/" + name + ".1";
  talvo::read_tetgen_solid(base + ".node", base + ".ele", solid);
}

void add_quality(benchmark::State& state, const std::string& prefix,
                 const talvo::MeshQuality& quality) {
  state.counters[prefix + "tets"] = quality.nb_tetrahedra;
  state.counters[prefix + "min_dihedral"] = quality.min_dihedral_angle;
  state.counters[prefix + "mean_min_dihedral"] = quality.mean_min_dihedral_angle;
  state.counters[prefix + "below_10"] = quality.share_below_10_degrees;
  state.counters[prefix + "min_ratio"] = quality.min_mean_ratio;
  state.counters[prefix + "mean_ratio"] = quality.mean_mean_ratio;
  state.counters[prefix + "in_band"] = quality.share_edges_in_band;
}

void remesh_mesh(benchmark::State& state, const std::string& name) {
  const auto iterations = static_cast<talvo::index_t>(state.range(0));
  talvo::MeshQuality before;
  talvo::MeshQuality after;
  double h = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TetrahedralSolid<3> solid;
    read_mesh(name, solid);
    h = talvo::mean_edge_length(solid);
    before = talvo::measure_mesh_quality(solid, h);
    talvo::TetrahedralSolidBuilder<3> builder{solid};
    talvo::RemeshOptions options;
    options.target_edge_length = h;
    options.iterations = iterations;
    state.ResumeTiming();
    const talvo::RemeshStatistics statistics = talvo::remesh(solid, builder, options);
    state.PauseTiming();
    after = talvo::measure_mesh_quality(solid, h);
    for (const talvo::RemeshPassStatistics& pass : statistics.passes) {
      const std::string kind = talvo::remesh_pass_name(pass.pass);
      state.counters[kind + "_s"] += pass.seconds;
      state.counters[kind + "_applied"] += pass.applied;
    }
    state.ResumeTiming();
  }
  add_quality(state, "in_", before);
  add_quality(state, "out_", after);
}

void BM_RemeshLShape1e4(benchmark::State& state) { remesh_mesh(state, "lshape_1e4"); }
void BM_RemeshCube1e5(benchmark::State& state) { remesh_mesh(state, "cube_1e5"); }

BENCHMARK(BM_RemeshLShape1e4)->Arg(1)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemeshCube1e5)->Arg(1)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
