// Robustness figure of cut_along_path: on seeded random pairs of vertices of cube_1e5 and
// lshape_1e4 whose segment stays inside the domain, the share of cuts that end conformal (no
// exception, every consecutive pair of path vertices joined by a live edge, every path vertex
// within 1e-6 of the segment, no degenerate edge left), and every failure kind with a count and
// the first few pairs that show it.
//
// The cuts of one batch share a mesh (each cut runs on the mesh the previous ones left, as a
// caller cutting several segments would); every batch starts again from the mesh file, so the
// later pairs do not meet a mesh made only of earlier cuts. Each batch ends with the consistency
// checker over the active tetrahedra.
//
// Usage: cut_along_path_robustness [pairs per mesh = 10000] [batch = 100] [seed = 1]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <absl/strings/str_cat.h>

#include "talvo/cutter_solid/cut_along_path.h"
#include "talvo/cutter_solid/determine_cuts.h"
#include "talvo/cutter_solid/solid_path_finder.h"
#include "talvo/geometry/distances.h"
#include "talvo/mesh/consistency_check.h"
#include "talvo/mesh/mesh_io.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"
#include "talvo/modifier_common/talvo_common_exception.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

namespace talvo {
namespace {

constexpr double TOLERANCE = 1e-6;

// Whether the segment keeps out of the L-shape's notch (x > 0.5 and y > 0.5) by a margin.
bool avoids_notch(const Point<3>& a, const Point<3>& b) {
  constexpr double level = 0.5 - 1e-9;
  double low = 0;
  double high = 1;
  for (int c = 0; c < 2; ++c) {
    const double from = a.value(c) - level;
    const double to = b.value(c) - level;
    if (from <= 0 && to <= 0) {
      return true;
    }
    if (from <= 0 || to <= 0) {
      const double crossing = from / (from - to);
      if (from > 0) {
        high = std::min(high, crossing);
      } else {
        low = std::max(low, crossing);
      }
    }
  }
  return high < low;
}

// Position of a point along the segment, 0 at its first point and 1 at its second.
double parameter_along(const Segment<3>& segment, const Point<3>& point) {
  const Vector<3> direction{segment.vertex(0), segment.vertex(1)};
  return Vector<3>{segment.vertex(0), point}.dot(direction) / direction.dot(direction);
}

class Tally {
 public:
  void add(const std::string& kind, index_t begin, index_t end) {
    Entry& entry = kinds_[kind];
    ++entry.count;
    if (entry.examples.size() < 3) {
      entry.examples.push_back(absl::StrCat(begin, "->", end));
    }
  }
  void print(int total) const {
    for (const auto& [kind, entry] : kinds_) {
      std::string examples;
      for (const std::string& example : entry.examples) {
        absl::StrAppend(&examples, " ", example);
      }
      std::printf("  %6d  %5.2f%%  %s  (first pairs:%s)\n", entry.count,
                  100.0 * entry.count / total, kind.c_str(), examples.c_str());
    }
  }

 private:
  struct Entry {
    int count{0};
    std::vector<std::string> examples;
  };
  std::map<std::string, Entry> kinds_;
};

// What went wrong with a cut that threw CutPathException, and whether the walk's crossings came
// out of segment order (their cut points then lie where the splits cannot go).
std::string failure_kind(const TetrahedralSolid<3>& solid, const CutPathException& error,
                         const std::vector<GeometricSolidPath>& cuts, bool out_of_order) {
  std::string kind;
  if (!error.facet_split_failures.empty()) {
    // A refused split at a point the rounding put on or beyond a facet edge.
    bool near_edge = false;
    for (const CutFacetFailure& failure : error.facet_split_failures) {
      if (failure.path >= cuts.size() || !cuts[failure.path].path.is_facet()) {
        continue;
      }
      const Triangle<3> triangle = solid.triangle(cuts[failure.path].path.facet);
      for (int e = 0; e < 3; ++e) {
        const Segment<3> side{triangle.vertex(e), triangle.vertex((e + 1) % 3)};
        near_edge = near_edge || point_segment_distance(failure.point, side) < 1e-9;
      }
    }
    absl::StrAppend(&kind, "facet split refused", near_edge ? " (point within 1e-9 of an edge)" : "",
                    "; ");
  }
  if (!error.edge_split_failures.empty()) {
    absl::StrAppend(&kind, "edge split refused; ");
  }
  if (!error.missing_edges.empty()) {
    absl::StrAppend(&kind, "missing edge; ");
  }
  absl::StrAppend(&kind, out_of_order ? "walk crossings out of segment order" : "crossings in order");
  return kind;
}

// The cut's own promise, checked on its result: "" when it holds.
std::string broken_promise(const TetrahedralSolid<3>& solid, const CutAlongPathInfo& info,
                           const Segment<3>& segment) {
  if (!info.degenerate_edges.empty()) {
    return "degenerate edges left (collapse refused)";
  }
  for (std::size_t i = 0; i < info.vertices.size(); ++i) {
    const index_t vertex = info.vertices[i].new_element;
    if (vertex == NO_ID) {
      return "unfilled path entry";
    }
    if (point_segment_distance(solid.point(vertex), segment) > TOLERANCE) {
      return "path vertex off the segment";
    }
    if (i > 0 && !solid.polyhedron_around_edge({info.vertices[i - 1].new_element, vertex})) {
      return "consecutive path vertices not joined";
    }
  }
  return "";
}

void measure(const std::string& mesh_name, int pairs, int batch, unsigned seed) {
  const std::string base = std::string{TALVO_TEST_DATA_DIR} + "/" + mesh_name + ".1.";
  const TetrahedralMeshArrays arrays = read_tetgen_arrays(base + "node", base + "ele");
  const bool lshape = mesh_name.rfind("lshape", 0) == 0;
  const index_t nb_vertices = static_cast<index_t>(arrays.points.size());
  std::mt19937 random{seed};
  std::uniform_int_distribution<index_t> vertex(0, nb_vertices - 1);
  Tally failures;
  int conformal = 0;
  int done = 0;
  int inconsistent_batches = 0;
  long crossings = 0;
  while (done < pairs) {
    TetrahedralSolid<3> solid;
    build_tetrahedral_solid(arrays, solid);
    solid.enable_edges();
    solid.enable_facets();
    TetrahedralSolidBuilder<3> builder{solid};
    TetrahedralSolidModifier modifier{solid, builder};
    for (int k = 0; k < batch && done < pairs;) {
      const index_t begin = vertex(random);
      const index_t end = vertex(random);
      if (begin == end ||
          (lshape && !avoids_notch(arrays.points[begin], arrays.points[end]))) {
        continue;
      }
      ++k;
      ++done;
      const Segment<3> segment{solid.point(begin), solid.point(end)};
      const std::optional<std::vector<SolidPath>> path =
          SolidPathFinder{solid, begin, end}.find_path();
      if (!path) {
        failures.add("the walk found no path", begin, end);
        continue;
      }
      std::vector<GeometricSolidPath> cuts;
      try {
        cuts = determine_cuts(solid, *path);
      } catch (const TalvoCommonException& error) {
        failures.add(absl::StrCat("determine_cuts: ", error.what()), begin, end);
        continue;
      }
      crossings += static_cast<long>(cuts.size());
      bool out_of_order = false;
      for (std::size_t i = 1; i < cuts.size(); ++i) {
        out_of_order = out_of_order || parameter_along(segment, cuts[i].point) <
                                           parameter_along(segment, cuts[i - 1].point) - 1e-9;
      }
      try {
        const CutAlongPathInfo info = cut_along_path(solid, modifier, cuts);
        const std::string broken = broken_promise(solid, info, segment);
        if (broken.empty()) {
          ++conformal;
        } else {
          failures.add(absl::StrCat("reported success, but ", broken), begin, end);
        }
      } catch (const CutPathException& error) {
        failures.add(failure_kind(solid, error, cuts, out_of_order), begin, end);
      } catch (const TalvoCommonException& error) {
        failures.add(absl::StrCat("cut_along_path: ", error.what()), begin, end);
      }
    }
    if (!check_solid_consistency(solid, [&](index_t t) {
           return modifier.is_tetrahedron_active(t);
         }).empty()) {
      ++inconsistent_batches;
    }
  }
  std::printf("%s: %d pairs (seed %u, batches of %d cuts on one mesh), %ld crossings: %d conformal (%.2f%%), %d "
              "inconsistent batches\n",
              mesh_name.c_str(), done, seed, batch, crossings, conformal,
              100.0 * conformal / done, inconsistent_batches);
  failures.print(done);
}

}  // namespace
}  // namespace talvo

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int batch = argc > 2 ? std::atoi(argv[2]) : 100;
  const unsigned seed = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 1u;
  for (const char* mesh : {"cube_1e5", "lshape_1e4"}) {
    talvo::measure(mesh, pairs, batch, seed);
  }
  return 0;
}
