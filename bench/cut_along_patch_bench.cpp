// Triangle cuts on cube_1e5: how often a seeded random triangle of mesh vertices ends conformal,
// and what a patch cut costs.
//
// random_triangles/<n>: n triangles of three random vertices (std::mt19937, seed 18), each cut
// with cut_along_triangle into a fresh copy of the mesh. A cut is conformal when it returns and
// its patch keeps the invariants (patch area, projected onto the plane, equals the triangle's
// within 1e-9 relative, every patch vertex within 1e-6 of the plane, each side edge in one patch
// facet and every other patch edge in two, no edge left degenerate). Counters: conformal share, mean patch facets; the label lists every failure
// kind met with its count. Triangles flatter than 1e-3 (twice the area over the longest side,
// relative to it) are redrawn. The wall time includes building the 1,000 mesh copies.
//
// patch_stage/<n>: the first n of the same triangles, timing only the patch stage with a clock
// of its own (the three sides are cut first, outside it): time per created patch facet ("us_per_patch_facet") next to the time the
// stage spends in the modifier's split_edge ("split_us_per_patch_facet"), through a modifier
// that overrides split_edge to time it.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <absl/strings/str_cat.h>

#include "../demo/patch_invariants.h"
#include "patch_cut_triangles.h"
#include "talvo/cutter_solid/cut_along_patch.h"
#include "talvo/cutter_solid/cut_along_path.h"
#include "talvo/geometry/measures.h"
#include "talvo/mesh/mesh_io.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

namespace {

using namespace talvo;
using Clock = std::chrono::steady_clock;

const TetrahedralMeshArrays& cube_arrays() {
  static const TetrahedralMeshArrays arrays = read_tetgen_arrays(
      TALVO_TEST_DATA_DIR "/cube_1e5.1.node", TALVO_TEST_DATA_DIR "/cube_1e5.1.ele");
  return arrays;
}

// A modifier that times its edge splits.
class TimedModifier : public TetrahedralSolidModifier {
 public:
  using TetrahedralSolidModifier::TetrahedralSolidModifier;
  using TetrahedralSolidModifier::split_edge;

  SplitEdgeInfo split_edge(const PolyhedronFacetEdge& edge, const Point<3>& point) override {
    const auto start = Clock::now();
    SplitEdgeInfo info = TetrahedralSolidModifier::split_edge(edge, point);
    split_time += Clock::now() - start;
    return info;
  }

  Clock::duration split_time{};
};

struct MeshCopy {
  MeshCopy() {
    build_tetrahedral_solid(cube_arrays(), solid);
    solid.enable_facets();
    solid.enable_edges();
  }
  TetrahedralSolid<3> solid;
  TetrahedralSolidBuilder<3> builder{solid};
};

void random_triangles_bench(benchmark::State& state) {
  const auto triangles = bench::random_triangles(cube_arrays(), static_cast<std::size_t>(state.range(0)));
  std::size_t conformal = 0;
  std::size_t patch_facets = 0;
  std::map<std::string, int> failures;
  for (auto _ : state) {
    for (const auto& corners : triangles) {
      MeshCopy mesh;
      TetrahedralSolidModifier modifier{mesh.solid, mesh.builder};
      const OwnerTriangle<3> triangle{mesh.solid.point(corners[0]), mesh.solid.point(corners[1]),
                                      mesh.solid.point(corners[2])};
      try {
        const CutAlongTriangleInfo cut =
            cut_along_triangle(mesh.solid, modifier, corners[0], corners[1], corners[2]);
        const demo::PatchInvariants invariants =
            demo::measure_patch(mesh.solid, modifier, cut, triangle.plane().value());
        if (invariants.hold(triangle_area(triangle))) {
          ++conformal;
          patch_facets += cut.patch.patch_facets.size();
        } else {
          ++failures[invariants.degenerate_edges > 0 ? "returned, degenerate edges left"
                                                   : "returned, invariants broken"];
        }
      } catch (const std::exception& error) {
        ++failures[bench::failure_kind(error)];
      }
    }
  }
  state.counters["conformal_share"] = static_cast<double>(conformal) / triangles.size();
  state.counters["mean_patch_facets"] =
      conformal == 0 ? 0.0 : static_cast<double>(patch_facets) / conformal;
  std::string label = failures.empty() ? "no failure" : "";
  for (const auto& [kind, count] : failures) {
    absl::StrAppend(&label, label.empty() ? "" : "; ", count, "x ", kind);
  }
  state.SetLabel(label);
}

void patch_stage_bench(benchmark::State& state) {
  const auto triangles = bench::random_triangles(cube_arrays(), static_cast<std::size_t>(state.range(0)));
  Clock::duration patch_time{};
  Clock::duration split_time{};
  std::size_t patch_facets = 0;
  for (auto _ : state) {
    for (const auto& corners : triangles) {
      MeshCopy mesh;
      TimedModifier modifier{mesh.solid, mesh.builder};
      const OwnerTriangle<3> triangle{mesh.solid.point(corners[0]), mesh.solid.point(corners[1]),
                                      mesh.solid.point(corners[2])};
      std::vector<index_t> front;
      bool sides_cut = true;
      try {
        for (local_index_t side = 0; side < 3; ++side) {
          const CutAlongPathInfo path = cut_along_path(
              mesh.solid, modifier, *modifier.updated_vertex(corners[side]),
              *modifier.updated_vertex(corners[(side + 1) % 3]));
          for (std::size_t i = 0; i + 1 < path.vertices.size(); ++i) {
            front.push_back(*modifier.updated_vertex(path.vertices[i].new_element));
          }
        }
      } catch (const std::exception&) {
        sides_cut = false;
      }
      modifier.split_time = {};
      if (sides_cut) {
        const auto start = Clock::now();
        try {
          std::vector<FrontCycle> fronts;
          fronts.emplace_back(front);
          patch_facets +=
              cut_along_patch(mesh.solid, modifier, std::move(fronts), triangle).patch_facets.size();
          patch_time += Clock::now() - start;
          split_time += modifier.split_time;
        } catch (const std::exception&) {
        }
      }
    }
  }
  const auto microseconds = [](Clock::duration duration) {
    return std::chrono::duration<double, std::micro>(duration).count();
  };
  const double facets = patch_facets == 0 ? 1.0 : static_cast<double>(patch_facets);
  state.counters["patch_facets"] = static_cast<double>(patch_facets);
  state.counters["us_per_patch_facet"] = microseconds(patch_time) / facets;
  state.counters["split_us_per_patch_facet"] = microseconds(split_time) / facets;
}

BENCHMARK(random_triangles_bench)->Name("random_triangles")->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(patch_stage_bench)->Name("patch_stage")->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
