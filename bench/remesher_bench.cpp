// Isotropic remeshing of lshape_1e4, cube_1e5 (and cube_1e6 at h = mean) towards h = 1, 0.5 and 2 times the mean input
// edge length (second argument, in percent), 1 and 3 iterations (first argument): wall time per
// run, and the quality figures of the input and of the result as counters (minimum and mean of
// the per-tetrahedron minimum dihedral angle, share below 10 degrees, minimum and mean mean ratio,
// share of edges within [0.8 h, 4/3 h], tetrahedra). Each run reads the mesh afresh, outside the
// timing.
//
// With CGAL (TALVO_HAVE_CGAL), the BM_Cgal* cases run its tetrahedral_isotropic_remeshing on the
// same tetrahedra: the triangulation is built from the cells with CGAL::build_triangulation (the
// path of its Medit reader), every cell in subdomain 1 and one surface patch per border plane, so
// that its feature edges and corners are the domain's; its result is measured by the same quality
// code. Both sides run on one thread.
//
// Run: build/bench/bench/remesher_bench --benchmark_counters_tabular=true
//      --benchmark_filter=... (one iteration per case).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#ifdef TALVO_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Mesh_3/tet_soup_to_c3t3.h>
#include <CGAL/Tetrahedral_remeshing/Remeshing_triangulation_3.h>
#include <CGAL/tetrahedral_remeshing.h>
#endif

#include "talvo/basic/tetrahedron_conventions.h"

#include "remesher_bench_meshes.h"
#include "talvo/mesh/mesh_io.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"
#include "talvo/remesher_solid/mesh_quality.h"
#include "talvo/remesher_solid/remesh.h"

namespace {

using talvo::TetrahedralSolid;
using talvo::bench::read_mesh;
using talvo::bench::skipped_without_mesh;

void add_quality(benchmark::State& state, const std::string& prefix,
                 const talvo::MeshQuality& quality) {
  state.counters[prefix + "tets"] = quality.nb_tetrahedra;
  state.counters[prefix + "min_dihedral"] = quality.min_dihedral_angle;
  state.counters[prefix + "mean_min_dihedral"] = quality.mean_min_dihedral_angle;
  state.counters[prefix + "below_10"] = quality.share_below_10_degrees;
  state.counters[prefix + "min_ratio"] = quality.min_mean_ratio;
  state.counters[prefix + "mean_ratio"] = quality.mean_mean_ratio;
  state.counters[prefix + "in_band"] = quality.share_edges_in_band;
  state.counters[prefix + "min_gamma"] = quality.min_radius_ratio;
  state.counters[prefix + "mean_gamma"] = quality.mean_radius_ratio;
}

void add_pass_statistics(benchmark::State& state, const talvo::RemeshStatistics& statistics) {
  for (const talvo::RemeshPassStatistics& pass : statistics.passes) {
    const std::string kind = talvo::remesh_pass_name(pass.pass);
    state.counters[kind + "_s"] += pass.seconds;
    state.counters[kind + "_applied"] += pass.applied;
    state.counters[kind + "_no_quality"] += pass.refused_by_quality;
    state.counters[kind + "_no_validity"] += pass.refused_by_validity;
    state.counters[kind + "_no_constraints"] += pass.refused_by_constraints;
  }
}

// Our remesher on the mesh: in the remeshing mode towards h = `scale` times the mean input edge
// length, or in the improvement mode (sizing kept: flips, smoothing, sliver removal).
void run_ours(benchmark::State& state, const std::string& name, talvo::RemeshMode mode,
              talvo::index_t iterations, double scale) {
  if (skipped_without_mesh(state, name)) {
    return;
  }
  talvo::MeshQuality before;
  talvo::MeshQuality after;
  for (auto _ : state) {
    state.PauseTiming();
    TetrahedralSolid<3> solid;
    read_mesh(name, solid);
    const double h = mode == talvo::RemeshMode::remesh ? scale * talvo::mean_edge_length(solid) : 0;
    before = talvo::measure_mesh_quality(solid, h);
    talvo::TetrahedralSolidBuilder<3> builder{solid};
    talvo::RemeshOptions options;
    options.mode = mode;
    options.target_edge_length = h;
    options.iterations = iterations;
    state.ResumeTiming();
    const talvo::RemeshStatistics statistics = talvo::remesh(solid, builder, options);
    state.PauseTiming();
    after = talvo::measure_mesh_quality(solid, h);
    add_pass_statistics(state, statistics);
    state.ResumeTiming();
  }
  add_quality(state, "in_", before);
  add_quality(state, "out_", after);
}

// (iterations, h in percent of the mean input edge length)
void remesh_mesh(benchmark::State& state, const std::string& name) {
  run_ours(state, name, talvo::RemeshMode::remesh, static_cast<talvo::index_t>(state.range(0)),
           static_cast<double>(state.range(1)) / 100.0);
}

// (iterations)
void improve_mesh(benchmark::State& state, const std::string& name) {
  run_ours(state, name, talvo::RemeshMode::improve, static_cast<talvo::index_t>(state.range(0)),
           0);
}

#ifdef TALVO_HAVE_CGAL

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using CgalTriangulation = CGAL::Tetrahedral_remeshing::Remeshing_triangulation_3<Kernel>;
using SurfacePatch = CgalTriangulation::Cell::Surface_patch_index;

// The facet's three vertices rotated so that the smallest comes first, as CGAL keys them.
std::array<int, 3> patch_key(std::array<int, 3> facet) {
  while (facet[0] != std::min({facet[0], facet[1], facet[2]})) {
    facet = {facet[1], facet[2], facet[0]};
  }
  return facet;
}

// One patch per plane of the border: facets are grouped by the axis plane holding them (the
// domains are boxes and L-shapes), any other facet on its own patch.
void build_cgal_triangulation(const TetrahedralSolid<3>& solid, CgalTriangulation& triangulation) {
  std::vector<CgalTriangulation::Point> points;
  for (talvo::index_t v = 0; v < solid.nb_vertices(); ++v) {
    const auto& p = solid.point(v);
    points.emplace_back(p.value(0), p.value(1), p.value(2));
  }
  std::vector<std::array<int, 5>> cells;
  std::map<std::array<int, 3>, SurfacePatch> border_facets;
  std::map<std::pair<int, double>, int> plane_patches;
  for (talvo::index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    const auto v = solid.polyhedron_vertices(t);
    const std::array<int, 5> cell{static_cast<int>(v[0]), static_cast<int>(v[1]),
                                  static_cast<int>(v[2]), static_cast<int>(v[3]), 1};
    cells.push_back(cell);
    for (const talvo::PolyhedronFacet& facet : solid.polyhedron_facets_on_border(t)) {
      const auto corners = solid.polyhedron_facet_vertices(facet);
      std::pair<int, double> plane{3, static_cast<double>(border_facets.size())};
      for (int axis = 0; axis < 3; ++axis) {
        const double value = solid.point(corners[0]).value(axis);
        if (solid.point(corners[1]).value(axis) == value &&
            solid.point(corners[2]).value(axis) == value) {
          plane = {axis, value};
        }
      }
      const int patch = plane_patches.emplace(plane, plane_patches.size() + 1).first->second;
      const int j = facet.facet_id;
      border_facets[patch_key({cell[(j + 1) % 4], cell[(j + 2) % 4], cell[(j + 3) % 4]})] = patch;
    }
  }
  std::vector<CgalTriangulation::Vertex_handle> handles(points.size() + 1);
  if (!CGAL::build_triangulation<CgalTriangulation, false>(triangulation, points, cells,
                                                           border_facets, handles)) {
    throw std::runtime_error("CGAL could not build the triangulation");
  }
}

// The cells of the complex as one of our solids, for the shared quality code.
void read_back(const CgalTriangulation& triangulation, TetrahedralSolid<3>& solid) {
  talvo::TetrahedralSolidBuilder<3> builder{solid};
  std::map<CgalTriangulation::Vertex_handle, talvo::index_t> indices;
  for (const auto vertex : triangulation.finite_vertex_handles()) {
    const auto& p = vertex->point();
    indices[vertex] = builder.create_point(talvo::Point<3>{{p.x(), p.y(), p.z()}});
  }
  for (const auto cell : triangulation.finite_cell_handles()) {
    if (cell->subdomain_index() == 0) {
      continue;
    }
    builder.create_tetrahedron({indices.at(cell->vertex(0)), indices.at(cell->vertex(1)),
                                indices.at(cell->vertex(2)), indices.at(cell->vertex(3))});
  }
}

void cgal_remesh_mesh(benchmark::State& state, const std::string& name) {
  if (skipped_without_mesh(state, name)) {
    return;
  }
  const auto iterations = static_cast<std::size_t>(state.range(0));
  const double scale = static_cast<double>(state.range(1)) / 100.0;
  talvo::MeshQuality before;
  talvo::MeshQuality after;
  for (auto _ : state) {
    state.PauseTiming();
    TetrahedralSolid<3> solid;
    read_mesh(name, solid);
    const double h = scale * talvo::mean_edge_length(solid);
    before = talvo::measure_mesh_quality(solid, h);
    CgalTriangulation triangulation;
    build_cgal_triangulation(solid, triangulation);
    state.ResumeTiming();
    CGAL::tetrahedral_isotropic_remeshing(triangulation, h,
                                          CGAL::parameters::number_of_iterations(iterations));
    state.PauseTiming();
    TetrahedralSolid<3> result;
    read_back(triangulation, result);
    after = talvo::measure_mesh_quality(result, h);
    state.ResumeTiming();
  }
  add_quality(state, "in_", before);
  add_quality(state, "out_", after);
}

void BM_CgalRemeshLShape1e4(benchmark::State& state) { cgal_remesh_mesh(state, "lshape_1e4"); }
void BM_CgalRemeshCube1e5(benchmark::State& state) { cgal_remesh_mesh(state, "cube_1e5"); }
void BM_CgalRemeshCube1e6(benchmark::State& state) { cgal_remesh_mesh(state, "cube_1e6"); }

#endif

void BM_RemeshLShape1e4(benchmark::State& state) { remesh_mesh(state, "lshape_1e4"); }
void BM_RemeshCube1e5(benchmark::State& state) { remesh_mesh(state, "cube_1e5"); }
void BM_RemeshCube1e6(benchmark::State& state) { remesh_mesh(state, "cube_1e6"); }
void BM_ImproveCube1e5(benchmark::State& state) { improve_mesh(state, "cube_1e5"); }
void BM_ImproveCube1e6(benchmark::State& state) { improve_mesh(state, "cube_1e6"); }

// (iterations, h in percent of the mean input edge length)
void remesh_cases(benchmark::internal::Benchmark* benchmark) {
  for (const int scale : {100, 50, 200}) {
    for (const int iterations : {1, 3}) {
      benchmark->Args({iterations, scale});
    }
  }
  benchmark->Iterations(1)->Unit(benchmark::kMillisecond);
}

// The 1e6 mesh at h = mean only: refining it would take minutes per side.
void large_remesh_cases(benchmark::internal::Benchmark* benchmark) {
  for (const int iterations : {1, 3}) {
    benchmark->Args({iterations, 100});
  }
  benchmark->Iterations(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_RemeshLShape1e4)->Apply(remesh_cases);
BENCHMARK(BM_RemeshCube1e5)->Apply(remesh_cases);
BENCHMARK(BM_RemeshCube1e6)->Apply(large_remesh_cases);
BENCHMARK(BM_ImproveCube1e5)->Arg(1)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImproveCube1e6)->Arg(1)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);
#ifdef TALVO_HAVE_CGAL
BENCHMARK(BM_CgalRemeshLShape1e4)->Apply(remesh_cases);
BENCHMARK(BM_CgalRemeshCube1e5)->Apply(remesh_cases);
BENCHMARK(BM_CgalRemeshCube1e6)->Apply(large_remesh_cases);
#endif

}  // namespace

BENCHMARK_MAIN();
