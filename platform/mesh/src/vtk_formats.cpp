// VTK unstructured grids, XML (`.vtu`, ASCII data arrays) and legacy (`.vtk`, ASCII): tetrahedra
// (cell type 10) then border triangles (cell type 5), with the cell data "reference".
#include <absl/strings/numbers.h>

#include <charconv>
#include <string>

#include "talvo/mesh/mesh_formats.h"
#include "text_files.h"

namespace talvo {
namespace {

constexpr int vtk_tetrahedron = 10;
constexpr int vtk_triangle = 5;

// The writers call this once per array they write, so connectivity, types and references all
// follow the same cell order. References are indexed by cell without a bounds test; the writers
// run check_writable first, which refuses arrays of unequal length.
template <typename Write>
void for_each_cell(const ReferencedMeshArrays& mesh, const Write& write) {
  for (std::size_t t = 0; t < mesh.tetrahedra.size(); ++t) {
    const auto& v = mesh.tetrahedra[t];
    write(absl::Span<const index_t>{v.data(), 4}, vtk_tetrahedron, mesh.tetrahedron_regions[t]);
  }
  for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
    const auto& v = mesh.triangles[t];
    write(absl::Span<const index_t>{v.data(), 3}, vtk_triangle, mesh.triangle_references[t]);
  }
}

// Cell data arrays that hold references, by preference: ours, then those of the gmsh and Medit
// readers of other tools.
int reference_name_rank(std::string_view name) {
  // A lower rank is preferred, and 3 means the name is not one that holds references.
  // LegacyVtkReader starts from rank 3 and accepts only a strictly lower one, so unknown names are
  // never taken and the first of two equal names stays.
  static const std::string_view names[] = {"reference", "gmsh:physical", "medit:ref"};
  for (int rank = 0; rank < 3; ++rank) {
    if (name == names[rank]) {
      return rank;
    }
  }
  return 3;
}

// Keeps the tetrahedra and triangles among cells given by offsets (the end of each cell in
// `connectivity`), with their types and references.
template <typename Fail>
void keep_tetrahedra_and_triangles(const std::vector<long long>& connectivity,
                                   const std::vector<long long>& offsets,
                                   const std::vector<long long>& types,
                                   const std::vector<long long>& references, std::size_t nb_points,
                                   const Fail& fail, ReferencedMeshArrays& mesh) {
  // The start of a cell is the end of the one before, so offsets {4, 7} describe a cell over
  // entries 0 to 3 and another over 4 to 6. `types` and `references` are indexed by cell here, so
  // they must be as long as `offsets`.
  long long start = 0;
  for (std::size_t c = 0; c < offsets.size(); ++c) {
    // Ends must not decrease nor pass the end of `connectivity`; this is what keeps the size
    // non-negative and the reads in `vertex` in bounds.
    if (offsets[c] < start || offsets[c] > static_cast<long long>(connectivity.size())) {
      fail(absl::StrCat("offset ", offsets[c], " of cell ", c, " is out of range"));
    }
    const long long size = offsets[c] - start;
    // The range is tested on the wide integer, before the cast to index_t could hide a negative or
    // oversized number. `fail` must not return, since the cast follows it; both readers pass one
    // that throws. The check runs only for cells that are kept.
    const auto vertex = [&](long long i) {
      const long long v = connectivity[static_cast<std::size_t>(start + i)];
      if (v < 0 || v >= static_cast<long long>(nb_points)) {
        fail(absl::StrCat("cell ", c, " refers to point ", v, ", which does not exist"));
      }
      return static_cast<index_t>(v);
    };
    // A cell of another type, or whose size does not match its type, is dropped without an error.
    // Its point numbers are not checked, but its offset still moves `start` below, so that the
    // next cell begins at the right entry.
    if (types[c] == vtk_tetrahedron && size == 4) {
      mesh.tetrahedra.push_back({vertex(0), vertex(1), vertex(2), vertex(3)});
      mesh.tetrahedron_regions.push_back(static_cast<int>(references[c]));
    } else if (types[c] == vtk_triangle && size == 3) {
      mesh.triangles.push_back({vertex(0), vertex(1), vertex(2)});
      mesh.triangle_references.push_back(static_cast<int>(references[c]));
    }
    start = offsets[c];
  }
}

// Legacy ASCII files: the 4.x layout (CELLS with a count before each cell) and the 5.1 one
// (OFFSETS and CONNECTIVITY), SCALARS and FIELD data.
class LegacyVtkReader {
 public:
  // '#' is ordinary text for this reader: the header line itself begins with it.
  explicit LegacyVtkReader(std::string_view path) : tokens_(reader_name, path, false) {}

  ReferencedMeshArrays read() {
    // rfind with position 0 tests only the beginning of the line, so any version after the prefix
    // is accepted. The header and the title are taken as raw lines because a title may be empty or
    // contain several words, which token reading would not respect.
    if (tokens_.rest_of_line().rfind("# vtk DataFile", 0) != 0) {
      tokens_.fail("no '# vtk DataFile' header, not a legacy VTK file");
    }
    tokens_.rest_of_line();  // the title
    if (tokens_.next_token("ASCII") != "ASCII") {
      tokens_.fail("only ASCII files are read");
    }
    if (tokens_.next_token("DATASET") != "DATASET" ||
        tokens_.next_token("UNSTRUCTURED_GRID") != "UNSTRUCTURED_GRID") {
      tokens_.fail("only DATASET UNSTRUCTURED_GRID is read");
    }
    std::vector<double> coordinates;
    std::vector<long long> connectivity;
    std::vector<long long> offsets;
    std::vector<long long> types;
    std::vector<long long> references;
    // Rank of the array now held in `references`; it is shared by all calls of keep_array, so
    // preference does not depend on the order of the arrays in the file.
    int reference_rank = 3;
    std::size_t data_size = 0;
    bool cell_data = false;
    while (!tokens_.at_end()) {
      const std::string keyword{tokens_.next_token("a keyword")};
      if (keyword == "POINTS") {
        const index_t count = tokens_.next_count("the number of points");
        tokens_.next_token("the point type");
        // The count is widened before the multiplication, so that three times a large index_t is
        // computed in std::size_t.
        coordinates = values<double>(3 * static_cast<std::size_t>(count));
      } else if (keyword == "CELLS") {
        read_cells(connectivity, offsets);
      } else if (keyword == "CELL_TYPES") {
        const index_t count = tokens_.next_count("the number of cell types");
        // The comparison needs the cells to be known, so CELLS has to come before CELL_TYPES. The
        // same holds for a CELL_DATA section, whose size is compared below.
        if (count != offsets.size()) {
          tokens_.fail(absl::StrCat(count, " cell types for ", offsets.size(), " cells"));
        }
        types = values<long long>(count);
      } else if (keyword == "CELL_DATA" || keyword == "POINT_DATA") {
        data_size = tokens_.next_count("a number of data values");
        cell_data = keyword == "CELL_DATA";
        // Only the size of cell data is compared with the mesh. Point data is read to get past it,
        // and keep_array discards its values.
        if (cell_data && data_size != offsets.size()) {
          tokens_.fail(absl::StrCat(data_size, " cell data values for ", offsets.size(), " cells"));
        }
      } else if (keyword == "SCALARS" && data_size > 0) {
        const std::string name{tokens_.next_token("the array name")};
        tokens_.next_token("the array type");
        std::string_view next = tokens_.next_token("LOOKUP_TABLE");
        // The component count is optional: the token after the type is either LOOKUP_TABLE itself
        // or a number followed by LOOKUP_TABLE. std::atoll gives 0 for text that is not a number,
        // which the range test below then refuses.
        long long components = 1;
        if (next != "LOOKUP_TABLE") {
          components = std::atoll(std::string{next}.c_str());
          next = tokens_.next_token("LOOKUP_TABLE");
        }
        if (next != "LOOKUP_TABLE" || components < 1 || components > 9) {
          tokens_.fail("expected LOOKUP_TABLE after SCALARS");
        }
        tokens_.next_token("the lookup table name");
        keep_array(name, components, data_size * static_cast<std::size_t>(components), cell_data,
                   references, reference_rank);
      } else if (keyword == "FIELD" && data_size > 0) {
        tokens_.next_token("the field name");
        const index_t nb_arrays = tokens_.next_count("the number of arrays");
        for (index_t a = 0; a < nb_arrays; ++a) {
          const std::string name{tokens_.next_token("an array name")};
          const index_t components = tokens_.next_count("a number of components");
          const index_t tuples = tokens_.next_count("a number of tuples");
          tokens_.next_token("the array type");
          // The tuple count must equal the section size, so that an accepted array has one tuple
          // per element; together with the component limit this also bounds how many values are
          // read next.
          if (tuples != data_size || components < 1 || components > 9) {
            tokens_.fail(absl::StrCat("array ", name, " of ", tuples, " tuples of ", components,
                                      " for ", data_size, " elements"));
          }
          keep_array(name, components, static_cast<std::size_t>(tuples) * components, cell_data,
                     references, reference_rank);
        }
      } else {
        // The layout after an unknown keyword is not known, so it cannot be skipped: its values
        // would be taken for keywords.
        tokens_.fail(absl::StrCat("unknown keyword '", keyword, "'"));
      }
    }
    // Cells without types would make keep_tetrahedra_and_triangles read past the end of `types`.
    if (types.size() != offsets.size()) {
      tokens_.fail("no CELL_TYPES for the cells");
    }
    // A file without a usable reference array gives reference 0 to every cell.
    if (references.empty()) {
      references.assign(offsets.size(), 0);
    }
    ReferencedMeshArrays mesh;
    mesh.points.reserve(coordinates.size() / 3);
    for (std::size_t p = 0; p + 2 < coordinates.size(); p += 3) {
      mesh.points.emplace_back(
          std::array<double, 3>{coordinates[p], coordinates[p + 1], coordinates[p + 2]});
    }
    // Cells are converted after the whole file is read, so that the order of POINTS and CELLS does
    // not matter. An error raised here therefore names the line of the last token, not that of the
    // faulty cell.
    keep_tetrahedra_and_triangles(
        connectivity, offsets, types, references, mesh.points.size(),
        [&](const std::string& message) { tokens_.fail(message); }, mesh);
    return mesh;
  }

 private:
  static constexpr std::string_view reader_name = "read_legacy_vtk_mesh";

  template <typename T>
  std::vector<T> values(std::size_t count) {
    std::vector<T> result;
    // The reservation is capped by the file size: a 100-byte file reserves at most 51 entries
    // whatever count it declares. The inner minimum keeps the count within index_t, which
    // `reservation` takes, because three times a point count may exceed it. The vector still grows
    // if needed.
    result.reserve(std::min(
        count, tokens_.reservation(static_cast<index_t>(std::min<std::size_t>(count, NO_ID - 1)))));
    for (std::size_t i = 0; i < count; ++i) {
      // Integers also pass through double, so 4.0 is accepted for 4; whole numbers up to 2^53 are
      // kept exactly.
      result.push_back(static_cast<T>(tokens_.next_double("a value")));
    }
    return result;
  }

  // The two header numbers differ by layout, and the token after them tells which one applies. Two
  // tetrahedra are announced as 2 and 10 in the 4.x layout (cells, then all numbers of the list),
  // but as 3 and 8 in the 5.1 layout (offsets, then connectivity entries).
  void read_cells(std::vector<long long>& connectivity, std::vector<long long>& offsets) {
    const index_t first = tokens_.next_count("the number of cells");
    const index_t second = tokens_.next_count("the size of the cell list");
    const std::string_view size_token = tokens_.next_token("OFFSETS or a cell size");
    if (size_token == "OFFSETS") {
      tokens_.next_token("the offset type");
      offsets = values<long long>(first);
      // The 5.1 layout stores one more offset than cells. Dropping the leading 0 leaves the cell
      // ends that keep_tetrahedra_and_triangles expects: {0, 4, 8} becomes {4, 8}. The empty test
      // has to come first, as front() needs an element.
      if (offsets.empty() || offsets.front() != 0) {
        tokens_.fail("the offsets do not start at 0");
      }
      offsets.erase(offsets.begin());
      if (tokens_.next_token("CONNECTIVITY") != "CONNECTIVITY") {
        tokens_.fail("expected CONNECTIVITY after the offsets");
      }
      tokens_.next_token("the connectivity type");
      connectivity = values<long long>(second);
      return;
    }
    // 4.x layout: each cell is its number of points, then the points.
    offsets.clear();
    connectivity.clear();
    offsets.reserve(tokens_.reservation(first));
    for (index_t c = 0; c < first; ++c) {
      // The size of the first cell was already consumed as `size_token` to recognise the layout,
      // so it is parsed from there; later sizes come from the stream.
      const long long size =
          c == 0 ? first_cell_size(size_token) : tokens_.next_integer("a cell size");
      // A size outside 1 to 64 is refused at once, with its cell number, before it makes the loop
      // below swallow the following cells.
      if (size < 1 || size > 64) {
        tokens_.fail(absl::StrCat("cell ", c, " has ", size, " points"));
      }
      for (long long i = 0; i < size; ++i) {
        connectivity.push_back(tokens_.next_integer("a cell point"));
      }
      offsets.push_back(static_cast<long long>(connectivity.size()));
    }
    // The declared list size includes one count per cell: two tetrahedra hold 8 points and 2
    // counts, hence 10. A difference means that the sizes and the header disagree.
    if (connectivity.size() + first != second) {
      tokens_.fail(absl::StrCat("the cell list holds ", connectivity.size() + first,
                                " numbers instead of ", second));
    }
  }

  // Applies the same full-token rule as TextTokens::next_integer to a token already read. No other
  // token is read in between, so `fail` still names the right line.
  long long first_cell_size(std::string_view token) const {
    long long size = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), size);
    if (error != std::errc{} || end != token.data() + token.size()) {
      tokens_.fail(absl::StrCat("cannot read a cell size from '", std::string{token}, "'"));
    }
    return size;
  }

  void keep_array(const std::string& name, long long components, std::size_t count, bool cell_data,
                  std::vector<long long>& references, int& reference_rank) {
    // The values are read before deciding whether to keep them, since the token reader must move
    // past them to reach the next keyword even when the array is discarded.
    std::vector<long long> array = values<long long>(count);
    const int rank = reference_name_rank(name);
    if (cell_data && components == 1 && rank < reference_rank) {
      references = std::move(array);
      reference_rank = rank;
    }
  }

  detail::TextTokens tokens_;
};

// The parts of an ASCII `.vtu` file this reader needs, found by their tags.
class VtuReader {
 public:
  explicit VtuReader(std::string_view path)
      : path_(path), content_(detail::read_whole_file(reader_name, path)) {}

  ReferencedMeshArrays read() {
    // Tags are found by plain text search rather than by parsing XML. Later searches start from
    // this first piece, and any further piece is not read.
    const std::size_t piece = content_.find("<Piece");
    if (content_.find("<VTKFile") == std::string::npos || piece == std::string::npos) {
      detail::throw_mesh_file_error(absl::StrCat("[", std::string{reader_name}, "] ",
                                                 std::string{path_},
                                                 ": no <VTKFile> with a <Piece>, not a .vtu file"));
    }
    const std::size_t nb_points = count_attribute(piece, "NumberOfPoints");
    const std::size_t nb_cells = count_attribute(piece, "NumberOfCells");
    // Exactly three coordinates per point are required here, which lets the loop building the
    // points index them without further checks.
    const std::vector<double> coordinates =
        numbers<double>(array_in("<Points", "", piece), 3 * nb_points);
    // Kept only as the position to report if a cell turns out to be invalid; a missing section is
    // already refused by array_in just below.
    const std::size_t cells = content_.find("<Cells", piece);
    // The length of the connectivity is not declared in the piece, so any number of values is
    // accepted and the offsets are later checked against it.
    const std::vector<long long> connectivity =
        numbers<long long>(array_in("<Cells", "connectivity", piece), std::string::npos);
    const std::vector<long long> offsets =
        numbers<long long>(array_in("<Cells", "offsets", piece), nb_cells);
    const std::vector<long long> types =
        numbers<long long>(array_in("<Cells", "types", piece), nb_cells);
    std::vector<long long> references(nb_cells, 0);
    // The names run from least to most preferred, the reverse of reference_name_rank, because each
    // array found overwrites the one before. All those present are parsed, so a malformed array
    // fails the read even if another would replace it.
    for (const char* name : {"medit:ref", "gmsh:physical", "reference"}) {  // the last found wins
      if (const std::size_t data = find_array_in("<CellData", name, piece);
          data != std::string::npos) {
        references = numbers<long long>(data, nb_cells);
      }
    }
    ReferencedMeshArrays mesh;
    mesh.points.reserve(nb_points);
    for (std::size_t p = 0; p < nb_points; ++p) {
      mesh.points.emplace_back(std::array<double, 3>{coordinates[3 * p], coordinates[3 * p + 1],
                                                     coordinates[3 * p + 2]});
    }
    keep_tetrahedra_and_triangles(
        connectivity, offsets, types, references, nb_points,
        [&](const std::string& message) { fail(cells, message); }, mesh);
    return mesh;
  }

 private:
  static constexpr std::string_view reader_name = "read_vtu_mesh";

  // Counts newlines from the start of the content, a linear scan that runs only when an error is
  // reported.
  std::size_t line_of(std::size_t position) const {
    std::size_t line = 1;
    for (std::size_t i = 0; i < position && i < content_.size(); ++i) {
      line += content_[i] == '\n' ? 1 : 0;
    }
    return line;
  }

  [[noreturn]] void fail(std::size_t position, std::string_view message) const {
    detail::throw_mesh_file_error(absl::StrCat("[", std::string{reader_name}, "] ",
                                               std::string{path_}, " line ", line_of(position),
                                               ": ", std::string{message}));
  }

  // The value of `name="..."` inside the tag starting at `tag`.
  std::string attribute(std::size_t tag, std::string_view name) const {
    const std::size_t tag_end = content_.find('>', tag);
    // The leading space makes the key match a whole attribute name and not the end of a longer
    // one. A match past the end of the tag belongs to another tag, so the attribute counts as
    // absent and the result is empty.
    const std::string key = absl::StrCat(" ", std::string{name}, "=\"");
    const std::size_t found = content_.find(key, tag);
    if (found == std::string::npos || found > tag_end) {
      return {};
    }
    const std::size_t value = found + key.size();
    const std::size_t value_end = content_.find('"', value);
    if (value_end == std::string::npos) {
      fail(tag, absl::StrCat("unterminated attribute ", std::string{name}));
    }
    return content_.substr(value, value_end - value);
  }

  std::size_t count_attribute(std::size_t tag, std::string_view name) const {
    std::size_t count = 0;
    const std::string value = attribute(tag, name);
    // An absent attribute yields an empty string, which fails to parse and is reported like a
    // malformed one. Counts from NO_ID upwards are refused because point numbers must fit index_t
    // below that marker.
    if (!absl::SimpleAtoi(value, &count) || count >= NO_ID) {
      fail(tag, absl::StrCat("cannot read ", std::string{name}, " from '", value, "'"));
    }
    return count;
  }

  // The DataArray named `name` (any name when empty) inside the element `section` of the piece;
  // npos when there is none.
  std::size_t find_array_in(std::string_view section, std::string_view name,
                            std::size_t piece) const {
    const std::size_t start = content_.find(std::string{section}, piece);
    if (start == std::string::npos) {
      return std::string::npos;
    }
    // The closing tag is built from the opening one, "<Cells" giving "</Cells>". It bounds the
    // search, so an array of the same name in a later section is not returned. When no array is
    // left, find returns npos, which is never below `end`, and the loop stops.
    const std::string closing = absl::StrCat("</", std::string{section}.substr(1), ">");
    const std::size_t end = content_.find(closing, start);
    for (std::size_t array = content_.find("<DataArray", start); array < end;
         array = content_.find("<DataArray", array + 1)) {
      if (name.empty() || attribute(array, "Name") == name) {
        return array;
      }
    }
    return std::string::npos;
  }

  // For arrays the mesh cannot do without: absence is an error here, whereas read() calls
  // find_array_in directly for the optional references.
  std::size_t array_in(std::string_view section, std::string_view name, std::size_t piece) const {
    const std::size_t array = find_array_in(section, name, piece);
    if (array == std::string::npos) {
      fail(piece,
           absl::StrCat("no data array ",
                        std::string{name}.empty() ? "" : absl::StrCat("'", std::string{name}, "' "),
                        "in ", std::string{section}.substr(1)));
    }
    return array;
  }

  // The values of the ASCII DataArray at `array`; exactly `expected` of them unless npos.
  template <typename T>
  std::vector<T> numbers(std::size_t array, std::size_t expected) const {
    // An array without a format attribute is refused too, since the empty result differs from
    // "ascii".
    if (attribute(array, "format") != "ascii") {
      fail(array, absl::StrCat("data array format '", attribute(array, "format"),
                               "': only ASCII arrays are read"));
    }
    std::size_t position = content_.find('>', array) + 1;
    const std::size_t end = content_.find("</DataArray>", position);
    if (end == std::string::npos) {
      fail(array, "unterminated DataArray");
    }
    std::vector<T> values;
    // The text length bounds the reservation, both for a large declared count and for npos, which
    // stands for an unknown count.
    values.reserve(std::min(expected, end - position));
    const char* cursor = content_.data() + position;
    const char* const stop = content_.data() + end;
    while (true) {
      while (cursor < stop &&
             (*cursor == ' ' || *cursor == '\n' || *cursor == '\r' || *cursor == '\t')) {
        ++cursor;
      }
      if (cursor == stop) {
        break;
      }
      T value{};
      const auto [next, error] = std::from_chars(cursor, stop, value);
      // A number must be followed by a blank or by the end of the array. Without this test "1.5"
      // read as an integer would give 1 and leave ".5" for the next turn. The end is compared
      // first, so that `next` is not read beyond the array.
      if (error != std::errc{} ||
          (next < stop && *next != ' ' && *next != '\n' && *next != '\r' && *next != '\t')) {
        fail(static_cast<std::size_t>(cursor - content_.data()), "cannot read a number");
      }
      values.push_back(value);
      cursor = next;
    }
    if (expected != std::string::npos && values.size() != expected) {
      fail(array, absl::StrCat(values.size(), " values instead of ", expected));
    }
    return values;
  }

  std::string path_;
  std::string content_;
};

}  // namespace

ReferencedMeshArrays read_vtu_mesh(std::string_view path) { return VtuReader{path}.read(); }

ReferencedMeshArrays read_legacy_vtk_mesh(std::string_view path) {
  return LegacyVtkReader{path}.read();
}

void write_vtu_mesh(const ReferencedMeshArrays& mesh, std::string_view path) {
  // Must precede the output object, whose constructor opens the file and so empties an existing
  // one.
  detail::check_writable(mesh, "write_vtu_mesh");
  detail::TextOutput output{"write_vtu_mesh", path};
  std::ofstream& file = output.stream();
  const std::size_t nb_cells = mesh.tetrahedra.size() + mesh.triangles.size();
  file << "<?xml version=\"1.0\"?>\n"
       << "<VTKFile type=\"UnstructuredGrid\" version=\"1.0\" byte_order=\"LittleEndian\">\n"
       << "<UnstructuredGrid>\n<Piece NumberOfPoints=\"" << mesh.points.size()
       << "\" NumberOfCells=\"" << nb_cells << "\">\n<Points>\n"
       << "<DataArray type=\"Float64\" NumberOfComponents=\"3\" format=\"ascii\">\n";
  for (const Point<3>& point : mesh.points) {
    file << point.value(0) << ' ' << point.value(1) << ' ' << point.value(2) << '\n';
  }
  file << "</DataArray>\n</Points>\n<Cells>\n"
       << "<DataArray type=\"Int64\" Name=\"connectivity\" format=\"ascii\">\n";
  for_each_cell(mesh, [&](absl::Span<const index_t> vertices, int, int) {
    for (const index_t vertex : vertices) {
      file << vertex << ' ';
    }
    file << '\n';
  });
  file << "</DataArray>\n<DataArray type=\"Int64\" Name=\"offsets\" format=\"ascii\">\n";
  std::size_t offset = 0;
  for_each_cell(mesh, [&](absl::Span<const index_t> vertices, int, int) {
    // The sum is advanced before it is written, so each line is the end of its cell with no
    // leading 0: a tetrahedron then a triangle give 4 and 7, the form VtuReader reads back.
    offset += vertices.size();
    file << offset << '\n';
  });
  file << "</DataArray>\n<DataArray type=\"UInt8\" Name=\"types\" format=\"ascii\">\n";
  for_each_cell(mesh, [&](absl::Span<const index_t>, int type, int) { file << type << '\n'; });
  file << "</DataArray>\n</Cells>\n<CellData Scalars=\"reference\">\n"
       << "<DataArray type=\"Int32\" Name=\"reference\" format=\"ascii\">\n";
  for_each_cell(mesh,
                [&](absl::Span<const index_t>, int, int reference) { file << reference << '\n'; });
  file << "</DataArray>\n</CellData>\n</Piece>\n</UnstructuredGrid>\n</VTKFile>\n";
  // Buffered data may reach the disk only on closing, so a failed write is reported here; leaving
  // it to the destructor would lose the error.
  output.finish();
}

void write_legacy_vtk_mesh(const ReferencedMeshArrays& mesh, std::string_view path) {
  detail::check_writable(mesh, "write_legacy_vtk_mesh");
  detail::TextOutput output{"write_legacy_vtk_mesh", path};
  std::ofstream& file = output.stream();
  const std::size_t nb_cells = mesh.tetrahedra.size() + mesh.triangles.size();
  file << "# vtk DataFile Version 4.2\ntetrahedra and border triangles\nASCII\n"
       << "DATASET UNSTRUCTURED_GRID\nPOINTS " << mesh.points.size() << " double\n";
  for (const Point<3>& point : mesh.points) {
    file << point.value(0) << ' ' << point.value(1) << ' ' << point.value(2) << '\n';
  }
  // Each cell line starts with its number of points, so a tetrahedron takes 5 numbers and a
  // triangle 4: two tetrahedra and three triangles give 22. read_cells checks this same total.
  file << "CELLS " << nb_cells << ' ' << 5 * mesh.tetrahedra.size() + 4 * mesh.triangles.size()
       << '\n';
  for_each_cell(mesh, [&](absl::Span<const index_t> vertices, int, int) {
    file << vertices.size();
    for (const index_t vertex : vertices) {
      file << ' ' << vertex;
    }
    file << '\n';
  });
  file << "CELL_TYPES " << nb_cells << '\n';
  for_each_cell(mesh, [&](absl::Span<const index_t>, int type, int) { file << type << '\n'; });
  // The array name is the one reference_name_rank prefers, so references written here are chosen
  // over other arrays when the file is read back.
  file << "CELL_DATA " << nb_cells << "\nSCALARS reference int 1\nLOOKUP_TABLE default\n";
  for_each_cell(mesh,
                [&](absl::Span<const index_t>, int, int reference) { file << reference << '\n'; });
  output.finish();
}

}  // namespace talvo
