// Conformity by swaps alone on cube_1e5: how often swap_along_path and swap_along_patch reach
// it, and what a call costs.
//
// Each benchmark loads the mesh, draws its seeded cases before timing, then runs one call per
// iteration on one modifier, so later calls see the swaps of earlier ones (as a caller making
// several cuts would). Counters:
//   conformal          share of the calls that succeeded (path_edges or patch_facets set);
//   swaps_per_call     swaps made per call (counted by the source lists the swaps recorded);
//   elements_per_call  path edges or patch facets of the successful calls, per success.
//
// Paths: vertex pairs a random walk of `steps` edges apart (0: two uniform random vertices).
// Patches: "tetrahedron" takes the two apexes across a random inner facet and one vertex of the
// facet; "neighbours" a vertex and two random neighbours of it; "walk k" three vertices a
// random walk of k edges apart, whose sides are first made conformal with swap_along_path
// (only triangles whose three sides became chains of edges are timed; `sides_conformal` is the
// share of the drawn triangles that got there).
#include <array>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "talvo/basic/common.h"
#include "talvo/cutter_solid/swap_along_patch.h"
#include "talvo/cutter_solid/swap_along_path.h"
#include "talvo/mesh/mesh_io.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

namespace talvo {
namespace {

constexpr unsigned SEED = 2024;

struct Mesh {
  Mesh() {
    read_tetgen_solid(std::string{TALVO_TEST_DATA_DIR} + "/cube_1e5.1.node",
                      std::string{TALVO_TEST_DATA_DIR} + "/cube_1e5.1.ele", solid);
  }
  TetrahedralSolid<3> solid;
  TetrahedralSolidBuilder<3> builder{solid};
  TetrahedralSolidModifier modifier{solid, builder};
};

index_t random_vertex(const TetrahedralSolid<3>& solid, std::mt19937& random) {
  return std::uniform_int_distribution<index_t>{0, solid.nb_vertices() - 1}(random);
}

index_t random_neighbour(const TetrahedralSolid<3>& solid, index_t vertex, std::mt19937& random) {
  const auto around = solid.vertices_around_vertex(vertex);
  return around[std::uniform_int_distribution<std::size_t>{0, around.size() - 1}(random)];
}

index_t walk(const TetrahedralSolid<3>& solid, index_t from, int steps, std::mt19937& random) {
  for (int step = 0; step < steps; ++step) {
    from = random_neighbour(solid, from, random);
  }
  return from;
}

// Swaps counted by their recorded source lists: consecutive tetrahedra of one swap share one.
std::size_t nb_swaps(const std::vector<TetrahedronSources>& tetrahedra) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < tetrahedra.size(); ++i) {
    if (i == 0 || tetrahedra[i].second != tetrahedra[i - 1].second) {
      ++count;
    }
  }
  return count;
}

void set_counters(benchmark::State& state, double nb_calls, double nb_conformal,
                  double nb_swaps_made, double nb_elements) {
  state.counters["conformal"] = nb_conformal / nb_calls;
  state.counters["swaps_per_call"] = nb_swaps_made / nb_calls;
  state.counters["elements_per_call"] = nb_conformal > 0 ? nb_elements / nb_conformal : 0;
}

void BM_SwapAlongPath(benchmark::State& state) {
  Mesh mesh;
  const int steps = static_cast<int>(state.range(0));
  std::mt19937 random{SEED};
  std::vector<std::array<index_t, 2>> pairs;
  while (pairs.size() < static_cast<std::size_t>(state.max_iterations)) {
    const index_t begin = random_vertex(mesh.solid, random);
    const index_t end =
        steps == 0 ? random_vertex(mesh.solid, random) : walk(mesh.solid, begin, steps, random);
    if (begin != end) {
      pairs.push_back({{begin, end}});
    }
  }
  double nb_calls = 0, nb_conformal = 0, nb_swaps_made = 0, nb_elements = 0;
  for (auto _ : state) {
    const auto [begin, end] = pairs[static_cast<std::size_t>(nb_calls)];
    const SwapAlongPathInfo info = swap_along_path(mesh.solid, mesh.modifier, begin, end);
    ++nb_calls;
    nb_swaps_made += static_cast<double>(nb_swaps(info.tetrahedra));
    if (info.path_edges) {
      ++nb_conformal;
      nb_elements += static_cast<double>(info.path_edges->size());
    }
  }
  set_counters(state, nb_calls, nb_conformal, nb_swaps_made, nb_elements);
}
BENCHMARK(BM_SwapAlongPath)
    ->ArgName("steps")
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(8)
    ->Arg(0)
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);

struct PatchCase {
  std::vector<index_t> cycle;
  std::array<index_t, 3> corners;
};

// Three vertices near one tetrahedron; kind 0: apexes across an inner facet and a facet vertex,
// kind 1: a vertex and two of its neighbours.
std::vector<PatchCase> small_patches(const TetrahedralSolid<3>& solid, int kind,
                                     std::size_t count, std::mt19937& random) {
  std::vector<PatchCase> cases;
  while (cases.size() < count) {
    std::array<index_t, 3> corners{};
    if (kind == 0) {
      const index_t t = std::uniform_int_distribution<index_t>{0, solid.nb_polyhedra() - 1}(random);
      const auto f = static_cast<local_index_t>(std::uniform_int_distribution<int>{0, 3}(random));
      const auto across = solid.polyhedron_adjacent_facet({t, f});
      if (!across) {
        continue;
      }
      corners = {{solid.polyhedron_vertex({t, f}),
                  solid.polyhedron_vertex({across->polyhedron_id, across->facet_id}),
                  solid.polyhedron_facet_vertex({{t, f}, 0})}};
    } else {
      const index_t v = random_vertex(solid, random);
      corners = {{v, random_neighbour(solid, v, random), random_neighbour(solid, v, random)}};
      if (corners[1] == corners[2]) {
        continue;
      }
    }
    cases.push_back({{corners.begin(), corners.end()}, corners});
  }
  return cases;
}

bool has_normal(const TetrahedralSolid<3>& solid, const std::array<index_t, 3>& corners) {
  return Triangle<3>{solid.point(corners[0]), solid.point(corners[1]), solid.point(corners[2])}
      .normal()
      .has_value();
}

void run_patches(benchmark::State& state, Mesh& mesh, const std::vector<PatchCase>& cases) {
  double nb_calls = 0, nb_conformal = 0, nb_swaps_made = 0, nb_elements = 0;
  for (auto _ : state) {
    const PatchCase& patch = cases[static_cast<std::size_t>(nb_calls) % cases.size()];
    const Triangle<3> triangle{mesh.solid.point(patch.corners[0]),
                               mesh.solid.point(patch.corners[1]),
                               mesh.solid.point(patch.corners[2])};
    const SwapAlongPatchInfo info =
        swap_along_patch(mesh.solid, mesh.modifier, patch.cycle, triangle);
    ++nb_calls;
    nb_swaps_made += static_cast<double>(nb_swaps(info.tetrahedra));
    if (info.patch_facets) {
      ++nb_conformal;
      nb_elements += static_cast<double>(info.patch_facets->size());
    }
  }
  set_counters(state, nb_calls, nb_conformal, nb_swaps_made, nb_elements);
}

void BM_SwapAlongSmallPatch(benchmark::State& state) {
  Mesh mesh;
  std::mt19937 random{SEED};
  std::vector<PatchCase> cases;
  for (const PatchCase& patch :
       small_patches(mesh.solid, static_cast<int>(state.range(0)), 3000, random)) {
    if (has_normal(mesh.solid, patch.corners)) {
      cases.push_back(patch);
    }
  }
  run_patches(state, mesh, cases);
}
BENCHMARK(BM_SwapAlongSmallPatch)
    ->ArgName("kind")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);

// Appends the chain of `edges` from `from` to the cycle, without its last vertex.
void append_chain(const TetrahedralSolid<3>& solid, index_t from,
                  const std::vector<PolyhedronFacetEdge>& edges, std::vector<index_t>& cycle) {
  index_t at = from;
  for (const PolyhedronFacetEdge& edge : edges) {
    cycle.push_back(at);
    const auto vertices = solid.polyhedron_facet_edge_vertices(edge);
    at = vertices[0] == at ? vertices[1] : vertices[0];
  }
}

void BM_SwapAlongLargerPatch(benchmark::State& state) {
  Mesh mesh;
  const int steps = static_cast<int>(state.range(0));
  std::mt19937 random{SEED};
  std::vector<PatchCase> cases;
  double nb_drawn = 0;
  while (cases.size() < 300) {
    const index_t a = random_vertex(mesh.solid, random);
    const std::array<index_t, 3> corners{
        {a, walk(mesh.solid, a, steps, random), walk(mesh.solid, a, steps, random)}};
    if (corners[0] == corners[1] || corners[1] == corners[2] || corners[0] == corners[2] ||
        !has_normal(mesh.solid, corners)) {
      continue;
    }
    ++nb_drawn;
    std::vector<index_t> cycle;
    bool sides_conformal = true;
    for (std::size_t side = 0; side < 3 && sides_conformal; ++side) {
      const index_t from = corners[side];
      const SwapAlongPathInfo path =
          swap_along_path(mesh.solid, mesh.modifier, from, corners[(side + 1) % 3]);
      sides_conformal = path.path_edges.has_value();
      if (sides_conformal) {
        append_chain(mesh.solid, from, *path.path_edges, cycle);
      }
    }
    if (sides_conformal) {
      cases.push_back({cycle, corners});
    }
  }
  state.counters["sides_conformal"] = static_cast<double>(cases.size()) / nb_drawn;
  run_patches(state, mesh, cases);
}
BENCHMARK(BM_SwapAlongLargerPatch)
    ->ArgName("steps")
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace talvo

BENCHMARK_MAIN();
