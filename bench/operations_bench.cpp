// Every operation of the tetrahedral-solid modifier and its checks, side by side with CGAL's
// counterparts (when TALVO_HAVE_CGAL), on the same real meshes, the same elements and the same
// points: cube_1e5 and, when scripts/make_bench_mesh.sh has generated it, cube_1e6; the 1-to-4
// split also on cube_1e4, for the scaling table, against a plain index-array split. Every mesh
// runs twice: in the order of its file ("cube_1e5") and renumbered along a Morton curve
// ("cube_1e5_morton", both libraries built in that order, the same elements under their new
// indices), since the storage order decides the cache misses.
//
// Benchmarks are named "<operation>/<mesh>/<variant>" (operations_bench_names.h). Each
// operation runs its element list (operations_bench_targets.h) once per repetition on a freshly
// built mesh whose storage is reserved for the whole pass: one iteration per element, the mesh
// built and the reservation outside the timed loop, the modifier's clean() at its end inside it
// (the splits, flips and checked flips also run a cold-cache pass; see run_operation). At the
// end a summary prints Markdown tables: ratios to CGAL, operations without a counterpart,
// checks, input against Morton order, and scaling (operations_bench_summary.h). Run with
// --benchmark_repetitions=N for medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "counted_allocations.h"
#include "operations_bench_locations.h"
#include "operations_bench_memory.h"
#include "operations_bench_meshes.h"
#include "operations_bench_names.h"
#include "operations_bench_predicates.h"
#include "operations_bench_summary.h"
#include "operations_bench_targets.h"
#include "talvo/mesh/mesh_io.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/modifier_solid/find_containing_tetrahedron.h"
#include "talvo/modifier_solid/tetrahedral_solid_epsilon_modifier.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"
#include "talvo/modifier_solid/validity.h"

#ifdef TALVO_HAVE_CGAL
#include "operations_bench_cgal.h"
#endif

namespace talvo::bench {

#ifdef TALVO_HAVE_CGAL
constexpr bool HAVE_CGAL = true;
#else
constexpr bool HAVE_CGAL = false;
#endif

namespace {

const char* variant_of(bool stores) { return stores ? STORES_ON_VARIANT : STORES_OFF_VARIANT; }

void report_allocations(benchmark::State& state, std::size_t before) {
  state.counters["allocs_per_op"] = benchmark::Counter(
      static_cast<double>(heap_allocations.load() - before), benchmark::Counter::kAvgIterations);
}

// What one pass of an element list adds to the mesh: vertices, and tetrahedra (the replaced ones
// stay until the modifier cleans), so that the pass can reserve its storage beforehand.
struct PassGrowth {
  std::size_t vertices{0};
  std::size_t tetrahedra{0};
};

bool operator==(const PassGrowth& a, const PassGrowth& b) {
  return a.vertices == b.vertices && a.tetrahedra == b.tetrahedra;
}

// Per "<operation>/<mesh>/".
std::map<std::string, PassGrowth>& pass_growths() {
  static std::map<std::string, PassGrowth> growths;
  return growths;
}

// Measured by an untimed pass once per operation and mesh, with the stores of the first
// benchmark that asks (off, but for operations that need the stores): the stores do not change
// what an operation creates.
template <typename Modifier, typename Target, typename Apply>
const PassGrowth& pass_growth(const std::string& operation, const std::string& mesh_name,
                              bool stores, const std::vector<Target>& targets, Apply apply) {
  std::map<std::string, PassGrowth>& cache = pass_growths();
  const std::string key = benchmark_name(operation, mesh_name, "");
  const auto found = cache.find(key);
  if (found != cache.end()) return found->second;
  OurMesh mesh{mesh_name, stores};
  const index_t nb_vertices = mesh.solid.nb_vertices();
  const index_t nb_tetrahedra = mesh.solid.nb_polyhedra();
  PassGrowth growth;
  {
    Modifier modifier{mesh.solid, mesh.builder};
    for (const Target& target : targets) apply(modifier, target);
    // Read before the modifier's destructor cleans the replaced tetrahedra away.
    growth = {mesh.solid.nb_vertices() - nb_vertices, mesh.solid.nb_polyhedra() - nb_tetrahedra};
  }
  return cache[key] = growth;
}

// Runs `apply(modifier, target)` over the list on a freshly built mesh whose storage is reserved
// for the whole pass. A warm pass ends with the modifier's clean() inside the timing, so that
// the deferred work is part of each operation's figure (the "clean_ns_per_op" counter says how
// much of it). A cold pass evicts every cache before each operation and times each operation on
// its own (manual time) over the first COLD_ITERATIONS elements; its clean, which a short pass cannot amortise, is left to the
// destructor (the summary adds the warm pass's share).
template <typename Modifier, typename Target, typename Apply>
void run_operation(benchmark::State& state, const std::string& operation,
                   const std::string& mesh_name, bool stores, bool cold,
                   const std::vector<Target>* targets, Apply apply) {
  const PassGrowth growth = pass_growth<Modifier>(operation, mesh_name, stores, *targets, apply);
  // Both storage orders apply the same operations, so they grow the mesh alike: a difference
  // means the element list was mapped wrongly and the figures compare different work.
  const auto input = pass_growths().find(benchmark_name(operation, input_mesh(mesh_name), ""));
  if (is_morton_mesh(mesh_name) && input != pass_growths().end() && !(input->second == growth)) {
    state.SkipWithError("the Morton-order pass grows the mesh unlike the input-order pass");
    return;
  }
  OurMesh mesh{mesh_name, stores};
  mesh.reserve_for(growth.vertices, growth.tetrahedra);
  Modifier modifier{mesh.solid, mesh.builder};
  std::size_t next = 0;
  const std::size_t last = static_cast<std::size_t>(state.max_iterations);
  double clean_seconds = 0;
  index_t nb_cleaned = 1;
  const std::size_t before = heap_allocations.load();
  for (auto _ : state) {
    if (cold) {
      evict_caches();
      const auto start = std::chrono::steady_clock::now();
      apply(modifier, (*targets)[next++]);
      state.SetIterationTime(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      continue;
    }
    apply(modifier, (*targets)[next++]);
    if (next == last) {
      nb_cleaned = mesh.solid.nb_polyhedra();
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(modifier.clean());
      clean_seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
  }
  report_allocations(state, before);
  if (!cold) {
    state.counters["clean_ns_per_op"] = 1e9 * clean_seconds / static_cast<double>(last);
    // Per tetrahedron the clean found (the replaced ones included): flat over the mesh sizes
    // when the clean is linear.
    state.counters["clean_ns_per_tetrahedron"] = 1e9 * clean_seconds / static_cast<double>(nb_cleaned);
  }
}

const char* variant_of(bool stores, bool cold) {
  if (cold) return stores ? STORES_ON_COLD_VARIANT : STORES_OFF_COLD_VARIANT;
  return variant_of(stores);
}

// Every operation with a CGAL counterpart also runs with cold caches.
bool runs_cold(const std::string& operation) { return has_cold_counterpart(operation); }

template <typename Modifier, typename Target, typename Apply>
void register_operation(const std::string& operation, const std::string& mesh_name, bool stores,
                        const std::vector<Target>& targets, Apply apply,
                        std::vector<std::string>& notes) {
  if (targets.empty()) {
    notes.push_back(operation + " on " + mesh_name + ": no element passed the checks; not run");
    return;
  }
  for (const bool cold : {false, true}) {
    if (cold && !runs_cold(operation)) continue;
    const std::size_t iterations =
        cold ? std::min(COLD_ITERATIONS, targets.size()) : targets.size();
    benchmark::internal::Benchmark* benchmark = benchmark::RegisterBenchmark(
        benchmark_name(operation, mesh_name, variant_of(stores, cold)).c_str(),
        [operation, mesh_name, stores, cold, list = &targets, apply](benchmark::State& state) {
          run_operation<Modifier>(state, operation, mesh_name, stores, cold, list, apply);
        });
    benchmark->Iterations(static_cast<benchmark::IterationCount>(iterations))
        ->Unit(benchmark::kNanosecond);
    if (cold) benchmark->UseManualTime();
  }
}

using Modifier = TetrahedralSolidModifier;
using EpsilonModifier = TetrahedralSolidEpsilonModifier;

void register_splits(const std::string& mesh_name, bool stores, const OperationTargets& targets,
                     std::vector<std::string>& notes) {
  register_operation<Modifier>("split_tetrahedron", mesh_name, stores, targets.split_tetrahedron,
                               [](Modifier& m, const TetrahedronTarget& t) {
                                 benchmark::DoNotOptimize(m.split_tetrahedron(t.tetrahedron, t.point));
                               },
                               notes);
  register_operation<Modifier>("split_facet", mesh_name, stores, targets.split_facet,
                               [](Modifier& m, const FacetTarget& t) {
                                 benchmark::DoNotOptimize(m.split_facet(t.facet, t.point));
                               },
                               notes);
  register_operation<Modifier>("split_edge", mesh_name, stores, targets.split_edge,
                               [](Modifier& m, const EdgeTarget& t) {
                                 benchmark::DoNotOptimize(m.split_edge(t.edge, t.point));
                               },
                               notes);
}

void register_reshapes(const std::string& mesh_name, bool stores, const OperationTargets& targets,
                       std::vector<std::string>& notes) {
  register_operation<Modifier>("collapse_edge", mesh_name, stores, targets.collapse_edge,
                               [](Modifier& m, const EdgeTarget& t) {
                                 benchmark::DoNotOptimize(m.collapse_edge(t.edge, t.point));
                               },
                               notes);
  register_operation<Modifier>("swap_edge", mesh_name, stores, targets.swap_edge,
                               [](Modifier& m, const EdgeTarget& t) {
                                 benchmark::DoNotOptimize(m.swap_edge(t.edge, t.apex));
                               },
                               notes);
  register_operation<Modifier>("swap_edge_ring3", mesh_name, stores, targets.swap_edge_ring3,
                               [](Modifier& m, const EdgeTarget& t) {
                                 benchmark::DoNotOptimize(m.swap_edge(t.edge, t.apex));
                               },
                               notes);
  register_operation<Modifier>("swap_facet", mesh_name, stores, targets.swap_facet,
                               [](Modifier& m, const FacetTarget& t) {
                                 benchmark::DoNotOptimize(m.swap_facet(t.facet));
                               },
                               notes);
  // The check then the operation, as CGAL's Triangulation_3::flip does.
  register_operation<Modifier>("checked_swap_facet", mesh_name, stores, targets.swap_facet,
                               [](Modifier& m, const FacetTarget& t) {
                                 if (is_swap_facet_valid(m.solid(), t.facet)) {
                                   benchmark::DoNotOptimize(m.swap_facet(t.facet));
                                 }
                               },
                               notes);
  register_operation<Modifier>("checked_swap_edge_ring3", mesh_name, stores,
                               targets.swap_edge_ring3,
                               [](Modifier& m, const EdgeTarget& t) {
                                 if (is_swap_edge_valid(m.solid(), t.edge, t.apex)) {
                                   benchmark::DoNotOptimize(m.swap_edge(t.edge, t.apex));
                                 }
                               },
                               notes);
  // The collapses with their validity checks, as a caller runs them.
  register_operation<Modifier>("checked_collapse_edge", mesh_name, stores, targets.collapse_edge,
                               [](Modifier& m, const EdgeTarget& t) {
                                 if (is_collapse_edge_valid(m.solid(), t.edge, t.point)) {
                                   benchmark::DoNotOptimize(m.collapse_edge(t.edge, t.point));
                                 }
                               },
                               notes);
  register_operation<Modifier>("checked_split_collapse_edge", mesh_name, stores,
                               targets.split_collapse_edge,
                               [](Modifier& m, const EdgeTarget& t) {
                                 if (is_split_collapse_edge_valid(m.solid(), t.edge, t.apex)) {
                                   benchmark::DoNotOptimize(m.split_collapse_edge(t.edge, t.apex));
                                 }
                               },
                               notes);
  register_operation<Modifier>("checked_split_collapse_facet", mesh_name, stores,
                               targets.split_collapse_facet,
                               [](Modifier& m, const FacetTarget& t) {
                                 if (is_split_collapse_facet_valid(m.solid(), t.facet)) {
                                   benchmark::DoNotOptimize(m.split_collapse_facet(t.facet));
                                 }
                               },
                               notes);
  register_operation<Modifier>("checked_split_split_collapse", mesh_name, stores,
                               targets.split_split_collapse,
                               [](Modifier& m, const EdgePairTarget& t) {
                                 if (is_split_split_collapse_valid(m.solid(), t.first, t.second,
                                                                   t.point)) {
                                   benchmark::DoNotOptimize(
                                       m.split_split_collapse(t.first, t.second, t.point));
                                 }
                               },
                               notes);
  register_operation<Modifier>("split_collapse_edge", mesh_name, stores,
                               targets.split_collapse_edge,
                               [](Modifier& m, const EdgeTarget& t) {
                                 benchmark::DoNotOptimize(m.split_collapse_edge(t.edge, t.apex));
                               },
                               notes);
  register_operation<Modifier>("split_collapse_facet", mesh_name, stores,
                               targets.split_collapse_facet,
                               [](Modifier& m, const FacetTarget& t) {
                                 benchmark::DoNotOptimize(m.split_collapse_facet(t.facet));
                               },
                               notes);
  register_operation<Modifier>("split_split_collapse", mesh_name, stores,
                               targets.split_split_collapse,
                               [](Modifier& m, const EdgePairTarget& t) {
                                 benchmark::DoNotOptimize(
                                     m.split_split_collapse(t.first, t.second, t.point));
                               },
                               notes);
  register_operation<Modifier>("move_point", mesh_name, stores, targets.move_point,
                               [](Modifier& m, const VertexTarget& t) {
                                 m.move_point(t.vertex, t.point);
                               },
                               notes);
}

void register_insertions(const std::string& mesh_name, bool stores,
                         const OperationTargets& targets, std::vector<std::string>& notes) {
  register_operation<EpsilonModifier>(
      "insert_point_in_tetrahedron", mesh_name, stores, targets.insert_in_tetrahedron,
      [](EpsilonModifier& m, const TetrahedronTarget& t) {
        benchmark::DoNotOptimize(m.insert_point_in_tetrahedron(t.tetrahedron, t.point));
      },
      notes);
  register_operation<EpsilonModifier>(
      "insert_point_on_facet", mesh_name, stores, targets.insert_on_facet,
      [](EpsilonModifier& m, const FacetTarget& t) {
        benchmark::DoNotOptimize(m.insert_point_on_facet(t.facet, t.point));
      },
      notes);
  // The facet-edge form looks the edge up in the edge store, which only exists with stores.
  if (stores) {
    register_operation<EpsilonModifier>(
        "insert_point_on_edge", mesh_name, stores, targets.insert_on_edge,
        [](EpsilonModifier& m, const EdgeTarget& t) {
          benchmark::DoNotOptimize(m.insert_point_on_edge(t.edge, t.point));
        },
        notes);
  }
  register_operation<EpsilonModifier>(
      "insert_point_snapped", mesh_name, stores, targets.insert_snapped,
      [](EpsilonModifier& m, const TetrahedronTarget& t) {
        benchmark::DoNotOptimize(m.insert_point_in_tetrahedron(t.tetrahedron, t.point));
      },
      notes);
}

// ---- Point location ----

void BM_Locate(benchmark::State& state, const std::string& mesh_name, bool stores, bool nearby) {
  OurMesh mesh{mesh_name, stores};
  const Modifier modifier{mesh.solid, mesh.builder};
  const LocationQueries& queries = location_queries(mesh_name);
  const std::vector<Point<3>>& points = nearby ? queries.walk : queries.uniform;
  std::vector<index_t> starts = queries.far_starts;
  if (nearby) {
    // The start of each point is our own answer for the previous one.
    index_t previous = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
      starts[i] = previous;
      previous = detail::find_containing_tetrahedron(points[i], mesh.solid, modifier, previous)
                     .value_or(previous);
    }
  }
  std::size_t i = 0;
  double examined = 0;
  double crossed = 0;
  const std::size_t before = heap_allocations.load();
  for (auto _ : state) {
    const detail::ContainingTetrahedronSearch search =
        detail::search_containing_tetrahedron(points[i], mesh.solid, modifier, starts[i]);
    benchmark::DoNotOptimize(search.tetrahedron);
    examined += search.nb_examined_tetrahedra;
    crossed += search.nb_crossed_tetrahedra;
    i = i + 1 == points.size() ? 0 : i + 1;
  }
  report_allocations(state, before);
  state.counters["examined"] = benchmark::Counter(examined, benchmark::Counter::kAvgIterations);
  state.counters["crossed"] = benchmark::Counter(crossed, benchmark::Counter::kAvgIterations);
}

// ---- Building from the arrays ----

void BM_Build(benchmark::State& state, const std::string& mesh_name, bool stores) {
  const TetrahedralMeshArrays& arrays = mesh_arrays(mesh_name);
  std::unique_ptr<TetrahedralSolid<3>> solid;
  for (auto _ : state) {
    solid = std::make_unique<TetrahedralSolid<3>>();
    build_tetrahedral_solid(arrays, *solid);
    if (stores) {
      solid->enable_facets();
      solid->enable_edges();
    }
  }
  state.counters["bytes_per_tetrahedron"] =
      static_cast<double>(solid->memory_bytes()) / solid->nb_polyhedra();
}

// ---- The index-array baseline of the scaling table ----

// The least a 1-to-4 split must do in index arrays of the same layout as ours (four vertices
// and four neighbours per tetrahedron, side by side): read the old record, append the point and
// four records, point the four outer neighbours at the new tetrahedra, flag the old one. The
// arrays are reserved for `nb_splits` splits, so what is timed is the memory traffic alone.
struct IndexArrayMesh {
  IndexArrayMesh(const TetrahedralSolid<3>& solid, std::size_t nb_splits) {
    points.reserve(solid.nb_vertices() + nb_splits);
    records.reserve(solid.nb_polyhedra() + 4 * nb_splits);
    active.reserve(records.capacity());
    for (index_t v = 0; v < solid.nb_vertices(); ++v) points.push_back(solid.point(v));
    for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
      Record record{};
      for (local_index_t k = 0; k < 4; ++k) {
        record.vertices[k] = solid.polyhedron_vertex({t, k});
        record.adjacents[k] = solid.polyhedron_adjacent({t, k}).value_or(NO_ID);
      }
      records.push_back(record);
      active.push_back(1);
    }
  }

  void split(index_t old, const Point<3>& point) {
    const Record replaced = records[old];
    const auto vertex = static_cast<index_t>(points.size());
    points.push_back(point);
    const auto first = static_cast<index_t>(records.size());
    for (local_index_t f = 0; f < 4; ++f) {
      // Vertex f replaced by the new one: facet f is the old facet f, same orientation.
      Record created = replaced;
      created.vertices[f] = vertex;
      for (local_index_t g = 0; g < 4; ++g) {
        if (g != f) created.adjacents[g] = first + g;
      }
      records.push_back(created);
      active.push_back(1);
      const index_t outer = replaced.adjacents[f];
      if (outer == NO_ID) continue;
      for (index_t& back : records[outer].adjacents) {
        if (back == old) back = first + f;
      }
    }
    active[old] = 0;
  }

  struct Record {
    std::array<index_t, 4> vertices;
    std::array<index_t, 4> adjacents;
  };
  std::vector<Point<3>> points;
  std::vector<Record> records;
  std::vector<unsigned char> active;
};

void BM_IndexArraySplit(benchmark::State& state, const std::string& mesh_name) {
  const std::vector<TetrahedronTarget>& targets = operation_targets(mesh_name).split_tetrahedron;
  const OurMesh source{mesh_name, false};
  IndexArrayMesh mesh{source.solid, targets.size()};
  std::size_t next = 0;
  for (auto _ : state) {
    const TetrahedronTarget& target = targets[next++];
    mesh.split(target.tetrahedron, target.point);
  }
  benchmark::DoNotOptimize(mesh.records.data());
}

// ---- Registration ----

#ifdef TALVO_HAVE_CGAL
void register_cgal_benchmarks(const std::string& mesh_name, bool splits_only) {
  cgal::register_benchmarks(mesh_name, splits_only);
}
#else
void register_cgal_benchmarks(const std::string&, bool) {}
#endif

void register_mesh(const std::string& mesh_name, bool splits_only, std::vector<std::string>& notes) {
  const OperationTargets& targets = operation_targets(mesh_name);
  for (const bool stores : {false, true}) {
    if (splits_only) {
      register_operation<Modifier>("split_tetrahedron", mesh_name, stores,
                                   targets.split_tetrahedron,
                                   [](Modifier& m, const TetrahedronTarget& t) {
                                     benchmark::DoNotOptimize(
                                         m.split_tetrahedron(t.tetrahedron, t.point));
                                   },
                                   notes);
      continue;
    }
    register_splits(mesh_name, stores, targets, notes);
    register_reshapes(mesh_name, stores, targets, notes);
    register_insertions(mesh_name, stores, targets, notes);
  }
  benchmark::RegisterBenchmark(
      benchmark_name("split_tetrahedron", mesh_name, BASELINE_VARIANT).c_str(),
      [mesh_name](benchmark::State& state) { BM_IndexArraySplit(state, mesh_name); })
      ->Iterations(static_cast<benchmark::IterationCount>(targets.split_tetrahedron.size()))
      ->Unit(benchmark::kNanosecond);
  register_cgal_benchmarks(mesh_name, splits_only);
  if (splits_only) return;
  for (const bool stores : {false, true}) {
    for (const bool nearby : {true, false}) {
      benchmark::RegisterBenchmark(
          benchmark_name(nearby ? "locate_nearby" : "locate_far", mesh_name, variant_of(stores))
              .c_str(),
          [mesh_name, stores, nearby](benchmark::State& state) {
            BM_Locate(state, mesh_name, stores, nearby);
          })
          ->Iterations(LOCATION_ITERATIONS)
          ->Unit(benchmark::kNanosecond);
    }
    benchmark::RegisterBenchmark(
        benchmark_name("build", mesh_name, variant_of(stores)).c_str(),
        [mesh_name, stores](benchmark::State& state) { BM_Build(state, mesh_name, stores); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  register_predicate_benchmarks(mesh_name);
  for (const auto& [operation, count] :
       {std::pair{"remove_double_adjacency", targets.nb_double_adjacencies},
        std::pair{"remove_triple_adjacency", targets.nb_triple_adjacencies}}) {
    notes.push_back(std::string{operation} + " on " + mesh_name + ": " + std::to_string(count) +
                    " configurations in the mesh" + (count == 0 ? ", not run" : ", not measured"));
  }
}

}  // namespace
}  // namespace talvo::bench

int main(int argc, char** argv) {
  namespace bench = talvo::bench;
  const bool with_generated = bench::is_mesh_available(bench::GENERATED_MESH);
  // Enough for the largest mesh after a full pass of splits with both stores.
  bench::keep_heap_resident(with_generated ? std::size_t{3} << 30 : std::size_t{1} << 30);
  benchmark::Initialize(&argc, argv);
  std::vector<std::string> notes;
  // Each mesh in the order of its file, then in Morton order.
  for (const std::string& mesh : {std::string{"cube_1e4"}, bench::morton_mesh("cube_1e4")}) {
    bench::register_mesh(mesh, true, notes);
  }
  for (const std::string& mesh : {std::string{"cube_1e5"}, bench::morton_mesh("cube_1e5")}) {
    bench::register_mesh(mesh, false, notes);
  }
  if (with_generated) {
    for (const std::string& mesh :
         {std::string{bench::GENERATED_MESH}, bench::morton_mesh(bench::GENERATED_MESH)}) {
      bench::register_mesh(mesh, false, notes);
    }
  } else {
    notes.push_back(std::string{bench::GENERATED_MESH} + " not found in " +
                    bench::generated_data_dir() +
                    ": run scripts/make_bench_mesh.sh to add it to the run");
  }
  if (!bench::HAVE_CGAL) {
    notes.push_back("built without CGAL (libcgal-dev not found): no CGAL column");
  }
  bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_summary(std::cout, notes);
  benchmark::Shutdown();
  return 0;
}
