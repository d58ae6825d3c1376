// gmsh MSH files, versions 4.1 and 2.2, ASCII and binary: nodes with arbitrary tags, elements of
// every type (only triangles and tetrahedra are kept), references from the physical groups.
#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "binary_files.h"
#include "talvo/mesh/mesh_formats.h"
#include "text_files.h"

namespace talvo {
namespace {

constexpr std::string_view reader_name = "read_gmsh_mesh";
// These numbers are the MSH element type codes. The reader keeps elements of these two types, and
// both writers emit them for triangles and tetrahedra.
constexpr int triangle_type = 2;
constexpr int tetrahedron_type = 4;

// Nodes of the element types a file may hold next to triangles and tetrahedra; 0 when unknown.
int nodes_of_element_type(long long type) {
  // The file gives an element's type but not its number of nodes, so this table tells the reader
  // how many tags to consume to reach the next element. That is why types that are never kept are
  // listed too.
  switch (type) {
    case 1: return 2;    // line
    case 2: return 3;    // triangle
    case 3: return 4;    // quadrangle
    case 4: return 4;    // tetrahedron
    case 5: return 8;    // hexahedron
    case 6: return 6;    // prism
    case 7: return 5;    // pyramid
    case 8: return 3;    // second-order line
    case 9: return 6;    // second-order triangle
    case 10: return 9;   // second-order quadrangle
    case 11: return 10;  // second-order tetrahedron
    case 15: return 1;   // point
    default: return 0;
  }
}

// Reads ASCII and binary files with one set of section readers: in binary sections the values
// come from the byte cursor (ints on 4 bytes, sizes on the file's data size, reals on 8),
// elsewhere from the text tokens.
class GmshReader {
 public:
  // Both cursors run over the same content, one by tokens and one by bytes. begin_binary and
  // end_binary hand the position from one to the other, so only one of them is current at a time.
  explicit GmshReader(std::string_view path)
      : tokens_(reader_name, path, false), bytes_(reader_name, path, tokens_.content()) {}

  // Dispatches on section names until the end of the file. The sections fill shared state, so
  // order matters: the format fixes the version and byte order, entities give the references used
  // by the 4.1 elements, and nodes must come before the elements naming them. The result is moved
  // out, so a reader serves for one call.
  ReferencedMeshArrays read() {
    if (tokens_.next_token("$MeshFormat") != "$MeshFormat") {
      tokens_.fail("the file does not start with $MeshFormat, not a gmsh file");
    }
    read_format();
    while (!tokens_.at_end()) {
      const std::string section{tokens_.next_token("a section")};
      // Only 4.1 takes references from the entities. In a version 2 file this section falls
      // through to the skipping branch below.
      if (section == "$Entities" && version_ == 4) {
        begin_binary();
        read_entities();
      } else if (section == "$Nodes") {
        if (version_ == 4) {
          // In 4.1 the whole section body is binary, counts included, so the switch comes first.
          // The 2.2 readers switch by themselves, after a count that is text even in binary files.
          begin_binary();
          read_nodes_41();
        } else {
          read_nodes_22();
        }
      } else if (section == "$Elements") {
        if (version_ == 4) {
          begin_binary();
          read_elements_41();
        } else {
          binary_file_ ? read_binary_elements_22() : read_elements_22();
        }
      } else if (!section.empty() && section[0] == '$' && section.rfind("$End", 0) != 0) {
        // Sections that are not needed are skipped by searching for their end marker, for example
        // "$EndPhysicalNames" for "$PhysicalNames". The continue passes over the end marker check
        // below, which is for sections that were parsed.
        tokens_.skip_past("$End" + section.substr(1));
        continue;
      } else {
        tokens_.fail(absl::StrCat("unexpected '", std::string{section}, "' instead of a section"));
      }
      // The end marker is text, so the token cursor has to catch up with the byte cursor before it
      // is read.
      end_binary();
      expect("$End" + section.substr(1));
    }
    return std::move(mesh_);
  }

 private:
  void expect(const std::string& token) {
    const std::string_view found = tokens_.next_token(token);
    if (found != token) {
      tokens_.fail(
          absl::StrCat("expected ", std::string{token}, ", found '", std::string{found}, "'"));
    }
  }

  // Binary data starts on the line after its section's header.
  void begin_binary() {
    if (binary_file_) {
      // The token cursor still stands on the last header token, so the binary data starts after
      // the end of that line. In ASCII files nothing happens, which lets callers invoke this
      // unconditionally.
      bytes_.seek(tokens_.end_of_line(), "binary data");
      in_binary_ = true;
    }
  }

  void end_binary() {
    if (in_binary_) {
      // Resumes the text tokens at the first byte the binary reads did not consume.
      tokens_.move_to(bytes_.position());
      in_binary_ = false;
    }
  }

  long long read_int(std::string_view what) {
    // The offset is taken before the read, so a later fail() points at the start of the offending
    // value and not behind it.
    value_at_ = bytes_.position();
    return in_binary_ ? bytes_.read_integer(4, what) : tokens_.next_integer(what);
  }

  long long read_size(std::string_view what) {
    value_at_ = bytes_.position();
    // Binary sizes are unsigned, 4 or 8 bytes wide according to the header, and values beyond the
    // signed 64-bit range are refused by the cursor.
    return in_binary_ ? bytes_.read_unsigned(size_bytes_, what) : tokens_.next_integer(what);
  }

  double read_real(std::string_view what) {
    value_at_ = bytes_.position();
    return in_binary_ ? bytes_.read_real(8, what) : tokens_.next_double(what);
  }

  // A count of entries taking at least `entry_bytes` bytes each in a binary file.
  index_t read_count(std::string_view what, std::size_t entry_bytes) {
    if (!in_binary_) {
      return tokens_.next_count(what);
    }
    const long long count = read_size(what);
    // Dividing the remaining bytes avoids the overflow that multiplying a huge count could cause.
    // With 100 bytes left and entries of 32 bytes, a count of 3 passes and 4 is refused. Callers
    // pass the smallest possible size of an entry, which must not be zero.
    if (count < 0 || static_cast<unsigned long long>(count) > bytes_.remaining() / entry_bytes) {
      fail(absl::StrCat(std::string{what}, " ", count, " does not fit in the ", bytes_.remaining(),
                        " bytes left"));
    }
    return static_cast<index_t>(count);
  }

  // Errors name the line of the last token, or in binary data the offset of the last value.
  [[noreturn]] void fail(std::string_view message) const {
    if (in_binary_) {
      bytes_.fail_at(value_at_, message);
    }
    tokens_.fail(message);
  }

  void read_format() {
    const std::string_view version = tokens_.next_token("the format version");
    if (version == "4.1") {
      // Only the major version is kept, as it selects the section layout. 2, 2.1 and 2.2 are all
      // read with the 2.2 readers.
      version_ = 4;
    } else if (version == "2.2" || version == "2.1" || version == "2") {
      version_ = 2;
    } else {
      tokens_.fail(
          absl::StrCat("format version ", std::string{version}, " (4.1 and 2.2 are read)"));
    }
    const long long file_type = tokens_.next_integer("the file type");
    if (file_type != 0 && file_type != 1) {
      tokens_.fail(absl::StrCat("file type ", file_type, " (0 for ASCII, 1 for binary)"));
    }
    const long long data_size = tokens_.next_integer("the data size");
    binary_file_ = file_type == 1;
    if (binary_file_) {
      // Sizes take the data size in 4.1; in 2.2 it is the size of the reals.
      if (data_size != 8 && (version_ != 4 || data_size != 4)) {
        tokens_.fail(absl::StrCat("data size ", data_size, " in a binary file"));
      }
      // ASCII files keep the default of 8. There the value only enters entry sizes, which
      // read_count ignores outside binary sections.
      size_bytes_ = static_cast<int>(data_size);
      begin_binary();
      // The integer 1, written in the file's byte order.
      const std::uint32_t one = bytes_.read<std::uint32_t>("the byte order mark");
      if (one != 1) {
        // This is the integer 1 with its four bytes reversed, so the file was written in the other
        // byte order. Any other value means that the data is not where it is expected.
        if (one != 0x01000000u) {
          // The read has already moved past the mark, so its offset is 4 bytes back.
          bytes_.fail_at(bytes_.position() - 4,
                         absl::StrCat("byte order mark ", one, " is 1 in neither byte order"));
        }
        // Stays set for the rest of the file, so every later binary number is swapped as it is
        // read.
        bytes_.set_swapped(true);
      }
      end_binary();
    }
    expect("$EndMeshFormat");
  }

  // Keeps the first physical tag of every entity of dimension 2 and 3.
  void read_entities() {
    // The counts come in order of dimension: points, curves, surfaces, volumes. The index is
    // therefore the dimension used below.
    std::array<index_t, 4> counts{};
    for (index_t& count : counts) {
      // The smallest entity is a point: a 4-byte tag, three 8-byte coordinates and the size giving
      // its number of physical tags, 36 bytes when sizes take 8.
      count = read_count("a number of entities", 4 + 24 + size_bytes_);
    }
    for (int dimension = 0; dimension < 4; ++dimension) {
      for (index_t e = 0; e < counts[dimension]; ++e) {
        const long long tag = read_int("an entity tag");
        // A point has its three coordinates, the other entities the two corners of a bounding box.
        // The values are read only to advance.
        for (int c = 0; c < (dimension == 0 ? 3 : 6); ++c) {
          read_real("a bounding box coordinate");
        }
        const index_t nb_physicals = read_count("a number of physical tags", 4);
        for (index_t p = 0; p < nb_physicals; ++p) {
          const long long physical = read_int("a physical tag");
          if (p == 0) {
            // The key holds the dimension because a surface and a volume may share a tag. Entities
            // without physical tags get no entry, which read_elements_41 turns into reference 0.
            physical_of_entity_[{dimension, tag}] = static_cast<int>(physical);
          }
        }
        // Points have no list of bounding entities, so reading a count for them would consume the
        // start of the next entity.
        if (dimension > 0) {
          const index_t nb_bounding = read_count("a number of bounding entities", 4);
          for (index_t b = 0; b < nb_bounding; ++b) {
            read_int("a bounding entity tag");
          }
        }
      }
    }
  }

  void add_node(long long tag) {
    // Tags may be sparse and unordered, and a node's index is its rank in the file: tags 10, 7, 42
    // become 0, 1, 2. The index is the size before the point is appended, so each registered tag
    // must be followed by exactly one point.
    if (!index_of_node_.emplace(tag, static_cast<index_t>(mesh_.points.size())).second) {
      fail(absl::StrCat("node ", tag, " is given twice"));
    }
    std::array<double, 3> coordinates{};
    for (double& coordinate : coordinates) {
      coordinate = read_real("a node coordinate");
    }
    mesh_.points.emplace_back(coordinates);
  }

  void read_nodes_22() {
    const index_t count = tokens_.next_count("the number of nodes");
    mesh_.points.reserve(tokens_.reservation(count));
    // In 2.2 the count above is text in both kinds of file, and only the nodes themselves are
    // binary.
    begin_binary();
    for (index_t n = 0; n < count; ++n) {
      // The argument reads the tag, then add_node reads the three coordinates that follow it.
      add_node(read_int("a node tag"));
    }
  }

  void read_nodes_41() {
    // A block takes at least its header: three ints, 12 bytes, and one size for its number of
    // nodes.
    const index_t nb_blocks = read_count("the number of node blocks", 12 + size_bytes_);
    // The total only sizes the reservation. The nodes actually read are those announced by the
    // blocks.
    mesh_.points.reserve(tokens_.reservation(read_count("the number of nodes", size_bytes_ + 24)));
    read_size("the smallest node tag");
    read_size("the largest node tag");
    std::vector<long long> tags;
    for (index_t block = 0; block < nb_blocks; ++block) {
      const long long dimension = read_int("an entity dimension");
      read_int("an entity tag");
      const long long parametric = read_int("the parametric flag");
      const index_t count = read_count("a number of nodes in a block", size_bytes_ + 24);
      tags.clear();
      // A 4.1 block lists all its tags before all its coordinates, so the tags are buffered and
      // matched to the points in a second loop.
      for (index_t n = 0; n < count; ++n) {
        tags.push_back(read_size("a node tag"));
      }
      for (const long long tag : tags) {
        add_node(tag);
        // Parametric nodes carry one more real per dimension of their entity. On a surface,
        // dimension 2, a node has x, y, z and then two parameters, which must be consumed to reach
        // the next node.
        for (long long p = 0; parametric != 0 && p < dimension; ++p) {
          read_real("a parametric coordinate");
        }
      }
    }
  }

  index_t node_index(long long tag) {
    const auto found = index_of_node_.find(tag);
    // An unknown tag is an error even in an element that will not be kept. Elements placed before
    // the nodes they name fail here as well.
    if (found == index_of_node_.end()) {
      fail(absl::StrCat("node ", tag, " does not exist"));
    }
    return found->second;
  }

  int checked_node_count(long long type) {
    const int nb_nodes = nodes_of_element_type(type);
    // Without a node count the end of the element cannot be found, so an unknown type stops the
    // reading and cannot be skipped.
    if (nb_nodes == 0) {
      fail(absl::StrCat("unknown element type ", type));
    }
    return nb_nodes;
  }

  // Keeps the element when it is a triangle or a tetrahedron; `nodes` holds its first four.
  void keep_element(long long type, const std::array<index_t, 4>& nodes, int reference) {
    // Each cell and its reference are pushed together, which keeps the two arrays parallel.
    // Second-order triangles and tetrahedra have other type codes and are dropped like the
    // remaining types.
    if (type == tetrahedron_type) {
      mesh_.tetrahedra.push_back(nodes);
      mesh_.tetrahedron_regions.push_back(reference);
    } else if (type == triangle_type) {
      mesh_.triangles.push_back({nodes[0], nodes[1], nodes[2]});
      mesh_.triangle_references.push_back(reference);
    }
  }

  // Reads the element's node tags (ints in 2.2, sizes in 4.1) and keeps it.
  void read_element_nodes(long long type, int reference, bool size_tags) {
    const int nb_nodes = checked_node_count(type);
    std::array<index_t, 4> nodes{};
    // Every tag is read and resolved, but only four are stored. For a hexahedron the last four of
    // its eight tags serve to advance the cursor.
    for (int n = 0; n < nb_nodes; ++n) {
      const index_t node =
          node_index(size_tags ? read_size("a node tag") : read_int("a node tag"));
      if (n < 4) {
        nodes[n] = node;
      }
    }
    keep_element(type, nodes, reference);
  }

  void read_elements_22() {
    const index_t count = tokens_.next_count("the number of elements");
    for (index_t e = 0; e < count; ++e) {
      tokens_.next_integer("an element tag");
      const long long type = tokens_.next_integer("an element type");
      // Checked here while the type is still the last token, so that the error names its line.
      checked_node_count(type);
      const index_t nb_tags = tokens_.next_count("a number of element tags");
      int physical = 0;
      for (index_t t = 0; t < nb_tags; ++t) {
        const long long tag = tokens_.next_integer("an element tag");
        // The first tag is the physical group. An element without tags gets reference 0, and
        // further tags are read and ignored.
        if (t == 0) {
          physical = static_cast<int>(tag);
        }
      }
      read_element_nodes(type, physical, false);
    }
  }

  // Binary 2.2: groups of elements of one type and one number of tags, each group after a
  // header of three ints (type, number of elements, number of tags).
  void read_binary_elements_22() {
    const index_t count = tokens_.next_count("the number of elements");
    begin_binary();
    // `done` counts elements, not groups. A group must hold at least one element and no more than
    // are left, so the loop advances each time and ends exactly at `count`.
    for (index_t done = 0; done < count;) {
      const long long type = read_int("an element type");
      const int nb_nodes = checked_node_count(type);
      const long long in_group = read_int("a number of elements in a group");
      const long long nb_tags = read_int("a number of element tags");
      // Bounded before it enters the size computation below, where a negative value would turn
      // into a huge unsigned one.
      if (nb_tags < 0 || nb_tags > 64) {
        fail(absl::StrCat(nb_tags, " element tags"));
      }
      // An element is its tag, its other tags and its nodes, all 4-byte ints. A tetrahedron with
      // two tags takes 4 * (1 + 2 + 4) = 28 bytes.
      const std::size_t element_bytes = 4 * static_cast<std::size_t>(1 + nb_tags + nb_nodes);
      if (in_group < 1 || in_group > static_cast<long long>(count - done) ||
          static_cast<unsigned long long>(in_group) > bytes_.remaining() / element_bytes) {
        fail(absl::StrCat("a group of ", in_group, " elements does not fit (", count - done,
                          " elements and ", bytes_.remaining(), " bytes left)"));
      }
      for (long long e = 0; e < in_group; ++e) {
        read_int("an element tag");
        int physical = 0;
        for (long long t = 0; t < nb_tags; ++t) {
          const long long tag = read_int("an element tag");
          if (t == 0) {
            physical = static_cast<int>(tag);
          }
        }
        read_element_nodes(type, physical, false);
      }
      done += static_cast<index_t>(in_group);
    }
  }

  void read_elements_41() {
    const index_t nb_blocks = read_count("the number of element blocks", 12 + size_bytes_);
    // The total is checked against the bytes left but not kept, as the blocks carry their own
    // counts.
    read_count("the number of elements", 2 * size_bytes_);
    read_size("the smallest element tag");
    read_size("the largest element tag");
    for (index_t block = 0; block < nb_blocks; ++block) {
      const int dimension = static_cast<int>(read_int("an entity dimension"));
      const long long entity = read_int("an entity tag");
      const long long type = read_int("an element type");
      const int nb_nodes = checked_node_count(type);
      // Each element is its tag and its node tags, all sizes: (1 + 4) * 8 = 40 bytes for a
      // tetrahedron with 8-byte sizes.
      const index_t count =
          read_count("a number of elements in a block", (1 + nb_nodes) * size_bytes_);
      // In 4.1 the physical group belongs to the entity, so one lookup serves the whole block. The
      // result is 0 when the entity has no group or was not read before this section.
      const auto physical = physical_of_entity_.find({dimension, entity});
      const int reference = physical == physical_of_entity_.end() ? 0 : physical->second;
      for (index_t e = 0; e < count; ++e) {
        read_size("an element tag");
        read_element_nodes(type, reference, true);
      }
    }
  }

  // Must stay declared before bytes_, whose initializer uses the content of tokens_.
  detail::TextTokens tokens_;
  detail::ByteCursor bytes_;
  int version_{0};
  // Tells that the file is binary, whereas in_binary_ tells that the current position is inside
  // binary data. Headers and section markers of a binary file are still read as text.
  bool binary_file_{false};
  bool in_binary_{false};
  int size_bytes_{8};
  std::size_t value_at_{0};
  ReferencedMeshArrays mesh_;
  absl::flat_hash_map<long long, index_t> index_of_node_;
  absl::flat_hash_map<std::pair<int, long long>, int> physical_of_entity_;
};

// One entity per distinct reference of a dimension, tagged 1, 2, ... in increasing reference.
std::map<int, int> entity_of_reference(const std::vector<int>& references) {
  std::map<int, int> entities;
  // Tags can only be given once all references are in the map and sorted, hence the second loop.
  // References 7, 3, 7 give 3 -> 1 and 7 -> 2.
  for (const int reference : references) {
    entities.emplace(reference, 0);
  }
  int tag = 0;
  for (auto& [reference, entity] : entities) {
    entity = ++tag;
  }
  return entities;
}

// Writes the layout read_entities expects: tag, box, physical tags, bounding entities. The box is
// written as zeros and not computed. Reference 7 on entity 2 gives "2 0 0 0 0 0 0 1 7 0".
void write_entities(std::ostream& file, const std::map<int, int>& entities) {
  for (const auto& [reference, entity] : entities) {
    file << entity << " 0 0 0 0 0 0 ";
    // Reference 0 is written as having no physical group, and the reader gives 0 back for such an
    // entity.
    if (reference > 0) {
      file << "1 " << reference;
    } else {
      file << '0';
    }
    file << " 0\n";
  }
}

// The element blocks of 4.1: one per run of consecutive cells with the same reference, so that
// the file keeps the cells in their order.
template <std::size_t N>
std::size_t nb_blocks_41(const std::vector<std::array<index_t, N>>& cells,
                         const std::vector<int>& references) {
  std::size_t blocks = 0;
  for (std::size_t c = 0; c < cells.size(); ++c) {
    // References 5, 5, 2, 5 make three blocks, the first and last naming the same entity. The
    // count goes into the section header, so it must split runs exactly as the block writers do.
    blocks += c == 0 || references[c] != references[c - 1] ? 1 : 0;
  }
  return blocks;
}

template <std::size_t N>
void write_element_blocks_41(std::ostream& file, int dimension, int type,
                             const std::vector<std::array<index_t, N>>& cells,
                             const std::vector<int>& references, const std::map<int, int>& entities,
                             std::size_t& element_tag) {
  // The inner loop moves `first` up to `end`, so each turn starts on the next run and an empty
  // mesh writes no block.
  for (std::size_t first = 0; first < cells.size();) {
    const int reference = references[first];
    std::size_t end = first;
    while (end < cells.size() && references[end] == reference) {
      ++end;
    }
    file << dimension << ' ' << entities.at(reference) << ' ' << type << ' ' << end - first << '\n';
    for (; first < end; ++first) {
      // The counter belongs to the caller and runs on from triangles to tetrahedra, so element
      // tags are unique over the file and go from 1 to the number of elements.
      file << ++element_tag;
      for (const index_t vertex : cells[first]) {
        // Nodes are written with tags 1 to nb_nodes, so index 0 is tag 1.
        file << ' ' << vertex + 1;
      }
      file << '\n';
    }
  }
}

template <std::size_t N>
void write_elements_22(std::ostream& file, int type,
                       const std::vector<std::array<index_t, N>>& cells,
                       const std::vector<int>& references, const std::map<int, int>& entities,
                       std::size_t& element_tag) {
  for (std::size_t c = 0; c < cells.size(); ++c) {
    // The "2" announces two tags, the reference and then the entity. The reader takes the first
    // one as the reference.
    file << ++element_tag << ' ' << type << " 2 " << references[c] << ' '
         << entities.at(references[c]);
    for (const index_t vertex : cells[c]) {
      file << ' ' << vertex + 1;
    }
    file << '\n';
  }
}

// MSH 4.1 binary, native byte order: the layout of the ASCII writer with ints on 4 bytes and
// sizes on 8.
void write_binary_41(const ReferencedMeshArrays& mesh, std::string_view path,
                     const std::map<int, int>& surfaces, const std::map<int, int>& volumes) {
  detail::BinaryBuffer file;
  // The widths are fixed here whatever the type of the argument, since they must match the 8-byte
  // sizes announced in the header and the 4-byte ints of the format.
  const auto put_size = [&](std::size_t value) { file.put<std::uint64_t>(value); };
  const auto put_int = [&](int value) { file.put<std::int32_t>(value); };
  file.put_text("$MeshFormat\n4.1 1 8\n");
  // The byte order mark, in the host's order like every number after it. read_format uses it to
  // decide whether to swap.
  put_int(1);
  file.put_text("\n$EndMeshFormat\n$Entities\n");
  put_size(0);  // points
  put_size(0);  // curves
  put_size(surfaces.size());
  put_size(volumes.size());
  for (const std::map<int, int>* entities : {&surfaces, &volumes}) {
    for (const auto& [reference, entity] : *entities) {
      put_int(entity);
      for (int c = 0; c < 6; ++c) {
        file.put<double>(0);
      }
      put_size(reference > 0 ? 1 : 0);
      if (reference > 0) {
        put_int(reference);
      }
      put_size(0);
    }
  }
  const std::size_t nb_nodes = mesh.points.size();
  file.put_text("\n$EndEntities\n$Nodes\n");
  // One block, the number of nodes, then the smallest and largest node tags.
  for (const std::size_t value : {std::size_t{1}, nb_nodes, std::size_t{1}, nb_nodes}) {
    put_size(value);
  }
  // The block header puts every node on the first volume, with no parametric coordinates.
  // `volumes` must not be empty, which write_gmsh_mesh ensures even for a mesh without tetrahedra.
  put_int(3);
  put_int(volumes.begin()->second);
  put_int(0);
  put_size(nb_nodes);
  for (std::size_t n = 1; n <= nb_nodes; ++n) {
    put_size(n);
  }
  for (const Point<3>& point : mesh.points) {
    for (int axis = 0; axis < 3; ++axis) {
      file.put<double>(point.value(axis));
    }
  }
  const std::size_t nb_elements = mesh.tetrahedra.size() + mesh.triangles.size();
  file.put_text("\n$EndNodes\n$Elements\n");
  put_size(nb_blocks_41(mesh.tetrahedra, mesh.tetrahedron_regions) +
           nb_blocks_41(mesh.triangles, mesh.triangle_references));
  put_size(nb_elements);
  put_size(1);
  put_size(nb_elements);
  std::size_t element_tag = 0;
  // The same split into runs as write_element_blocks_41, with sizes and ints in place of text.
  const auto put_blocks = [&](int dimension, int type, const auto& cells,
                              const std::vector<int>& references,
                              const std::map<int, int>& entities) {
    for (std::size_t first = 0; first < cells.size();) {
      const int reference = references[first];
      std::size_t end = first;
      while (end < cells.size() && references[end] == reference) {
        ++end;
      }
      put_int(dimension);
      put_int(entities.at(reference));
      put_int(type);
      put_size(end - first);
      for (; first < end; ++first) {
        put_size(++element_tag);
        for (const index_t vertex : cells[first]) {
          // Widened before adding 1, so the sum is computed on the size type and not on index_t.
          put_size(static_cast<std::size_t>(vertex) + 1);
        }
      }
    }
  };
  put_blocks(2, triangle_type, mesh.triangles, mesh.triangle_references, surfaces);
  put_blocks(3, tetrahedron_type, mesh.tetrahedra, mesh.tetrahedron_regions,
             entity_of_reference(mesh.tetrahedron_regions));
  file.put_text("\n$EndElements\n");
  detail::write_whole_file("write_gmsh_mesh", path, file.bytes());
}

}  // namespace

ReferencedMeshArrays read_gmsh_mesh(std::string_view path) { return GmshReader{path}.read(); }

void write_gmsh_mesh(const ReferencedMeshArrays& mesh, std::string_view path,
                     std::string_view version, bool binary) {
  constexpr std::string_view writer_name = "write_gmsh_mesh";
  // Binary output exists only for 4.1, although the reader also takes binary 2.2.
  if ((version != "4.1" && version != "2.2") || (binary && version != "4.1")) {
    detail::throw_mesh_file_error(absl::StrCat("[", std::string{writer_name}, "] version ",
                                               std::string{version}, binary ? " binary" : "",
                                               ": only 4.1 (ASCII or binary) and 2.2 are written"));
  }
  detail::check_writable(mesh, writer_name);
  for (const std::vector<int>* references :
       {&mesh.tetrahedron_regions, &mesh.triangle_references}) {
    // Tested before any output is started, so a refused mesh leaves an existing file at `path`
    // untouched.
    if (std::any_of(references->begin(), references->end(), [](int r) { return r < 0; })) {
      detail::throw_mesh_file_error(
          absl::StrCat("[", std::string{writer_name}, "] ", std::string{path},
                       ": negative references have no gmsh physical group"));
    }
  }
  std::map<int, int> volumes = entity_of_reference(mesh.tetrahedron_regions);
  if (volumes.empty()) {
    // Reference 0 makes this stand-alone entity one without a physical group, with tag 1. Both 4.1
    // writers name it in the header of their single node block.
    volumes.emplace(0, 1);  // the nodes belong to an entity
  }
  const std::map<int, int> surfaces = entity_of_reference(mesh.triangle_references);
  if (binary) {
    return write_binary_41(mesh, path, surfaces, volumes);
  }
  const std::size_t nb_nodes = mesh.points.size();
  const std::size_t nb_elements = mesh.tetrahedra.size() + mesh.triangles.size();

  detail::TextOutput output{writer_name, path};
  std::ofstream& file = output.stream();
  file << "$MeshFormat\n" << version << " 0 8\n$EndMeshFormat\n";
  std::size_t element_tag = 0;
  if (version == "4.1") {
    file << "$Entities\n0 0 " << surfaces.size() << ' ' << volumes.size() << '\n';
    write_entities(file, surfaces);
    write_entities(file, volumes);
    // The header gives one block, the node count and the tag range 1 to nb_nodes. The block line
    // that follows gives dimension 3, the first volume, no parametric coordinates and the node
    // count.
    file << "$EndEntities\n$Nodes\n1 " << nb_nodes << " 1 " << nb_nodes << "\n3 "
         << volumes.begin()->second << " 0 " << nb_nodes << '\n';
    // All tags come before all coordinates, as read_nodes_41 reads them.
    for (std::size_t n = 1; n <= nb_nodes; ++n) {
      file << n << '\n';
    }
    for (const Point<3>& point : mesh.points) {
      file << point.value(0) << ' ' << point.value(1) << ' ' << point.value(2) << '\n';
    }
    file << "$EndNodes\n$Elements\n"
         << nb_blocks_41(mesh.tetrahedra, mesh.tetrahedron_regions) +
                nb_blocks_41(mesh.triangles, mesh.triangle_references)
         << ' ' << nb_elements << " 1 " << nb_elements << '\n';
    // Triangles go first and the element counter carries on into the tetrahedra, so the order of
    // these two calls decides the element tags.
    write_element_blocks_41(file, 2, triangle_type, mesh.triangles, mesh.triangle_references,
                            surfaces, element_tag);
    write_element_blocks_41(file, 3, tetrahedron_type, mesh.tetrahedra, mesh.tetrahedron_regions,
                            entity_of_reference(mesh.tetrahedron_regions), element_tag);
  } else {
    file << "$Nodes\n" << nb_nodes << '\n';
    for (std::size_t n = 0; n < nb_nodes; ++n) {
      const Point<3>& point = mesh.points[n];
      // In 2.2 the tag and coordinates of a node share one line, unlike the separate lists of 4.1.
      file << n + 1 << ' ' << point.value(0) << ' ' << point.value(1) << ' ' << point.value(2)
           << '\n';
    }
    file << "$EndNodes\n$Elements\n" << nb_elements << '\n';
    write_elements_22(file, triangle_type, mesh.triangles, mesh.triangle_references, surfaces,
                      element_tag);
    write_elements_22(file, tetrahedron_type, mesh.tetrahedra, mesh.tetrahedron_regions, volumes,
                      element_tag);
  }
  file << "$EndElements\n";
  output.finish();
}

}  // namespace talvo
