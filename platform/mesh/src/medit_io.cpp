// Medit files: `.mesh` (ASCII) and `.meshb` (binary), keyword sections, each a count followed by
// its entries; vertex numbers are 1-based and every entry ends with its reference.
//
// A binary file starts with the code 1 (its byte order tells the file's) and a version: 1 has
// 32-bit integers and reals, 2 64-bit reals, 3 also 64-bit keyword positions, 4 also 64-bit
// integers. Each keyword is a 32-bit code followed by the position of the next keyword.
#include <absl/strings/ascii.h>
#include <absl/strings/match.h>

#include <cstdint>
#include <string>

#include "binary_files.h"
#include "talvo/mesh/mesh_formats.h"
#include "text_files.h"

namespace talvo {
namespace {

// Converts ReferencedMeshArrays to and from the two Medit encodings. Both readers loop over
// keywords and append each kept section to the mesh arrays, so a repeated section adds to the
// earlier one. Order matters to them: the dimension must precede the vertices, and the vertices
// must precede the cells that use them, because vertex numbers are checked against the points read
// so far. Both writers emit the sections in that order and add 1 to the zero-based indices held in
// memory.
constexpr std::string_view reader_name = "read_medit_mesh";

// Sections we do not keep, with the number of values of each entry.
int skipped_section_width(std::string_view keyword) {
  // A width counts all the values of one entry, with the reference where there is one: an edge is
  // two vertices and a reference, hence 3, and a hexahedron is eight vertices and a reference,
  // hence 9. A wrong width would leave the reader in the middle of an entry, taking a number for
  // the next keyword.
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
  // Zero stands for an unknown keyword. The caller tests for a width above zero, so each width in
  // the table has to be positive.
  return 0;
}

// N is 3 for triangles and 4 for tetrahedra. Each entry pushes once to cells and once to
// references, which keeps the two vectors parallel.
template <std::size_t N>
void read_cells(detail::TextTokens& tokens, std::size_t nb_vertices,
                std::vector<std::array<index_t, N>>& cells, std::vector<int>& references) {
  const index_t count = tokens.next_count("a number of elements");
  // The reservation only saves reallocations: push_back grows the vector whatever was reserved, so
  // it may be smaller than the count.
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

constexpr std::string_view binary_reader_name = "read_medit_binary_mesh";
constexpr std::string_view binary_writer_name = "write_medit_binary_mesh";

// Binary keyword codes.
constexpr std::int32_t code_dimension = 3;
constexpr std::int32_t code_vertices = 4;
constexpr std::int32_t code_triangles = 6;
constexpr std::int32_t code_tetrahedra = 8;
constexpr std::int32_t code_end = 54;

// Field widths in bytes, fixed for a whole file by its version and shared by the binary reader and
// writer.
struct MeditBinaryLayout {
  int integer_bytes;
  int real_bytes;
  int position_bytes;
};

// Integer, real and position widths are 4, 4, 4 for version 1; 4, 8, 4 for version 2; 4, 8, 8 for
// version 3; and 8, 8, 8 for version 4. Other versions are not rejected here, so the reader checks
// the range first.
MeditBinaryLayout binary_layout(std::int32_t version) {
  return {version == 4 ? 8 : 4, version == 1 ? 4 : 8, version >= 3 ? 8 : 4};
}

template <std::size_t N>
void read_binary_cells(detail::ByteCursor& cursor, const MeditBinaryLayout& layout,
                       std::size_t nb_vertices, std::vector<std::array<index_t, N>>& cells,
                       std::vector<int>& references) {
  // The second argument is the size of one entry, N vertices and a reference: 16 bytes for a
  // triangle with 32-bit integers, 40 for a tetrahedron with 64-bit ones. The full count is
  // reserved below, so it has to be checked before that.
  const index_t count =
      cursor.checked_count(cursor.read_integer(layout.integer_bytes, "a number of elements"),
                           (N + 1) * layout.integer_bytes, "a number of elements");
  cells.reserve(cells.size() + count);
  references.reserve(references.size() + count);
  for (index_t c = 0; c < count; ++c) {
    std::array<index_t, N> vertices{};
    for (index_t& vertex : vertices) {
      // Taken before the read moves the cursor, so that the error points at the start of the bad
      // number.
      const std::size_t at = cursor.position();
      const long long number = cursor.read_integer(layout.integer_bytes, "a vertex number");
      if (number < 1 || number > static_cast<long long>(nb_vertices)) {
        cursor.fail_at(at, absl::StrCat("vertex ", number, " does not exist (", nb_vertices,
                                        " vertices)"));
      }
      // The range test above works on the long long, so the narrowing cast only sees numbers from
      // 1 to nb_vertices.
      vertex = static_cast<index_t>(number - 1);
    }
    cells.push_back(vertices);
    references.push_back(
        static_cast<int>(cursor.read_integer(layout.integer_bytes, "a reference")));
  }
}

}  // namespace

ReferencedMeshArrays read_medit_binary_mesh(std::string_view path) {
  const std::string content = detail::read_whole_file(binary_reader_name, path);
  detail::ByteCursor cursor{binary_reader_name, path, content};
  // The code is read before any swapping. A 1 stored in the other byte order comes out as
  // 0x01000000, and swapping must then be set before the version, the first value that depends on
  // it, is read.
  const std::uint32_t code = cursor.read<std::uint32_t>("the leading code");
  if (code != 1) {
    if (code != 0x01000000u) {
      cursor.fail_at(0, absl::StrCat("leading code ", code,
                                     " is 1 in neither byte order, not a binary Medit file"));
    }
    cursor.set_swapped(true);
  }
  const std::int32_t version = cursor.read<std::int32_t>("the version");
  if (version < 1 || version > 4) {
    // The version starts at byte 4, right after the leading code.
    cursor.fail_at(4, absl::StrCat("unknown version ", version));
  }
  const MeditBinaryLayout layout = binary_layout(version);
  ReferencedMeshArrays mesh;
  bool dimension_read = false;
  while (cursor.remaining() > 0) {
    const std::size_t keyword_at = cursor.position();
    const std::int32_t keyword = cursor.read<std::int32_t>("a keyword code");
    // Tested before the position field is read, so a file may stop right after the end code.
    if (keyword == code_end) {
      break;
    }
    // Read for every keyword to get past the field, but used only to skip sections that are not
    // kept. The kept ones advance the cursor by reading their own entries.
    const long long next =
        cursor.read_integer(layout.position_bytes, "the position of the next keyword");
    if (keyword == code_dimension) {
      const std::int32_t dimension = cursor.read<std::int32_t>("the dimension");
      if (dimension != 3) {
        cursor.fail_at(cursor.position() - 4,
                       absl::StrCat("dimension ", dimension, " instead of 3"));
      }
      dimension_read = true;
    } else if (keyword == code_vertices) {
      if (!dimension_read) {
        cursor.fail_at(keyword_at, "vertices before the dimension");
      }
      // An entry is three reals and an integer reference: 16 bytes in version 1, 28 in version 2.
      const index_t count = cursor.checked_count(
          cursor.read_integer(layout.integer_bytes, "the number of vertices"),
          3 * layout.real_bytes + layout.integer_bytes, "the number of vertices");
      mesh.points.reserve(mesh.points.size() + count);
      for (index_t v = 0; v < count; ++v) {
        std::array<double, 3> coordinates{};
        for (double& coordinate : coordinates) {
          coordinate = cursor.read_real(layout.real_bytes, "a coordinate");
        }
        mesh.points.emplace_back(coordinates);
        // Read only to reach the next vertex; the value is dropped, and the writers put 0 in its
        // place.
        cursor.read_integer(layout.integer_bytes, "a vertex reference");
      }
    } else if (keyword == code_triangles) {
      // The limit is the number of points read so far. With no vertices section before it, that is
      // 0 and any vertex number fails.
      read_binary_cells(cursor, layout, mesh.points.size(), mesh.triangles,
                        mesh.triangle_references);
    } else if (keyword == code_tetrahedra) {
      read_binary_cells(cursor, layout, mesh.points.size(), mesh.tetrahedra,
                        mesh.tetrahedron_regions);
    } else {
      // A keyword we do not keep: its entries run up to the next keyword.
      if (next <= static_cast<long long>(cursor.position()) ||
          next > static_cast<long long>(content.size())) {
        cursor.fail_at(keyword_at, absl::StrCat("keyword ", keyword, " gives the next keyword at ",
                                                next, ", outside the rest of the file"));
      }
      // The target is past the cursor, so each skip makes progress and the loop ends. It may equal
      // the file size, which leaves nothing to read and stops the loop.
      cursor.seek(static_cast<std::size_t>(next), "the next keyword");
    }
  }
  if (!dimension_read) {
    detail::throw_mesh_file_error(absl::StrCat("[", std::string{binary_reader_name}, "] ",
                                               std::string{path},
                                               ": no dimension keyword, not a Medit file"));
  }
  return mesh;
}

void write_medit_binary_mesh(const ReferencedMeshArrays& mesh, std::string_view path) {
  detail::check_writable(mesh, binary_writer_name);
  // Version 2 (32-bit integers and positions) unless the mesh needs more.
  const std::size_t estimate = 64 + 28 * mesh.points.size() + 16 * mesh.triangles.size() +
                               20 * mesh.tetrahedra.size();
  // The estimate is the exact size in version 2: 64 bytes for the header, keywords, positions,
  // counts and dimension, then 28 per vertex, 16 per triangle and 20 per tetrahedron. Four points,
  // four triangles and one tetrahedron give 260. The largest vertex number written equals the
  // number of points, which is why that number decides the integer width.
  const bool wide_integers = mesh.points.size() >= static_cast<std::size_t>(INT32_MAX);
  const std::int32_t version = wide_integers ? 4 : estimate >= INT32_MAX ? 3 : 2;
  const MeditBinaryLayout layout = binary_layout(version);
  detail::BinaryBuffer file;
  const auto put_integer = [&](long long value) {
    layout.integer_bytes == 8 ? file.put<std::int64_t>(value)
                              : file.put<std::int32_t>(static_cast<std::int32_t>(value));
  };
  // Each keyword's position field is filled in once its entries are written.
  const auto begin_keyword = [&](std::int32_t keyword) {
    file.put<std::int32_t>(keyword);
    // The offset of the position field, which the caller hands back to end_keyword once the
    // entries are written.
    const std::size_t at = file.size();
    layout.position_bytes == 8 ? file.put<std::int64_t>(0) : file.put<std::int32_t>(0);
    return at;
  };
  // Stores the current size as the position of the next keyword, so it must run after the last
  // entry and before the next begin_keyword. In version 2 the dimension code is at byte 8, its
  // position field at 12 and its value at 16, so the field receives 20.
  const auto end_keyword = [&](std::size_t at) {
    layout.position_bytes == 8
        ? file.patch<std::int64_t>(at, static_cast<std::int64_t>(file.size()))
        : file.patch<std::int32_t>(at, static_cast<std::int32_t>(file.size()));
  };
  file.put<std::int32_t>(1);
  file.put<std::int32_t>(version);
  std::size_t at = begin_keyword(code_dimension);
  file.put<std::int32_t>(3);
  end_keyword(at);
  at = begin_keyword(code_vertices);
  put_integer(static_cast<long long>(mesh.points.size()));
  for (const Point<3>& point : mesh.points) {
    for (int axis = 0; axis < 3; ++axis) {
      file.put<double>(point.value(axis));
    }
    put_integer(0);
  }
  end_keyword(at);
  const auto put_cells = [&](std::int32_t keyword, const auto& cells,
                             const std::vector<int>& references) {
    const std::size_t position = begin_keyword(keyword);
    put_integer(static_cast<long long>(cells.size()));
    for (std::size_t c = 0; c < cells.size(); ++c) {
      for (const index_t vertex : cells[c]) {
        // Widened before adding 1, so the sum is not computed in index_t.
        put_integer(static_cast<long long>(vertex) + 1);
      }
      put_integer(references[c]);
    }
    end_keyword(position);
  };
  put_cells(code_triangles, mesh.triangles, mesh.triangle_references);
  put_cells(code_tetrahedra, mesh.tetrahedra, mesh.tetrahedron_regions);
  // No end_keyword follows: the position stays 0, as there is no next keyword, and the reader
  // stops at the code without reading it.
  begin_keyword(code_end);
  detail::write_whole_file(binary_writer_name, path, file.bytes());
}

ReferencedMeshArrays read_medit_mesh(std::string_view path) {
  detail::TextTokens tokens{reader_name, path, true};
  ReferencedMeshArrays mesh;
  bool dimension_read = false;
  while (!tokens.at_end()) {
    const std::string keyword = absl::AsciiStrToLower(std::string{tokens.next_token("a keyword")});
    if (keyword == "meshversionformatted") {
      // The version is only checked for range; nothing later depends on it, since numbers in text
      // have no fixed width.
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
      // Whatever follows End is ignored. A file without End is accepted too, as the loop also
      // stops when the tokens run out.
      break;
    } else if (const int width = skipped_section_width(keyword); width > 0) {
      const index_t count = tokens.next_count("a number of entries");
      // Text sections carry no position to jump to, so the entries are skipped token by token. The
      // product is formed in long long: 1,000,000,000 hexahedra make 9,000,000,000 tokens, beyond
      // 32 bits.
      for (long long value = 0; value < static_cast<long long>(count) * width; ++value) {
        tokens.next_token("an entry");
      }
    } else {
      // Without a width there is no telling where the entries end, so an unknown keyword fails
      // here, whereas the binary reader can jump over it.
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
  // Empty sections are still written, with a count of 0, for which the reader's loop simply does
  // nothing.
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
