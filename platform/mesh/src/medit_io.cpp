// Medit `.mesh` files (ASCII): keyword sections, each a count followed by its entries; vertex
// numbers are 1-based and every entry ends with its reference.
#include <absl/strings/ascii.h>
#include <absl/strings/match.h>

#include <string>

#include "talvo/mesh/mesh_formats.h"
#include "text_files.h"

namespace talvo {
namespace {

constexpr std::string_view reader_name = "read_medit_mesh";

// Sections we do not keep, with the number of values of each entry.
int skipped_section_width(std::string_view keyword) {
  static const std::pair<std::string_view, int> widths[] = {{"edges", 3},
                                                            {"corners", 1},
                                                            {"ridges", 1},
                                                            {"requiredvertices", 1},
                                                            {"requirededges", 1},
                                                            {"requiredtriangles", 1},
                                                            {"quadrilaterals", 5},
                                                            {"hexahedra", 9},
                                                            {"prisms", 7},
                                                            {"normals", 3},
                                                            {"normalatvertices", 2},
                                                            {"tangents", 3},
                                                            {"tangentatvertices", 2}};
  for (const auto& [name, width] : widths) {
    if (absl::EqualsIgnoreCase(std::string{keyword}, std::string{name})) {
      return width;
    }
  }
  return 0;
}

template <std::size_t N>
void read_cells(detail::TextTokens& tokens, std::size_t nb_vertices,
                std::vector<std::array<index_t, N>>& cells, std::vector<int>& references) {
  const index_t count = tokens.next_count("a number of elements");
  cells.reserve(cells.size() + tokens.reservation(count));
  for (index_t c = 0; c < count; ++c) {
    std::array<index_t, N> vertices{};
    for (index_t& vertex : vertices) {
      vertex =
          detail::checked_vertex(tokens, tokens.next_integer("a vertex number"), 1, nb_vertices);
    }
    cells.push_back(vertices);
    references.push_back(static_cast<int>(tokens.next_integer("a reference")));
  }
}

}  // namespace

ReferencedMeshArrays read_medit_mesh(std::string_view path) {
  detail::TextTokens tokens{reader_name, path, true};
  ReferencedMeshArrays mesh;
  bool dimension_read = false;
  while (!tokens.at_end()) {
    const std::string keyword = absl::AsciiStrToLower(std::string{tokens.next_token("a keyword")});
    if (keyword == "meshversionformatted") {
      const long long version = tokens.next_integer("the version");
      if (version < 1 || version > 4) {
        tokens.fail(absl::StrCat("unknown version ", version));
      }
    } else if (keyword == "dimension") {
      const long long dimension = tokens.next_integer("the dimension");
      if (dimension != 3) {
        tokens.fail(absl::StrCat("dimension ", dimension, " instead of 3"));
      }
      dimension_read = true;
    } else if (keyword == "vertices") {
      if (!dimension_read) {
        tokens.fail("vertices before the dimension");
      }
      const index_t count = tokens.next_count("the number of vertices");
      mesh.points.reserve(mesh.points.size() + tokens.reservation(count));
      for (index_t v = 0; v < count; ++v) {
        std::array<double, 3> coordinates{};
        for (double& coordinate : coordinates) {
          coordinate = tokens.next_double("a coordinate");
        }
        mesh.points.emplace_back(coordinates);
        tokens.next_integer("a vertex reference");
      }
    } else if (keyword == "triangles") {
      read_cells(tokens, mesh.points.size(), mesh.triangles, mesh.triangle_references);
    } else if (keyword == "tetrahedra") {
      read_cells(tokens, mesh.points.size(), mesh.tetrahedra, mesh.tetrahedron_regions);
    } else if (keyword == "end") {
      break;
    } else if (const int width = skipped_section_width(keyword); width > 0) {
      const index_t count = tokens.next_count("a number of entries");
      for (long long value = 0; value < static_cast<long long>(count) * width; ++value) {
        tokens.next_token("an entry");
      }
    } else {
      tokens.fail(absl::StrCat("unknown keyword '", keyword, "'"));
    }
  }
  if (!dimension_read) {
    detail::throw_mesh_file_error(absl::StrCat("[", std::string{reader_name}, "] ",
                                               std::string{path},
                                               ": no Dimension keyword, not a Medit file"));
  }
  return mesh;
}

void write_medit_mesh(const ReferencedMeshArrays& mesh, std::string_view path) {
  detail::check_writable(mesh, "write_medit_mesh");
  detail::TextOutput output{"write_medit_mesh", path};
  std::ofstream& file = output.stream();
  file << "MeshVersionFormatted 2\nDimension 3\n\nVertices\n" << mesh.points.size() << '\n';
  for (const Point<3>& point : mesh.points) {
    file << point.value(0) << ' ' << point.value(1) << ' ' << point.value(2) << " 0\n";
  }
  file << "\nTriangles\n" << mesh.triangles.size() << '\n';
  for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
    const auto& v = mesh.triangles[t];
    file << v[0] + 1 << ' ' << v[1] + 1 << ' ' << v[2] + 1 << ' ' << mesh.triangle_references[t]
         << '\n';
  }
  file << "\nTetrahedra\n" << mesh.tetrahedra.size() << '\n';
  for (std::size_t t = 0; t < mesh.tetrahedra.size(); ++t) {
    const auto& v = mesh.tetrahedra[t];
    file << v[0] + 1 << ' ' << v[1] + 1 << ' ' << v[2] + 1 << ' ' << v[3] + 1 << ' '
         << mesh.tetrahedron_regions[t] << '\n';
  }
  file << "\nEnd\n";
  output.finish();
}

}  // namespace talvo
