/*
 * Reads TetGen text into arrays of points, tetrahedra and triangles, appends such arrays to a
 * solid, and writes chosen polyhedra of a solid as legacy VTK text. The text of each TetGen file
 * is held whole and consumed by a cursor that can name the line of an error. Nodes are read first,
 * because their first number, 0 or 1, tells how the vertex numbers of elements and faces are
 * shifted to indices from 0. Building then orients each tetrahedron and computes adjacencies once
 * at the end.
 */
#include "talvo/mesh/mesh_io.h"

#include <absl/strings/str_cat.h>

#include <fstream>

#include "talvo/mesh/mesh_formats.h"

#include <absl/strings/str_cat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <utility>

#include "talvo/basic/exception.h"
#include "talvo/geometry/basic_objects.h"
#include "talvo/geometry/predicates.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"

namespace talvo {
namespace {

[[noreturn]] void throw_io_error(std::string message) {
  throw KesmarException{nullptr, ExceptionType::data, "Kesmar", "Mesh", std::move(message)};
}

// Binary mode leaves any '\r' in the text, which is why is_separator has to accept it.
std::string read_file(std::string_view path) {
  std::ifstream file{std::string{path}, std::ios::binary};
  if (!file) {
    throw_io_error(absl::StrCat("[read_tetgen_solid] Cannot open file '", std::string{path}, "'"));
  }
  std::ostringstream content;
  content << file.rdbuf();
  return std::move(content).str();
}

// Numbers of a TetGen file, skipping blanks and '#' comments up to the end of their line.
class TetgenTokens {
 public:
  TetgenTokens(std::string_view path, std::string content)
      : path_(path), content_(std::move(content)) {}

  // Overflowing text such as "1e999" sets ERANGE and ends in fail(), whereas "inf" converts
  // without a range error and is left to the finite check.
  double next_double(std::string_view what) {
    const char* start = skip_to_token(what);
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an older error would
    // otherwise be taken for one of this number.
    errno = 0;
    const double value = std::strtod(start, &end);
    if (end == start || errno == ERANGE) {
      fail(what);
    }
    position_ = static_cast<std::size_t>(end - content_.c_str());
    if (!std::isfinite(value)) {
      // strtod reads "nan" and "inf": a mesh with such a point breaks every geometric predicate.
      fail_at(absl::StrCat(std::string{what}, " is not finite (",
                           std::string(start, static_cast<std::size_t>(end - start)), ")"));
    }
    return value;
  }

  long long next_integer(std::string_view what) {
    const char* start = skip_to_token(what);
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(start, &end, 10);
    // The character after the digits must end the token. For "12.5" strtoll stops at '.', so the
    // token is refused instead of being read as 12 with ".5" left for the next call. A '\0' is
    // accepted because the last number may end the text.
    if (end == start || errno == ERANGE || (*end != '\0' && !is_separator(*end))) {
      fail(what);
    }
    position_ = static_cast<std::size_t>(end - content_.c_str());
    return value;
  }

  [[noreturn]] void fail(std::string_view what) const {
    fail_at(absl::StrCat("cannot read ", std::string{what}));
  }

  // Every error names the file and the line the reader stopped at.
  [[noreturn]] void fail_at(const std::string& problem) const {
    throw_io_error(
        absl::StrCat("[read_tetgen_solid] ", path_, " line ", line_of(position_), ": ", problem));
  }

  // An upper bound of the number of records still in the file, each made of at least
  // `tokens_per_record` tokens of one character and a separator: header counts are only
  // trusted that far, so a short file announcing billions of points reserves nothing absurd.
  std::size_t max_records_left(std::size_t tokens_per_record) const {
    // With 80 bytes left and 4 tokens per record, 80 / (2 * 4) gives 10 records. The result only
    // sizes a reserve; the vectors can still grow beyond it. The min keeps the unsigned
    // subtraction from wrapping.
    return (content_.size() - std::min(position_, content_.size())) / (2 * tokens_per_record);
  }

 private:
  // '#' is included so that a number directly followed by a comment, as in "4#note", still ends
  // properly. skip_to_token therefore has to test for '#' before calling this, or it would skip
  // that one character and read the comment as tokens.
  static bool is_separator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '#' || c == ',';
  }

  // Leaves `position_` on the first character of the token and returns a pointer to it. The text
  // behind c_str() ends with a zero, which stops strtod and strtoll at its end. A comment is
  // skipped up to its newline, which the next turn skips as a separator.
  const char* skip_to_token(std::string_view what) {
    while (position_ < content_.size()) {
      const char c = content_[position_];
      if (c == '#') {
        while (position_ < content_.size() && content_[position_] != '\n') {
          ++position_;
        }
      } else if (is_separator(c)) {
        ++position_;
      } else {
        return content_.c_str() + position_;
      }
    }
    fail_at(absl::StrCat("unexpected end of file, expected ", std::string{what}));
  }

  // Counts from 1 by scanning from the start of the text; this costs nothing in normal reading, as
  // only fail_at calls it.
  std::size_t line_of(std::size_t position) const {
    std::size_t line = 1;
    for (std::size_t i = 0; i < position && i < content_.size(); ++i) {
      line += content_[i] == '\n' ? 1 : 0;
    }
    return line;
  }

  std::string path_;
  std::string content_;
  // Offset of the next unread character. It only moves forward, and stays at the start of a token
  // that cannot be converted, so the reported line is that of the token.
  std::size_t position_{0};
};

// A count must stay below NO_ID, the index that stands for none, so that no element counted can
// receive it. Reading a signed number lets a negative count be refused instead of wrapping.
long long read_count(TetgenTokens& tokens, std::string_view what) {
  const long long count = tokens.next_integer(what);
  if (count < 0 || count >= static_cast<long long>(NO_ID)) {
    tokens.fail(what);
  }
  return count;
}

// Returns the points and the index of the first point (TetGen files number from 0 or from 1).
std::pair<std::vector<Point<3>>, long long> read_nodes(TetgenTokens tokens) {
  const long long nb_points = read_count(tokens, "the number of points");
  const long long dimension = tokens.next_integer("the dimension");
  if (dimension != 3) {
    tokens.fail_at(absl::StrCat("dimension ", dimension, " instead of 3"));
  }
  const long long nb_attributes = read_count(tokens, "the number of point attributes");
  const long long nb_markers = read_count(tokens, "the number of boundary markers");
  std::vector<Point<3>> points;
  // A record has at least four tokens, an index and three coordinates: with 800 bytes left, at
  // most 100 points are reserved whatever the header says.
  points.reserve(std::min(static_cast<std::size_t>(nb_points), tokens.max_records_left(4)));
  long long first_index = 1;
  for (long long p = 0; p < nb_points; ++p) {
    const long long index = tokens.next_integer("a point index");
    if (p == 0) {
      if (index != 0 && index != 1) {
        tokens.fail_at(absl::StrCat("the first point is numbered ", index, " instead of 0 or 1"));
      }
      first_index = index;
    }
    // Numbers must follow each other without gaps, because elements name points by number while
    // the arrays know them by position. With first_index 1, the third point (p = 2) must be
    // numbered 3.
    if (index != first_index + p) {
      tokens.fail_at(absl::StrCat("point ", p + first_index, " is numbered ", index));
    }
    std::array<double, 3> coordinates{};
    for (double& coordinate : coordinates) {
      coordinate = tokens.next_double("a point coordinate");
    }
    points.emplace_back(coordinates);
    // Markers fill one column at most, whatever count is announced: 2 attributes and markers make
    // three tokens to drop. They have to be consumed, or the next point index would be read from
    // them.
    for (long long skip = 0; skip < nb_attributes + (nb_markers > 0 ? 1 : 0); ++skip) {
      tokens.next_double("a point attribute or marker");
    }
  }
  return {std::move(points), first_index};
}

// A vertex of element `element` of the given kind ("tetrahedron", "face"; `what` names the token
// in errors), as a point index from 0: the file numbers points from `first_index`.
index_t read_point_number(TetgenTokens& tokens, long long first_index, std::size_t nb_points,
                          std::string_view kind, std::string_view what, long long element) {
  const long long number = tokens.next_integer(what);
  // Compared before subtracting: the number may be any 64-bit value.
  if (number < first_index || number - first_index >= static_cast<long long>(nb_points)) {
    tokens.fail_at(absl::StrCat(std::string{kind}, " ", element + first_index, " refers to point ", number,
                                ", which does not exist"));
  }
  // The difference is now between 0 and nb_points - 1. With first_index 1 and 8 points, numbers 1
  // to 8 become 0 to 7, while 9 was refused above because 9 - 1 is not below 8.
  return static_cast<index_t>(number - first_index);
}

// With `regions`, also the first attribute of each tetrahedron when every one of them is a whole
// number (an attribute of real values is no region: all regions are then 0).
std::vector<std::array<index_t, 4>> read_elements(TetgenTokens tokens, long long first_index,
                                                  std::size_t nb_points,
                                                  std::vector<int>* regions = nullptr) {
  const long long nb_tetrahedra = read_count(tokens, "the number of tetrahedra");
  const long long nodes_per_tetrahedron =
      tokens.next_integer("the number of nodes per tetrahedron");
  if (nodes_per_tetrahedron != 4 && nodes_per_tetrahedron != 10) {
    tokens.fail_at(
        absl::StrCat(nodes_per_tetrahedron, " nodes per tetrahedron instead of 4 or 10"));
  }
  const long long nb_attributes = read_count(tokens, "the number of tetrahedron attributes");
  std::vector<std::array<index_t, 4>> tetrahedra;
  // At least five tokens per record: the index and four vertices.
  tetrahedra.reserve(std::min(static_cast<std::size_t>(nb_tetrahedra), tokens.max_records_left(5)));
  bool whole_regions = nb_attributes > 0;
  for (long long t = 0; t < nb_tetrahedra; ++t) {
    tokens.next_integer("a tetrahedron index");
    std::array<index_t, 4> vertices{};
    for (index_t& vertex : vertices) {
      vertex = read_point_number(tokens, first_index, nb_points, "tetrahedron",
                                 "a tetrahedron vertex", t);
    }
    for (local_index_t i = 0; i < 4; ++i) {
      for (local_index_t j = i + 1; j < 4; ++j) {
        if (vertices[i] == vertices[j]) {
          // Reported while the cursor is still in this record, so the message carries its line.
          tokens.fail_at(absl::StrCat("tetrahedron ", t + first_index, " repeats point ",
                                      vertices[i] + first_index));
        }
      }
    }
    // Second-order nodes are not kept, nor attributes after the first.
    for (long long skip = 0; skip < nodes_per_tetrahedron - 4; ++skip) {
      tokens.next_double("a second-order node");
    }
    for (long long attribute = 0; attribute < nb_attributes; ++attribute) {
      const double value = tokens.next_double("a tetrahedron attribute");
      if (regions && attribute == 0 && whole_regions) {
        // The range test keeps the cast to int defined. After a first value that is not whole, the
        // flag stays false and nothing more is pushed: attributes 1, 2, 2.5 give 1, 2, 0 here, and
        // the clear below then discards all three.
        whole_regions = std::abs(value) <= INT32_MAX && value == std::floor(value);
        regions->push_back(whole_regions ? static_cast<int>(value) : 0);
      }
    }
    tetrahedra.push_back(vertices);
  }
  if (regions) {
    if (!whole_regions) {
      regions->clear();
    }
    // Ends with one region per tetrahedron: zeros after a clear or when the header announces no
    // attribute, and no change when every value was whole.
    regions->resize(tetrahedra.size(), 0);
  }
  return tetrahedra;
}

// The triangles of a `.face` file and their boundary markers (0 without markers).
void read_faces(TetgenTokens tokens, long long first_index, std::size_t nb_points,
                ReferencedMeshArrays& mesh) {
  const long long nb_faces = read_count(tokens, "the number of faces");
  const long long nb_markers = read_count(tokens, "the number of boundary markers");
  mesh.triangles.reserve(std::min(static_cast<std::size_t>(nb_faces), tokens.max_records_left(4)));
  for (long long f = 0; f < nb_faces; ++f) {
    tokens.next_integer("a face index");
    std::array<index_t, 3> vertices{};
    for (index_t& vertex : vertices) {
      vertex = read_point_number(tokens, first_index, nb_points, "face", "a face vertex", f);
    }
    long long marker = 0;
    if (nb_markers > 0) {
      marker = tokens.next_integer("a boundary marker");
      // Read as 64 bits and compared before narrowing, so an oversized marker is reported instead
      // of being cut to another value.
      if (marker < INT32_MIN || marker > INT32_MAX) {
        tokens.fail_at(absl::StrCat("boundary marker ", marker, " is out of range"));
      }
    }
    mesh.triangles.push_back(vertices);
    // Pushed even without markers, as 0, so that each triangle has its reference at the same
    // index.
    mesh.triangle_references.push_back(static_cast<int>(marker));
  }
}

}  // namespace

TetrahedralMeshArrays read_tetgen_arrays(std::string_view node_file, std::string_view ele_file) {
  TetrahedralMeshArrays arrays;
  long long first_index = 1;
  std::tie(arrays.points, first_index) = read_nodes(TetgenTokens{node_file, read_file(node_file)});
  arrays.tetrahedra =
      read_elements(TetgenTokens{ele_file, read_file(ele_file)}, first_index, arrays.points.size());
  return arrays;
}

ReferencedMeshArrays read_tetgen_mesh(std::string_view base) {
  const std::string node_file = absl::StrCat(std::string{base}, ".node");
  const std::string ele_file = absl::StrCat(std::string{base}, ".ele");
  const std::string face_file = absl::StrCat(std::string{base}, ".face");
  ReferencedMeshArrays mesh;
  long long first_index = 1;
  std::tie(mesh.points, first_index) = read_nodes(TetgenTokens{node_file, read_file(node_file)});
  mesh.tetrahedra = read_elements(TetgenTokens{ele_file, read_file(ele_file)}, first_index,
                                  mesh.points.size(), &mesh.tetrahedron_regions);
  // The .face file is optional. This stream only tests whether it opens, and read_file opens it
  // again; without it the triangles and their references stay empty.
  if (std::ifstream{face_file}) {
    read_faces(TetgenTokens{face_file, read_file(face_file)}, first_index, mesh.points.size(),
               mesh);
  }
  return mesh;
}

// Works like read_tetgen_arrays on text already in memory; the two names serve only in error
// messages.
TetrahedralMeshArrays parse_tetgen_arrays(std::string node_content, std::string ele_content,
                                          std::string_view node_name, std::string_view ele_name) {
  TetrahedralMeshArrays arrays;
  long long first_index = 1;
  std::tie(arrays.points, first_index) =
      read_nodes(TetgenTokens{node_name, std::move(node_content)});
  arrays.tetrahedra = read_elements(TetgenTokens{ele_name, std::move(ele_content)}, first_index,
                                    arrays.points.size());
  return arrays;
}

void build_tetrahedral_solid(const TetrahedralMeshArrays& arrays, TetrahedralSolid<3>& solid) {
  TetrahedralSolidBuilder<3> builder{solid};
  // Taken before any point is added: with 8 vertices present, the tetrahedron (0, 1, 2, 3) of the
  // arrays becomes (8, 9, 10, 11).
  const index_t first_vertex = solid.nb_vertices();
  // The sizes are known: no growth room is left behind in the arrays.
  builder.reserve(first_vertex + static_cast<index_t>(arrays.points.size()),
                  solid.nb_polyhedra() + static_cast<index_t>(arrays.tetrahedra.size()));
  for (const Point<3>& point : arrays.points) {
    builder.create_point(point);
  }
  for (const std::array<index_t, 4>& tetrahedron : arrays.tetrahedra) {
    std::array<index_t, 4> vertices{};
    for (local_index_t v = 0; v < 4; ++v) {
      vertices[v] = tetrahedron[v] + first_vertex;
    }
    const Tetrahedron geometry{solid.point(vertices[0]), solid.point(vertices[1]),
                               solid.point(vertices[2]), solid.point(vertices[3])};
    // Exchanging two vertices reverses the orientation, so a negative (8, 9, 10, 11) is stored as
    // (8, 9, 11, 10). solid_mesh_arrays relies on one common orientation when it turns border
    // facets outwards. A flat tetrahedron is not negative and keeps its order.
    if (tetrahedron_volume_sign(geometry) == SIDE::negative) {
      std::swap(vertices[2], vertices[3]);
    }
    builder.create_tetrahedron(vertices);
  }
  // Runs after the loop, since two neighbours can be linked only once both exist.
  builder.compute_polyhedron_adjacencies();
}

void read_tetgen_solid(std::string_view node_file, std::string_view ele_file,
                       TetrahedralSolid<3>& solid) {
  build_tetrahedral_solid(read_tetgen_arrays(node_file, ele_file), solid);
}

// All vertices are written but only the listed polyhedra, so vertex indices go out unchanged and
// some points may belong to no cell. The list is followed as given, including its order and any
// repeats.
void write_vtk_solid(const SolidMesh<3>& solid, absl::Span<const index_t> polyhedra,
                     std::string_view path) {
  // Checked before the file is opened: a bad index leaves no half-written file behind.
  for (const index_t polyhedron : polyhedra) {
    if (polyhedron >= solid.nb_polyhedra()) {
      throw_io_error(
          absl::StrCat("[write_vtk_solid] Polyhedron ",
                       polyhedron == NO_ID ? std::string{"NO_ID"} : absl::StrCat(polyhedron),
                       " is not a polyhedron of the solid (", solid.nb_polyhedra(), " polyhedra)"));
    }
  }
  std::ofstream file{std::string{path}};
  if (!file) {
    throw_io_error(
        absl::StrCat("[write_vtk_solid] Cannot open file '", std::string{path}, "' for writing"));
  }
  // 17 significant digits are enough to read a double back to the same value.
  file << std::setprecision(17);
  file << "# vtk DataFile Version 2.0\ntetrahedra\nASCII\nDATASET UNSTRUCTURED_GRID\n";
  file << "POINTS " << solid.nb_vertices() << " double\n";
  for (index_t vertex = 0; vertex < solid.nb_vertices(); ++vertex) {
    const Point<3>& point = solid.point(vertex);
    file << point.value(0) << ' ' << point.value(1) << ' ' << point.value(2) << '\n';
  }
  // The second number is the count of integers in the list: each cell takes five, the 4 and its
  // vertices, so 3 polyhedra give 15.
  file << "CELLS " << polyhedra.size() << ' ' << 5 * polyhedra.size() << '\n';
  for (const index_t polyhedron : polyhedra) {
    const PolyhedronVertices vertices = solid.polyhedron_vertices(polyhedron);
    file << "4 " << vertices[0] << ' ' << vertices[1] << ' ' << vertices[2] << ' ' << vertices[3]
         << '\n';
  }
  file << "CELL_TYPES " << polyhedra.size() << '\n';
  for (std::size_t i = 0; i < polyhedra.size(); ++i) {
    // 10 is the VTK cell type of a tetrahedron.
    file << "10\n";
  }
  // Cells are numbered by their place in the list, so this scalar keeps the index each one has in
  // the solid.
  file << "CELL_DATA " << polyhedra.size() << "\nSCALARS polyhedron int 1\nLOOKUP_TABLE default\n";
  for (const index_t polyhedron : polyhedra) {
    file << polyhedron << '\n';
  }
  if (!file) {
    throw_io_error(absl::StrCat("[write_vtk_solid] Writing '", std::string{path}, "' failed"));
  }
}

}  // namespace talvo
