// The three splits of the tetrahedral-solid modifier, ns per operation, on cube_1e5, with the
// facet and edge stores disabled and enabled; clean() after many operations on two mesh sizes
// (ns per tetrahedron, to show it stays linear); and, when TALVO_HAVE_CGAL, CGAL's
// Triangulation_data_structure_3 insert_in_cell / insert_in_facet / insert_in_edge on the same
// mesh and the same elements.
//
// Every split runs on the mesh as TetGen numbers it and, suffixed "/morton_order", on the same
// mesh renumbered along a Morton curve (morton_renumbering), CGAL's included: the storage order
// decides the cache misses. Each split pass first reserves the storage it grows into
// (SolidMeshBuilder<3>::reserve), so that reallocations and first-touch page faults stay out of
// the timed loop; CGAL's TDS offers no reservation and allocates its cells in blocks.
//
// Targets are drawn once with a fixed seed from the unmodified mesh so that every library
// splits the same elements at the same points (element centroids). Each target's shell (the
// tetrahedron, the two tetrahedra of the facet, the tetrahedra around the edge) is disjoint from
// the shells of the other targets, so every target is still an element of the mesh when its
// turn comes, whatever the splits before it did. Meshes are built outside the timed loops.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "talvo/basic/tetrahedron_conventions.h"
#include "talvo/mesh/mesh_io.h"
#include "talvo/mesh/spatial_order.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

#ifdef TALVO_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_data_structure_3.h>
#include <CGAL/Triangulation_ds_cell_base_3.h>
#include <CGAL/Triangulation_vertex_base_3.h>
#endif

namespace {

using namespace talvo;

std::string data_file(const std::string& name) { return std::string{TALVO_TEST_DATA_DIR} + "/" + name; }

const TetrahedralMeshArrays& mesh_arrays(const std::string& name) {
  static absl::flat_hash_map<std::string, std::unique_ptr<TetrahedralMeshArrays>> cache;
  auto& arrays = cache[name];
  if (!arrays) {
    arrays = std::make_unique<TetrahedralMeshArrays>(
        read_tetgen_arrays(data_file(name + ".1.node"), data_file(name + ".1.ele")));
  }
  return *arrays;
}

// The storage order of a benchmark mesh.
enum class Order { input, morton };

struct Mesh {
  explicit Mesh(const std::string& name, bool stores, Order order = Order::input) {
    build_tetrahedral_solid(mesh_arrays(name), solid);
    if (order == Order::morton) {
      builder.renumber(morton_renumbering(solid));
    }
    if (stores) {
      solid.enable_facets();
      solid.enable_edges();
    }
  }
  // Storage for a pass that adds these many vertices and tetrahedra: the timed loop then pays
  // neither reallocations nor first-touch page faults.
  void reserve_for(std::size_t new_vertices, std::size_t new_tetrahedra) {
    builder.reserve(static_cast<index_t>(solid.nb_vertices() + new_vertices),
                    static_cast<index_t>(solid.nb_polyhedra() + new_tetrahedra));
  }

  TetrahedralSolid<3> solid;
  TetrahedralSolidBuilder<3> builder{solid};
};

// The elements to split, in order, with their split points.
struct Targets {
  std::vector<index_t> tetrahedra;
  std::vector<PolyhedronFacet> facets;
  std::vector<PolyhedronFacetEdge> edges;
  std::vector<Point<3>> tetrahedron_points;
  std::vector<Point<3>> facet_points;
  std::vector<Point<3>> edge_points;
  // Tetrahedra around all the target edges: each is split in two.
  std::size_t edge_shell_tetrahedra{0};
};

Point<3> centroid(const TetrahedralSolid<3>& solid, absl::Span<const index_t> vertices) {
  Point<3> sum;
  for (const index_t v : vertices) sum += solid.point(v);
  return sum / static_cast<double>(vertices.size());
}

// Picks elements with pairwise disjoint shells, visiting the tetrahedra in a random order.
Targets draw_targets(const std::string& name) {
  const Mesh mesh{name, false};
  const TetrahedralSolid<3>& solid = mesh.solid;
  std::vector<index_t> order(solid.nb_polyhedra());
  std::iota(order.begin(), order.end(), 0);
  std::mt19937 rng{20240601};
  std::shuffle(order.begin(), order.end(), rng);
  Targets targets;
  targets.tetrahedra = order;
  for (const index_t t : order) {
    targets.tetrahedron_points.push_back(centroid(solid, solid.polyhedron_vertices(t)));
  }

  std::vector<bool> used(solid.nb_polyhedra(), false);
  const auto take = [&used](absl::Span<const index_t> shell) {
    for (const index_t t : shell) {
      if (used[t]) return false;
    }
    for (const index_t t : shell) used[t] = true;
    return true;
  };
  for (const index_t t : order) {
    const PolyhedronFacet facet{t, static_cast<local_index_t>(rng() % 4)};
    absl::InlinedVector<index_t, 2> shell{t};
    if (const auto other = solid.polyhedron_adjacent(facet)) shell.push_back(*other);
    if (take(shell)) {
      targets.facets.push_back(facet);
      targets.facet_points.push_back(centroid(solid, solid.polyhedron_facet_vertices(facet)));
    }
  }
  std::fill(used.begin(), used.end(), false);
  for (const index_t t : order) {
    const PolyhedronFacetEdge edge{{t, static_cast<local_index_t>(rng() % 4)},
                                   static_cast<local_index_t>(rng() % 3)};
    const PolyhedraAroundEdge shell = solid.polyhedra_around_edge(edge);
    if (take(shell)) {
      targets.edge_shell_tetrahedra += shell.size();
      targets.edges.push_back(edge);
      targets.edge_points.push_back(centroid(solid, solid.polyhedron_facet_edge_vertices(edge)));
    }
  }
  return targets;
}

// The same targets in a renumbered mesh: local indices and points stay, polyhedra move.
Targets renumbered(Targets targets, const std::vector<index_t>& polyhedron_of) {
  for (index_t& t : targets.tetrahedra) t = polyhedron_of[t];
  for (PolyhedronFacet& facet : targets.facets) facet.polyhedron_id = polyhedron_of[facet.polyhedron_id];
  for (PolyhedronFacetEdge& edge : targets.edges) {
    edge.polyhedron_facet.polyhedron_id = polyhedron_of[edge.polyhedron_facet.polyhedron_id];
  }
  return targets;
}

const Targets& cube_targets(Order order = Order::input) {
  static const Targets targets = draw_targets("cube_1e5");
  static const Targets morton_targets = [] {
    const Mesh mesh{"cube_1e5", false};
    return renumbered(targets, morton_renumbering(mesh.solid).polyhedra);
  }();
  return order == Order::input ? targets : morton_targets;
}

void BM_SplitTetrahedron(benchmark::State& state, bool stores, Order order) {
  const Targets& targets = cube_targets(order);
  Mesh mesh{"cube_1e5", stores, order};
  mesh.reserve_for(targets.tetrahedra.size(), 4 * targets.tetrahedra.size());
  TetrahedralSolidModifier modifier{mesh.solid, mesh.builder};
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        modifier.split_tetrahedron(targets.tetrahedra[next], targets.tetrahedron_points[next]));
    ++next;
  }
}

void BM_SplitFacet(benchmark::State& state, bool stores, Order order) {
  const Targets& targets = cube_targets(order);
  Mesh mesh{"cube_1e5", stores, order};
  mesh.reserve_for(targets.facets.size(), 6 * targets.facets.size());
  TetrahedralSolidModifier modifier{mesh.solid, mesh.builder};
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(modifier.split_facet(targets.facets[next], targets.facet_points[next]));
    ++next;
  }
}

void BM_SplitEdge(benchmark::State& state, bool stores, Order order) {
  const Targets& targets = cube_targets(order);
  Mesh mesh{"cube_1e5", stores, order};
  mesh.reserve_for(targets.edges.size(), 2 * targets.edge_shell_tetrahedra);
  TetrahedralSolidModifier modifier{mesh.solid, mesh.builder};
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(modifier.split_edge(targets.edges[next], targets.edge_points[next]));
    ++next;
  }
}

// clean() after one split per original tetrahedron, alternating the three splits over random
// active elements. Reported per tetrahedron stored before the clean.
void BM_CleanAfterSplits(benchmark::State& state, const std::string& name, bool stores) {
  Mesh mesh{name, stores};
  TetrahedralSolidModifier modifier{mesh.solid, mesh.builder};
  const TetrahedralSolid<3>& solid = mesh.solid;
  const index_t nb_operations = solid.nb_polyhedra();
  std::mt19937 rng{7};
  for (index_t step = 0; step < nb_operations; ++step) {
    // A random tetrahedron among the last created ones is active: splits never revisit them.
    index_t t = NO_ID;
    while (t == NO_ID || !modifier.is_tetrahedron_active(t)) {
      t = static_cast<index_t>(rng() % solid.nb_polyhedra());
    }
    switch (step % 3) {
      case 0:
        modifier.split_tetrahedron(t, centroid(solid, solid.polyhedron_vertices(t)));
        break;
      case 1: {
        const PolyhedronFacet facet{t, static_cast<local_index_t>(rng() % 4)};
        modifier.split_facet(facet, centroid(solid, solid.polyhedron_facet_vertices(facet)));
        break;
      }
      default: {
        const PolyhedronFacetEdge edge{{t, static_cast<local_index_t>(rng() % 4)},
                                       static_cast<local_index_t>(rng() % 3)};
        modifier.split_edge(edge, centroid(solid, solid.polyhedron_facet_edge_vertices(edge)));
        break;
      }
    }
  }
  const index_t nb_stored = solid.nb_polyhedra();
  for (auto _ : state) {
    benchmark::DoNotOptimize(modifier.clean());
  }
  state.counters["operations"] = nb_operations;
  state.counters["tetrahedra_before"] = nb_stored;
  state.counters["ns_per_tetrahedron"] = benchmark::Counter(
      static_cast<double>(nb_stored), benchmark::Counter::kIsIterationInvariantRate |
                                          benchmark::Counter::kInvert);
}

}  // namespace

#ifdef TALVO_HAVE_CGAL
namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Tds = CGAL::Triangulation_data_structure_3<CGAL::Triangulation_vertex_base_3<Kernel>,
                                                 CGAL::Triangulation_ds_cell_base_3<>>;

// The same mesh as a closed CGAL TDS: every border facet gets an infinite cell on its outer
// side, which is what the TDS operations need to walk around border facets and edges.
struct CgalMesh {
  CgalMesh(const std::string& name, Order order) {
    const Mesh mesh{name, false, order};
    const TetrahedralSolid<3>& solid = mesh.solid;
    tds.set_dimension(3);
    std::vector<Tds::Vertex_handle> vertices;
    for (index_t v = 0; v < solid.nb_vertices(); ++v) {
      vertices.push_back(tds.create_vertex());
      const Point<3>& p = solid.point(v);
      vertices.back()->set_point(Kernel::Point_3{p.value(0), p.value(1), p.value(2)});
    }
    const Tds::Vertex_handle infinite = tds.create_vertex();
    std::vector<std::array<index_t, 4>> cell_vertices;
    for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
      const auto v = solid.polyhedron_vertices(t);
      cells.push_back(tds.create_cell(vertices[v[0]], vertices[v[1]], vertices[v[2]],
                                      vertices[v[3]]));
      cell_vertices.push_back({v[0], v[1], v[2], v[3]});
    }
    std::vector<Tds::Cell_handle> all_cells = cells;
    for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
      for (local_index_t f = 0; f < 4; ++f) {
        if (solid.polyhedron_adjacent({t, f})) continue;
        // The vertex opposite the border facet becomes the infinite vertex and two others are
        // exchanged, so the infinite cell has the orientation of a cell across the facet.
        std::array<index_t, 4> v = cell_vertices[t];
        v[f] = solid.nb_vertices();
        std::swap(v[(f + 1) % 4], v[(f + 2) % 4]);
        const auto handle = [&](index_t i) {
          return i == solid.nb_vertices() ? infinite : vertices[i];
        };
        all_cells.push_back(tds.create_cell(handle(v[0]), handle(v[1]), handle(v[2]), handle(v[3])));
        cell_vertices.push_back(v);
      }
    }
    absl::flat_hash_map<std::array<index_t, 3>, std::pair<std::size_t, int>> open;
    for (std::size_t c = 0; c < all_cells.size(); ++c) {
      for (int f = 0; f < 4; ++f) {
        std::array<index_t, 3> key{};
        for (int k = 0, n = 0; k < 4; ++k) {
          if (k != f) key[n++] = cell_vertices[c][k];
        }
        std::sort(key.begin(), key.end());
        const auto [it, inserted] = open.try_emplace(key, c, f);
        if (!inserted) {
          all_cells[c]->set_neighbor(f, all_cells[it->second.first]);
          all_cells[it->second.first]->set_neighbor(it->second.second, all_cells[c]);
          open.erase(it);
        }
      }
      for (int k = 0; k < 4; ++k) all_cells[c]->vertex(k)->set_cell(all_cells[c]);
    }
    valid = open.empty() && tds.is_valid();
  }

  Tds tds;
  std::vector<Tds::Cell_handle> cells;  // the finite cells, in the solid's order
  bool valid{false};
};

Kernel::Point_3 cgal_point(const Point<3>& p) {
  return Kernel::Point_3{p.value(0), p.value(1), p.value(2)};
}

void BM_CgalInsertInCell(benchmark::State& state, Order order) {
  const Targets& targets = cube_targets(order);
  CgalMesh mesh{"cube_1e5", order};
  if (!mesh.valid) {
    state.SkipWithError("the CGAL TDS built from the mesh is not valid");
    return;
  }
  std::size_t next = 0;
  for (auto _ : state) {
    const auto v = mesh.tds.insert_in_cell(mesh.cells[targets.tetrahedra[next]]);
    v->set_point(cgal_point(targets.tetrahedron_points[next]));
    ++next;
  }
}

void BM_CgalInsertInFacet(benchmark::State& state, Order order) {
  const Targets& targets = cube_targets(order);
  CgalMesh mesh{"cube_1e5", order};
  if (!mesh.valid) {
    state.SkipWithError("the CGAL TDS built from the mesh is not valid");
    return;
  }
  std::size_t next = 0;
  for (auto _ : state) {
    const PolyhedronFacet& facet = targets.facets[next];
    const auto v = mesh.tds.insert_in_facet(mesh.cells[facet.polyhedron_id], facet.facet_id);
    v->set_point(cgal_point(targets.facet_points[next]));
    ++next;
  }
}

void BM_CgalInsertInEdge(benchmark::State& state, Order order) {
  const Targets& targets = cube_targets(order);
  CgalMesh mesh{"cube_1e5", order};
  if (!mesh.valid) {
    state.SkipWithError("the CGAL TDS built from the mesh is not valid");
    return;
  }
  std::size_t next = 0;
  for (auto _ : state) {
    const PolyhedronFacetEdge& edge = targets.edges[next];
    const auto& local = TETRAHEDRON_FACET_VERTICES[edge.polyhedron_facet.facet_id];
    const auto v = mesh.tds.insert_in_edge(mesh.cells[edge.polyhedron_facet.polyhedron_id],
                                           local[edge.edge_id], local[(edge.edge_id + 1) % 3]);
    v->set_point(cgal_point(targets.edge_points[next]));
    ++next;
  }
}

void register_cgal_benchmarks(Order order, const std::string& suffix) {
  const Targets& targets = cube_targets(order);
  benchmark::RegisterBenchmark(("CGAL_insert_in_cell" + suffix).c_str(), BM_CgalInsertInCell, order)
      ->Iterations(static_cast<benchmark::IterationCount>(targets.tetrahedra.size()))
      ->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark(("CGAL_insert_in_facet" + suffix).c_str(), BM_CgalInsertInFacet, order)
      ->Iterations(static_cast<benchmark::IterationCount>(targets.facets.size()))
      ->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark(("CGAL_insert_in_edge" + suffix).c_str(), BM_CgalInsertInEdge, order)
      ->Iterations(static_cast<benchmark::IterationCount>(targets.edges.size()))
      ->Unit(benchmark::kNanosecond);
}

}  // namespace
#else
namespace {
void register_cgal_benchmarks(Order, const std::string&) {}
}  // namespace
#endif

int main(int argc, char** argv) {
  for (const Order order : {Order::input, Order::morton}) {
    const Targets& targets = cube_targets(order);
    const std::string order_suffix = order == Order::input ? "" : "/morton_order";
    for (const bool stores : {false, true}) {
      const std::string suffix =
          (stores ? "/stores_enabled" : "/stores_disabled") + order_suffix;
      benchmark::RegisterBenchmark(("split_tetrahedron" + suffix).c_str(), BM_SplitTetrahedron,
                                   stores, order)
          ->Iterations(static_cast<benchmark::IterationCount>(targets.tetrahedra.size()))
          ->Unit(benchmark::kNanosecond);
      benchmark::RegisterBenchmark(("split_facet" + suffix).c_str(), BM_SplitFacet, stores, order)
          ->Iterations(static_cast<benchmark::IterationCount>(targets.facets.size()))
          ->Unit(benchmark::kNanosecond);
      benchmark::RegisterBenchmark(("split_edge" + suffix).c_str(), BM_SplitEdge, stores, order)
          ->Iterations(static_cast<benchmark::IterationCount>(targets.edges.size()))
          ->Unit(benchmark::kNanosecond);
    }
    register_cgal_benchmarks(order, order_suffix);
  }
  for (const char* name : {"cube_1e4", "cube_1e5"}) {
    for (const bool stores : {false, true}) {
      benchmark::RegisterBenchmark(
          (std::string{"clean_after_splits/"} + name + (stores ? "/stores_enabled" : "/stores_disabled"))
              .c_str(),
          BM_CleanAfterSplits, std::string{name}, stores)
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
