// Facet swaps, edge swaps and edge collapses of the tetrahedral-solid modifier, ns per
// operation, on cube_1e5 with the facet and edge stores disabled and enabled; and, when
// TALVO_HAVE_CGAL, CGAL's Triangulation_data_structure_3 2-3 flip of the same facets and 3-2
// flip of the same edges (flip_flippable: the rewiring alone, like the modifier's operations,
// whose checks run beforehand).
//
// Targets are drawn once, with a fixed seed, from the unmodified mesh: elements inside the solid
// that the validity checks accept. Each target claims every vertex of the tetrahedra its
// operation removes or rewrites, and a target is kept only when none of its vertices was claimed
// before; the operations therefore never touch each other's neighbourhoods, and every target is
// still valid when its turn comes, whatever the operations before it did. Meshes are built
// outside the timed loops.
//
//   swap_facet      inner facets whose 2-3 swap is valid
//   swap_edge       inner edges, swapped to the first ring vertex the check accepts
//   swap_edge_ring3 inner edges with three tetrahedra around them (the 3-2 flip)
//   collapse_edge   edges between two inner vertices, collapsed at their middle
#include <algorithm>
#include <array>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/types/span.h>

#include <benchmark/benchmark.h>

#include "talvo/basic/tetrahedron_conventions.h"
#include "talvo/mesh/mesh_io.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"
#include "talvo/modifier_solid/one_ring.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"
#include "talvo/modifier_solid/validity.h"

#ifdef TALVO_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_data_structure_3.h>
#include <CGAL/Triangulation_ds_cell_base_3.h>
#include <CGAL/Triangulation_vertex_base_3.h>
#endif

namespace {

using namespace talvo;

const TetrahedralMeshArrays& cube_arrays() {
  static const TetrahedralMeshArrays arrays =
      read_tetgen_arrays(std::string{TALVO_TEST_DATA_DIR} + "/cube_1e5.1.node",
                         std::string{TALVO_TEST_DATA_DIR} + "/cube_1e5.1.ele");
  return arrays;
}

struct Mesh {
  explicit Mesh(bool stores) {
    build_tetrahedral_solid(cube_arrays(), solid);
    if (stores) {
      solid.enable_facets();
      solid.enable_edges();
    }
  }
  TetrahedralSolid<3> solid;
  TetrahedralSolidBuilder<3> builder{solid};
};

struct EdgeTarget {
  PolyhedronFacetEdge edge;
  index_t apex{NO_ID};
};

struct CollapseTarget {
  PolyhedronFacetEdge edge;
  Point<3> point;
};

struct Targets {
  std::vector<PolyhedronFacet> facets;
  std::vector<EdgeTarget> edges;
  std::vector<EdgeTarget> ring3_edges;
  std::vector<CollapseTarget> collapses;
};

// Vertices claimed by the targets drawn so far.
class Claims {
 public:
  explicit Claims(index_t nb_vertices) : claimed_(nb_vertices, false) {}

  // Claims every vertex of the tetrahedra unless one is claimed already.
  bool take(const TetrahedralSolid<3>& solid, absl::Span<const index_t> tetrahedra) {
    for (const index_t t : tetrahedra) {
      for (const index_t v : solid.polyhedron_vertices(t)) {
        if (claimed_[v]) return false;
      }
    }
    for (const index_t t : tetrahedra) {
      for (const index_t v : solid.polyhedron_vertices(t)) claimed_[v] = true;
    }
    return true;
  }

 private:
  std::vector<bool> claimed_;
};

std::vector<index_t> tetrahedra_around_vertices(const TetrahedralSolid<3>& solid,
                                                const std::array<index_t, 2>& vertices) {
  std::vector<index_t> tetrahedra;
  for (const index_t v : vertices) {
    for (const PolyhedronVertex& entry : solid.polyhedra_around_vertex(v)) {
      tetrahedra.push_back(entry.polyhedron_id);
    }
  }
  return tetrahedra;
}

Targets draw_targets() {
  const Mesh mesh{false};
  const TetrahedralSolid<3>& solid = mesh.solid;
  std::vector<index_t> order(solid.nb_polyhedra());
  std::iota(order.begin(), order.end(), 0);
  std::mt19937 rng{20240607};
  std::shuffle(order.begin(), order.end(), rng);
  Targets targets;

  Claims facet_claims{solid.nb_vertices()};
  for (const index_t t : order) {
    const PolyhedronFacet facet{t, static_cast<local_index_t>(rng() % 4)};
    if (!is_swap_facet_valid(solid, facet)) continue;
    const std::array<index_t, 2> pair{t, solid.polyhedron_adjacent(facet).value()};
    if (facet_claims.take(solid, pair)) targets.facets.push_back(facet);
  }

  Claims edge_claims{solid.nb_vertices()};
  Claims ring3_claims{solid.nb_vertices()};
  for (const index_t t : order) {
    const PolyhedronFacetEdge edge{{t, static_cast<local_index_t>(rng() % 4)},
                                   static_cast<local_index_t>(rng() % 3)};
    const std::array<index_t, 2> vertices = solid.polyhedron_facet_edge_vertices(edge);
    if (solid.is_edge_on_border(vertices, t)) continue;
    const auto around = solid.polyhedra_around_edge(edge);
    const EdgeOneRing ring = internal::one_ring_vertices(solid, vertices, around);
    const auto apex = std::find_if(ring.vertices.begin(), ring.vertices.end(),
                                   [&](index_t r) { return is_swap_edge_valid(solid, edge, r); });
    if (apex == ring.vertices.end()) continue;
    const absl::Span<const index_t> shell{around.data(), around.size()};
    if (edge_claims.take(solid, shell)) targets.edges.push_back({edge, *apex});
    if (around.size() == 3 && ring3_claims.take(solid, shell)) {
      targets.ring3_edges.push_back({edge, *apex});
    }
  }

  Claims collapse_claims{solid.nb_vertices()};
  for (const index_t t : order) {
    const PolyhedronFacetEdge edge{{t, static_cast<local_index_t>(rng() % 4)},
                                   static_cast<local_index_t>(rng() % 3)};
    const std::array<index_t, 2> w = solid.polyhedron_facet_edge_vertices(edge);
    if (solid.is_vertex_on_border(w[0]) || solid.is_vertex_on_border(w[1])) continue;
    const Point<3> middle = (solid.point(w[0]) + solid.point(w[1])) / 2.0;
    if (!is_collapse_edge_valid(solid, edge, middle)) continue;
    if (collapse_claims.take(solid, tetrahedra_around_vertices(solid, w))) {
      targets.collapses.push_back({edge, middle});
    }
  }
  return targets;
}

const Targets& targets() {
  static const Targets drawn = draw_targets();
  return drawn;
}

void BM_SwapFacet(benchmark::State& state, bool stores) {
  Mesh mesh{stores};
  TetrahedralSolidModifier modifier{mesh.solid, mesh.builder};
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(modifier.swap_facet(targets().facets[next++]));
  }
}

void BM_SwapEdge(benchmark::State& state, const std::vector<EdgeTarget>* edges, bool stores) {
  Mesh mesh{stores};
  TetrahedralSolidModifier modifier{mesh.solid, mesh.builder};
  std::size_t next = 0;
  for (auto _ : state) {
    const EdgeTarget& target = (*edges)[next++];
    benchmark::DoNotOptimize(modifier.swap_edge(target.edge, target.apex));
  }
}

void BM_CollapseEdge(benchmark::State& state, bool stores) {
  Mesh mesh{stores};
  TetrahedralSolidModifier modifier{mesh.solid, mesh.builder};
  std::size_t next = 0;
  for (auto _ : state) {
    const CollapseTarget& target = targets().collapses[next++];
    benchmark::DoNotOptimize(modifier.collapse_edge(target.edge, target.point));
  }
}

}  // namespace

#ifdef TALVO_HAVE_CGAL
namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Tds = CGAL::Triangulation_data_structure_3<CGAL::Triangulation_vertex_base_3<Kernel>,
                                                 CGAL::Triangulation_ds_cell_base_3<>>;

// The same mesh as a closed CGAL TDS, cells in the solid's order with the same local vertex
// order (so facet i of a cell is the facet opposite vertex i in both): every border facet gets
// an infinite cell on its outer side, as the TDS wants a closed complex.
struct CgalMesh {
  CgalMesh() {
    const Mesh mesh{false};
    const TetrahedralSolid<3>& solid = mesh.solid;
    tds.set_dimension(3);
    std::vector<Tds::Vertex_handle> vertices;
    for (index_t v = 0; v <= solid.nb_vertices(); ++v) {
      vertices.push_back(tds.create_vertex());
      if (v < solid.nb_vertices()) {
        const Point<3>& p = solid.point(v);
        vertices.back()->set_point(Kernel::Point_3{p.value(0), p.value(1), p.value(2)});
      }
    }
    std::vector<std::array<index_t, 4>> corners;
    for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
      const auto v = solid.polyhedron_vertices(t);
      corners.push_back({v[0], v[1], v[2], v[3]});
    }
    for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
      for (local_index_t f = 0; f < 4; ++f) {
        if (solid.polyhedron_adjacent({t, f})) continue;
        // The infinite vertex replaces the one opposite the border facet; exchanging two others
        // gives the cell the orientation of a cell across the facet.
        std::array<index_t, 4> v = corners[t];
        v[f] = solid.nb_vertices();
        std::swap(v[(f + 1) % 4], v[(f + 2) % 4]);
        corners.push_back(v);
      }
    }
    std::vector<Tds::Cell_handle> all_cells;
    for (const auto& v : corners) {
      all_cells.push_back(
          tds.create_cell(vertices[v[0]], vertices[v[1]], vertices[v[2]], vertices[v[3]]));
    }
    cells.assign(all_cells.begin(), all_cells.begin() + solid.nb_polyhedra());
    absl::flat_hash_map<std::array<index_t, 3>, std::pair<std::size_t, int>> unmatched;
    for (std::size_t c = 0; c < all_cells.size(); ++c) {
      for (int f = 0; f < 4; ++f) {
        std::array<index_t, 3> key{};
        for (int k = 0, n = 0; k < 4; ++k) {
          if (k != f) key[n++] = corners[c][k];
        }
        std::sort(key.begin(), key.end());
        const auto [it, inserted] = unmatched.try_emplace(key, c, f);
        if (!inserted) {
          all_cells[c]->set_neighbor(f, all_cells[it->second.first]);
          all_cells[it->second.first]->set_neighbor(it->second.second, all_cells[c]);
          unmatched.erase(it);
        }
      }
      for (int k = 0; k < 4; ++k) all_cells[c]->vertex(k)->set_cell(all_cells[c]);
    }
    valid = unmatched.empty() && tds.is_valid();
  }

  Tds tds;
  std::vector<Tds::Cell_handle> cells;
  bool valid{false};
};

void BM_CgalFlipFacet(benchmark::State& state) {
  CgalMesh mesh;
  if (!mesh.valid) {
    state.SkipWithError("the CGAL TDS built from the mesh is not valid");
    return;
  }
  std::size_t next = 0;
  for (auto _ : state) {
    const PolyhedronFacet& facet = targets().facets[next++];
    mesh.tds.flip_flippable(mesh.cells[facet.polyhedron_id], facet.facet_id);
  }
}

void BM_CgalFlipEdge(benchmark::State& state) {
  CgalMesh mesh;
  if (!mesh.valid) {
    state.SkipWithError("the CGAL TDS built from the mesh is not valid");
    return;
  }
  std::size_t next = 0;
  for (auto _ : state) {
    const PolyhedronFacetEdge& edge = targets().ring3_edges[next++].edge;
    const auto& local = TETRAHEDRON_FACET_VERTICES[edge.polyhedron_facet.facet_id];
    mesh.tds.flip_flippable(mesh.cells[edge.polyhedron_facet.polyhedron_id], local[edge.edge_id],
                            local[(edge.edge_id + 1) % 3]);
  }
}

void register_cgal_benchmarks() {
  benchmark::RegisterBenchmark("CGAL_flip_facet_2_3", BM_CgalFlipFacet)
      ->Iterations(static_cast<benchmark::IterationCount>(targets().facets.size()))
      ->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("CGAL_flip_edge_3_2", BM_CgalFlipEdge)
      ->Iterations(static_cast<benchmark::IterationCount>(targets().ring3_edges.size()))
      ->Unit(benchmark::kNanosecond);
}

}  // namespace
#else
namespace {
void register_cgal_benchmarks() {}
}  // namespace
#endif

int main(int argc, char** argv) {
  const Targets& drawn = targets();
  const auto iterations = [](std::size_t count) {
    return static_cast<benchmark::IterationCount>(count);
  };
  for (const bool stores : {false, true}) {
    const std::string suffix = stores ? "/stores_enabled" : "/stores_disabled";
    benchmark::RegisterBenchmark(("swap_facet" + suffix).c_str(), BM_SwapFacet, stores)
        ->Iterations(iterations(drawn.facets.size()))
        ->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark(("swap_edge" + suffix).c_str(), BM_SwapEdge, &drawn.edges, stores)
        ->Iterations(iterations(drawn.edges.size()))
        ->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark(("swap_edge_ring3" + suffix).c_str(), BM_SwapEdge,
                                 &drawn.ring3_edges, stores)
        ->Iterations(iterations(drawn.ring3_edges.size()))
        ->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark(("collapse_edge" + suffix).c_str(), BM_CollapseEdge, stores)
        ->Iterations(iterations(drawn.collapses.size()))
        ->Unit(benchmark::kNanosecond);
  }
  register_cgal_benchmarks();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
