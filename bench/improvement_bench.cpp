// Metric predicates on cube_1e5 with a cheap metric (signed volume, folded by a minimum): ns per
// does_swap_edge_improve_metric and does_collapse_edge_improve_metric (onto an edge vertex and
// onto the edge midpoint), on the first call for a neighbourhood and on a cached call.
//
// Inputs, drawn once with a fixed seed: 2048 facet edges of random tetrahedra, each with a random
// vertex of its ring as the swap apex and a random kept side for the collapse.
// - .../first: every call finds the metrics of the existing tetrahedra not computed yet (a fresh
//   simulator is built, outside the timing, whenever the inputs wrap around; neighbourhoods of
//   different inputs overlap a little, so a few of their metrics are cached already);
// - .../cached: the inputs were all evaluated once before timing, so only predicted tetrahedra
//   are measured;
// - .../prediction_budget: the prediction the predicate wraps plus one metric evaluation per
//   predicted tetrahedron, the floor a cached call is compared with.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "talvo/geometry/measures.h"
#include "talvo/geometry/point.h"
#include "talvo/mesh/mesh_io.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/modifier_solid/improvement_predicates.h"
#include "talvo/modifier_solid/one_ring.h"
#include "talvo/modifier_solid/tetrahedra_after.h"
#include "talvo/modifier_solid/tetrahedral_solid_improvement_simulator.h"

namespace {

using talvo::index_t;
using talvo::local_index_t;
using talvo::Point;
using talvo::PolyhedronFacetEdge;
using talvo::TetrahedralSolid;

constexpr std::size_t NB_INPUTS = 2048;

class MinimumVolume : public talvo::TetrahedralSolidImprovementSimulator3D {
 public:
  using TetrahedralSolidImprovementSimulator3D::TetrahedralSolidImprovementSimulator3D;
  std::string metric_name() const override { return "minimum volume"; }
  double combine_metrics(double first, double second) const override {
    return std::min(first, second);
  }
  bool is_improvement(const std::array<double, 2>& old_and_new) const override {
    return old_and_new[1] > old_and_new[0];
  }
  double tetrahedron_metric(const talvo::Tetrahedron& tetrahedron) const override {
    return talvo::tetrahedron_volume(tetrahedron);
  }
};

struct EdgeInput {
  PolyhedronFacetEdge edge;
  index_t apex{talvo::NO_ID};
  unsigned char kept{0};
  Point<3> middle;
};

struct BenchMesh {
  BenchMesh() {
    talvo::read_tetgen_solid(TALVO_TEST_DATA_DIR "/cube_1e5.1.node",
                             TALVO_TEST_DATA_DIR "/cube_1e5.1.ele", solid);
    std::mt19937 rng{271828};
    std::uniform_int_distribution<index_t> tetrahedron(0, solid.nb_polyhedra() - 1);
    std::uniform_int_distribution<int> facet(0, 3);
    std::uniform_int_distribution<int> edge(0, 2);
    std::uniform_int_distribution<int> side(0, 1);
    for (std::size_t i = 0; i < NB_INPUTS; ++i) {
      EdgeInput input;
      input.edge = PolyhedronFacetEdge{{tetrahedron(rng), static_cast<local_index_t>(facet(rng))},
                                       static_cast<local_index_t>(edge(rng))};
      const auto vertices = solid.polyhedron_facet_edge_vertices(input.edge);
      const auto ring = talvo::internal::one_ring_vertices(solid, vertices,
                                                           solid.polyhedra_around_edge(input.edge));
      input.apex = ring.vertices[std::uniform_int_distribution<std::size_t>(
          0, ring.vertices.size() - 1)(rng)];
      input.kept = static_cast<unsigned char>(side(rng));
      input.middle = (solid.point(vertices[0]) + solid.point(vertices[1])) / 2.0;
      inputs.push_back(input);
    }
  }

  TetrahedralSolid<3> solid;
  std::vector<EdgeInput> inputs;
};

const BenchMesh& bench_mesh() {
  static const BenchMesh* mesh = new BenchMesh;  // lives until exit
  return *mesh;
}

bool swap_edge(const BenchMesh& mesh, const EdgeInput& input, const MinimumVolume& simulator) {
  return talvo::does_swap_edge_improve_metric(mesh.solid, input.edge, input.apex, simulator);
}
bool collapse_onto_vertex(const BenchMesh& mesh, const EdgeInput& input,
                          const MinimumVolume& simulator) {
  return talvo::does_collapse_edge_improve_metric(mesh.solid, input.edge, input.kept, simulator);
}
bool collapse_onto_middle(const BenchMesh& mesh, const EdgeInput& input,
                          const MinimumVolume& simulator) {
  return talvo::does_collapse_edge_improve_metric(mesh.solid, input.edge, input.middle, simulator);
}

template <bool (*Predicate)(const BenchMesh&, const EdgeInput&, const MinimumVolume&)>
void BM_First(benchmark::State& state) {
  const BenchMesh& mesh = bench_mesh();
  std::optional<MinimumVolume> simulator;
  std::size_t i = NB_INPUTS;
  for (auto _ : state) {
    if (i == NB_INPUTS) {
      state.PauseTiming();
      simulator.reset();
      simulator.emplace(mesh.solid);
      i = 0;
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(Predicate(mesh, mesh.inputs[i++], *simulator));
  }
}

template <bool (*Predicate)(const BenchMesh&, const EdgeInput&, const MinimumVolume&)>
void BM_Cached(benchmark::State& state) {
  const BenchMesh& mesh = bench_mesh();
  const MinimumVolume simulator{mesh.solid};
  for (const EdgeInput& input : mesh.inputs) {
    Predicate(mesh, input, simulator);
  }
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Predicate(mesh, mesh.inputs[i], simulator));
    i = i + 1 == NB_INPUTS ? 0 : i + 1;
  }
}

void BM_SwapEdge_PredictionBudget(benchmark::State& state) {
  const BenchMesh& mesh = bench_mesh();
  const MinimumVolume simulator{mesh.solid};
  std::size_t i = 0;
  for (auto _ : state) {
    const EdgeInput& input = mesh.inputs[i];
    const auto after = talvo::tetrahedra_after_swap_edge(mesh.solid, input.edge, input.apex);
    double sum = 0;
    for (const talvo::Tetrahedron& tetrahedron : after.tetrahedra) {
      sum += simulator.tetrahedron_metric(tetrahedron);
    }
    benchmark::DoNotOptimize(sum);
    i = i + 1 == NB_INPUTS ? 0 : i + 1;
  }
}

template <typename Predict>
void run_collapse_budget(benchmark::State& state, Predict predict) {
  const BenchMesh& mesh = bench_mesh();
  const MinimumVolume simulator{mesh.solid};
  std::size_t i = 0;
  for (auto _ : state) {
    const talvo::TetrahedraAfter after = predict(mesh, mesh.inputs[i]);
    double sum = 0;
    for (const talvo::ModifiedTetrahedron& entry : after.tetrahedra) {
      sum += simulator.tetrahedron_metric(entry.tetrahedron);
    }
    benchmark::DoNotOptimize(sum);
    i = i + 1 == NB_INPUTS ? 0 : i + 1;
  }
}

void BM_CollapseOntoVertex_PredictionBudget(benchmark::State& state) {
  run_collapse_budget(state, [](const BenchMesh& mesh, const EdgeInput& input) {
    return talvo::tetrahedra_after_collapse_edge(mesh.solid, input.edge, input.kept);
  });
}

void BM_CollapseOntoMiddle_PredictionBudget(benchmark::State& state) {
  run_collapse_budget(state, [](const BenchMesh& mesh, const EdgeInput& input) {
    return talvo::tetrahedra_after_collapse_edge(mesh.solid, input.edge, input.middle);
  });
}

}  // namespace

BENCHMARK(BM_First<swap_edge>)->Name("SwapEdge/first");
BENCHMARK(BM_Cached<swap_edge>)->Name("SwapEdge/cached");
BENCHMARK(BM_SwapEdge_PredictionBudget)->Name("SwapEdge/prediction_budget");
BENCHMARK(BM_First<collapse_onto_vertex>)->Name("CollapseOntoVertex/first");
BENCHMARK(BM_Cached<collapse_onto_vertex>)->Name("CollapseOntoVertex/cached");
BENCHMARK(BM_CollapseOntoVertex_PredictionBudget)->Name("CollapseOntoVertex/prediction_budget");
BENCHMARK(BM_First<collapse_onto_middle>)->Name("CollapseOntoMiddle/first");
BENCHMARK(BM_Cached<collapse_onto_middle>)->Name("CollapseOntoMiddle/cached");
BENCHMARK(BM_CollapseOntoMiddle_PredictionBudget)->Name("CollapseOntoMiddle/prediction_budget");

BENCHMARK_MAIN();
