// Demo: loads a real mesh into a tetrahedral solid and reports what the libraries compute on it.
// Every figure printed is computed here, on this run; the last line is the verdict.
#include <array>
#include <chrono>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "talvo/cutter_solid/cutter_solid_library.h"
#include "talvo/geometry/basic_objects.h"
#include "talvo/geometry/measures.h"
#include "talvo/geometry/predicates.h"
#include "talvo/mesh/consistency_check.h"
#include "talvo/mesh/mesh_formats.h"
#include "talvo/mesh/mesh_io.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/modifier_point_set/modifier_point_set_library.h"
#include "demo_support.h"
#include "constrained_pass.h"
#include "cut_pass.h"
#include "improvement_pass.h"
#include "insertion_pass.h"
#include "patch_cut_pass.h"
#include "split_pass.h"

namespace {

using namespace talvo;

// The exit codes promised here come from two places: run returns 0 or 1 from the verdict, while
// main returns 2 for a bad command line and 1 when an exception ends the run.
constexpr const char* usage_text = R"(usage: talvo_demo [MESH] [--cut-edges-vtk FILE] [--patch-vtk FILE]

Runs every pass of the libraries on MESH and prints what each computes, then one verdict line.
MESH is a mesh file (.mesh, .msh, .vtu, .node or .ele) or the name of a mesh in tests/data
(default cube_1e4.1). Exit code 0 when every check passed, 1 otherwise, 2 on wrong usage.
  --cut-edges-vtk FILE   the cut pass also writes the edges it cut along to FILE (legacy VTK)
  --patch-vtk FILE       the patch cut pass also writes the patch facets to FILE (legacy VTK)
)";

// Tests by opening the file for reading, so a file that exists but cannot be read counts as
// absent.
bool file_exists(const std::string& path) { return std::ifstream{path}.good(); }

// A path to a mesh file, or the name of a TetGen mesh in the project's test data.
TetrahedralMeshArrays load_mesh(const std::string& mesh) {
  std::string path = mesh;
  if (!file_exists(path)) {
    // A path that opens as given wins over a name in the test data. Only ".node" is appended here,
    // so "cube_1e4.1" becomes TALVO_DEMO_DATA_DIR/cube_1e4.1.node, and any other format has to be
    // given as a full path.
    const std::string in_data = std::string(TALVO_DEMO_DATA_DIR) + "/" + mesh + ".node";
    if (!file_exists(in_data)) {
      throw std::runtime_error{"no mesh file '" + mesh + "', nor a mesh of that name in " +
                               TALVO_DEMO_DATA_DIR};
    }
    path = in_data;
  }
  ReferencedMeshArrays file = read_mesh_file(path);
  // Only the points and tetrahedra are moved on; whatever else the reader returned is dropped with
  // the local variable.
  return TetrahedralMeshArrays{std::move(file.points), std::move(file.tetrahedra)};
}

struct OrientationCounts {
  index_t positive{0};
  index_t negative{0};
  index_t flat{0};
};

// Classifies each tetrahedron by the sign of its volume with its corners in stored order; swapping
// two corners moves it between positive and negative. The three counts add up to the number of
// tetrahedra.
OrientationCounts count_orientations(const TetrahedralMeshArrays& arrays) {
  OrientationCounts counts;
  for (const auto& tetrahedron : arrays.tetrahedra) {
    const Tetrahedron geometry{arrays.points[tetrahedron[0]], arrays.points[tetrahedron[1]],
                               arrays.points[tetrahedron[2]], arrays.points[tetrahedron[3]]};
    switch (tetrahedron_volume_sign(geometry)) {
      case SIDE::positive: ++counts.positive; break;
      case SIDE::negative: ++counts.negative; break;
      case SIDE::zero: ++counts.flat; break;
    }
  }
  return counts;
}

int run(const std::string& mesh_name, const std::string& cut_edges_vtk,
        const std::string& patch_vtk) {
  TalvoCommonCutterSolidLibrary::initialize();
  TalvoCommonModifierPointSetLibrary::initialize();

  const TetrahedralMeshArrays arrays = load_mesh(mesh_name);
  const OrientationCounts file_orientations = count_orientations(arrays);
  std::cout << "mesh " << mesh_name << ": " << arrays.points.size() << " points, "
            << arrays.tetrahedra.size() << " tetrahedra\n"
            << "  orientation in the file (exact signs): " << file_orientations.positive
            << " positive, " << file_orientations.negative << " negative, "
            << file_orientations.flat << " flat\n";

  // The clock starts after the file has been read, so the first figure covers building the solid
  // and its adjacencies, without parsing.
  const auto start = std::chrono::steady_clock::now();
  TetrahedralSolid<3> solid;
  build_tetrahedral_solid(arrays, solid);
  const auto built = std::chrono::steady_clock::now();
  // Both stores have to be enabled before solid.facets() and solid.edges() are queried for the
  // report below. They are timed apart from the build.
  solid.enable_facets();
  solid.enable_edges();
  const auto stored = std::chrono::steady_clock::now();
  const auto milliseconds = [](auto from, auto to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
  };

  // Summing over tetrahedra counts no border facet twice, because a facet on the border belongs to
  // a single tetrahedron.
  index_t border_facets = 0;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    border_facets += static_cast<index_t>(solid.polyhedron_facets_on_border(t).size());
  }
  std::cout << "solid: " << solid.nb_vertices() << " vertices, " << solid.nb_polyhedra()
            << " tetrahedra, " << solid.facets().nb_facets() << " facets ("
            << border_facets << " on the border), " << solid.edges().nb_edges() << " edges\n"
            << "  built with adjacencies in " << milliseconds(start, built)
            << " ms, facet and edge stores in " << milliseconds(built, stored) << " ms\n"
            << "  total volume " << demo::total_volume(solid) << "\n";
  // Counts again with the corner order read back from the solid, over the points of the file. This
  // relies on the solid numbering its vertices as the file does, and a difference from the first
  // counts shows that building changed the corner order of some tetrahedra.
  const OrientationCounts solid_orientations = count_orientations(
      TetrahedralMeshArrays{arrays.points, [&] {
                              std::vector<std::array<index_t, 4>> tetrahedra;
                              for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
                                const auto v = solid.polyhedron_vertices(t);
                                tetrahedra.push_back({v[0], v[1], v[2], v[3]});
                              }
                              return tetrahedra;
                            }()});
  std::cout << "  orientation in the solid: " << solid_orientations.positive << " positive, "
            << solid_orientations.negative << " negative, " << solid_orientations.flat
            << " flat\n";
  std::vector<std::string> failed;
  // Remembers a failed pass by name instead of stopping, so the passes after it still run and the
  // verdict can list every failure. The pass is evaluated as an argument, so its own output comes
  // before the blank line printed here.
  const auto record = [&](const char* pass, bool sound) {
    if (!sound) {
      failed.emplace_back(pass);
    }
    std::cout << "\n";
  };
  record("loading", demo::report_consistency(solid, "after loading"));
  // The passes get the constant arrays rather than the solid above, so changes one pass makes to
  // its mesh do not reach the next. An exception leaving a pass skips the remaining ones and the
  // verdict line; main then reports it.
  record("split pass", demo::run_split_pass(arrays, 3000));
  record("insertion pass", demo::run_insertion_pass(arrays, 4000));
  record("improvement pass", demo::run_improvement_pass(arrays));
  record("constrained pass", demo::run_constrained_pass(arrays, mesh_name));
  record("cut pass", demo::run_cut_pass(arrays, 5, cut_edges_vtk));
  record("patch cut pass", demo::run_patch_cut_pass(arrays, patch_vtk));
  if (failed.empty()) {
    std::cout << "verdict: every check passed on " << mesh_name << "\n";
    return 0;
  }
  std::cout << "verdict: FAILED in";
  for (std::size_t i = 0; i < failed.size(); ++i) {
    // Separates the names with commas, giving for example "FAILED in split pass, cut pass".
    std::cout << (i == 0 ? " " : ", ") << failed[i];
  }
  std::cout << " (see the lines above)\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mesh_name;
  std::string cut_edges_vtk;
  std::string patch_vtk;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      std::cout << usage_text;
      return 0;
    }
    if (argument == "--cut-edges-vtk" || argument == "--patch-vtk") {
      // The option is the last argument, so there is no file name to take. Otherwise the next
      // argument is consumed whatever it looks like, even if it starts with a dash.
      if (i + 1 == argc) {
        std::cerr << argument << " needs a file name\n" << usage_text;
        return 2;
      }
      (argument == "--patch-vtk" ? patch_vtk : cut_edges_vtk) = argv[++i];
    } else if (argument.size() > 1 && argument[0] == '-') {
      // A lone "-" does not get here: the size test lets it through as a mesh name.
      std::cerr << "unknown option " << argument << "\n" << usage_text;
      return 2;
    } else if (!mesh_name.empty()) {
      std::cerr << "one mesh only: '" << mesh_name << "' and '" << argument << "' given\n"
                << usage_text;
      return 2;
    } else {
      mesh_name = argument;
    }
  }
  try {
    // An empty name means that no mesh was given, or that the argument was an empty string; both
    // select the default mesh.
    return run(mesh_name.empty() ? "cube_1e4.1" : mesh_name, cut_edges_vtk, patch_vtk);
  } catch (const std::exception& error) {
    std::cerr << "demo failed: " << error.what() << "\n";
    return 1;
  }
}
