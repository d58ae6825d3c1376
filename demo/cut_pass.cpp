/*
 * Cuts a mesh along segments between randomly drawn vertices and measures how well each cut
 * follows its segment. The cuts share one solid and one modifier, so each works on the mesh the
 * previous ones left, and the element counts used as reference are taken again before each cut.
 * After a successful cut, measure_cut reads the result at once and the path edges are saved as
 * coordinates. This order matters because later cuts and the clean can change what the indices
 * refer to, while the VTK file is written last.
 */
#include "cut_pass.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <optional>
#include <random>
#include <vector>

#include "demo_support.h"
#include "talvo/cutter_solid/cut_along_path.h"
#include "talvo/geometry/distances.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"
#include "talvo/modifier_common/talvo_common_exception.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

namespace talvo::demo {
namespace {

// The cut edges of one segment, as coordinate pairs (they outlive the indices of a clean).
struct CutEdges {
  std::vector<std::array<Point<3>, 2>> edges;
};

// What one cut's result says about itself.
struct CutMeasures {
  // Largest distance from a path vertex to the segment, in mesh units.
  double farthest_from_segment{0};
  double path_length{0};
  // Consecutive path vertices that share a mesh edge; a full chain of 5 vertices has 4.
  std::size_t joined_pairs{0};
  // Source indices that did not exist before the cut, over path vertices, path edges and the other
  // reported edges.
  std::size_t sources_created_by_the_cut{0};
};

// Must run before the solid is edited again, since the indices in info are looked up in its
// current state. An index counts as created by the cut when it is at or past the earlier element
// count: with 100 vertices before, source 99 is old and source 100 is new. NO_ID stands for no
// source and is excluded first.
CutMeasures measure_cut(const TetrahedralSolid<3>& solid, const CutAlongPathInfo& info,
                        const Segment<3>& segment, index_t nb_vertices_before,
                        index_t nb_edges_before) {
  CutMeasures measures;
  for (std::size_t i = 0; i < info.vertices.size(); ++i) {
    const index_t vertex = info.vertices[i].new_element;
    measures.farthest_from_segment = std::max(
        measures.farthest_from_segment, point_segment_distance(solid.point(vertex), segment));
    if (i > 0 && solid.polyhedron_around_edge({info.vertices[i - 1].new_element, vertex})) {
      ++measures.joined_pairs;
    }
    for (const index_t source : info.vertices[i].old_elements) {
      measures.sources_created_by_the_cut += source != NO_ID && source >= nb_vertices_before;
    }
  }
  for (const CutPathEdge& edge : info.path_edges) {
    measures.path_length += solid.edge_length(solid.edges().edge_vertices(edge.edge));
    for (const index_t source : edge.sources) {
      measures.sources_created_by_the_cut += source != NO_ID && source >= nb_edges_before;
    }
  }
  for (const MultiMapping<index_t>& edge : info.edges) {
    for (const index_t source : edge.old_elements) {
      measures.sources_created_by_the_cut += source != NO_ID && source >= nb_edges_before;
    }
  }
  return measures;
}

// The header needs the totals, so edges are counted before anything is written. Each edge writes
// its own two points, even where neighbours share an end, so edge e joins points 2e and 2e + 1
// without any lookup. Seventeen digits let the doubles be read back exactly.
void write_cut_edges_vtk(const std::vector<CutEdges>& cuts, const std::string& path) {
  std::size_t nb_edges = 0;
  for (const CutEdges& cut : cuts) {
    nb_edges += cut.edges.size();
  }
  std::ofstream file{path};
  file << std::setprecision(17) << "# vtk DataFile Version 3.0\ncut edges\nASCII\n"
       << "DATASET POLYDATA\nPOINTS " << 2 * nb_edges << " double\n";
  for (const CutEdges& cut : cuts) {
    for (const auto& edge : cut.edges) {
      for (const Point<3>& point : edge) {
        file << point.value(0) << " " << point.value(1) << " " << point.value(2) << "\n";
      }
    }
  }
  file << "LINES " << nb_edges << " " << 3 * nb_edges << "\n";
  for (std::size_t e = 0; e < nb_edges; ++e) {
    file << "2 " << 2 * e << " " << 2 * e + 1 << "\n";
  }
  file << "CELL_DATA " << nb_edges << "\nSCALARS segment int 1\nLOOKUP_TABLE default\n";
  // Cells take their values in the order the lines were written, so this loop must walk the cuts
  // as the point loop does. A cut with no edges writes nothing but still uses up its number.
  for (std::size_t c = 0; c < cuts.size(); ++c) {
    for (std::size_t e = 0; e < cuts[c].edges.size(); ++e) {
      file << c << "\n";
    }
  }
  // Stream errors persist, so this one test also covers a failed open. It prints a message and
  // leaves the result of the pass alone.
  if (!file) {
    std::cout << "  could not write " << path << "\n";
  }
}

}  // namespace

bool run_cut_pass(const TetrahedralMeshArrays& arrays, int nb_segments, const std::string& vtk_path) {
  TetrahedralSolid<3> solid;
  build_tetrahedral_solid(arrays, solid);
  solid.enable_facets();
  solid.enable_edges();
  TetrahedralSolidBuilder<3> builder{solid};
  TetrahedralSolidModifier modifier{solid, builder};
  const auto is_active = [&](index_t t) { return modifier.is_tetrahedron_active(t); };
  const double volume_before = total_volume(solid);

  std::cout << "cut pass (" << nb_segments
            << " segments between random vertices of the mesh, seed 2027, one modifier):\n"
            << std::setprecision(6);
  std::mt19937 rng{2027};
  // The range is fixed before the first cut, so vertices added by cuts are not drawn as ends. The
  // standard leaves the distribution's algorithm open, so the same seed can give other segments
  // with another standard library.
  std::uniform_int_distribution<index_t> vertex{0, solid.nb_vertices() - 1};
  std::vector<CutEdges> cut_edges;
  bool all_conformal = true;
  int no_path = 0;
  // Equal ends and segments without a path use up an attempt but add no entry, so the limit keeps
  // the loop finite: 5 segments allow at most 500 draws.
  for (int attempt = 0; static_cast<int>(cut_edges.size()) < nb_segments && attempt < 100 * nb_segments;
       ++attempt) {
    const index_t begin = vertex(rng);
    const index_t end = vertex(rng);
    if (begin == end) continue;
    const Segment<3> segment{solid.point(begin), solid.point(end)};
    const index_t nb_vertices_before = solid.nb_vertices();
    const index_t nb_edges_before = solid.edges().nb_edges();
    // Restricted to active tetrahedra, because those replaced by earlier cuts are still stored and
    // would be counted twice over.
    const double volume = total_volume(solid, is_active);
    CutAlongPathInfo info;
    try {
      info = cut_along_path(solid, modifier, begin, end);
    } catch (const std::bad_optional_access&) {
      ++no_path;  // the segment leaves the solid
      continue;
    } catch (const CutPathException& error) {
      std::cout << "  " << begin << " -> " << end << ": not conformal, "
                << error.facet_split_failures.size() << " facet and "
                << error.edge_split_failures.size() << " edge splits refused, "
                << error.missing_edges.size() << " edges missing\n";
      all_conformal = false;
      // The empty entry makes a refused cut count towards nb_segments and keeps the numbering of
      // the segments in the file.
      cut_edges.emplace_back();
      continue;
    }
    const CutMeasures measures =
        measure_cut(solid, info, segment, nb_vertices_before, nb_edges_before);
    // A chain of n vertices needs n - 1 joined pairs, so an empty path fails too. The distance
    // limit is absolute, not scaled to the segment length.
    const bool conformal = measures.joined_pairs + 1 == info.vertices.size() &&
                           measures.farthest_from_segment <= 1e-6 && info.degenerate_edges.empty();
    all_conformal = all_conformal && conformal;
    std::cout << "  " << begin << " -> " << end << " (length " << segment.length() << "): "
              << info.vertices.size() << " path vertices, " << solid.nb_vertices() - nb_vertices_before
              << " new, " << info.path_edges.size() << " path edges, " << measures.joined_pairs
              << "/" << info.vertices.size() - 1 << " consecutive pairs joined; farthest vertex "
              << measures.farthest_from_segment << " from the segment; path length - segment length "
              << measures.path_length - segment.length() << "; volume change "
              << total_volume(solid, is_active) - volume << "; sources created by the cut "
              << measures.sources_created_by_the_cut << "; degenerate edges left "
              << info.degenerate_edges.size() << "\n";
    CutEdges edges;
    for (const CutPathEdge& edge : info.path_edges) {
      const std::array<index_t, 2>& ends = solid.edges().edge_vertices(edge.edge);
      edges.edges.push_back({solid.point(ends[0]), solid.point(ends[1])});
    }
    cut_edges.push_back(std::move(edges));
  }
  if (no_path > 0) {
    std::cout << "  " << no_path << " drawn pairs skipped: their segment leaves the solid\n";
  }
  std::cout << std::setprecision(12) << "  volume " << volume_before << " -> "
            << total_volume(solid, is_active) << "\n";
  bool consistent = report_consistency(solid, "over the active tetrahedra", is_active);
  modifier.clean();
  // The report runs before the && so that it prints even after an earlier failure. No filter is
  // passed, so the stored tetrahedra are all checked.
  consistent = report_consistency(solid, "after clean") && consistent;
  if (!vtk_path.empty()) {
    write_cut_edges_vtk(cut_edges, vtk_path);
    std::cout << "  cut edges written to " << vtk_path << "\n";
  }
  return consistent && all_conformal;
}

}  // namespace talvo::demo
