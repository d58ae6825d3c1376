// Time of cut_along_path per crossing on cube_1e5 and the generated 1e6 mesh, next to the time
// of the splits it performs and of their validity checks, so that the cut's own bookkeeping
// (looking facets and edges up again, edge records, collapses of degenerate edges, loop removal,
// composition of the sources) reads as the difference.
//
// Every benchmark cuts the same seeded sequence of vertex pairs of the mesh, one pair per
// iteration, on a mesh of its own that the earlier cuts of the run keep changing (as a caller
// cutting several segments would). The walk and determine_cuts run untimed before each cut,
// except in the "walk" benchmark, which times them alone:
// - cut: cut_along_path on the crossings (all of its work);
// - splits: the modifier's facet and edge splits the cut would make, in its order, alone; the
//   checks it runs before each split are timed apart and reported as check_ns_per_crossing;
// - walk: SolidPathFinder and determine_cuts.
// Counters: ns_per_crossing (timed work divided by the crossings of the pair) and the mean number
// of crossings per cut.
#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "operations_bench_meshes.h"
#include "talvo/cutter_solid/cut_along_path.h"
#include "talvo/cutter_solid/determine_cuts.h"
#include "talvo/cutter_solid/solid_path_finder.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"
#include "talvo/modifier_solid/validity.h"

namespace talvo::bench {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The mesh, its modifier and the pair sequence of one benchmark run.
class CutRun {
 public:
  // Room for every vertex and tetrahedron the run's cuts add, so that no timed cut pays for
  // reallocations or first-touch page faults.
  CutRun(const std::string& mesh_name, int cuts)
      : mesh_(mesh_name, true), modifier_(mesh_.solid, mesh_.builder), random_(2026),
        vertex_(0, mesh_.solid.nb_vertices() - 1) {
    mesh_.reserve_for(static_cast<std::size_t>(cuts) * 300, static_cast<std::size_t>(cuts) * 3000);
  }

  // The crossings of the next pair, computed untimed (with the time it took).
  std::vector<GeometricSolidPath> next_cuts(double& walk_seconds) {
    while (true) {
      const index_t begin = vertex_(random_);
      const index_t end = vertex_(random_);
      if (begin == end) {
        continue;
      }
      const Clock::time_point start = Clock::now();
      const std::optional<std::vector<SolidPath>> path =
          SolidPathFinder{mesh_.solid, begin, end}.find_path();
      if (!path) {
        continue;
      }
      std::vector<GeometricSolidPath> cuts = determine_cuts(mesh_.solid, *path);
      walk_seconds = seconds_since(start);
      return cuts;
    }
  }

  const TetrahedralSolid<3>& solid() const { return mesh_.solid; }
  TetrahedralSolidModifier& modifier() { return modifier_; }

 private:
  OurMesh mesh_;
  TetrahedralSolidModifier modifier_;
  std::mt19937 random_;
  std::uniform_int_distribution<index_t> vertex_;
};

// The splits cut_along_path makes for these crossings (facets from the last crossing to the
// first, then edges), each looked up again when an earlier split replaced its tetrahedron and
// checked first; the check time and the split time are added to their counters.
void split_as_the_cut_does(CutRun& run, const std::vector<GeometricSolidPath>& cuts,
                           double& check_seconds, double& split_seconds) {
  const TetrahedralSolid<3>& solid = run.solid();
  TetrahedralSolidModifier& modifier = run.modifier();
  for (std::size_t i = cuts.size(); i-- > 0;) {
    if (!cuts[i].path.is_facet()) continue;
    std::optional<PolyhedronFacet> facet = cuts[i].path.facet;
    if (!modifier.is_tetrahedron_active(facet->polyhedron_id)) {
      facet = solid.polyhedron_facet_from_vertices(solid.polyhedron_facet_vertices(*facet));
    }
    if (!facet) continue;
    Clock::time_point start = Clock::now();
    const bool valid = is_split_facet_valid(solid, *facet, cuts[i].point);
    check_seconds += seconds_since(start);
    if (!valid) continue;
    start = Clock::now();
    benchmark::DoNotOptimize(modifier.split_facet(*facet, cuts[i].point));
    split_seconds += seconds_since(start);
  }
  for (std::size_t i = cuts.size(); i-- > 0;) {
    if (!cuts[i].path.is_edge()) continue;
    std::optional<PolyhedronFacetEdge> edge{
        PolyhedronFacetEdge{cuts[i].path.facet, cuts[i].path.get_edge_index()}};
    if (!modifier.is_tetrahedron_active(edge->polyhedron_facet.polyhedron_id)) {
      edge = solid.polyhedron_facet_edge_from_vertices(solid.polyhedron_facet_edge_vertices(*edge));
    }
    if (!edge) continue;
    Clock::time_point start = Clock::now();
    const bool valid = is_split_edge_valid(solid, *edge, cuts[i].point);
    check_seconds += seconds_since(start);
    if (!valid) continue;
    start = Clock::now();
    benchmark::DoNotOptimize(modifier.split_edge(*edge, cuts[i].point));
    split_seconds += seconds_since(start);
  }
}

enum class Timed { cut, splits, walk };

void run_cuts(benchmark::State& state, const std::string& mesh_name, Timed timed) {
  if (!is_mesh_available(mesh_name)) {
    state.SkipWithError(("mesh " + mesh_name + " not generated (scripts/make_bench_mesh.sh)").c_str());
    return;
  }
  CutRun run{mesh_name, static_cast<int>(state.max_iterations)};
  double total_seconds = 0;
  double check_seconds = 0;
  double crossings = 0;
  for (auto _ : state) {
    double walk_seconds = 0;
    const std::vector<GeometricSolidPath> cuts = run.next_cuts(walk_seconds);
    crossings += static_cast<double>(cuts.size());
    double seconds = walk_seconds;
    if (timed == Timed::cut) {
      const Clock::time_point start = Clock::now();
      benchmark::DoNotOptimize(cut_along_path(run.solid(), run.modifier(), cuts));
      seconds = seconds_since(start);
    } else if (timed == Timed::splits) {
      seconds = 0;
      split_as_the_cut_does(run, cuts, check_seconds, seconds);
    }
    total_seconds += seconds;
    state.SetIterationTime(seconds);
  }
  state.counters["ns_per_crossing"] = 1e9 * total_seconds / crossings;
  state.counters["crossings_per_cut"] = crossings / static_cast<double>(state.iterations());
  if (timed == Timed::splits) {
    state.counters["check_ns_per_crossing"] = 1e9 * check_seconds / crossings;
  }
}

void register_benchmarks() {
  for (const auto& [mesh, cuts] : {std::pair<const char*, int>{"cube_1e5", 400}, {GENERATED_MESH, 200}}) {
    for (const auto& [timed, variant] :
         {std::pair<Timed, const char*>{Timed::cut, "cut"}, {Timed::splits, "splits"},
          {Timed::walk, "walk"}}) {
      const std::string mesh_name = mesh;
      const Timed kind = timed;
      benchmark::RegisterBenchmark(
          ("cut_along_path/" + mesh_name + "/" + variant).c_str(),
          [mesh_name, kind](benchmark::State& state) { run_cuts(state, mesh_name, kind); })
          ->UseManualTime()
          ->Iterations(cuts)
          ->Unit(benchmark::kMicrosecond);
    }
  }
}

}  // namespace
}  // namespace talvo::bench

int main(int argc, char** argv) {
  talvo::bench::register_benchmarks();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
