// CGAL's counterparts in the side-by-side operations benchmark (built when TALVO_HAVE_CGAL).
//
// The mesh becomes a CGAL Triangulation_3 whose data structure holds exactly our tetrahedra: the
// same cells in the same order with the same local vertex order (cell facet i is opposite vertex
// i, as ours), plus one infinite cell across each border facet, as CGAL wants a closed complex.
// The unit cube is convex, so that is a valid triangulation and `locate` walks the same cells our
// search walks. CGAL has no constructor from index arrays for a plain triangulation (its soup
// loader needs mesh-complex cell types), so the build measured here is that glue: orientation
// test per cell, cell creation, facet matching by the same bucketed sort as our builder's.
//
// Operations: Triangulation_data_structure_3 insert_in_cell / insert_in_facet / insert_in_edge
// (then set_point), flip_flippable of a facet (2-3) and of an edge (3-2), which only rewire like
// our operations; Triangulation_3::flip of a facet and of an edge, which test the orientations
// first like our checked swaps; Triangulation_3::locate hinted with its previous answer or with
// a random cell. Each takes the same element list as our operation of the same name; the splits
// and flips also run with cold caches.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_3.h>

#include "operations_bench_locations.h"
#include "operations_bench_meshes.h"
#include "operations_bench_memory.h"
#include "operations_bench_names.h"
#include "operations_bench_targets.h"
#include "talvo/basic/tetrahedron_conventions.h"
#include "talvo/mesh/mesh_io.h"

namespace talvo::bench::cgal {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Triangulation = CGAL::Triangulation_3<Kernel>;
using Cell_handle = Triangulation::Cell_handle;
using Vertex_handle = Triangulation::Vertex_handle;

inline Kernel::Point_3 to_cgal(const Point<3>& p) {
  return Kernel::Point_3{p.value(0), p.value(1), p.value(2)};
}

struct CgalMesh {
  Triangulation triangulation;
  std::vector<Cell_handle> cells;  // the finite cells, in our tetrahedron order
};

namespace internal_build {

struct FacetEntry {
  std::uint64_t others;  // the two larger vertices, packed so that one comparison orders them
  std::size_t cell;
  int facet;
};

// Glues the facets of cells [begin, end) that carry the same vertices, with the matching our
// builder uses (facets bucketed by their smallest vertex, then sorted within each bucket), so
// the two builds differ by their data structures, not by their matching. Returns the facets
// left without a partner.
inline std::vector<std::pair<std::size_t, int>> glue_facets(
    const std::vector<std::array<index_t, 4>>& corners, std::size_t begin, std::size_t end,
    index_t nb_vertices, const std::vector<Cell_handle>& cells) {
  const auto sorted_facet = [&](std::size_t c, int f) {
    std::array<index_t, 3> key{};
    for (int k = 0, n = 0; k < 4; ++k) {
      if (k != f) key[n++] = corners[c][k];
    }
    std::sort(key.begin(), key.end());
    return key;
  };
  std::vector<std::size_t> bucket_begin(static_cast<std::size_t>(nb_vertices) + 1, 0);
  for (std::size_t c = begin; c < end; ++c) {
    for (int f = 0; f < 4; ++f) ++bucket_begin[sorted_facet(c, f)[0] + 1];
  }
  for (std::size_t v = 1; v < bucket_begin.size(); ++v) bucket_begin[v] += bucket_begin[v - 1];
  std::vector<FacetEntry> entries(bucket_begin.back());
  std::vector<std::size_t> cursor(bucket_begin.begin(), bucket_begin.end() - 1);
  for (std::size_t c = begin; c < end; ++c) {
    for (int f = 0; f < 4; ++f) {
      const std::array<index_t, 3> key = sorted_facet(c, f);
      entries[cursor[key[0]]++] =
          FacetEntry{(static_cast<std::uint64_t>(key[1]) << 32) | key[2], c, f};
    }
  }
  std::vector<std::pair<std::size_t, int>> unmatched;
  for (std::size_t v = 0; v + 1 < bucket_begin.size(); ++v) {
    const auto first = entries.begin() + static_cast<std::ptrdiff_t>(bucket_begin[v]);
    const auto last = entries.begin() + static_cast<std::ptrdiff_t>(bucket_begin[v + 1]);
    std::sort(first, last,
              [](const FacetEntry& a, const FacetEntry& b) { return a.others < b.others; });
    for (auto it = first; it != last; ++it) {
      if (it + 1 != last && (it + 1)->others == it->others) {
        cells[it->cell]->set_neighbor(it->facet, cells[(it + 1)->cell]);
        cells[(it + 1)->cell]->set_neighbor((it + 1)->facet, cells[it->cell]);
        ++it;
      } else {
        unmatched.emplace_back(it->cell, it->facet);
      }
    }
  }
  return unmatched;
}

}  // namespace internal_build

// Builds `mesh` from the arrays; negative cells get vertices 2 and 3 exchanged, as ours do.
inline void build(const TetrahedralMeshArrays& arrays, CgalMesh& mesh) {
  auto& tds = mesh.triangulation.tds();
  tds.clear();
  std::vector<Vertex_handle> vertices;
  vertices.reserve(arrays.points.size() + 1);
  for (const Point<3>& p : arrays.points) {
    vertices.push_back(tds.create_vertex());
    vertices.back()->set_point(to_cgal(p));
  }
  const Vertex_handle infinite = tds.create_vertex();
  const auto nb_points = static_cast<index_t>(arrays.points.size());
  const auto handle = [&](index_t i) { return i == nb_points ? infinite : vertices[i]; };

  const std::size_t nb_finite = arrays.tetrahedra.size();
  std::vector<std::array<index_t, 4>> corners;
  corners.reserve(nb_finite * 5 / 4);
  std::vector<Cell_handle> cells;
  cells.reserve(corners.capacity());
  for (std::array<index_t, 4> v : arrays.tetrahedra) {
    if (CGAL::orientation(vertices[v[0]]->point(), vertices[v[1]]->point(),
                          vertices[v[2]]->point(), vertices[v[3]]->point()) == CGAL::NEGATIVE) {
      std::swap(v[2], v[3]);
    }
    corners.push_back(v);
    cells.push_back(tds.create_cell(handle(v[0]), handle(v[1]), handle(v[2]), handle(v[3])));
  }
  const auto border = internal_build::glue_facets(corners, 0, nb_finite, nb_points + 1, cells);
  for (const auto& [c, f] : border) {
    // The infinite vertex replaces the one opposite the border facet (so facet f of the new
    // cell is the border facet); exchanging two others gives the cell the orientation of a
    // cell across the facet.
    std::array<index_t, 4> v = corners[c];
    v[f] = nb_points;
    std::swap(v[(f + 1) % 4], v[(f + 2) % 4]);
    corners.push_back(v);
    cells.push_back(tds.create_cell(handle(v[0]), handle(v[1]), handle(v[2]), handle(v[3])));
    cells.back()->set_neighbor(f, cells[c]);
    cells[c]->set_neighbor(f, cells.back());
  }
  // Among the infinite cells only their facets through the infinite vertex find a partner.
  internal_build::glue_facets(corners, nb_finite, corners.size(), nb_points + 1, cells);
  for (std::size_t c = 0; c < cells.size(); ++c) {
    for (int k = 0; k < 4; ++k) cells[c]->vertex(k)->set_cell(cells[c]);
  }
  tds.set_dimension(3);
  mesh.triangulation.set_infinite_vertex(infinite);
  cells.resize(nb_finite);
  mesh.cells = std::move(cells);
}

inline std::unique_ptr<CgalMesh> built_mesh(const std::string& name) {
  auto mesh = std::make_unique<CgalMesh>();
  build(mesh_arrays(name), *mesh);
  return mesh;
}

// Checked once per mesh: a wrong build would make every CGAL figure meaningless.
inline bool is_valid_mesh(const std::string& name) {
  static std::map<std::string, bool> checked;
  const auto found = checked.find(name);
  if (found != checked.end()) return found->second;
  const auto mesh = built_mesh(name);
  const bool valid = mesh->triangulation.is_valid() &&
                     mesh->triangulation.number_of_finite_cells() == mesh->cells.size();
  checked[name] = valid;
  return valid;
}

inline std::array<int, 2> local_edge(const PolyhedronFacetEdge& edge) {
  const auto& local = TETRAHEDRON_FACET_VERTICES[edge.polyhedron_facet.facet_id];
  return {local[edge.edge_id], local[(edge.edge_id + 1) % 3]};
}

// The tetrahedron an element of a list belongs to, whose cell handle the operation takes.
inline index_t target_cell(const TetrahedronTarget& t) { return t.tetrahedron; }
inline index_t target_cell(const FacetTarget& t) { return t.facet.polyhedron_id; }
inline index_t target_cell(const EdgeTarget& t) { return t.edge.polyhedron_facet.polyhedron_id; }

inline void report_allocations(benchmark::State& state, std::size_t before) {
  state.counters["allocs_per_op"] = benchmark::Counter(
      static_cast<double>(heap_allocations.load() - before), benchmark::Counter::kAvgIterations);
}

// The most cells and vertices a pass of the list holds at once (CGAL reuses the slots of the
// cells an operation removes), measured by an untimed pass once per operation and mesh.
struct PassPeak {
  std::size_t cells{0};
  std::size_t vertices{0};
};

// Per "<operation>/<mesh>/".
inline std::map<std::string, PassPeak>& pass_peaks() {
  static std::map<std::string, PassPeak> peaks;
  return peaks;
}

template <typename Target, typename Apply>
const PassPeak& pass_peak(const std::string& operation, const std::string& mesh_name,
                          const std::vector<Target>& targets, Apply apply) {
  std::map<std::string, PassPeak>& cache = pass_peaks();
  const std::string key = benchmark_name(operation, mesh_name, "");
  const auto found = cache.find(key);
  if (found != cache.end()) return found->second;
  const auto mesh = built_mesh(mesh_name);
  const auto& tds = mesh->triangulation.tds();
  PassPeak peak{tds.cells().size(), tds.vertices().size()};
  for (const Target& target : targets) {
    apply(*mesh, target, mesh->cells[target_cell(target)]);
    peak.cells = std::max(peak.cells, tds.cells().size());
    peak.vertices = std::max(peak.vertices, tds.vertices().size());
  }
  return cache[key] = peak;
}

// Runs `apply(mesh, target, cell)` over the list on a fresh mesh whose cell and vertex
// containers are reserved for the whole pass. The cell handles are taken beforehand, in list
// order, so that an operation reads its handle as ours reads its index: from the list, without
// a random load from the mesh's handle vector. Cold: as our cold pass (every cache evicted
// before each of the first COLD_ITERATIONS operations, each timed on its own).
template <typename Target, typename Apply>
void run_operation(benchmark::State& state, const std::string& operation,
                   const std::string& mesh_name, bool cold, const std::vector<Target>* targets,
                   Apply apply) {
  if (!is_valid_mesh(mesh_name)) {
    state.SkipWithError("the CGAL triangulation built from the mesh is not valid");
    return;
  }
  const PassPeak peak = pass_peak(operation, mesh_name, *targets, apply);
  // Both storage orders apply the same operations to the same complex: a different peak means
  // the element list was mapped wrongly.
  const auto input = pass_peaks().find(benchmark_name(operation, input_mesh(mesh_name), ""));
  if (is_morton_mesh(mesh_name) && input != pass_peaks().end() &&
      (input->second.cells != peak.cells || input->second.vertices != peak.vertices)) {
    state.SkipWithError("the Morton-order pass grows the triangulation unlike the input order");
    return;
  }
  const auto mesh = built_mesh(mesh_name);
  mesh->triangulation.tds().cells().reserve(peak.cells);
  mesh->triangulation.tds().vertices().reserve(peak.vertices);
  // Handles stay valid: the elements of a list have disjoint neighbourhoods, so no operation
  // removes a cell a later one starts from.
  std::vector<Cell_handle> handles;
  handles.reserve(targets->size());
  for (const Target& target : *targets) handles.push_back(mesh->cells[target_cell(target)]);
  std::size_t next = 0;
  const std::size_t before = heap_allocations.load();
  for (auto _ : state) {
    if (cold) {
      evict_caches();
      const auto start = std::chrono::steady_clock::now();
      apply(*mesh, (*targets)[next], handles[next]);
      state.SetIterationTime(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    } else {
      apply(*mesh, (*targets)[next], handles[next]);
    }
    ++next;
  }
  report_allocations(state, before);
}

inline void BM_Build(benchmark::State& state, const std::string& mesh_name) {
  const TetrahedralMeshArrays& arrays = mesh_arrays(mesh_name);
  std::unique_ptr<CgalMesh> mesh;
  for (auto _ : state) {
    mesh = std::make_unique<CgalMesh>();
    build(arrays, *mesh);
  }
  const auto& tds = mesh->triangulation.tds();
  const double bytes =
      static_cast<double>(tds.cells().capacity() * sizeof(Triangulation::Cell) +
                          tds.vertices().capacity() * sizeof(Triangulation::Vertex));
  state.counters["bytes_per_tetrahedron"] = bytes / static_cast<double>(mesh->cells.size());
}

inline void BM_Locate(benchmark::State& state, const std::string& mesh_name, bool nearby) {
  if (!is_valid_mesh(mesh_name)) {
    state.SkipWithError("the CGAL triangulation built from the mesh is not valid");
    return;
  }
  const auto mesh = built_mesh(mesh_name);
  const LocationQueries& queries = location_queries(mesh_name);
  const std::vector<Point<3>>& ours = nearby ? queries.walk : queries.uniform;
  std::vector<Kernel::Point_3> points;
  for (const Point<3>& p : ours) points.push_back(to_cgal(p));
  std::vector<Cell_handle> hints(points.size());
  if (nearby) {
    // The hint of each point is CGAL's own answer for the previous one.
    Cell_handle previous = mesh->triangulation.locate(points.front(), mesh->cells.front());
    for (std::size_t i = 0; i < points.size(); ++i) {
      hints[i] = previous;
      previous = mesh->triangulation.locate(points[i], previous);
    }
  } else {
    for (std::size_t i = 0; i < points.size(); ++i) hints[i] = mesh->cells[queries.far_starts[i]];
  }
  std::size_t i = 0;
  const std::size_t before = heap_allocations.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(mesh->triangulation.locate(points[i], hints[i]));
    i = i + 1 == points.size() ? 0 : i + 1;
  }
  report_allocations(state, before);
}

// Registers every CGAL counterpart for the mesh, under the name of our operation.
inline void register_benchmarks(const std::string& mesh_name, bool splits_only) {
  const OperationTargets& targets = operation_targets(mesh_name);
  const auto add = [&](const std::string& operation, const std::string& counterpart,
                       auto&& function, std::size_t iterations) {
    set_counterpart(operation, counterpart);
    benchmark::RegisterBenchmark(benchmark_name(operation, mesh_name, CGAL_VARIANT).c_str(),
                                 [function](benchmark::State& state) { function(state, false); })
        ->Iterations(static_cast<benchmark::IterationCount>(iterations))
        ->Unit(benchmark::kNanosecond);
    if (!has_cold_counterpart(operation)) return;
    benchmark::RegisterBenchmark(benchmark_name(operation, mesh_name, CGAL_COLD_VARIANT).c_str(),
                                 [function](benchmark::State& state) { function(state, true); })
        ->Iterations(static_cast<benchmark::IterationCount>(std::min(COLD_ITERATIONS, iterations)))
        ->UseManualTime()
        ->Unit(benchmark::kNanosecond);
  };
  add(
      "split_tetrahedron", "TDS insert_in_cell",
      [mesh_name, list = &targets.split_tetrahedron](benchmark::State& state, bool cold) {
        run_operation(state, "split_tetrahedron", mesh_name, cold, list,
                      [](CgalMesh& mesh, const TetrahedronTarget& t, Cell_handle cell) {
                        mesh.triangulation.tds()
                            .insert_in_cell(cell)
                            ->set_point(to_cgal(t.point));
                      });
      },
      targets.split_tetrahedron.size());
  if (splits_only) return;
  add(
      "split_facet", "TDS insert_in_facet",
      [mesh_name, list = &targets.split_facet](benchmark::State& state, bool cold) {
        run_operation(state, "split_facet", mesh_name, cold, list,
                      [](CgalMesh& mesh, const FacetTarget& t, Cell_handle cell) {
                        mesh.triangulation.tds()
                            .insert_in_facet(cell, t.facet.facet_id)
                            ->set_point(to_cgal(t.point));
                      });
      },
      targets.split_facet.size());
  add(
      "split_edge", "TDS insert_in_edge",
      [mesh_name, list = &targets.split_edge](benchmark::State& state, bool cold) {
        run_operation(state, "split_edge", mesh_name, cold, list,
                      [](CgalMesh& mesh, const EdgeTarget& t, Cell_handle cell) {
                        const auto local = local_edge(t.edge);
                        mesh.triangulation.tds()
                            .insert_in_edge(cell,
                                            local[0], local[1])
                            ->set_point(to_cgal(t.point));
                      });
      },
      targets.split_edge.size());
  add(
      "swap_facet", "TDS flip_flippable 2-3",
      [mesh_name, list = &targets.swap_facet](benchmark::State& state, bool cold) {
        run_operation(state, "swap_facet", mesh_name, cold, list,
                      [](CgalMesh& mesh, const FacetTarget& t, Cell_handle cell) {
                        mesh.triangulation.tds().flip_flippable(cell,
                                                                t.facet.facet_id);
                      });
      },
      targets.swap_facet.size());
  add(
      "swap_edge_ring3", "TDS flip_flippable 3-2",
      [mesh_name, list = &targets.swap_edge_ring3](benchmark::State& state, bool cold) {
        run_operation(state, "swap_edge_ring3", mesh_name, cold, list,
                      [](CgalMesh& mesh, const EdgeTarget& t, Cell_handle cell) {
                        const auto local = local_edge(t.edge);
                        mesh.triangulation.tds().flip_flippable(
                            cell, local[0], local[1]);
                      });
      },
      targets.swap_edge_ring3.size());
  add(
      "checked_swap_facet", "T3 flip 2-3",
      [mesh_name, list = &targets.swap_facet](benchmark::State& state, bool cold) {
        run_operation(state, "checked_swap_facet", mesh_name, cold, list, [](CgalMesh& mesh, const FacetTarget& t, Cell_handle cell) {
              benchmark::DoNotOptimize(
                  mesh.triangulation.flip(cell, t.facet.facet_id));
            });
      },
      targets.swap_facet.size());
  add(
      "checked_swap_edge_ring3", "T3 flip 3-2",
      [mesh_name, list = &targets.swap_edge_ring3](benchmark::State& state, bool cold) {
        run_operation(state, "checked_swap_edge_ring3", mesh_name, cold, list,
                      [](CgalMesh& mesh, const EdgeTarget& t, Cell_handle cell) {
                        const auto local = local_edge(t.edge);
                        benchmark::DoNotOptimize(mesh.triangulation.flip(
                            cell, local[0], local[1]));
                      });
      },
      targets.swap_edge_ring3.size());
  for (const bool nearby : {true, false}) {
    add(
        nearby ? "locate_nearby" : "locate_far", "T3 locate",
        [mesh_name, nearby](benchmark::State& state, bool) { BM_Locate(state, mesh_name, nearby); },
        LOCATION_ITERATIONS);
  }
  set_counterpart("build", "TDS from arrays");
  benchmark::RegisterBenchmark(benchmark_name("build", mesh_name, CGAL_VARIANT).c_str(),
                               [mesh_name](benchmark::State& state) { BM_Build(state, mesh_name); })
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace talvo::bench::cgal
