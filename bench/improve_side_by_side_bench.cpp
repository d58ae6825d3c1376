// The remesher's improvement mode (sizing kept: flips, smoothing, sliver removal) side by side with
// two other optimisers of tetrahedral meshes, on lshape_1e4, cube_1e5 and cube_1e6, every result
// measured by the same quality code: the mean ratio (eta) and the radius ratio 3 inradius /
// circumradius (gamma), minimum and mean, the minimum dihedral angle, and the tetrahedra count.
// Only the optimisation itself is timed on each side, never a mesh read, a conversion or a write.
//
// - BM_Ours*: `remesh` in the improvement mode, 1, 3 and 5 iterations (the argument), clean
//   included.
// - BM_Gmsh* (TALVO_HAVE_GMSH): gmsh's own tetrahedral optimiser, `gmsh::model::mesh::optimize("")`
//   with its default threshold, one thread. The mesh is given as a discrete volume bounded by one
//   discrete surface holding the border triangles, its nodes classified on them, so that gmsh keeps
//   the border nodes in place.
// - BM_Netgen*: Netgen's `Mesh.OptimizeVolumeMesh` with its default parameters, run by the Python
//   script bench/netgen_optimize.py (Debian's python3-netgen) with the border triangles as one
//   surface; its time is the script's own measure of that call. Skipped when /usr/bin/python3 has
//   no netgen module.
//
// Run pinned to one core: taskset -c N build/bench/bench/improve_side_by_side_bench
//      --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#ifdef TALVO_HAVE_GMSH
#include <gmsh.h>
#endif

#include "talvo/geometry/measures.h"
#include "remesher_bench_meshes.h"
#include "talvo/mesh/mesh_io.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"
#include "talvo/remesher_solid/mesh_quality.h"
#include "talvo/remesher_solid/remesh.h"

namespace {

using talvo::index_t;
using talvo::TetrahedralSolid;
using Clock = std::chrono::steady_clock;
using talvo::bench::read_mesh;
using talvo::bench::skipped_without_mesh;

void add_quality(benchmark::State& state, const std::string& prefix,
                 const talvo::MeshQuality& quality) {
  state.counters[prefix + "tets"] = quality.nb_tetrahedra;
  state.counters[prefix + "eta_min"] = quality.min_mean_ratio;
  state.counters[prefix + "eta_mean"] = quality.mean_mean_ratio;
  state.counters[prefix + "gamma_min"] = quality.min_radius_ratio;
  state.counters[prefix + "gamma_mean"] = quality.mean_radius_ratio;
  state.counters[prefix + "min_dihedral"] = quality.min_dihedral_angle;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Points and tetrahedra (orientation as the other side left it) as one of our solids, oriented,
// for the shared quality code.
talvo::MeshQuality measure_arrays(talvo::TetrahedralMeshArrays arrays) {
  TetrahedralSolid<3> solid;
  talvo::build_tetrahedral_solid(arrays, solid);
  return talvo::measure_mesh_quality(solid, 0);
}

// (iterations)
void ours(benchmark::State& state, const std::string& name) {
  if (skipped_without_mesh(state, name)) {
    return;
  }
  talvo::MeshQuality before;
  talvo::MeshQuality after;
  for (auto _ : state) {
    TetrahedralSolid<3> solid;
    read_mesh(name, solid);
    before = talvo::measure_mesh_quality(solid, 0);
    talvo::TetrahedralSolidBuilder<3> builder{solid};
    talvo::RemeshOptions options;
    options.mode = talvo::RemeshMode::improve;
    options.iterations = static_cast<index_t>(state.range(0));
    const Clock::time_point start = Clock::now();
    talvo::remesh(solid, builder, options);
    state.SetIterationTime(seconds_since(start));
    after = talvo::measure_mesh_quality(solid, 0);
  }
  add_quality(state, "in_", before);
  add_quality(state, "out_", after);
}

#ifdef TALVO_HAVE_GMSH

// The solid as a gmsh model: volume 1 bounded by surface 1; nodes are numbered from 1 in our
// vertex order, border nodes classified on the surface.
void build_gmsh_model(const TetrahedralSolid<3>& solid) {
  gmsh::model::add("improve");
  gmsh::model::addDiscreteEntity(2, 1);
  gmsh::model::addDiscreteEntity(3, 1, {1});
  std::vector<bool> on_border(solid.nb_vertices(), false);
  std::vector<std::size_t> triangles;
  std::vector<std::size_t> tetrahedra;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    const auto v = solid.polyhedron_vertices(t);
    for (const index_t vertex : v) {
      tetrahedra.push_back(vertex + 1);
    }
    for (const talvo::PolyhedronFacet& facet : solid.polyhedron_facets_on_border(t)) {
      for (const index_t vertex : solid.polyhedron_facet_vertices(facet)) {
        triangles.push_back(vertex + 1);
        on_border[vertex] = true;
      }
    }
  }
  std::array<std::vector<std::size_t>, 2> tags;
  std::array<std::vector<double>, 2> coordinates;
  for (index_t v = 0; v < solid.nb_vertices(); ++v) {
    const int side = on_border[v] ? 0 : 1;
    tags[side].push_back(v + 1);
    for (int i = 0; i < 3; ++i) {
      coordinates[side].push_back(solid.point(v).value(i));
    }
  }
  gmsh::model::mesh::addNodes(2, 1, tags[0], coordinates[0]);
  gmsh::model::mesh::addNodes(3, 1, tags[1], coordinates[1]);
  std::vector<std::size_t> triangle_tags(triangles.size() / 3);
  std::vector<std::size_t> tetrahedron_tags(tetrahedra.size() / 4);
  for (std::size_t i = 0; i < triangle_tags.size(); ++i) {
    triangle_tags[i] = i + 1;
  }
  for (std::size_t i = 0; i < tetrahedron_tags.size(); ++i) {
    tetrahedron_tags[i] = triangle_tags.size() + i + 1;
  }
  gmsh::model::mesh::addElementsByType(1, 2, triangle_tags, triangles);
  gmsh::model::mesh::addElementsByType(1, 4, tetrahedron_tags, tetrahedra);
}

talvo::TetrahedralMeshArrays read_gmsh_model() {
  std::vector<std::size_t> node_tags;
  std::vector<double> coordinates;
  std::vector<double> parametric;
  gmsh::model::mesh::getNodes(node_tags, coordinates, parametric, -1, -1, false, false);
  talvo::TetrahedralMeshArrays arrays;
  std::map<std::size_t, index_t> index_of;
  for (std::size_t i = 0; i < node_tags.size(); ++i) {
    index_of[node_tags[i]] = static_cast<index_t>(i);
    arrays.points.push_back(talvo::Point<3>{
        {coordinates[3 * i], coordinates[3 * i + 1], coordinates[3 * i + 2]}});
  }
  std::vector<std::size_t> element_tags;
  std::vector<std::size_t> element_nodes;
  gmsh::model::mesh::getElementsByType(4, element_tags, element_nodes);
  for (std::size_t e = 0; e < element_tags.size(); ++e) {
    arrays.tetrahedra.push_back(
        {index_of.at(element_nodes[4 * e]), index_of.at(element_nodes[4 * e + 1]),
         index_of.at(element_nodes[4 * e + 2]), index_of.at(element_nodes[4 * e + 3])});
  }
  return arrays;
}

void gmsh_optimize(benchmark::State& state, const std::string& name) {
  if (skipped_without_mesh(state, name)) {
    return;
  }
  talvo::MeshQuality before;
  talvo::MeshQuality after;
  gmsh::initialize();
  gmsh::option::setNumber("General.Terminal", std::getenv("TALVO_GMSH_VERBOSE") ? 1 : 0);
  gmsh::option::setNumber("General.Verbosity", std::getenv("TALVO_GMSH_VERBOSE") ? 99 : 0);
  gmsh::option::setNumber("General.NumThreads", 1);
  gmsh::option::setNumber("Mesh.MaxNumThreads3D", 1);
  for (auto _ : state) {
    TetrahedralSolid<3> solid;
    read_mesh(name, solid);
    before = talvo::measure_mesh_quality(solid, 0);
    build_gmsh_model(solid);
    const Clock::time_point start = Clock::now();
    gmsh::model::mesh::optimize("", true);
    state.SetIterationTime(seconds_since(start));
    after = measure_arrays(read_gmsh_model());
    gmsh::model::remove();
  }
  gmsh::finalize();
  add_quality(state, "in_", before);
  add_quality(state, "out_", after);
}

#endif

void netgen_optimize(benchmark::State& state, const std::string& name) {
  if (skipped_without_mesh(state, name)) {
    return;
  }
  if (std::system("/usr/bin/python3 -c 'import netgen.meshing' >/dev/null 2>&1") != 0) {
    state.SkipWithError("no netgen module for /usr/bin/python3 (Debian python3-netgen)");
    return;
  }
  const std::string script = std::string{TALVO_BENCH_SOURCE_DIR} + "/netgen_optimize.py";
  const std::string out = "/tmp/talvo_netgen_" + name + "_" + std::to_string(::getpid());
  talvo::MeshQuality before;
  talvo::MeshQuality after;
  for (auto _ : state) {
    TetrahedralSolid<3> solid;
    read_mesh(name, solid);
    before = talvo::measure_mesh_quality(solid, 0);
    const std::string base = talvo::bench::mesh_base(name);
    const std::string command = "/usr/bin/python3 " + script + " " + base + ".node " + base +
                                ".ele " + out + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("the Netgen script failed");
      return;
    }
    double seconds = 0;
    std::ifstream{out + ".seconds"} >> seconds;
    state.SetIterationTime(seconds);
    TetrahedralSolid<3> result;
    talvo::read_tetgen_solid(out + ".node", out + ".ele", result);
    after = talvo::measure_mesh_quality(result, 0);
  }
  for (const char* extension : {".node", ".ele", ".seconds"}) {
    std::remove((out + extension).c_str());
  }
  add_quality(state, "in_", before);
  add_quality(state, "out_", after);
}

void BM_OursLShape1e4(benchmark::State& state) { ours(state, "lshape_1e4"); }
void BM_OursCube1e5(benchmark::State& state) { ours(state, "cube_1e5"); }
void BM_OursCube1e6(benchmark::State& state) { ours(state, "cube_1e6"); }
void BM_NetgenLShape1e4(benchmark::State& state) { netgen_optimize(state, "lshape_1e4"); }
void BM_NetgenCube1e5(benchmark::State& state) { netgen_optimize(state, "cube_1e5"); }
void BM_NetgenCube1e6(benchmark::State& state) { netgen_optimize(state, "cube_1e6"); }
#ifdef TALVO_HAVE_GMSH
void BM_GmshLShape1e4(benchmark::State& state) { gmsh_optimize(state, "lshape_1e4"); }
void BM_GmshCube1e5(benchmark::State& state) { gmsh_optimize(state, "cube_1e5"); }
void BM_GmshCube1e6(benchmark::State& state) { gmsh_optimize(state, "cube_1e6"); }
#endif

void ours_cases(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(1)->Arg(3)->Arg(5)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}
void other_cases(benchmark::internal::Benchmark* benchmark) {
  benchmark->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_OursLShape1e4)->Apply(ours_cases);
BENCHMARK(BM_OursCube1e5)->Apply(ours_cases);
BENCHMARK(BM_OursCube1e6)->Apply(ours_cases);
#ifdef TALVO_HAVE_GMSH
BENCHMARK(BM_GmshLShape1e4)->Apply(other_cases);
BENCHMARK(BM_GmshCube1e5)->Apply(other_cases);
BENCHMARK(BM_GmshCube1e6)->Apply(other_cases);
#endif
BENCHMARK(BM_NetgenLShape1e4)->Apply(other_cases);
BENCHMARK(BM_NetgenCube1e5)->Apply(other_cases);
BENCHMARK(BM_NetgenCube1e6)->Apply(other_cases);

}  // namespace

BENCHMARK_MAIN();
