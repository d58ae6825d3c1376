// VTK unstructured grids, XML (`.vtu`, ASCII data arrays) and legacy (`.vtk`, ASCII): tetrahedra
// (cell type 10) then border triangles (cell type 5), with the cell data "reference".
#include <absl/strings/numbers.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

#include "binary_files.h"
#include "talvo/mesh/mesh_formats.h"
#include "text_files.h"
#include "vtu_binary_data.h"

namespace talvo {
namespace {

// Reads and writes tetrahedral meshes with border triangles as VTK files, in XML form with text or
// binary arrays and in legacy text form. Each reader turns its file into flat lists of
// connectivity, cell ends, types and references, which one shared function filters into the mesh
// arrays. The legacy reader consumes tokens strictly in file order, while the XML reader holds the
// whole file in memory and looks tags up by position. The writers make one pass over the cells per
// data array, in one fixed cell order, so that the n-th entries of all arrays describe the same
// cell.
constexpr int vtk_tetrahedron = 10;
constexpr int vtk_triangle = 5;

// Calls write(vertices, VTK type, reference) for each cell, tetrahedra before triangles. The
// writers call it once per array and rely on the order being the same each time. The span points
// into the mesh, so a callback must not keep it beyond the life of the mesh. Regions and
// references are read by cell index, so those arrays must be as long as the tetrahedra and
// triangles they go with.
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
  // The position in this list is the rank, lower being preferred. An unlisted name gets 3, which
  // is also the rank LegacyVtkReader starts from, so such an array never counts as an improvement.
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
  // With offsets 4 and 7, cell 0 takes entries 0 to 3 of the connectivity and cell 1 entries 4 to
  // 6. The types and references are indexed by cell without a check, so callers must pass lists as
  // long as offsets. The fail callback must not return, because the code after it relies on the
  // condition it tested.
  long long start = 0;
  for (std::size_t c = 0; c < offsets.size(); ++c) {
    // Ends may not decrease nor pass the end of the connectivity, which keeps every index computed
    // by the vertex lambda below inside the list.
    if (offsets[c] < start || offsets[c] > static_cast<long long>(connectivity.size())) {
      fail(absl::StrCat("offset ", offsets[c], " of cell ", c, " is out of range"));
    }
    const long long size = offsets[c] - start;
    // Point numbers are checked only when a cell is kept, since the lambda runs only for matching
    // tetrahedra and triangles.
    const auto vertex = [&](long long i) {
      const long long v = connectivity[static_cast<std::size_t>(start + i)];
      if (v < 0 || v >= static_cast<long long>(nb_points)) {
        fail(absl::StrCat("cell ", c, " refers to point ", v, ", which does not exist"));
      }
      return static_cast<index_t>(v);
    };
    // Type and size must both match. Other cells, such as hexahedra or lines, are dropped without
    // an error, and their references go with them.
    if (types[c] == vtk_tetrahedron && size == 4) {
      mesh.tetrahedra.push_back({vertex(0), vertex(1), vertex(2), vertex(3)});
      mesh.tetrahedron_regions.push_back(static_cast<int>(references[c]));
    } else if (types[c] == vtk_triangle && size == 3) {
      mesh.triangles.push_back({vertex(0), vertex(1), vertex(2)});
      mesh.triangle_references.push_back(static_cast<int>(references[c]));
    }
    // This moves on for dropped cells too, otherwise the next kept cell would start in the wrong
    // place.
    start = offsets[c];
  }
}

// Legacy ASCII files: the 4.x layout (CELLS with a count before each cell) and the 5.1 one
// (OFFSETS and CONNECTIVITY), SCALARS and FIELD data.
class LegacyVtkReader {
 public:
  explicit LegacyVtkReader(std::string_view path) : tokens_(reader_name, path, false) {}

  ReferencedMeshArrays read() {
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test.
    if (tokens_.rest_of_line().rfind("# vtk DataFile", 0) != 0) {
      tokens_.fail("no '# vtk DataFile' header, not a legacy VTK file");
    }
    // Taken as a line and not as a token, since a title may hold several words.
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
    int reference_rank = 3;
    std::size_t data_size = 0;
    bool cell_data = false;
    // Sections are handled as they come, but CELLS has to precede CELL_TYPES and CELL_DATA, whose
    // counts are compared with the cells read so far. An unknown keyword is an error because its
    // contents could not be skipped reliably.
    while (!tokens_.at_end()) {
      const std::string keyword{tokens_.next_token("a keyword")};
      if (keyword == "POINTS") {
        const index_t count = tokens_.next_count("the number of points");
        tokens_.next_token("the point type");
        coordinates = values<double>(3 * static_cast<std::size_t>(count));
      } else if (keyword == "CELLS") {
        read_cells(connectivity, offsets);
      } else if (keyword == "CELL_TYPES") {
        const index_t count = tokens_.next_count("the number of cell types");
        if (count != offsets.size()) {
          tokens_.fail(absl::StrCat(count, " cell types for ", offsets.size(), " cells"));
        }
        types = values<long long>(count);
      } else if (keyword == "CELL_DATA" || keyword == "POINT_DATA") {
        // The count and the kind of data stay in force for the SCALARS and FIELD entries that
        // follow, until the next such header. Point data goes through the same code but keep_array
        // discards it.
        data_size = tokens_.next_count("a number of data values");
        cell_data = keyword == "CELL_DATA";
        if (cell_data && data_size != offsets.size()) {
          tokens_.fail(absl::StrCat(data_size, " cell data values for ", offsets.size(), " cells"));
        }
      } else if (keyword == "SCALARS" && data_size > 0) {
        const std::string name{tokens_.next_token("the array name")};
        tokens_.next_token("the array type");
        // The component count is optional: in "SCALARS reference int 1" the token here is "1" and
        // LOOKUP_TABLE follows, while "SCALARS reference int" goes straight to LOOKUP_TABLE. A
        // word that is not a number converts to 0 and is refused by the range test below.
        std::string_view next = tokens_.next_token("LOOKUP_TABLE");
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
          // Each array states its own number of tuples, which must equal the count of the
          // enclosing data section, so that a kept array has one value per cell.
          if (tuples != data_size || components < 1 || components > 9) {
            tokens_.fail(absl::StrCat("array ", name, " of ", tuples, " tuples of ", components,
                                      " for ", data_size, " elements"));
          }
          keep_array(name, components, static_cast<std::size_t>(tuples) * components, cell_data,
                     references, reference_rank);
        }
      } else {
        tokens_.fail(absl::StrCat("unknown keyword '", keyword, "'"));
      }
    }
    // keep_tetrahedra_and_triangles reads one type per cell, so a file with cells but no
    // CELL_TYPES must stop here.
    if (types.size() != offsets.size()) {
      tokens_.fail("no CELL_TYPES for the cells");
    }
    // Without a usable reference array each cell gets reference 0.
    if (references.empty()) {
      references.assign(offsets.size(), 0);
    }
    ReferencedMeshArrays mesh;
    mesh.points.reserve(coordinates.size() / 3);
    for (std::size_t p = 0; p + 2 < coordinates.size(); p += 3) {
      mesh.points.emplace_back(
          std::array<double, 3>{coordinates[p], coordinates[p + 1], coordinates[p + 2]});
    }
    keep_tetrahedra_and_triangles(
        connectivity, offsets, types, references, mesh.points.size(),
        [&](const std::string& message) { tokens_.fail(message); }, mesh);
    return mesh;
  }

 private:
  static constexpr std::string_view reader_name = "read_legacy_vtk_mesh";

  // Reads count numbers from the tokens. Integers also pass through a double, which is exact up to
  // 2^53 in magnitude.
  template <typename T>
  std::vector<T> values(std::size_t count) {
    std::vector<T> result;
    // Only the reservation is limited, not the number of values read. The inner minimum keeps the
    // cast to index_t in range, since count may be three times a point count or a product with the
    // number of components.
    result.reserve(std::min(
        count, tokens_.reservation(static_cast<index_t>(std::min<std::size_t>(count, NO_ID - 1)))));
    for (std::size_t i = 0; i < count; ++i) {
      result.push_back(static_cast<T>(tokens_.next_double("a value")));
    }
    return result;
  }

  // Fills the connectivity and the end of each cell from either layout, told apart by the token
  // after the two counts. For one tetrahedron and one triangle the 5.1 layout says "CELLS 3 7",
  // three offsets and seven points, and the 4.x layout "CELLS 2 9", two cells and nine numbers
  // with the sizes counted.
  void read_cells(std::vector<long long>& connectivity, std::vector<long long>& offsets) {
    const index_t first = tokens_.next_count("the number of cells");
    const index_t second = tokens_.next_count("the size of the cell list");
    const std::string_view size_token = tokens_.next_token("OFFSETS or a cell size");
    if (size_token == "OFFSETS") {
      tokens_.next_token("the offset type");
      offsets = values<long long>(first);
      // The 5.1 offsets hold one entry more than there are cells and begin with 0. Dropping that
      // entry turns 0 4 7 into the cell ends 4 7, the form the shared filter expects, so the first
      // entry has to be 0.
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
      // The size of the first cell was already consumed while looking for OFFSETS, so it is parsed
      // from that token and only later sizes are read from the file.
      const long long size =
          c == 0 ? first_cell_size(size_token) : tokens_.next_integer("a cell size");
      // Tested before the size drives the loop below. Cells of types that are not kept are still
      // read in full, because the next size comes right after their points.
      if (size < 1 || size > 64) {
        tokens_.fail(absl::StrCat("cell ", c, " has ", size, " points"));
      }
      for (long long i = 0; i < size; ++i) {
        connectivity.push_back(tokens_.next_integer("a cell point"));
      }
      offsets.push_back(static_cast<long long>(connectivity.size()));
    }
    // The second count of the header covers the sizes as well as the points: a tetrahedron and a
    // triangle give 7 points plus 2 sizes, hence 9.
    if (connectivity.size() + first != second) {
      tokens_.fail(absl::StrCat("the cell list holds ", connectivity.size() + first,
                                " numbers instead of ", second));
    }
  }

  long long first_cell_size(std::string_view token) const {
    long long size = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), size);
    // The whole token must be a number: "4x" parses as 4 but leaves the end pointer short of the
    // token's end, so it is refused.
    if (error != std::errc{} || end != token.data() + token.size()) {
      tokens_.fail(absl::StrCat("cannot read a cell size from '", std::string{token}, "'"));
    }
    return size;
  }

  // Reads an array and keeps it as the references when it is single-component cell data with a
  // better rank than the one held. After "medit:ref" (2), a later "gmsh:physical" (1) replaces it,
  // and "reference" (0) replaces both whatever the order in the file. Of two arrays with the same
  // name the first one stays.
  void keep_array(const std::string& name, long long components, std::size_t count, bool cell_data,
                  std::vector<long long>& references, int& reference_rank) {
    // Read even when the array is then discarded, since the tokens must move past its values to
    // reach the next keyword.
    std::vector<long long> array = values<long long>(count);
    const int rank = reference_name_rank(name);
    if (cell_data && components == 1 && rank < reference_rank) {
      references = std::move(array);
      reference_rank = rank;
    }
  }

  detail::TextTokens tokens_;
};

// The parts of a `.vtu` file this reader needs, found by their tags. Data arrays may be ASCII,
// inline base64 ("binary"), or "appended" at an offset into the raw or base64 appended data;
// binary ones start with a header (UInt32 or UInt64) and may be compressed with zlib.
class VtuReader {
 public:
  explicit VtuReader(std::string_view path)
      : path_(path), content_(detail::read_whole_file(reader_name, path)), xml_(content_) {}

  ReferencedMeshArrays read() {
    // Searched before the text is cut below. The position stays valid afterwards, because xml_
    // keeps its start and only loses its tail.
    const std::size_t file_tag = xml_.find("<VTKFile");
    // Raw appended data may hold any byte: tags are only looked for before it.
    if (const std::size_t appended = xml_.find("<AppendedData"); appended != std::string::npos) {
      // Must run before the cut: the tag it parses lies in the part that is removed from xml_.
      read_appended_section(appended);
      xml_ = xml_.substr(0, appended);
    }
    const std::size_t piece = xml_.find("<Piece");
    // There is no position to turn into a line number here, so the error is thrown directly and
    // not through fail.
    if (file_tag == std::string::npos || piece == std::string::npos) {
      detail::throw_mesh_file_error(absl::StrCat("[", std::string{reader_name}, "] ",
                                                 std::string{path_},
                                                 ": no <VTKFile> with a <Piece>, not a .vtu file"));
    }
    // Has to come before any array is read, since binary arrays are decoded according to layout_.
    read_file_attributes(file_tag);
    const std::size_t nb_points = count_attribute(piece, "NumberOfPoints");
    const std::size_t nb_cells = count_attribute(piece, "NumberOfCells");
    // The empty name accepts the first DataArray in the section, whatever it is called. The exact
    // count makes the indexing by 3 * p below valid.
    const std::vector<double> coordinates =
        numbers<double>(array_in("<Points", "", piece), 3 * nb_points);
    // Used only as the place that cell errors name. When the section is missing, array_in fails on
    // the next statement, before this position is used.
    const std::size_t cells = xml_.find("<Cells", piece);
    // The length cannot be checked yet, as it depends on the cell sizes. The shared filter later
    // compares every offset with it.
    const std::vector<long long> connectivity =
        numbers<long long>(array_in("<Cells", "connectivity", piece), std::string::npos);
    const std::vector<long long> offsets =
        numbers<long long>(array_in("<Cells", "offsets", piece), nb_cells);
    const std::vector<long long> types =
        numbers<long long>(array_in("<Cells", "types", piece), nb_cells);
    std::vector<long long> references(nb_cells, 0);
    // Listed from least to most preferred, the reverse of reference_name_rank, so that both
    // readers favour the same array. When none is present the zeros set above remain.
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

  std::size_t line_of(std::size_t position) const {
    std::size_t line = 1;
    for (std::size_t i = 0; i < position && i < content_.size(); ++i) {
      line += content_[i] == '\n' ? 1 : 0;
    }
    return line;
  }

  // Callers rely on this not returning: several of them use the tested position right after the
  // check.
  [[noreturn]] void fail(std::size_t position, std::string_view message) const {
    detail::throw_mesh_file_error(absl::StrCat("[", std::string{reader_name}, "] ",
                                               std::string{path_}, " line ", line_of(position),
                                               ": ", std::string{message}));
  }

  // Errors in binary data name the byte offset in the file.
  [[noreturn]] void fail_at_byte(std::size_t position, std::string_view message) const {
    detail::throw_mesh_file_error(absl::StrCat("[", std::string{reader_name}, "] ",
                                               std::string{path_}, " byte ", position, ": ",
                                               std::string{message}));
  }

  // The value of `name="..."` inside the tag starting at `tag`.
  std::string attribute(std::size_t tag, std::string_view name) const {
    // The leading blank in the key stops "type" from matching the end of "header_type". The search
    // itself does not stop at the end of the tag, so a match beyond it belongs to a later tag and
    // is ignored. An absent attribute and an empty one both give an empty string, which callers
    // treat as the default or refuse.
    const std::size_t tag_end = xml_.find('>', tag);
    const std::string key = absl::StrCat(" ", std::string{name}, "=\"");
    const std::size_t found = xml_.find(key, tag);
    if (found == std::string::npos || found > tag_end) {
      return {};
    }
    const std::size_t value = found + key.size();
    const std::size_t value_end = xml_.find('"', value);
    if (value_end == std::string::npos) {
      fail(tag, absl::StrCat("unterminated attribute ", std::string{name}));
    }
    return std::string{xml_.substr(value, value_end - value)};
  }

  std::size_t count_attribute(std::size_t tag, std::string_view name) const {
    std::size_t count = 0;
    const std::string value = attribute(tag, name);
    // Counts stay below NO_ID so that each point number fits an index_t and none equals that
    // marker. A missing attribute arrives as an empty text and fails the conversion.
    if (!absl::SimpleAtoi(value, &count) || count >= NO_ID) {
      fail(tag, absl::StrCat("cannot read ", std::string{name}, " from '", value, "'"));
    }
    return count;
  }

  void read_file_attributes(std::size_t file_tag) {
    const std::string byte_order = attribute(file_tag, "byte_order");
    // Bytes are swapped when file and host differ: a BigEndian file on a little-endian host sets
    // swapped, a LittleEndian one does not. A file without the attribute is taken as little
    // endian.
    if (byte_order == "BigEndian") {
      layout_.swapped = detail::host_is_little_endian();
    } else if (byte_order.empty() || byte_order == "LittleEndian") {
      layout_.swapped = !detail::host_is_little_endian();
    } else {
      fail(file_tag, absl::StrCat("unknown byte order '", byte_order, "'"));
    }
    // When the attribute is absent or UInt32, header_bytes keeps the value VtuBinaryLayout starts
    // with.
    const std::string header_type = attribute(file_tag, "header_type");
    if (header_type == "UInt64") {
      layout_.header_bytes = 8;
    } else if (!header_type.empty() && header_type != "UInt32") {
      fail(file_tag, absl::StrCat("header type '", header_type, "' (UInt32 or UInt64)"));
    }
    const std::string compressor = attribute(file_tag, "compressor");
    if (compressor == "vtkZLibDataCompressor") {
      layout_.compressed = true;
    } else if (!compressor.empty()) {
      fail(file_tag, absl::StrCat("compressor '", compressor,
                                  "' (only vtkZLibDataCompressor is read)"));
    }
  }

  // The appended data: after the tag, blanks and an underscore, up to its closing tag.
  void read_appended_section(std::size_t tag) {
    const std::size_t tag_end = xml_.find('>', tag);
    if (tag_end == std::string::npos) {
      fail(tag, "unterminated <AppendedData> tag");
    }
    const std::string encoding = attribute(tag, "encoding");
    if (encoding != "raw" && encoding != "base64") {
      fail(tag, absl::StrCat("appended data encoding '", encoding, "' (raw or base64)"));
    }
    appended_raw_ = encoding == "raw";
    // Searched in content_, whose positions are the same as those of xml_, because xml_ is a view
    // from its first byte.
    const std::size_t underscore = content_.find_first_not_of(" \t\r\n", tag_end + 1);
    if (underscore == std::string::npos || content_[underscore] != '_') {
      fail(tag, "the appended data does not start with '_'");
    }
    // Offsets in the DataArray tags count from the byte after the underscore. This is never 0 once
    // a section was read, so binary_block can take 0 to mean that there is none.
    appended_begin_ = underscore + 1;
    // Raw data could hold the bytes of the closing tag by chance, so the last occurrence in the
    // file is taken. Without a closing tag the data runs to the end of the file.
    const std::size_t closing = content_.rfind("</AppendedData>");
    appended_end_ = closing == std::string::npos || closing < appended_begin_ ? content_.size()
                                                                              : closing;
  }

  // The DataArray named `name` (any name when empty) inside the element `section` of the piece;
  // npos when there is none.
  std::size_t find_array_in(std::string_view section, std::string_view name,
                            std::size_t piece) const {
    // The section is passed with its opening bracket, as "<Cells", and its closing tag "</Cells>"
    // is built from the rest. The loop ends at that tag, so an array of the same name in a later
    // section is not found. When the closing tag is absent the end is npos, and the loop stops
    // when the arrays run out.
    const std::size_t start = xml_.find(std::string{section}, piece);
    if (start == std::string::npos) {
      return std::string::npos;
    }
    const std::string closing = absl::StrCat("</", std::string{section}.substr(1), ">");
    const std::size_t end = xml_.find(closing, start);
    for (std::size_t array = xml_.find("<DataArray", start); array < end;
         array = xml_.find("<DataArray", array + 1)) {
      if (name.empty() || attribute(array, "Name") == name) {
        return array;
      }
    }
    return std::string::npos;
  }

  // For arrays the file cannot do without: where find_array_in returns npos, this fails at the
  // line of the piece.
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

  // The values of the DataArray at `array`; exactly `expected` of them unless npos.
  template <typename T>
  std::vector<T> numbers(std::size_t array, std::size_t expected) const {
    const std::string format = attribute(array, "format");
    std::vector<T> values;
    // An array without a format attribute is read as text.
    if (format == "ascii" || format.empty()) {
      values = ascii_numbers<T>(array, expected);
    } else if (format == "binary" || format == "appended") {
      values = binary_numbers<T>(array, format == "appended");
    } else {
      fail(array, absl::StrCat("unknown data array format '", format, "'"));
    }
    // Callers index the result by point or by cell without further checks, so this comparison is
    // what keeps those accesses in range.
    if (expected != std::string::npos && values.size() != expected) {
      fail(array, absl::StrCat(values.size(), " values instead of ", expected));
    }
    return values;
  }

  std::size_t array_contents_begin(std::size_t array) const {
    const std::size_t tag_end = xml_.find('>', array);
    if (tag_end == std::string::npos) {
      fail(array, "unterminated DataArray tag");
    }
    return tag_end + 1;
  }

  template <typename T>
  std::vector<T> ascii_numbers(std::size_t array, std::size_t expected) const {
    const std::size_t position = array_contents_begin(array);
    const std::size_t end = xml_.find("</DataArray>", position);
    if (end == std::string::npos) {
      fail(array, "unterminated DataArray");
    }
    std::vector<T> values;
    // Each number takes at least one character, so the length of the text bounds the reservation
    // even when the expected count is huge or npos.
    values.reserve(std::min(expected, end - position));
    // Positions found in xml_ apply to content_ as well, since both start at the same byte.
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
      // Blanks are skipped beforehand because from_chars does not accept them. The number must
      // then end at a blank or at the closing tag: for an integer array "3.5" stops at the point
      // and is refused, and is not read as 3.
      const auto [next, error] = std::from_chars(cursor, stop, value);
      if (error != std::errc{} ||
          (next < stop && *next != ' ' && *next != '\n' && *next != '\r' && *next != '\t')) {
        fail(static_cast<std::size_t>(cursor - content_.data()), "cannot read a number");
      }
      values.push_back(value);
      cursor = next;
    }
    return values;
  }

  // The bytes of a binary array, header and data (still compressed when they are): decoded from
  // inline base64, or taken from the appended data at the array's offset. `where` receives the
  // file offset that errors name.
  std::string_view binary_block(std::size_t array, bool appended, std::string& decoded,
                                std::size_t& where) const {
    // The result views either the decoded string or content_ itself, so the caller must keep
    // decoded alive as long as it uses the bytes.
    if (!appended) {
      const std::size_t begin = array_contents_begin(array);
      const std::size_t end = xml_.find("</DataArray>", begin);
      if (end == std::string::npos) {
        fail(array, "unterminated DataArray");
      }
      where = begin;
      decode(xml_.substr(begin, end - begin), begin, decoded);
      return decoded;
    }
    if (appended_begin_ == 0) {
      fail(array, "an appended data array but no <AppendedData>");
    }
    std::size_t offset = 0;
    const std::string offset_text = attribute(array, "offset");
    // The offset is compared with the section length before it is added to anything, so where
    // cannot pass appended_end_. An offset equal to the length is accepted and gives an empty
    // view.
    if (!absl::SimpleAtoi(offset_text, &offset) || offset > appended_end_ - appended_begin_) {
      fail(array, absl::StrCat("offset '", offset_text, "' is outside the appended data (",
                               appended_end_ - appended_begin_, " bytes)"));
    }
    where = appended_begin_ + offset;
    if (appended_raw_) {
      // The view runs to the end of the section and may therefore include later arrays, as the tag
      // does not tell how long this one is.
      return std::string_view{content_}.substr(where, appended_end_ - where);
    }
    // Base64 appended arrays run up to the next array's offset.
    std::size_t end = appended_end_;
    // Finds the smallest offset above this one by going through all tags, since they need not be
    // listed in offset order. With offsets 0, 900 and 400, the array at 0 ends at 400 and the one
    // at 900 runs to the end of the section. Arrays that share this offset are passed over, so
    // they decode the same text.
    for (std::size_t other = xml_.find("<DataArray"); other != std::string::npos;
         other = xml_.find("<DataArray", other + 1)) {
      std::size_t other_offset = 0;
      if (attribute(other, "format") == "appended" &&
          absl::SimpleAtoi(attribute(other, "offset"), &other_offset) && other_offset > offset &&
          appended_begin_ + other_offset < end) {
        end = appended_begin_ + other_offset;
      }
    }
    decode(std::string_view{content_}.substr(where, end - where), where, decoded);
    return decoded;
  }

  void decode(std::string_view text, std::size_t text_begin, std::string& decoded) const {
    // decode_base64 gives npos on success and otherwise the position of the trouble in text. The
    // minimum keeps the reported byte within this array's text.
    const std::size_t bad = detail::decode_base64(text, decoded);
    if (bad != std::string_view::npos) {
      fail_at_byte(text_begin + std::min(bad, text.size()), "invalid base64 data");
    }
  }

  // The type stored in the file may differ from T: the bytes are read according to the type
  // attribute and converted, so an Int32 connectivity and an Int64 one both end up as long long.
  template <typename T>
  std::vector<T> binary_numbers(std::size_t array, bool appended) const {
    const std::string type_name = attribute(array, "type");
    const std::optional<detail::VtkScalarType> type = detail::vtk_scalar_type(type_name);
    if (!type) {
      fail(array, absl::StrCat("unknown data array type '", type_name, "'"));
    }
    std::string decoded;
    std::size_t where = 0;
    // Fills where, so it has to run before the origin is built from it. The bytes may point into
    // decoded, which therefore lives in this function until they are unpacked.
    const std::string_view bytes = binary_block(array, appended, decoded, where);
    const detail::VtuArrayOrigin origin{reader_name, path_, where};
    const std::string data = detail::unpack_vtu_array(bytes, layout_, origin);
    if constexpr (std::is_floating_point_v<T>) {
      return detail::vtu_real_values(data, *type, layout_.swapped, origin);
    } else {
      return detail::vtu_integer_values(data, *type, layout_.swapped, origin);
    }
  }

  std::string path_;
  std::string content_;
  // A view into content_, which must be declared before it and stay unchanged while the reader is
  // in use. read() shortens it to the part before the appended data, so tag searches never enter
  // raw bytes.
  std::string_view xml_;
  detail::VtuBinaryLayout layout_;
  bool appended_raw_{false};
  std::size_t appended_begin_{0};
  std::size_t appended_end_{0};
};

}  // namespace

ReferencedMeshArrays read_vtu_mesh(std::string_view path) { return VtuReader{path}.read(); }

// A fresh reader for each call: read() uses up the tokens as it goes, so it can run only once per
// reader.
ReferencedMeshArrays read_legacy_vtk_mesh(std::string_view path) {
  return LegacyVtkReader{path}.read();
}

namespace {

// Appends the bytes in host order, which is why the file header states the byte order of the host.
// Callers name T explicitly, as it fixes the width in the file and has to agree with the type
// attribute of the array.
template <typename T>
void append_value(std::string& raw, T value) {
  raw.append(reinterpret_cast<const char*>(&value), sizeof(T));
}

// Builds all the data first, because the tags that precede it in the file need the offset of each
// array. The arrays are finished in the order points, connectivity, offsets, types, references,
// and the tags refer to them by the indices 0 to 4, so a new array has to be added in both places.
void write_appended_vtu(const ReferencedMeshArrays& mesh, std::string_view path) {
  std::string raw;
  std::string appended;
  std::vector<std::size_t> offsets;
  const auto finish_array = [&] {
    // The offset is taken before the array is appended, so it marks the start of the compressed
    // array. Clearing raw afterwards lets the next array start empty.
    offsets.push_back(appended.size());
    detail::append_compressed_vtu_array(raw, appended);
    raw.clear();
  };
  for (const Point<3>& point : mesh.points) {
    for (int axis = 0; axis < 3; ++axis) {
      append_value<double>(raw, point.value(axis));
    }
  }
  finish_array();
  for_each_cell(mesh, [&](absl::Span<const index_t> vertices, int, int) {
    for (const index_t vertex : vertices) {
      append_value<std::int64_t>(raw, vertex);
    }
  });
  finish_array();
  // A running sum gives the end of each cell: a tetrahedron followed by a triangle is written as 4
  // then 7, which is how the readers take offsets too.
  std::int64_t offset = 0;
  for_each_cell(mesh, [&](absl::Span<const index_t> vertices, int, int) {
    offset += static_cast<std::int64_t>(vertices.size());
    append_value<std::int64_t>(raw, offset);
  });
  finish_array();
  for_each_cell(mesh, [&](absl::Span<const index_t>, int type, int) {
    append_value<std::uint8_t>(raw, static_cast<std::uint8_t>(type));
  });
  finish_array();
  for_each_cell(mesh, [&](absl::Span<const index_t>, int, int reference) {
    append_value<std::int32_t>(raw, reference);
  });
  finish_array();

  const std::size_t nb_cells = mesh.tetrahedra.size() + mesh.triangles.size();
  // The name argument is a piece of tag text with its own leading blank, so it can carry
  // NumberOfComponents for the points as well as a Name.
  const auto array = [&](const char* type, const char* name, std::size_t index) {
    return absl::StrCat("<DataArray type=\"", type, "\"", name, " format=\"appended\" offset=\"",
                        offsets[index], "\"/>\n");
  };
  detail::BinaryBuffer file;
  // The text must end exactly with the underscore: offset 0 is the byte right after it, and one
  // more character would shift every array.
  file.put_text(absl::StrCat(
      "<?xml version=\"1.0\"?>\n<VTKFile type=\"UnstructuredGrid\" version=\"1.0\" byte_order=\"",
      detail::host_is_little_endian() ? "LittleEndian" : "BigEndian",
      "\" header_type=\"UInt64\" compressor=\"vtkZLibDataCompressor\">\n<UnstructuredGrid>\n"
      "<Piece NumberOfPoints=\"",
      mesh.points.size(), "\" NumberOfCells=\"", nb_cells, "\">\n<Points>\n",
      array("Float64", " NumberOfComponents=\"3\"", 0), "</Points>\n<Cells>\n",
      array("Int64", " Name=\"connectivity\"", 1), array("Int64", " Name=\"offsets\"", 2),
      array("UInt8", " Name=\"types\"", 3), "</Cells>\n<CellData Scalars=\"reference\">\n",
      array("Int32", " Name=\"reference\"", 4),
      "</CellData>\n</Piece>\n</UnstructuredGrid>\n<AppendedData encoding=\"raw\">\n_"));
  file.put_text(appended);
  // A line end after the data: readers that look for the closing tag line by line need it.
  file.put_text("\n</AppendedData>\n</VTKFile>\n");
  detail::write_whole_file("write_vtu_mesh", path, file.bytes());
}

}  // namespace

void write_vtu_mesh(const ReferencedMeshArrays& mesh, std::string_view path, bool binary) {
  // Checked before either branch, so a refused mesh does not get as far as opening the output
  // file.
  detail::check_writable(mesh, "write_vtu_mesh");
  if (binary) {
    return write_appended_vtu(mesh, path);
  }
  detail::TextOutput output{"write_vtu_mesh", path};
  // The stream belongs to output, so the reference is valid only while output exists, and finish
  // comes after the last write.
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
  // Cumulative as in the binary writer, and without a leading 0, unlike the OFFSETS of the legacy
  // 5.1 layout.
  std::size_t offset = 0;
  for_each_cell(mesh, [&](absl::Span<const index_t> vertices, int, int) {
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
  output.finish();
}

// Writes the 4.x layout, in which each cell line starts with its number of points. The
// single-component array named "reference" is the one LegacyVtkReader ranks first when it reads
// the file back.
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
  // The second number counts every integer in the list, so a tetrahedron takes 5 and a triangle 4.
  // One of each gives 9, the total that read_cells verifies.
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
  file << "CELL_DATA " << nb_cells << "\nSCALARS reference int 1\nLOOKUP_TABLE default\n";
  for_each_cell(mesh,
                [&](absl::Span<const index_t>, int, int reference) { file << reference << '\n'; });
  output.finish();
}

}  // namespace talvo
