// The validity checks the cutter runs before every operation, on random elements of cube_1e5:
// time per call, and heap allocations per call counted by the replaced global allocator below.
//
// Counters per benchmark:
//   allocations_per_call  heap allocations during the timed loop, divided by the calls;
//   allocating_calls      share of the cases (0 to 1) whose check allocates at all, measured
//                         once per case before timing;
//   valid                 share of the cases the check accepts.
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "talvo/basic/common.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/mesh/mesh_io.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/modifier_solid/one_ring.h"
#include "talvo/modifier_solid/validity.h"

namespace {

// Measures the time and heap use of the validity checks by routing the global operator new through
// one shared counter. Each benchmark passes a lambda wrapping one check to a common driver, which
// fetches a cached mesh, draws reproducible cases and runs the check over them twice: once untimed
// to classify each case, then in the timed loop. Both passes read the counter before and after the
// calls, so setup allocations stay out of the figures.
std::atomic<std::size_t> nb_allocations{0};

// Backs the throwing forms of operator new. A zero size becomes one byte because malloc(0) may
// return null, which would be taken for a failure here.
void* counted_allocation(std::size_t size) {
  nb_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* memory = std::malloc(size == 0 ? 1 : size)) {
    return memory;
  }
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return counted_allocation(size); }
void* operator new[](std::size_t size) { return counted_allocation(size); }
// The nothrow forms report failure by returning malloc's null to the caller, so they cannot share
// the throwing helper.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  nb_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  nb_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
// Memory from the operators above comes from malloc, so each delete form must hand it to free; the
// sized forms ignore the size.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace talvo {
namespace {

struct Mesh {
  explicit Mesh(bool edges_enabled) {
    read_tetgen_solid(std::string{TALVO_TEST_DATA_DIR} + "/cube_1e5.1.node",
                      std::string{TALVO_TEST_DATA_DIR} + "/cube_1e5.1.ele", solid);
    if (edges_enabled) {
      solid.enable_edges();
    }
  }
  TetrahedralSolid<3> solid;
};

// Both meshes are built on the first call, whichever is asked for, and reused afterwards. The
// const reference lets the benchmarks share them.
const TetrahedralSolid<3>& cube(bool edges_enabled) {
  static const auto without_edges = std::make_unique<Mesh>(false);
  static const auto with_edges = std::make_unique<Mesh>(true);
  return edges_enabled ? with_edges->solid : without_edges->solid;
}

struct EdgeCase {
  PolyhedronFacetEdge edge;
  Point<3> point;
  index_t apex;
};

constexpr std::size_t NB_CASES = 4096;

// Random facet edges of random tetrahedra, with the edge midpoint and a random ring vertex.
std::vector<EdgeCase> edge_cases(const TetrahedralSolid<3>& solid) {
  // The fixed seed repeats the same draws on every call, so the benchmarks on one mesh see the
  // same cases.
  std::mt19937 random{2024};
  std::vector<EdgeCase> cases;
  for (std::size_t i = 0; i < NB_CASES; ++i) {
    // Braced initializers are evaluated left to right, which fixes the draw order: tetrahedron,
    // facet (0 to 3), then edge of that facet (0 to 2).
    const PolyhedronFacetEdge edge{{static_cast<index_t>(random() % solid.nb_polyhedra()),
                                    static_cast<local_index_t>(random() % 4)},
                                   static_cast<local_index_t>(random() % 3)};
    const auto vertices = solid.polyhedron_facet_edge_vertices(edge);
    const EdgeOneRing ring = internal::one_ring_vertices(solid, vertices,
                                                         solid.polyhedra_around_edge(edge));
    // The ring must hold at least one vertex, since its size is the divisor of the modulo.
    cases.push_back({edge, solid.edge_barycenter(vertices),
                     ring.vertices[random() % ring.vertices.size()]});
  }
  return cases;
}

template <typename Check>
void run_edge_check(benchmark::State& state, bool edges_enabled, Check&& check) {
  const TetrahedralSolid<3>& solid = cube(edges_enabled);
  const std::vector<EdgeCase> cases = edge_cases(solid);
  std::size_t nb_allocating = 0;
  std::size_t nb_valid = 0;
  for (const EdgeCase& edge_case : cases) {
    const std::size_t before = nb_allocations.load();
    nb_valid += check(solid, edge_case) ? 1 : 0;
    // Compares the counter instead of adding the difference, so a case that allocates five times
    // still counts once.
    nb_allocating += nb_allocations.load() != before ? 1 : 0;
  }
  std::size_t next = 0;
  const std::size_t before = nb_allocations.load();
  for (auto _ : state) {
    // Keeps the compiler from discarding a call whose result is otherwise unused.
    benchmark::DoNotOptimize(check(solid, cases[next]));
    // Wraps after the last case: 10000 iterations make two full passes over the 4096 cases and
    // then the first 1808 again.
    next = (next + 1) % cases.size();
  }
  const auto nb_calls = static_cast<double>(state.iterations());
  // C++17 evaluates the right side of an assignment first, so the counter is read before the map
  // insertion on the left can allocate.
  state.counters["allocations_per_call"] =
      static_cast<double>(nb_allocations.load() - before) / nb_calls;
  state.counters["allocating_calls"] =
      static_cast<double>(nb_allocating) / static_cast<double>(cases.size());
  state.counters["valid"] = static_cast<double>(nb_valid) / static_cast<double>(cases.size());
}

void BM_IsSplitEdgeValid(benchmark::State& state) {
  run_edge_check(state, false, [](const TetrahedralSolid<3>& solid, const EdgeCase& c) {
    return is_split_edge_valid(solid, c.edge, c.point);
  });
}
BENCHMARK(BM_IsSplitEdgeValid);

void BM_IsCollapseEdgeValid(benchmark::State& state) {
  run_edge_check(state, false, [](const TetrahedralSolid<3>& solid, const EdgeCase& c) {
    return is_collapse_edge_valid(solid, c.edge, c.point);
  });
}
BENCHMARK(BM_IsCollapseEdgeValid);

void BM_IsSwapEdgeValid(benchmark::State& state) {
  // Runs once per registered argument, 0 and 1, to compare the same check on the mesh without and
  // with edges enabled.
  const bool edges_enabled = state.range(0) != 0;
  run_edge_check(state, edges_enabled, [](const TetrahedralSolid<3>& solid, const EdgeCase& c) {
    return is_swap_edge_valid(solid, c.edge, c.apex);
  });
}
BENCHMARK(BM_IsSwapEdgeValid)->ArgName("edges_enabled")->Arg(0)->Arg(1);

void BM_IsSplitCollapseEdgeValid(benchmark::State& state) {
  run_edge_check(state, false, [](const TetrahedralSolid<3>& solid, const EdgeCase& c) {
    return is_split_collapse_edge_valid(solid, c.edge, c.apex, c.point);
  });
}
BENCHMARK(BM_IsSplitCollapseEdgeValid);

void BM_IsSwapFacetValid(benchmark::State& state) {
  run_edge_check(state, false, [](const TetrahedralSolid<3>& solid, const EdgeCase& c) {
    // Only the facet part of the case matters here; its edge index, point and apex go unused.
    return is_swap_facet_valid(solid, c.edge.polyhedron_facet);
  });
}
BENCHMARK(BM_IsSwapFacetValid);

}  // namespace
}  // namespace talvo

BENCHMARK_MAIN();
