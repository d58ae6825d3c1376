// gmsh MSH files, ASCII, versions 4.1 and 2.2: nodes with arbitrary tags, elements of every type
// (only triangles and tetrahedra are kept), references from the physical groups.
#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "talvo/mesh/mesh_formats.h"
#include "text_files.h"

namespace talvo {
namespace {

constexpr std::string_view reader_name = "read_gmsh_mesh";
constexpr int triangle_type = 2;
constexpr int tetrahedron_type = 4;

// Nodes of the element types a file may hold next to triangles and tetrahedra; 0 when unknown.
int nodes_of_element_type(long long type) {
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

class GmshReader {
 public:
  explicit GmshReader(std::string_view path) : tokens_(reader_name, path, false) {}

  ReferencedMeshArrays read() {
    if (tokens_.next_token("$MeshFormat") != "$MeshFormat") {
      tokens_.fail("the file does not start with $MeshFormat, not a gmsh file");
    }
    read_format();
    while (!tokens_.at_end()) {
      const std::string section{tokens_.next_token("a section")};
      if (section == "$Entities" && version_ == 4) {
        read_entities();
      } else if (section == "$Nodes") {
        version_ == 4 ? read_nodes_41() : read_nodes_22();
      } else if (section == "$Elements") {
        version_ == 4 ? read_elements_41() : read_elements_22();
      } else if (!section.empty() && section[0] == '$' && section.rfind("$End", 0) != 0) {
        tokens_.skip_past("$End" + section.substr(1));
        continue;
      } else {
        tokens_.fail(absl::StrCat("unexpected '", std::string{section}, "' instead of a section"));
      }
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

  void read_format() {
    const std::string_view version = tokens_.next_token("the format version");
    if (version == "4.1") {
      version_ = 4;
    } else if (version == "2.2" || version == "2.1" || version == "2") {
      version_ = 2;
    } else {
      tokens_.fail(
          absl::StrCat("format version ", std::string{version}, " (4.1 and 2.2 are read)"));
    }
    if (tokens_.next_integer("the file type") != 0) {
      tokens_.fail("binary files are not read, only ASCII ones");
    }
    tokens_.next_integer("the data size");
    expect("$EndMeshFormat");
  }

  // Keeps the first physical tag of every entity of dimension 2 and 3.
  void read_entities() {
    std::array<index_t, 4> counts{};
    for (index_t& count : counts) {
      count = tokens_.next_count("a number of entities");
    }
    for (int dimension = 0; dimension < 4; ++dimension) {
      for (index_t e = 0; e < counts[dimension]; ++e) {
        const long long tag = tokens_.next_integer("an entity tag");
        for (int c = 0; c < (dimension == 0 ? 3 : 6); ++c) {
          tokens_.next_double("a bounding box coordinate");
        }
        const index_t nb_physicals = tokens_.next_count("a number of physical tags");
        for (index_t p = 0; p < nb_physicals; ++p) {
          const long long physical = tokens_.next_integer("a physical tag");
          if (p == 0) {
            physical_of_entity_[{dimension, tag}] = static_cast<int>(physical);
          }
        }
        if (dimension > 0) {
          const index_t nb_bounding = tokens_.next_count("a number of bounding entities");
          for (index_t b = 0; b < nb_bounding; ++b) {
            tokens_.next_integer("a bounding entity tag");
          }
        }
      }
    }
  }

  void add_node(long long tag, std::size_t line) {
    if (!index_of_node_.emplace(tag, static_cast<index_t>(mesh_.points.size())).second) {
      tokens_.fail(absl::StrCat("node ", tag, " is given twice (line ", line, ")"));
    }
    std::array<double, 3> coordinates{};
    for (double& coordinate : coordinates) {
      coordinate = tokens_.next_double("a node coordinate");
    }
    mesh_.points.emplace_back(coordinates);
  }

  void read_nodes_22() {
    const index_t count = tokens_.next_count("the number of nodes");
    mesh_.points.reserve(tokens_.reservation(count));
    for (index_t n = 0; n < count; ++n) {
      add_node(tokens_.next_integer("a node tag"), tokens_.line());
    }
  }

  void read_nodes_41() {
    const index_t nb_blocks = tokens_.next_count("the number of node blocks");
    mesh_.points.reserve(tokens_.reservation(tokens_.next_count("the number of nodes")));
    tokens_.next_integer("the smallest node tag");
    tokens_.next_integer("the largest node tag");
    std::vector<long long> tags;
    for (index_t block = 0; block < nb_blocks; ++block) {
      const long long dimension = tokens_.next_integer("an entity dimension");
      tokens_.next_integer("an entity tag");
      const long long parametric = tokens_.next_integer("the parametric flag");
      const index_t count = tokens_.next_count("a number of nodes in a block");
      tags.clear();
      for (index_t n = 0; n < count; ++n) {
        tags.push_back(tokens_.next_integer("a node tag"));
      }
      for (const long long tag : tags) {
        add_node(tag, tokens_.line());
        for (long long p = 0; parametric != 0 && p < dimension; ++p) {
          tokens_.next_double("a parametric coordinate");
        }
      }
    }
  }

  index_t node_index(long long tag) {
    const auto found = index_of_node_.find(tag);
    if (found == index_of_node_.end()) {
      tokens_.fail(absl::StrCat("node ", tag, " does not exist"));
    }
    return found->second;
  }

  int checked_node_count(long long type) {
    const int nb_nodes = nodes_of_element_type(type);
    if (nb_nodes == 0) {
      tokens_.fail(absl::StrCat("unknown element type ", type));
    }
    return nb_nodes;
  }

  // Reads the element's nodes and keeps it when it is a triangle or a tetrahedron.
  void read_element_nodes(long long type, int reference) {
    const int nb_nodes = checked_node_count(type);
    std::array<index_t, 4> nodes{};
    for (int n = 0; n < nb_nodes; ++n) {
      const index_t node = node_index(tokens_.next_integer("a node tag"));
      if (n < 4) {
        nodes[n] = node;
      }
    }
    if (type == tetrahedron_type) {
      mesh_.tetrahedra.push_back(nodes);
      mesh_.tetrahedron_regions.push_back(reference);
    } else if (type == triangle_type) {
      mesh_.triangles.push_back({nodes[0], nodes[1], nodes[2]});
      mesh_.triangle_references.push_back(reference);
    }
  }

  void read_elements_22() {
    const index_t count = tokens_.next_count("the number of elements");
    for (index_t e = 0; e < count; ++e) {
      tokens_.next_integer("an element tag");
      const long long type = tokens_.next_integer("an element type");
      checked_node_count(type);
      const index_t nb_tags = tokens_.next_count("a number of element tags");
      int physical = 0;
      for (index_t t = 0; t < nb_tags; ++t) {
        const long long tag = tokens_.next_integer("an element tag");
        if (t == 0) {
          physical = static_cast<int>(tag);
        }
      }
      read_element_nodes(type, physical);
    }
  }

  void read_elements_41() {
    const index_t nb_blocks = tokens_.next_count("the number of element blocks");
    tokens_.next_count("the number of elements");
    tokens_.next_integer("the smallest element tag");
    tokens_.next_integer("the largest element tag");
    for (index_t block = 0; block < nb_blocks; ++block) {
      const int dimension = static_cast<int>(tokens_.next_integer("an entity dimension"));
      const long long entity = tokens_.next_integer("an entity tag");
      const long long type = tokens_.next_integer("an element type");
      checked_node_count(type);
      const index_t count = tokens_.next_count("a number of elements in a block");
      const auto physical = physical_of_entity_.find({dimension, entity});
      const int reference = physical == physical_of_entity_.end() ? 0 : physical->second;
      for (index_t e = 0; e < count; ++e) {
        tokens_.next_integer("an element tag");
        read_element_nodes(type, reference);
      }
    }
  }

  detail::TextTokens tokens_;
  int version_{0};
  ReferencedMeshArrays mesh_;
  absl::flat_hash_map<long long, index_t> index_of_node_;
  absl::flat_hash_map<std::pair<int, long long>, int> physical_of_entity_;
};

// One entity per distinct reference of a dimension, tagged 1, 2, ... in increasing reference.
std::map<int, int> entity_of_reference(const std::vector<int>& references) {
  std::map<int, int> entities;
  for (const int reference : references) {
    entities.emplace(reference, 0);
  }
  int tag = 0;
  for (auto& [reference, entity] : entities) {
    entity = ++tag;
  }
  return entities;
}

void write_entities(std::ostream& file, const std::map<int, int>& entities) {
  for (const auto& [reference, entity] : entities) {
    file << entity << " 0 0 0 0 0 0 ";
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
    blocks += c == 0 || references[c] != references[c - 1] ? 1 : 0;
  }
  return blocks;
}

template <std::size_t N>
void write_element_blocks_41(std::ostream& file, int dimension, int type,
                             const std::vector<std::array<index_t, N>>& cells,
                             const std::vector<int>& references, const std::map<int, int>& entities,
                             std::size_t& element_tag) {
  for (std::size_t first = 0; first < cells.size();) {
    const int reference = references[first];
    std::size_t end = first;
    while (end < cells.size() && references[end] == reference) {
      ++end;
    }
    file << dimension << ' ' << entities.at(reference) << ' ' << type << ' ' << end - first << '\n';
    for (; first < end; ++first) {
      file << ++element_tag;
      for (const index_t vertex : cells[first]) {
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
    file << ++element_tag << ' ' << type << " 2 " << references[c] << ' '
         << entities.at(references[c]);
    for (const index_t vertex : cells[c]) {
      file << ' ' << vertex + 1;
    }
    file << '\n';
  }
}

}  // namespace

ReferencedMeshArrays read_gmsh_mesh(std::string_view path) { return GmshReader{path}.read(); }

void write_gmsh_mesh(const ReferencedMeshArrays& mesh, std::string_view path,
                     std::string_view version) {
  constexpr std::string_view writer_name = "write_gmsh_mesh";
  if (version != "4.1" && version != "2.2") {
    detail::throw_mesh_file_error(absl::StrCat("[", std::string{writer_name}, "] version ",
                                               std::string{version},
                                               ": only 4.1 and 2.2 are written"));
  }
  detail::check_writable(mesh, writer_name);
  for (const std::vector<int>* references :
       {&mesh.tetrahedron_regions, &mesh.triangle_references}) {
    if (std::any_of(references->begin(), references->end(), [](int r) { return r < 0; })) {
      detail::throw_mesh_file_error(
          absl::StrCat("[", std::string{writer_name}, "] ", std::string{path},
                       ": negative references have no gmsh physical group"));
    }
  }
  std::map<int, int> volumes = entity_of_reference(mesh.tetrahedron_regions);
  if (volumes.empty()) {
    volumes.emplace(0, 1);  // the nodes belong to an entity
  }
  const std::map<int, int> surfaces = entity_of_reference(mesh.triangle_references);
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
    file << "$EndEntities\n$Nodes\n1 " << nb_nodes << " 1 " << nb_nodes << "\n3 "
         << volumes.begin()->second << " 0 " << nb_nodes << '\n';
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
    write_element_blocks_41(file, 2, triangle_type, mesh.triangles, mesh.triangle_references,
                            surfaces, element_tag);
    write_element_blocks_41(file, 3, tetrahedron_type, mesh.tetrahedra, mesh.tetrahedron_regions,
                            entity_of_reference(mesh.tetrahedron_regions), element_tag);
  } else {
    file << "$Nodes\n" << nb_nodes << '\n';
    for (std::size_t n = 0; n < nb_nodes; ++n) {
      const Point<3>& point = mesh.points[n];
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
