// The segment walk of the cutter (SolidPathFinder::find_path) between seeded random pairs of
// vertices of cube_1e5 and, when scripts/make_bench_mesh.sh has generated it, cube_1e6; each in
// the order of its file and in Morton order ("<mesh>_morton"), the same pairs mapped through
// the renumbering, so both orders walk exactly the same segments.
//
// One iteration is one walk; the pair list is walked once per run. Counters:
//   time_per_crossing     seconds per crossing of the walks (the target is 0.3 us on
//                         cube_1e5_morton);
//   crossings_per_walk    entries of the returned paths, begin and end included;
//   allocs_per_walk       heap allocations per walk, the returned vector's growth included;
//   allocs_per_crossing   the same per crossing: the growth of the output vector accounts for
//                         about log2(crossings) per walk, anything near or above 1 is the walk;
//   failed_walks          share of the pairs without a path (none on a convex mesh).
//
//   cmake --preset bench && cmake --build --preset bench --target cutter_walk_bench
//   taskset -c 13 build/bench/bench/cutter_walk_bench
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "counted_allocations.h"
#include "operations_bench_memory.h"
#include "operations_bench_meshes.h"
#include "operations_bench_names.h"
#include "talvo/basic/common.h"
#include "talvo/cutter_solid/solid_path_finder.h"

namespace talvo::bench {
namespace {

constexpr std::size_t NB_WALKS = 10000;
constexpr unsigned SEED = 15;

using VertexPair = std::pair<index_t, index_t>;

// Built once per mesh name: the 1e6 mesh takes seconds to read and renumber.
const OurMesh& cached_mesh(const std::string& name) {
  static std::map<std::string, std::unique_ptr<OurMesh>> cache;
  std::unique_ptr<OurMesh>& mesh = cache[name];
  if (!mesh) mesh = std::make_unique<OurMesh>(name, false);
  return *mesh;
}

// Distinct vertices drawn uniformly in the input order, mapped into the storage order of `name`.
std::vector<VertexPair> walk_pairs(const std::string& name) {
  const index_t nb_vertices =
      static_cast<index_t>(input_arrays(input_mesh(name)).points.size());
  std::mt19937 rng(SEED);
  std::uniform_int_distribution<index_t> vertex(0, nb_vertices - 1);
  std::vector<VertexPair> pairs;
  while (pairs.size() < NB_WALKS) {
    const index_t begin = vertex(rng);
    const index_t end = vertex(rng);
    if (begin != end) pairs.emplace_back(begin, end);
  }
  if (is_morton_mesh(name)) {
    const std::vector<index_t>& old_to_new = morton_order(input_mesh(name)).vertices;
    for (VertexPair& pair : pairs) pair = {old_to_new[pair.first], old_to_new[pair.second]};
  }
  return pairs;
}

void BM_Walk(benchmark::State& state, const std::string& name) {
  const TetrahedralSolid<3>& solid = cached_mesh(name).solid;
  const std::vector<VertexPair> pairs = walk_pairs(name);
  std::size_t next = 0;
  std::size_t crossings = 0;
  std::size_t failed = 0;
  const std::size_t before = heap_allocations.load();
  for (auto _ : state) {
    const VertexPair& pair = pairs[next++ % pairs.size()];
    const std::optional<std::vector<SolidPath>> path =
        SolidPathFinder{solid, pair.first, pair.second}.find_path();
    if (path) {
      crossings += path->size();
    } else {
      ++failed;
    }
    benchmark::DoNotOptimize(path);
  }
  const double allocations = static_cast<double>(heap_allocations.load() - before);
  const double walks = static_cast<double>(state.iterations());
  state.counters["time_per_crossing"] = benchmark::Counter(
      static_cast<double>(crossings), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["crossings_per_walk"] = static_cast<double>(crossings) / walks;
  state.counters["allocs_per_walk"] = allocations / walks;
  state.counters["allocs_per_crossing"] =
      crossings == 0 ? 0.0 : allocations / static_cast<double>(crossings);
  state.counters["failed_walks"] = static_cast<double>(failed) / walks;
}

}  // namespace
}  // namespace talvo::bench

int main(int argc, char** argv) {
  namespace bench = talvo::bench;
  benchmark::Initialize(&argc, argv);
  std::vector<std::string> meshes{"cube_1e5"};
  if (bench::is_mesh_available(bench::GENERATED_MESH)) {
    meshes.emplace_back(bench::GENERATED_MESH);
  } else {
    std::printf("%s not found in %s: run scripts/make_bench_mesh.sh to add it\n",
                bench::GENERATED_MESH, bench::generated_data_dir().c_str());
  }
  for (const std::string& input : meshes) {
    for (const std::string& name : {input, bench::morton_mesh(input)}) {
      benchmark::RegisterBenchmark(("find_path/" + name).c_str(),
                                   [name](benchmark::State& state) { bench::BM_Walk(state, name); })
          ->Iterations(bench::NB_WALKS)
          ->Unit(benchmark::kMicrosecond);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
