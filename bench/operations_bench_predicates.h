// The checks of the side-by-side benchmark: every is_*_valid, the topological checks and the
// does_*_improve_metric predicates with a cheap metric (signed volume folded by a minimum),
// over 4096 random elements of the mesh (drawn once with a fixed seed, not filtered: a caller
// asks about elements that may be refused), with the stores off and on.
//
// The mesh and the simulator are shared by every predicate of one (mesh, stores) pair. Before
// timing, one pass over the cases fills the simulator's metric cache (the timed metric calls are
// cached calls) and measures, per case, whether the call allocates: counter
// "allocating_calls" is the share of cases that allocate at least once, "accepted" the share of
// cases the check accepts. The timed loop cycles through the cases. A Morton-order mesh takes
// the cases of its input order under the new indices.
#pragma once

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "operations_bench_memory.h"
#include "operations_bench_meshes.h"
#include "operations_bench_names.h"
#include "operations_bench_targets.h"
#include "talvo/geometry/measures.h"
#include "talvo/modifier_solid/improvement_predicates.h"
#include "talvo/modifier_solid/one_ring.h"
#include "talvo/modifier_solid/tetrahedral_solid_improvement_simulator.h"
#include "talvo/modifier_solid/topological_invalidities.h"
#include "talvo/modifier_solid/validity.h"

namespace talvo::bench {

// Scores a set of tetrahedra by its smallest volume: each tetrahedron yields one number through
// tetrahedron_metric, and combine_metrics folds the numbers pairwise with a minimum, which gives
// the same result in any order. Since the volume is signed, one inverted tetrahedron is enough to
// make the whole score negative.
class MinimumVolume : public TetrahedralSolidImprovementSimulator3D {
 public:
  using TetrahedralSolidImprovementSimulator3D::TetrahedralSolidImprovementSimulator3D;
  std::string metric_name() const override { return "minimum volume"; }
  double combine_metrics(double first, double second) const override {
    return std::min(first, second);
  }
  // The first entry is the score before the operation, the second the score after. The comparison
  // is strict, so a tie is refused: {0.2, 0.2} gives false, {0.2, 0.3} gives true.
  bool is_improvement(const std::array<double, 2>& old_and_new) const override {
    return old_and_new[1] > old_and_new[0];
  }
  double tetrahedron_metric(const Tetrahedron& tetrahedron) const override {
    return tetrahedron_volume(tetrahedron);
  }
};

// One random element of every kind, all drawn around one random tetrahedron.
struct PredicateCase {
  index_t tetrahedron{NO_ID};
  Point<3> tetrahedron_centroid;
  PolyhedronFacet facet;  // an inner facet of the tetrahedron
  Point<3> facet_centroid;
  PolyhedronFacetEdge edge;  // an edge of that facet
  Point<3> edge_middle;
  index_t apex{NO_ID};  // a vertex of the edge's ring
  // Drawn as 0 or 1; only does_collapse_edge_improve_metric receives it.
  unsigned char kept{0};
  index_t vertex{NO_ID};
  Point<3> moved;  // the vertex moved by about a tenth of an edge length
  PolyhedronFacetEdge first_opposite;  // two opposite edges of the tetrahedron
  PolyhedronFacetEdge second_opposite;
  Point<3> opposite_point;  // the middle of their midpoints
};

inline constexpr std::size_t NB_PREDICATE_CASES = 4096;
// A whole multiple of the number of cases, so the timed loop calls each case exactly four times
// and no case weighs more than another in the mean.
inline constexpr std::size_t PREDICATE_ITERATIONS = 4 * NB_PREDICATE_CASES;

// Returns the cases of a mesh, building them at the first request and keeping them until the
// program ends. For a Morton mesh it calls itself on the input mesh, copies that list and
// translates the indices, so case i describes the same geometry in both orders.
inline const std::vector<PredicateCase>& predicate_cases(const std::string& mesh_name) {
  static std::map<std::string, std::vector<PredicateCase>> cache;
  // This reference stays usable across the recursive call below, which may insert another key: a
  // std::map does not move its elements on insertion. A container that relocates its elements
  // would break this.
  std::vector<PredicateCase>& cases = cache[mesh_name];
  // An empty list means "not built yet", which works because a finished list holds
  // NB_PREDICATE_CASES entries.
  if (!cases.empty()) return cases;
  if (is_morton_mesh(mesh_name)) {
    const std::string input = input_mesh(mesh_name);
    cases = predicate_cases(input);
    const RenumberedElements map{morton_order(input)};
    // The centroids, the edge middle, the moved position and the opposite point are left as
    // copied, since renumbering changes indices and not positions.
    for (PredicateCase& c : cases) {
      c.tetrahedron = map.polyhedron(c.tetrahedron);
      c.facet = map.facet(c.facet);
      c.edge = map.edge(c.edge);
      c.apex = map.vertex(c.apex);
      c.vertex = map.vertex(c.vertex);
      c.first_opposite = map.edge(c.first_opposite);
      c.second_opposite = map.edge(c.second_opposite);
    }
    return cases;
  }
  // The three ways to cut the four corners into two pairs without a common corner. Row {0, 2, 1,
  // 3} stands for the edge 0-2 and its opposite edge 1-3.
  static constexpr std::array<std::array<local_index_t, 4>, 3> OPPOSITE_EDGES{
      {{{0, 1, 2, 3}}, {{0, 2, 1, 3}}, {{0, 3, 1, 2}}}};
  const OurMesh mesh{mesh_name, false};
  const TetrahedralSolid<3>& solid = mesh.solid;
  // Used as the standard deviation of the shift on each axis, so the displacement scales with the
  // mesh: a mean edge of 0.05 gives 0.005 per axis.
  const double step = 0.1 * mean_edge_length(solid);
  std::mt19937 rng{20240611};
  std::normal_distribution<double> gaussian;
  // Every case takes its numbers from the same generator in a fixed sequence. Adding, removing or
  // reordering a draw changes the cases that follow, and timings taken before and after such a
  // change no longer cover the same work.
  for (std::size_t i = 0; i < NB_PREDICATE_CASES; ++i) {
    PredicateCase c;
    c.tetrahedron = static_cast<index_t>(rng() % solid.nb_polyhedra());
    const index_t t = c.tetrahedron;
    c.tetrahedron_centroid = centroid(solid, solid.polyhedron_vertices(t));
    const auto first_facet = static_cast<local_index_t>(rng() % 4);
    // Tries the four facets cyclically from a random one and stops at the first that has a
    // neighbour: starting at 2, the order is 2, 3, 0, 1. The random start avoids favouring low
    // facet numbers.
    for (local_index_t k = 0; k < 4; ++k) {
      c.facet = {t, static_cast<local_index_t>((first_facet + k) % 4)};
      if (solid.polyhedron_adjacent(c.facet)) break;
    }
    c.facet_centroid = centroid(solid, solid.polyhedron_facet_vertices(c.facet));
    c.edge = {c.facet, static_cast<local_index_t>(rng() % 3)};
    const auto edge_vertices = solid.polyhedron_facet_edge_vertices(c.edge);
    c.edge_middle = centroid(solid, edge_vertices);
    const EdgeOneRing ring =
        internal::one_ring_vertices(solid, edge_vertices, solid.polyhedra_around_edge(c.edge));
    // The ring must hold at least one vertex, as its size is the divisor here.
    c.apex = ring.vertices[rng() % ring.vertices.size()];
    c.kept = static_cast<unsigned char>(rng() % 2);
    c.vertex = solid.polyhedron_vertex({t, static_cast<local_index_t>(rng() % 4)});
    c.moved = solid.point(c.vertex);
    for (local_index_t axis = 0; axis < 3; ++axis) {
      c.moved.set_value(axis, c.moved.value(axis) + step * gaussian(rng));
    }
    const auto& pair = OPPOSITE_EDGES[rng() % 3];
    // Maps a corner number 0 to 3 of the current tetrahedron to its vertex index in the mesh.
    const auto corner = [&](local_index_t l) { return solid.polyhedron_vertex({t, l}); };
    const std::array<index_t, 2> first{{corner(pair[0]), corner(pair[1])}};
    const std::array<index_t, 2> second{{corner(pair[2]), corner(pair[3])}};
    // An edge is found for both pairs because any two corners of a tetrahedron are joined by one
    // of its edges.
    c.first_opposite = solid.polyhedron_facet_edge_from_vertices(first, t).value();
    c.second_opposite = solid.polyhedron_facet_edge_from_vertices(second, t).value();
    // The mean of the two midpoints equals the mean of the four corners, so up to rounding this
    // point is the tetrahedron's centroid whichever row was drawn.
    c.opposite_point = (centroid(solid, first) + centroid(solid, second)) / 2.0;
    cases.push_back(c);
  }
  return cases;
}

// The simulator is constructed from mesh.solid, and members are initialised in declaration order,
// so mesh has to stay declared before simulator.
struct PredicateMesh {
  PredicateMesh(const std::string& name, bool stores) : mesh{name, stores} {}
  OurMesh mesh;
  MinimumVolume simulator{mesh.solid};
};

// Keeps one solid and simulator per (name, stores) pair for the rest of the process, so metrics
// cached by one predicate remain available to the next one run on that pair.
inline const PredicateMesh& predicate_mesh(const std::string& name, bool stores) {
  static std::map<std::pair<std::string, bool>, std::unique_ptr<PredicateMesh>> cache;
  std::unique_ptr<PredicateMesh>& mesh = cache[{name, stores}];
  if (!mesh) mesh = std::make_unique<PredicateMesh>(name, stores);
  return *mesh;
}

using Predicate = bool (*)(const TetrahedralSolid<3>&, const PredicateCase&, const MinimumVolume&);

// The name becomes the operation part of the benchmark name. The predicate is a plain function
// pointer, so the lambdas in the list cannot capture anything.
struct NamedPredicate {
  const char* name;
  Predicate predicate;
};

// Turns the two flags into one verdict where true means accepted. The
// does_*_create_topological_invalidities entries therefore count as accepted when both flags hold,
// the opposite sense of what their names ask.
inline bool passes(const BorderRingCheck& check) {
  return check.border_ring_valid && check.border_facets_valid;
}

// Gives checks with different parameters one common signature: each lambda picks the fields it
// needs from the case, and those that use no metric ignore the simulator. An entry added here is
// benchmarked with the stores off and on without further registration.
inline const std::vector<NamedPredicate>& predicates() {
  using S = const TetrahedralSolid<3>&;
  using C = const PredicateCase&;
  using M = const MinimumVolume&;
  static const std::vector<NamedPredicate> list{
      {"is_split_tetrahedron_valid",
       [](S s, C c, M) { return is_split_tetrahedron_valid(s, c.tetrahedron, c.tetrahedron_centroid); }},
      {"is_split_facet_valid",
       [](S s, C c, M) { return is_split_facet_valid(s, c.facet, c.facet_centroid); }},
      {"is_split_edge_valid",
       [](S s, C c, M) { return is_split_edge_valid(s, c.edge, c.edge_middle); }},
      {"is_move_point_valid",
       [](S s, C c, M) { return is_move_point_valid(s, c.vertex, c.moved); }},
      {"is_collapse_edge_valid",
       [](S s, C c, M) { return is_collapse_edge_valid(s, c.edge, c.edge_middle); }},
      {"is_swap_facet_valid", [](S s, C c, M) { return is_swap_facet_valid(s, c.facet); }},
      {"is_swap_edge_valid", [](S s, C c, M) { return is_swap_edge_valid(s, c.edge, c.apex); }},
      {"is_split_collapse_edge_valid",
       [](S s, C c, M) { return is_split_collapse_edge_valid(s, c.edge, c.apex); }},
      {"is_split_collapse_facet_valid",
       [](S s, C c, M) { return is_split_collapse_facet_valid(s, c.facet); }},
      {"is_split_split_collapse_valid",
       [](S s, C c, M) {
         return is_split_split_collapse_valid(s, c.first_opposite, c.second_opposite,
                                              c.opposite_point);
       }},
      {"does_collapse_edge_create_topological_invalidities",
       [](S s, C c, M) { return passes(does_collapse_edge_create_topological_invalidities(s, c.edge)); }},
      {"does_split_collapse_edge_create_topological_invalidities",
       [](S s, C c, M) {
         return passes(does_split_collapse_edge_create_topological_invalidities(s, c.edge, c.apex));
       }},
      {"does_split_collapse_facet_create_topological_invalidities",
       [](S s, C c, M) {
         return passes(does_split_collapse_facet_create_topological_invalidities(s, c.facet));
       }},
      {"does_split_edge_improve_metric",
       [](S s, C c, M m) { return does_split_edge_improve_metric(s, c.edge, c.edge_middle, m); }},
      {"does_split_facet_improve_metric",
       [](S s, C c, M m) { return does_split_facet_improve_metric(s, c.facet, c.facet_centroid, m); }},
      {"does_move_point_improve_metric",
       [](S s, C c, M m) { return does_move_point_improve_metric(s, c.vertex, c.moved, m); }},
      {"does_collapse_edge_improve_metric",
       [](S s, C c, M m) { return does_collapse_edge_improve_metric(s, c.edge, c.kept, m); }},
      {"does_swap_edge_improve_metric",
       [](S s, C c, M m) { return does_swap_edge_improve_metric(s, c.edge, c.apex, m); }},
      {"does_swap_facet_improve_metric",
       [](S s, C c, M m) { return does_swap_facet_improve_metric(s, c.facet, m); }},
      {"does_split_collapse_edge_improve_metric",
       [](S s, C c, M m) {
         // The inserted point is the current position of the apex itself, so no separate point is
         // stored in the case.
         return does_split_collapse_edge_improve_metric(s, c.edge, c.apex, s.point(c.apex), m);
       }},
      {"does_split_collapse_facet_improve_metric",
       [](S s, C c, M m) { return does_split_collapse_facet_improve_metric(s, c.facet, m); }},
      {"does_split_split_collapse_edge_improve_metric",
       [](S s, C c, M m) {
         return does_split_split_collapse_edge_improve_metric(s, c.first_opposite,
                                                              c.second_opposite,
                                                              c.opposite_point, m);
       }},
  };
  return list;
}

inline void BM_Predicate(benchmark::State& state, const std::string& mesh_name, bool stores,
                         Predicate predicate) {
  // The mesh and the cases are fetched before any counter is read, so the allocations of building
  // them are not charged to the predicate.
  const PredicateMesh& shared = predicate_mesh(mesh_name, stores);
  const TetrahedralSolid<3>& solid = shared.mesh.solid;
  const std::vector<PredicateCase>& cases = predicate_cases(mesh_name);
  std::size_t nb_allocating = 0;
  std::size_t nb_accepted = 0;
  for (const PredicateCase& c : cases) {
    const std::size_t before = heap_allocations.load();
    nb_accepted += predicate(solid, c, shared.simulator) ? 1 : 0;
    // Counts calls and not allocations: a call that allocates five times still adds 1.
    nb_allocating += heap_allocations.load() != before ? 1 : 0;
  }
  std::size_t next = 0;
  // Read again after the untimed pass, so that allocations made while filling the metric cache
  // stay out of allocs_per_op.
  const std::size_t before = heap_allocations.load();
  for (auto _ : state) {
    // DoNotOptimize keeps the result in use; otherwise the compiler could drop a call whose value
    // is discarded.
    benchmark::DoNotOptimize(predicate(solid, cases[next], shared.simulator));
    // Wraps by comparison, 4095 being followed by 0, which spares the timed loop an integer
    // division.
    next = next + 1 == cases.size() ? 0 : next + 1;
  }
  const auto nb_cases = static_cast<double>(cases.size());
  // kAvgIterations divides the total by the iteration count: 8192 allocations over 16384
  // iterations are reported as 0.5.
  state.counters["allocs_per_op"] = benchmark::Counter(
      static_cast<double>(heap_allocations.load() - before), benchmark::Counter::kAvgIterations);
  // A share between 0 and 1: 1024 allocating cases out of 4096 give 0.25.
  state.counters["allocating_calls"] = static_cast<double>(nb_allocating) / nb_cases;
  state.counters["accepted"] = static_cast<double>(nb_accepted) / nb_cases;
}

inline void register_predicate_benchmarks(const std::string& mesh_name) {
  for (const NamedPredicate& named : predicates()) {
    for (const bool stores : {false, true}) {
      const Predicate predicate = named.predicate;
      // Registration only stores the lambda, and the mesh is built when a benchmark first runs.
      // The captures are by value because mesh_name and the loop variables may be gone by then.
      benchmark::RegisterBenchmark(
          benchmark_name(named.name, mesh_name, stores ? STORES_ON_VARIANT : STORES_OFF_VARIANT)
              .c_str(),
          [mesh_name, stores, predicate](benchmark::State& state) {
            BM_Predicate(state, mesh_name, stores, predicate);
          })
          ->Iterations(PREDICATE_ITERATIONS)
          ->Unit(benchmark::kNanosecond);
    }
  }
}

}  // namespace talvo::bench
