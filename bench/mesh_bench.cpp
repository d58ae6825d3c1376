// The mesh layer's costs on a real mesh of about 1e5 tetrahedra (cube_1e5): building a solid
// with its adjacencies (without and with facet and edge stores), the walks and lookups that every
// operation runs, and the memory per tetrahedron.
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
