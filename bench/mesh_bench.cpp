// The mesh layer's costs on a real mesh of about 1e5 tetrahedra (cube_1e5): building a solid
// with its adjacencies (without and with facet and edge stores), the walks and lookups that every
// operation runs, and the memory per tetrahedron. When TALVO_HAVE_CGAL, CGAL's
// Triangulation_data_structure_3 is built from the same arrays in the same binary.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "talvo/geometry/basic_objects.h"
#include "talvo/geometry/predicates.h"
#include "talvo/mesh/mesh_io.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"

#ifdef TALVO_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_data_structure_3.h>
#include <CGAL/Triangulation_ds_cell_base_3.h>
#include <CGAL/Triangulation_vertex_base_3.h>

#include <cstdint>
#endif

namespace talvo {
namespace {

// Read and oriented once: the timed loops only build.
const TetrahedralMeshArrays& cube_arrays() {
  static const TetrahedralMeshArrays arrays = [] {
    const std::string base = std::string(TALVO_TEST_DATA_DIR) + "/cube_1e5.1.";
    TetrahedralMeshArrays read = read_tetgen_arrays(base + "node", base + "ele");
    for (std::array<index_t, 4>& tetrahedron : read.tetrahedra) {
      const Tetrahedron geometry{read.points[tetrahedron[0]], read.points[tetrahedron[1]],
                                 read.points[tetrahedron[2]], read.points[tetrahedron[3]]};
      if (tetrahedron_volume_sign(geometry) == SIDE::negative) {
        std::swap(tetrahedron[2], tetrahedron[3]);
      }
    }
    return read;
  }();
  return arrays;
}

void build(const TetrahedralMeshArrays& arrays, TetrahedralSolid<3>& solid) {
  TetrahedralSolidBuilder<3> builder{solid};
  for (const Point<3>& point : arrays.points) {
    builder.create_point(point);
  }
  for (const std::array<index_t, 4>& tetrahedron : arrays.tetrahedra) {
    builder.create_tetrahedron(tetrahedron);
  }
  builder.compute_polyhedron_adjacencies();
}

void report_memory(benchmark::State& state, const TetrahedralSolid<3>& solid) {
  state.counters["tetrahedra"] = solid.nb_polyhedra();
  state.counters["bytes_per_tetrahedron"] =
      static_cast<double>(solid.memory_bytes()) / solid.nb_polyhedra();
  state.counters["ns_per_tetrahedron"] = benchmark::Counter(
      static_cast<double>(solid.nb_polyhedra()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BuildSolid(benchmark::State& state) {
  const TetrahedralMeshArrays& arrays = cube_arrays();
  for (auto _ : state) {
    TetrahedralSolid<3> solid;
    build(arrays, solid);
    benchmark::DoNotOptimize(solid.nb_polyhedra());
    state.PauseTiming();
    report_memory(state, solid);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildSolid)->Unit(benchmark::kMillisecond);

void BM_BuildSolidWithStores(benchmark::State& state) {
  const TetrahedralMeshArrays& arrays = cube_arrays();
  for (auto _ : state) {
    TetrahedralSolid<3> solid;
    build(arrays, solid);
    solid.enable_facets();
    solid.enable_edges();
    benchmark::DoNotOptimize(solid.edges().nb_edges());
    state.PauseTiming();
    report_memory(state, solid);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildSolidWithStores)->Unit(benchmark::kMillisecond);

#ifdef TALVO_HAVE_CGAL
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Tds = CGAL::Triangulation_data_structure_3<CGAL::Triangulation_vertex_base_3<Kernel>,
                                                 CGAL::Triangulation_ds_cell_base_3<>>;

// One facet of a cell, keyed by its sorted vertices for the gluing sort.
struct CellFacet {
  std::array<index_t, 3> key;
  Tds::Cell_handle cell;
  int facet;
  // The tetrahedron of the arrays (finite cells only).
  std::size_t tetrahedron;
};

// Sorts the facets and glues equal consecutive ones; returns those left alone.
std::vector<CellFacet> glue_matching(std::vector<CellFacet>& facets) {
  std::sort(facets.begin(), facets.end(),
            [](const CellFacet& a, const CellFacet& b) { return a.key < b.key; });
  std::vector<CellFacet> unmatched;
  for (std::size_t i = 0; i < facets.size();) {
    if (i + 1 < facets.size() && facets[i].key == facets[i + 1].key) {
      facets[i].cell->set_neighbor(facets[i].facet, facets[i + 1].cell);
      facets[i + 1].cell->set_neighbor(facets[i + 1].facet, facets[i].cell);
      i += 2;
    } else {
      unmatched.push_back(facets[i++]);
    }
  }
  return unmatched;
}

std::array<index_t, 3> sorted_facet_key(const std::array<index_t, 4>& cell, int facet) {
  std::array<index_t, 3> key{};
  for (int k = 0, n = 0; k < 4; ++k) {
    if (k != facet) key[n++] = cell[k];
  }
  std::sort(key.begin(), key.end());
  return key;
}

// The same mesh as a closed CGAL TDS, the way a CGAL user builds one from arrays: vertices,
// cells, an infinite cell on the outer side of every border facet (the TDS needs them to walk
// around border facets and edges), and the neighbour links found by sorting the facets.
void build_cgal(const TetrahedralMeshArrays& arrays, Tds& tds) {
  tds.set_dimension(3);
  std::vector<Tds::Vertex_handle> vertices;
  vertices.reserve(arrays.points.size() + 1);
  for (const Point<3>& p : arrays.points) {
    vertices.push_back(tds.create_vertex());
    vertices.back()->set_point(Kernel::Point_3{p.value(0), p.value(1), p.value(2)});
  }
  const index_t infinite = static_cast<index_t>(arrays.points.size());
  vertices.push_back(tds.create_vertex());
  std::vector<CellFacet> facets;
  facets.reserve(4 * arrays.tetrahedra.size());
  for (std::size_t t = 0; t < arrays.tetrahedra.size(); ++t) {
    const std::array<index_t, 4>& v = arrays.tetrahedra[t];
    const Tds::Cell_handle cell =
        tds.create_cell(vertices[v[0]], vertices[v[1]], vertices[v[2]], vertices[v[3]]);
    for (int f = 0; f < 4; ++f) {
      facets.push_back({sorted_facet_key(v, f), cell, f, t});
      vertices[v[f]]->set_cell(cell);
    }
  }
  std::vector<CellFacet> outer;
  for (const CellFacet& border : glue_matching(facets)) {
    // The vertex opposite the border facet becomes the infinite vertex and two others are
    // exchanged: the infinite cell has the orientation of a cell across the facet.
    std::array<index_t, 4> v = arrays.tetrahedra[border.tetrahedron];
    v[border.facet] = infinite;
    std::swap(v[(border.facet + 1) % 4], v[(border.facet + 2) % 4]);
    const Tds::Cell_handle cell =
        tds.create_cell(vertices[v[0]], vertices[v[1]], vertices[v[2]], vertices[v[3]]);
    cell->set_neighbor(border.facet, border.cell);
    border.cell->set_neighbor(border.facet, cell);
    for (int f = 0; f < 4; ++f) {
      if (f != border.facet) outer.push_back({sorted_facet_key(v, f), cell, f, 0});
    }
    vertices[infinite]->set_cell(cell);
  }
  glue_matching(outer);
}

void BM_BuildCgalTds(benchmark::State& state) {
  const TetrahedralMeshArrays& arrays = cube_arrays();
  for (auto _ : state) {
    Tds tds;
    build_cgal(arrays, tds);
    benchmark::DoNotOptimize(tds.number_of_cells());
    state.PauseTiming();
    if (!tds.is_valid()) {
      state.SkipWithError("the CGAL TDS built from the mesh is not valid");
    }
    state.counters["cells"] = static_cast<double>(tds.number_of_cells());
    state.counters["ns_per_tetrahedron"] = benchmark::Counter(
        static_cast<double>(arrays.tetrahedra.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildCgalTds)->Unit(benchmark::kMillisecond);
#endif

// One solid with stores for the query benchmarks, and random query inputs with a fixed seed.
class QueryFixture {
 public:
  static const QueryFixture& get() {
    static const QueryFixture fixture;
    return fixture;
  }

  TetrahedralSolid<3> solid;
  std::vector<index_t> vertices;
  std::vector<std::array<index_t, 2>> edges;
  std::vector<std::array<index_t, 3>> facets;

 private:
  QueryFixture() {
    build(cube_arrays(), solid);
    solid.enable_facets();
    solid.enable_edges();
    std::mt19937 random{20240611};
    std::uniform_int_distribution<index_t> polyhedron{0, solid.nb_polyhedra() - 1};
    std::uniform_int_distribution<int> local{0, 3};
    for (int i = 0; i < 4096; ++i) {
      const index_t t = polyhedron(random);
      const PolyhedronVertices v = solid.polyhedron_vertices(t);
      const int a = local(random);
      const int b = (a + 1 + local(random) % 3) % 4;
      vertices.push_back(v[a]);
      edges.push_back({v[a], v[b]});
      std::array<index_t, 3> facet{};
      std::copy_n(solid.polyhedron_facet_vertices({t, static_cast<local_index_t>(a)}).begin(), 3,
                  facet.begin());
      std::shuffle(facet.begin(), facet.end(), random);
      facets.push_back(facet);
    }
  }
};

void BM_PolyhedraAroundVertex(benchmark::State& state) {
  const QueryFixture& fixture = QueryFixture::get();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        fixture.solid.polyhedra_around_vertex(fixture.vertices[i++ % fixture.vertices.size()]));
  }
}
BENCHMARK(BM_PolyhedraAroundVertex);

void BM_PolyhedraAroundEdge(benchmark::State& state) {
  const QueryFixture& fixture = QueryFixture::get();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        fixture.solid.polyhedra_around_edge(fixture.edges[i++ % fixture.edges.size()]));
  }
}
BENCHMARK(BM_PolyhedraAroundEdge);

void BM_FacetFromVertices(benchmark::State& state) {
  const QueryFixture& fixture = QueryFixture::get();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        fixture.solid.facets().facet_from_vertices(fixture.facets[i++ % fixture.facets.size()]));
  }
}
BENCHMARK(BM_FacetFromVertices);

void BM_PolyhedronFacetFromVertices(benchmark::State& state) {
  const QueryFixture& fixture = QueryFixture::get();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        fixture.solid.polyhedron_facet_from_vertices(fixture.facets[i++ % fixture.facets.size()]));
  }
}
BENCHMARK(BM_PolyhedronFacetFromVertices);

void BM_PolyhedronFacetEdgeFromVertices(benchmark::State& state) {
  const QueryFixture& fixture = QueryFixture::get();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fixture.solid.polyhedron_facet_edge_from_vertices(
        fixture.edges[i++ % fixture.edges.size()]));
  }
}
BENCHMARK(BM_PolyhedronFacetEdgeFromVertices);

}  // namespace
}  // namespace talvo

BENCHMARK_MAIN();
