// talvo: the command-line tool for tetrahedral mesh files. Reports on a mesh, checks it,
// converts it between formats, improves its quality keeping its border, and cuts segments and
// triangles into it. Results go to stdout, errors to stderr.
//
// Exit codes: 0 success; 1 the mesh is inconsistent (check, info) or a cut was not made
// conformal; 2 wrong usage; 3 a file could not be read or written, or an operation failed.
#include <absl/container/flat_hash_map.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "quality_pass.h"
#include "talvo/cutter_solid/cut_along_patch.h"
#include "talvo/cutter_solid/cut_along_path.h"
#include "talvo/basic/tetrahedron_conventions.h"
#include "talvo/cutter_solid/cutter_solid_library.h"
#include "talvo/geometry/measures.h"
#include "talvo/geometry/predicates.h"
#include "talvo/mesh/consistency_check.h"
#include "talvo/mesh/mesh_formats.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"
#include "talvo/modifier_solid/find_containing_tetrahedron.h"
#include "talvo/modifier_solid/tetrahedral_solid_epsilon_modifier.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"
#include "talvo/remesher_solid/mesh_quality.h"
#include "talvo/remesher_solid/remesh.h"

namespace {

using namespace talvo;

constexpr int exit_inconsistent = 1;
constexpr int exit_usage = 2;
constexpr int exit_failure = 3;

// The commands are listed here, in `command_help` and in the table in `main`. A new command needs
// an entry in all three: without one in `command_help`, asking for its help ends in "unknown
// command".
constexpr const char* usage_text = R"(usage: talvo <command> [arguments]

Commands:
  info FILE [--json]      counts, volume, border area, orientation, quality and the
                          consistency verdict (exit 1 when inconsistent)
  check FILE              the consistency checker's verdict (exit 1 when inconsistent)
  convert IN OUT          rewrite IN in the format of OUT's extension, with references
  improve IN OUT          flips, edge swaps and short-edge collapses that raise the worst
                          mean ratio, under the planar border rule (volume and border stay),
                          keeping region interfaces and referenced inner facets (cuts)
  cut IN CUTS OUT         cut the segments and triangles listed in CUTS (by vertex numbers
                          or coordinates) into the mesh
  remesh IN OUT           isotropic remeshing towards a target edge length, border kept
  help [COMMAND]          this text, or the help of one command

Formats by extension: .mesh and .meshb (Medit ASCII and binary), .msh (gmsh 4.1 or 2.2,
ASCII or binary), .vtu (VTK XML: ASCII, base64 or appended data, zlib), .vtk (legacy ASCII),
.node/.ele/.face (TetGen). Exit codes: 0 success, 1 inconsistent mesh or cut not
conformal, 2 wrong usage, 3 unreadable file or failed operation.
)";

// The map is built on the first call and the same object is returned afterwards, so iterators
// taken from separate calls can be compared, as `print_help` does.
const std::map<std::string, std::string>& command_help() {
  static const std::map<std::string, std::string> help{
      {"info",
       "usage: talvo info FILE [--json]\n"
       "Prints the counts of vertices, tetrahedra, border triangles and regions, the volume,\n"
       "the border area, the exact orientation of the tetrahedra in the file, the mean-ratio\n"
       "quality (worst, mean, tetrahedra below 0.1) and the consistency checker's verdict.\n"
       "--json prints the same report as one JSON object. Exit 1 when inconsistent.\n"},
      {"check",
       "usage: talvo check FILE\n"
       "Loads FILE and runs the consistency checker. Prints \"consistent\" (exit 0) or the\n"
       "checker's report (exit 1).\n"},
      {"convert",
       "usage: talvo convert IN OUT [--msh22] [--binary]\n"
       "Writes the mesh of IN to OUT in the format of OUT's extension, with the region of each\n"
       "tetrahedron and the reference of each border triangle. --msh22 writes gmsh 2.2 (ASCII).\n"
       "--binary writes gmsh 4.1 binary for .msh, and for .vtu appended raw data compressed\n"
       "with zlib; .meshb is always Medit binary. Binary inputs are recognised by themselves.\n"},
      {"improve",
       "usage: talvo improve IN OUT\n"
       "Facet flips, edge swaps and collapses of short edges onto one of their ends, each made\n"
       "only when valid, allowed by the planar border rule and raising the worst mean ratio of\n"
       "the tetrahedra it replaces. Inner facets between tetrahedra of different regions, and\n"
       "inner facets with a border reference (the triangles of earlier cuts), are kept: their\n"
       "vertices and edges are protected, and they are neither flipped nor collapsed away, so\n"
       "every region keeps its exact shape. Prints the quality, volume and border area before\n"
       "and after.\n"
       "A progress bar is shown on a terminal.\n"},
      {"cut",
       "usage: talvo cut IN CUTS OUT\n"
       "CUTS is a text file, one cut per line ('#' starts a comment):\n"
       "  segment A B                    the segment between vertices A and B\n"
       "  triangle A B C                 the triangle of vertices A, B, C\n"
       "  segment X Y Z X Y Z            the same with corners given as coordinates\n"
       "  triangle X Y Z X Y Z X Y Z\n"
       "Vertices are numbered from 1 (the first vertex of the input file is 1). Corners given as\n"
       "coordinates are inserted as vertices first (a corner within 1e-6 of a vertex is that\n"
       "vertex); a corner outside the solid stops the command (exit 3) before any change.\n"
       "After the cuts every segment is a chain of mesh edges and every triangle a union of\n"
       "mesh facets; the facets of each cut triangle get a new border reference (one above the\n"
       "largest in use, then the next), which `talvo improve` keeps. Exit 1 when a cut could\n"
       "not be made conformal (the mesh is still written).\n"},
      {"remesh",
       "usage: talvo remesh IN OUT [--length H] [--iterations N] [--feature-angle DEG] [--improve]\n"
       "Splits long edges, collapses short ones, flips and smooths, towards the edge length H\n"
       "(default: the mean edge length of IN), N iterations (default 3). The border keeps its\n"
       "shape; border edges sharper than DEG degrees (default 30) stay. No dihedral angle goes\n"
       "below the input's smallest. Prints the quality report before and after. A progress\n"
       "bar is shown on a terminal. With --improve the sizing is kept: only flips, smoothing\n"
       "and the removal of slivers run, and no vertex is added.\n"},
  };
  return help;
}

// A type of its own lets `main` tell wrong usage (exit 2) from a failed operation (exit 3). It
// derives from std::exception, so its handler has to stand before the general one.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The words after the command, with the options split off.
struct Arguments {
  // `files` keeps the order of the command line, `options` holds the flags that take no value, and
  // `values` maps an option to the text after it, the last one winning when it is repeated.
  std::vector<std::string> files;
  std::vector<std::string> options;
  std::map<std::string, std::string> values;

  // The number after `option`, or `fallback` when the option is not given.
  double number(const std::string& option, double fallback) const {
    const auto found = values.find(option);
    if (found == values.end()) {
      return fallback;
    }
    // std::stod stops at the first character it cannot use, so `end` is compared with the full
    // length: "1.5mm" stops at 3 of 5 characters and is refused. The test for 0 is needed for an
    // empty value, where the lengths would match although nothing was read.
    std::size_t end = 0;
    double value = 0;
    try {
      value = std::stod(found->second, &end);
    } catch (const std::exception&) {
      end = 0;
    }
    if (end != found->second.size() || end == 0) {
      throw UsageError{option + " needs a number, not '" + found->second + "'"};
    }
    return value;
  }

  // Finds only the flags without a value; options that take one are stored in `values` and are
  // looked up through `number`.
  bool has(const std::string& option) const {
    for (const std::string& o : options) {
      if (o == option) return true;
    }
    return false;
  }
};

// Splits the words into files, flags and options with values. Any word that cannot be placed, or a
// wrong number of files, throws UsageError, so a command that gets a result can index `files` up
// to `nb_files` - 1 without testing.
Arguments parse_arguments(int argc, char** argv, const std::string& command, std::size_t nb_files,
                          const std::vector<std::string>& allowed_options,
                          const std::vector<std::string>& value_options = {}) {
  Arguments arguments;
  // Starts at 2 because argv[0] is the program and argv[1] the command.
  for (int i = 2; i < argc; ++i) {
    const std::string word = argv[i];
    if (std::find(value_options.begin(), value_options.end(), word) != value_options.end()) {
      if (i + 1 == argc) {
        throw UsageError{"talvo " + command + ": " + word + " needs a value"};
      }
      // The next word is taken whatever it looks like, so "--length -1" arrives as the value -1
      // instead of failing as an unknown option.
      arguments.values[word] = argv[++i];
    } else if (word.size() > 1 && word[0] == '-') {
      bool known = false;
      for (const std::string& allowed : allowed_options) {
        known = known || allowed == word;
      }
      if (!known) {
        throw UsageError{"talvo " + command + ": unknown option " + word};
      }
      arguments.options.push_back(word);
    } else {
      // A lone "-" also lands here, since the option test asks for more than one character.
      arguments.files.push_back(word);
    }
  }
  if (arguments.files.size() != nb_files) {
    throw UsageError{"talvo " + command + ": expected " + std::to_string(nb_files) +
                     " file argument(s), got " + std::to_string(arguments.files.size())};
  }
  return arguments;
}

// A solid loaded from a file with its reference attributes.
struct LoadedSolid {
  // `references` and `kept_facets` hold identifiers of attributes stored in this solid, so they
  // mean nothing without it and the three travel together.
  TetrahedralSolid<3> solid;
  SolidReferenceAttributes references;
  // An int facet attribute, 1 on the facets a pass keeps (region interfaces, earlier cuts): the
  // region repair does not spread across them. None when nothing is kept.
  std::optional<uuid> kept_facets;
  // How the tetrahedra are oriented in the file itself, counted before loading turns the negative
  // ones around.
  index_t file_positive{0};
  index_t file_negative{0};
  index_t file_flat{0};
};

// Reads the file twice: once as plain arrays to count the signs as written, then as a solid. The
// solid could not give these counts, because its tetrahedra have already been turned. The counters
// are added to, not reset, so `loaded` should be fresh.
void load(const std::string& path, LoadedSolid& loaded) {
  const ReferencedMeshArrays file = read_mesh_file(path);
  for (const auto& t : file.tetrahedra) {
    switch (tetrahedron_volume_sign(
        Tetrahedron{file.points[t[0]], file.points[t[1]], file.points[t[2]], file.points[t[3]]})) {
      case SIDE::positive: ++loaded.file_positive; break;
      case SIDE::negative: ++loaded.file_negative; break;
      case SIDE::zero: ++loaded.file_flat; break;
    }
  }
  loaded.references = read_solid(path, loaded.solid);
}

struct Measures {
  index_t nb_tetrahedra{0};
  index_t nb_border_triangles{0};
  double volume{0};
  double border_area{0};
  // Starts at the mean ratio of a regular tetrahedron, the top of the scale, so that the minimum
  // taken over the tetrahedra replaces it.
  double worst_quality{1};
  double mean_quality{0};
  index_t poor_tetrahedra{0};  // mean ratio below 0.1
};

// An empty `alive` measures all tetrahedra. A filter is needed between the operations of a
// modifier and its `clean`, while the solid still holds tetrahedra that have been replaced and
// would be counted as well.
Measures measure(const TetrahedralSolid<3>& solid, const std::function<bool(index_t)>& alive = {}) {
  Measures measures;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    if (alive && !alive(t)) {
      continue;
    }
    const Tetrahedron tetrahedron = solid.tetrahedron(t);
    ++measures.nb_tetrahedra;
    measures.volume += tetrahedron_volume(tetrahedron);
    const double quality = tetrahedron_mean_ratio(tetrahedron);
    measures.worst_quality = std::min(measures.worst_quality, quality);
    // Holds the sum of the qualities until it is divided by the count after the loop.
    measures.mean_quality += quality;
    measures.poor_tetrahedra += quality < 0.1 ? 1 : 0;
    // A border facet belongs to one tetrahedron, so each is counted once without any bookkeeping.
    for (const PolyhedronFacet& facet : solid.polyhedron_facets_on_border(t)) {
      ++measures.nb_border_triangles;
      measures.border_area += triangle_area(solid.triangle(facet));
    }
  }
  if (measures.nb_tetrahedra > 0) {
    measures.mean_quality /= measures.nb_tetrahedra;
  } else {
    // The starting value 1 would otherwise report an empty mesh as perfect.
    measures.worst_quality = 0;
  }
  return measures;
}

// A backslash has to be escaped along with the quote, or a reader would take it as the start of an
// escape: C:\new becomes "C:\\new". A line break may not stand raw inside a JSON string and is
// written as two characters.
std::string json_string(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (c == '\n') {
      quoted += "\\n";
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

// Everything is loaded and measured before the first output, so a file that cannot be read leaves
// no half-printed report. Both output forms print from the same values, and the exit code follows
// the consistency verdict in either form.
int run_info(int argc, char** argv) {
  const Arguments arguments = parse_arguments(argc, argv, "info", 1, {"--json"});
  LoadedSolid loaded;
  load(arguments.files[0], loaded);
  const TetrahedralSolid<3>& solid = loaded.solid;
  const Measures measures = measure(solid);
  const ReferencedMeshArrays arrays = solid_mesh_arrays(solid, {}, &loaded.references);
  // An ordered map, so the regions are printed by increasing number.
  std::map<int, index_t> regions;
  for (const int region : arrays.tetrahedron_regions) {
    ++regions[region];
  }
  const std::string report = check_solid_consistency(solid);
  // The second argument is the target edge length. It is 0 here because the share of edges near a
  // target, which depends on it, is not printed by this command.
  const MeshQuality quality = measure_mesh_quality(solid, 0);
  // The precision stays set on std::cout until it is changed, so it covers all the numbers of the
  // JSON form and the volume and area of the text form, which then drops to 4 digits.
  std::cout << std::setprecision(12);
  if (arguments.has("--json")) {
    std::cout << "{\"file\": " << json_string(arguments.files[0])
              << ", \"vertices\": " << solid.nb_vertices()
              << ", \"tetrahedra\": " << measures.nb_tetrahedra
              << ", \"border_triangles\": " << measures.nb_border_triangles << ", \"regions\": {";
    const char* separator = "";
    for (const auto& [region, count] : regions) {
      // The region number is quoted because the keys of a JSON object must be strings. The
      // separator is empty the first time, so commas stand only between entries.
      std::cout << separator << "\"" << region << "\": " << count;
      separator = ", ";
    }
    std::cout << "}, \"volume\": " << measures.volume
              << ", \"border_area\": " << measures.border_area
              << ", \"orientation_in_file\": {\"positive\": " << loaded.file_positive
              << ", \"negative\": " << loaded.file_negative << ", \"flat\": " << loaded.file_flat
              << "}, \"quality\": {\"worst_mean_ratio\": " << measures.worst_quality
              << ", \"mean_mean_ratio\": " << measures.mean_quality
              << ", \"below_0_1\": " << measures.poor_tetrahedra
              << ", \"min_dihedral_angle\": " << quality.min_dihedral_angle
              << ", \"mean_min_dihedral_angle\": " << quality.mean_min_dihedral_angle
              << ", \"share_below_10_degrees\": " << quality.share_below_10_degrees
              << ", \"edges\": " << quality.nb_edges
              << ", \"mean_edge_length\": " << quality.mean_edge_length
              << "}, \"consistent\": " << (report.empty() ? "true" : "false")
              << ", \"consistency_report\": " << json_string(report) << "}\n";
  } else {
    std::cout << arguments.files[0] << ":\n"
              << "  " << solid.nb_vertices() << " vertices, " << measures.nb_tetrahedra
              << " tetrahedra, " << measures.nb_border_triangles << " border triangles, "
              << regions.size() << " region(s)";
    // The first separator doubles as the opening parenthesis. The closing one below therefore
    // depends on there being at least one region.
    const char* separator = " (";
    for (const auto& [region, count] : regions) {
      std::cout << separator << region << ": " << count;
      separator = ", ";
    }
    std::cout << (regions.empty() ? "" : ")") << "\n"
              << "  volume " << measures.volume << ", border area " << measures.border_area << "\n"
              << "  orientation in the file (exact signs): " << loaded.file_positive
              << " positive, " << loaded.file_negative << " negative, " << loaded.file_flat
              << " flat (negative ones are turned around on loading)\n"
              << std::setprecision(4) << "  mean-ratio quality: worst " << measures.worst_quality
              << ", mean " << measures.mean_quality << ", " << measures.poor_tetrahedra
              << " below 0.1\n"
              << "  dihedral angles: smallest " << quality.min_dihedral_angle
              << " degrees, mean of each tetrahedron's smallest " << quality.mean_min_dihedral_angle
              << ", " << 100 * quality.share_below_10_degrees << "% of tetrahedra below 10\n"
              << "  " << quality.nb_edges << " edges, mean length " << quality.mean_edge_length
              << "\n"
              << "  consistency: " << (report.empty() ? "ok" : report) << "\n";
  }
  return report.empty() ? 0 : exit_inconsistent;
}

// An empty report means consistent. A file that cannot be read throws in `load` and becomes exit
// code 3 in `main`, so exit code 1 is left for a mesh that was read and found inconsistent.
int run_check(int argc, char** argv) {
  const Arguments arguments = parse_arguments(argc, argv, "check", 1, {});
  LoadedSolid loaded;
  load(arguments.files[0], loaded);
  const std::string report = check_solid_consistency(loaded.solid);
  if (report.empty()) {
    std::cout << arguments.files[0] << ": consistent\n";
    return 0;
  }
  std::cout << arguments.files[0] << ": inconsistent\n" << report << "\n";
  return exit_inconsistent;
}

int run_convert(int argc, char** argv) {
  const Arguments arguments = parse_arguments(argc, argv, "convert", 2, {"--msh22", "--binary"});
  MeshFileFormat format = mesh_file_format(arguments.files[1]);  // before reading: fail early
  // Through a solid: tetrahedra come out positive and the border triangles are all there, also
  // from a file that lists none.
  LoadedSolid loaded;
  load(arguments.files[0], loaded);
  const ReferencedMeshArrays mesh = solid_mesh_arrays(loaded.solid, {}, &loaded.references);
  // Handled before --binary because it changes `format`: with both options the format is already
  // gmsh 2.2, which the --binary test refuses, so the combination is a usage error.
  if (arguments.has("--msh22")) {
    if (format != MeshFileFormat::gmsh41) {
      throw UsageError{"talvo convert: --msh22 needs an output ending in .msh"};
    }
    format = MeshFileFormat::gmsh22;
  }
  MeshWriteOptions options;
  if (arguments.has("--binary")) {
    if (format != MeshFileFormat::gmsh41 && format != MeshFileFormat::vtu &&
        format != MeshFileFormat::medit_binary) {
      throw UsageError{"talvo convert: --binary writes .msh (4.1), .vtu or .meshb"};
    }
    options.binary = true;
  }
  // The format is passed explicitly because the extension alone cannot tell gmsh 2.2 from 4.1.
  write_mesh_file(mesh, arguments.files[1], format, options);
  std::cout << arguments.files[0] << " -> " << arguments.files[1] << ": " << mesh.points.size()
            << " vertices, " << mesh.tetrahedra.size() << " tetrahedra, " << mesh.triangles.size()
            << " triangles\n";
  return 0;
}

// A progress bar on stderr when it is a terminal; nothing when piped.
class ProgressBar {
 public:
  // The terminal test is made once, at construction. It looks at stderr, where the bar is drawn,
  // so redirecting stdout to a file does not hide the bar.
  ProgressBar() : enabled_(isatty(STDERR_FILENO) != 0) {}
  // Wipes the bar also when an operation throws, so the error message printed by `main` starts on
  // an empty line.
  ~ProgressBar() { finish(); }

  void operator()(const std::string& what, index_t done, index_t total) {
    // A total of 0 would divide by zero below.
    if (!enabled_ || total == 0) {
      return;
    }
    const int width = 30;
    // With 1025 of 3000, 30 * 1025 / 3000 = 10.25 gives 10 filled cells and the percentage reads
    // 34. `done` must not exceed `total`, because `width - filled` is used as a string length.
    const int filled = static_cast<int>(static_cast<double>(width) * done / total);
    // The carriage return goes back to the start of the line, so each call draws over the last
    // one. The label is padded to 12 characters to keep the bar from shifting between passes.
    std::cerr << "\r  " << std::left << std::setw(12) << what << " [" << std::string(filled, '#')
              << std::string(width - filled, ' ') << "] " << std::setw(3)
              << static_cast<int>(100.0 * done / total) << "%" << std::flush;
    shown_ = true;
  }

  void finish() {
    if (shown_) {
      // For labels of up to 12 characters the drawn line is 52 characters long, so 60 blanks cover
      // it. A longer label could leave a remainder on the screen.
      std::cerr << "\r" << std::string(60, ' ') << "\r" << std::flush;
      // Makes a second call do nothing, such as the destructor's after an explicit `finish`.
      shown_ = false;
    }
  }

 private:
  bool enabled_;
  bool shown_{false};
};

void print_tally(const std::string& kind, const tools::OperationTally& tally) {
  std::cout << "  " << kind << ": " << tally.applied << " applied, " << tally.invalid
            << " invalid, " << tally.refused_by_border << " refused by the protections, "
            << tally.not_improving << " not improving\n";
}

// Volume and border area get 12 digits because they are expected to stay the same, and a small
// drift would be lost in fewer. The ratios are meant to change and read well with 4.
void print_change(const Measures& before, const Measures& after) {
  std::cout << std::setprecision(12) << "  volume " << before.volume << " -> " << after.volume
            << ", border area " << before.border_area << " -> " << after.border_area << "\n"
            << std::setprecision(4) << "  worst mean ratio " << before.worst_quality << " -> "
            << after.worst_quality << ", mean " << before.mean_quality << " -> "
            << after.mean_quality << ", tetrahedra " << before.nb_tetrahedra << " -> "
            << after.nb_tetrahedra << "\n";
}

// The operations give the tetrahedra and facets they create default references (0) where they
// cannot tell which parent to copy. When the input had no 0 among its regions (or border
// references), each such element takes the reference of a neighbour: a region across a facet, a
// border reference across a border edge from a coplanar border facet, never across a kept facet.
// Exact while the operations keep regions apart and the border planar: the planar border rule
// keeps the border, and keeping the interfaces keeps every operation inside one region.
void restore_references(LoadedSolid& loaded, bool regions_complete, bool border_complete) {
  const TetrahedralSolid<3>& solid = loaded.solid;
  // When the input itself used region 0, a 0 may be genuine and cannot be told from a default, so
  // the regions are left as they are.
  if (regions_complete) {
    const auto regions =
        solid.polyhedron_attribute_manager().find_attribute<int>(loaded.references.region);
    // The fill starts from all tetrahedra that have a region and spreads outwards to those that
    // have none.
    std::vector<index_t> front;
    for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
      if (regions->value(t) != 0) front.push_back(t);
    }
    // Stays null when nothing was marked or the facets are not stored. `is_kept` then answers
    // false for each facet and the fill is free to cross it.
    std::shared_ptr<VariableAttribute<int>> kept;
    if (loaded.kept_facets && solid.are_facets_enabled()) {
      kept = solid.facets().facet_attribute_manager().find_attribute<int>(*loaded.kept_facets);
    }
    const auto is_kept = [&](const PolyhedronFacet& facet) {
      if (!kept) return false;
      const PolyhedronFacetVertices v = solid.polyhedron_facet_vertices(facet);
      // The facet is looked up by its three vertices. One without an entry in the facet store
      // cannot carry the mark and counts as not kept.
      const std::optional<index_t> id = solid.facets().facet_from_vertices({v[0], v[1], v[2]});
      return id && kept->value(*id) != 0;
    };
    while (!front.empty()) {
      const index_t t = front.back();
      front.pop_back();
      for (local_index_t f = 0; f < 4; ++f) {
        const std::optional<index_t> across = solid.polyhedron_adjacent({t, f});
        // A neighbour gets its region at the moment it is pushed and is no longer 0 afterwards, so
        // it cannot be pushed again and the loop ends. Along a chain with regions 3, 0, 0 the
        // result is 3, 3, 3. A tetrahedron reachable only across kept facets keeps its 0.
        if (across && regions->value(*across) == 0 && !is_kept({t, f})) {
          regions->set_value(*across, regions->value(t));
          front.push_back(*across);
        }
      }
    }
  }
  // As with the regions, a 0 that was already in the input may be genuine, so the border is then
  // left alone. The references live in the facet store, so there is nothing to repair without it.
  if (!border_complete || !solid.are_facets_enabled()) {
    return;
  }
  const auto references = solid.facets().facet_attribute_manager().find_attribute<int>(
      loaded.references.border_reference);
  struct BorderFacet {
    index_t facet;
    Vector<3> normal;
  };
  // Keyed by the sorted vertex pair, so that the facets on both sides of a border edge end up in
  // the same list although they run along it in opposite directions.
  absl::flat_hash_map<std::array<index_t, 2>, std::vector<BorderFacet>> facets_of_edge;
  std::vector<std::pair<index_t, std::array<index_t, 3>>> border;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    for (const PolyhedronFacet& facet : solid.polyhedron_facets_on_border(t)) {
      const PolyhedronFacetVertices v = solid.polyhedron_facet_vertices(facet);
      const std::array<index_t, 3> corners{v[0], v[1], v[2]};
      const std::optional<index_t> id = solid.facets().facet_from_vertices(corners);
      const std::optional<Vector<3>> normal = solid.polyhedron_facet_normal(facet);
      // A facet without an identifier or a normal is left out of both tables, so it neither gives
      // nor takes a reference.
      if (!id || !normal) continue;
      border.emplace_back(*id, corners);
      for (int e = 0; e < 3; ++e) {
        std::array<index_t, 2> edge{corners[e], corners[(e + 1) % 3]};
        std::sort(edge.begin(), edge.end());
        facets_of_edge[edge].push_back({*id, *normal});
      }
    }
  }
  bool changed = true;
  // Ends because `changed` is set only when a reference of 0 is replaced by another value, so each
  // further round has at least one 0 less to deal with.
  while (changed) {  // a few rounds: each spreads references one facet further
    changed = false;
    for (const auto& [id, corners] : border) {
      if (references->value(id) != 0) continue;
      for (int e = 0; e < 3 && references->value(id) == 0; ++e) {
        std::array<index_t, 2> edge{corners[e], corners[(e + 1) % 3]};
        std::sort(edge.begin(), edge.end());
        const std::vector<BorderFacet>& around = facets_of_edge[edge];
        // `self` is always found: a facet in `border` was entered under its three edges at the
        // same time, with the same sorted keys, so it can be dereferenced without a test.
        const auto self = std::find_if(around.begin(), around.end(),
                                       [&](const BorderFacet& b) { return b.facet == id; });
        for (const BorderFacet& other : around) {
          // For unit normals the bound allows an angle of about 0.0026 degrees. References thus
          // spread within one plane of the border but not around a sharp edge onto the next face,
          // which may have a reference of its own.
          if (other.facet != id && references->value(other.facet) != 0 &&
              other.normal.dot(self->normal) > 1 - 1e-9) {
            references->set_value(id, references->value(other.facet));
            changed = true;
            break;
          }
        }
      }
    }
  }
}

// Whether no tetrahedron has region 0, and whether no border triangle has reference 0.
std::pair<bool, bool> references_complete(const LoadedSolid& loaded) {
  // Has to be asked before any operation: afterwards the default zeros of new elements would make
  // the answer false and switch the repair off.
  const ReferencedMeshArrays arrays = solid_mesh_arrays(loaded.solid, {}, &loaded.references);
  const auto no_zero = [](const std::vector<int>& values) {
    // An empty list does not count as complete, as it holds no reference that could be spread.
    return !values.empty() && std::find(values.begin(), values.end(), 0) == values.end();
  };
  return {no_zero(arrays.tetrahedron_regions), no_zero(arrays.triangle_references)};
}

// Cleans, checks and writes the modified solid; returns whether it is consistent.
bool clean_check_and_write(LoadedSolid& loaded, TetrahedralSolidModifier& modifier,
                           const std::string& path, std::pair<bool, bool> complete) {
  // `clean` goes first because the repair, the checker and the writer take the solid as a whole,
  // without asking which tetrahedra are still active.
  modifier.clean();
  restore_references(loaded, complete.first, complete.second);
  const std::string report = check_solid_consistency(loaded.solid);
  std::cout << "  consistency after clean: " << (report.empty() ? "ok" : report) << "\n";
  // The file is written even when the checker found problems, so the result can be looked at. The
  // caller turns the returned false into exit code 1.
  write_solid(loaded.solid, path, {}, &loaded.references);
  std::cout << "  written to " << path << "\n";
  return report.empty();
}

// The inner facets the improvement keeps: those between tetrahedra of different regions, and
// those carrying a border reference (earlier cuts, interfaces the file lists). They are also
// marked in a facet attribute, so that the region repair does not spread across them.
tools::KeptFacets mark_kept_facets(LoadedSolid& loaded) {
  // Must run on the solid as loaded, before a modifier changes it, so that interfaces and
  // references are still those of the file. It uses the facet store without asking whether it is
  // enabled, so the loaded solid has to have one.
  TetrahedralSolid<3>& solid = loaded.solid;
  const auto regions =
      solid.polyhedron_attribute_manager().find_attribute<int>(loaded.references.region);
  AttributeManager& facet_attributes = solid.facets().facet_attribute_manager();
  const auto references = facet_attributes.find_attribute<int>(loaded.references.border_reference);
  tools::KeptFacets kept;
  std::vector<index_t> kept_ids;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    for (local_index_t f = 0; f < 4; ++f) {
      const std::optional<index_t> across = solid.polyhedron_adjacent({t, f});
      // Skips the border and takes each inner facet once, from the tetrahedron with the lower
      // number.
      if (!across || *across < t) {
        continue;
      }
      const PolyhedronFacetVertices v = solid.polyhedron_facet_vertices({t, f});
      const std::optional<index_t> id = solid.facets().facet_from_vertices({v[0], v[1], v[2]});
      // Either reason is enough: a facet between regions 1 and 2 is kept without any reference,
      // and one with reference 5 inside a single region is kept as a cut.
      if (regions->value(t) != regions->value(*across) || (id && references->value(*id) != 0)) {
        kept.push_back({v[0], v[1], v[2]});
        // A facet without an identifier is still protected during the pass, which goes by
        // vertices, but it cannot carry the mark for the later repair.
        if (id) kept_ids.push_back(*id);
      }
    }
  }
  // The attribute is created only when there is something to mark; otherwise `kept_facets` stays
  // empty and the repair does no lookups. The default of 0 leaves the facets outside the list
  // unmarked.
  if (!kept.empty()) {
    uuid marker;
    facet_attributes.create_attribute<int>(marker, "kept", 0);
    const auto values = facet_attributes.find_attribute<int>(marker);
    for (const index_t id : kept_ids) {
      values->set_value(id, 1);
    }
    loaded.kept_facets = marker;
  }
  return kept;
}

int run_improve(int argc, char** argv) {
  const Arguments arguments = parse_arguments(argc, argv, "improve", 2, {});
  // Called for its check alone; the result is not needed, because the writer works out the format
  // from the path again.
  mesh_file_format(arguments.files[1]);  // refuse an unknown output before working
  LoadedSolid loaded;
  load(arguments.files[0], loaded);
  // The completeness of the references and the kept facets both describe the input, so they are
  // taken before the modifier does anything.
  const std::pair<bool, bool> complete = references_complete(loaded);
  const tools::KeptFacets kept = mark_kept_facets(loaded);
  TetrahedralSolidBuilder<3> builder{loaded.solid};
  TetrahedralSolidModifier modifier{loaded.solid, builder};
  // Needs no filter: nothing has been replaced yet, so all tetrahedra of the solid count.
  const Measures before = measure(loaded.solid);
  tools::QualityPassReport report;
  {
    // The block ends the bar's life before the results are printed, so the bar is wiped from the
    // terminal and does not mix with them.
    ProgressBar progress;
    report = tools::run_quality_pass(
        modifier,
        [&](const std::string& what, index_t done, index_t total) { progress(what, done, total); },
        kept);
  }
  std::cout << arguments.files[0] << ": quality pass under the planar border rule, keeping "
            << kept.size() << " inner facets (region interfaces and referenced facets)\n";
  print_tally("facet flips (2-3)", report.flips);
  print_tally("edge swaps", report.edge_swaps);
  print_tally("collapses of edges shorter than " + std::to_string(report.short_edge_length),
              report.collapses);
  // The second measurement comes before `clean`, when replaced tetrahedra are still in the solid,
  // so it has to skip the inactive ones.
  print_change(before,
               measure(loaded.solid, [&](index_t t) { return modifier.is_tetrahedron_active(t); }));
  return clean_check_and_write(loaded, modifier, arguments.files[1], complete) ? 0
                                                                               : exit_inconsistent;
}

// The switch has no default, which lets a compiler point out a pass kind added later without a
// label. The last return is reached only for a value outside the listed kinds.
const char* remesh_pass_label(RemeshPassKind kind) {
  switch (kind) {
    case RemeshPassKind::split: return "split";
    case RemeshPassKind::collapse: return "collapse";
    case RemeshPassKind::flip: return "flip";
    case RemeshPassKind::smooth: return "smooth";
    case RemeshPassKind::sliver: return "sliver";
  }
  return "";
}

// The share of edges in the band depends on the target length h given to `measure_mesh_quality`,
// so the lines before and after can be compared only when both were measured with the same h.
// Shares are fractions and are printed as percentages.
void print_quality(const std::string& when, const MeshQuality& quality) {
  std::cout << std::setprecision(4) << "  " << when << ": " << quality.nb_tetrahedra
            << " tetrahedra, smallest dihedral angle " << quality.min_dihedral_angle << " degrees, "
            << 100 * quality.share_below_10_degrees << "% below 10, worst mean ratio "
            << quality.min_mean_ratio << ", mean " << quality.mean_mean_ratio << ", "
            << 100 * quality.share_edges_in_band << "% of edges within [0.8 h, 4/3 h]\n";
}

int run_remesh(int argc, char** argv) {
  const Arguments arguments =
      parse_arguments(argc, argv, "remesh", 2, {"--improve"},
                      {"--length", "--iterations", "--feature-angle"});
  mesh_file_format(arguments.files[1]);
  const double length = arguments.number("--length", 0);  // 0: the mean edge length
  if (length < 0) {
    throw UsageError{"talvo remesh: --length must be positive"};
  }
  RemeshOptions options;
  const double iterations = arguments.number("--iterations", 3);
  // The range is tested first so that the cast never sees a number too large for index_t. The cast
  // then finds fractions: 2.5 becomes 2, differs from the input and is refused.
  if (iterations < 1 || iterations > 100 || iterations != static_cast<index_t>(iterations)) {
    throw UsageError{"talvo remesh: --iterations takes a whole number from 1 to 100"};
  }
  options.iterations = static_cast<index_t>(iterations);
  // The default already in RemeshOptions serves as the fallback, so it is not repeated here.
  options.feature_angle = arguments.number("--feature-angle", options.feature_angle);
  if (arguments.has("--improve")) {
    options.mode = RemeshMode::improve;
  }
  LoadedSolid loaded;
  load(arguments.files[0], loaded);
  // The mean is taken from the input before any operation. A length of 0, given or by default,
  // selects it.
  options.target_edge_length = length > 0 ? length : mean_edge_length(loaded.solid);
  // Regions, their interfaces and the surface references of the file are kept.
  options.region_attribute = loaded.references.region;
  options.surface_reference_attribute = loaded.references.border_reference;
  const Measures before = measure(loaded.solid);
  if (options.mode == RemeshMode::improve) {
    std::cout << arguments.files[0] << ": improving, sizing kept, " << options.iterations
              << " iteration(s)\n";
  } else {
    std::cout << arguments.files[0] << ": remeshing towards edge length " << std::setprecision(6)
              << options.target_edge_length << ", " << options.iterations << " iteration(s)\n";
  }
  // Measured against the final target length, which is why it comes after the options are
  // complete.
  print_quality("before", measure_mesh_quality(loaded.solid, options.target_edge_length));
  // Taken before `remesh`, whose new elements may carry default zeros that would hide whether the
  // input had any.
  const std::pair<bool, bool> complete = references_complete(loaded);
  TetrahedralSolidBuilder<3> builder{loaded.solid};
  RemeshStatistics statistics;
  {
    ProgressBar progress;
    // The callback refers to the bar of this block, so it must not be called once the block has
    // ended. `options` lives on after it, but the code below reads only the target length and the
    // mode-independent results.
    options.progress = [&](const RemeshProgress& where) {
      progress(remesh_pass_label(where.pass), where.done, where.total);
    };
    statistics = remesh(loaded.solid, builder, options);
  }
  for (const RemeshPassStatistics& pass : statistics.passes) {
    std::cout << "  iteration " << pass.iteration << " " << remesh_pass_label(pass.pass) << ": "
              << pass.applied << " of " << pass.candidates << " applied, "
              << pass.refused_by_constraints << " refused by the protections, "
              << pass.refused_by_validity << " by validity, " << pass.refused_by_quality
              << " by quality\n";
  }
  // No modifier is held here, so there is no `clean` before the repair as in
  // `clean_check_and_write`: the solid is taken as `remesh` leaves it, and the measurements below
  // count all its tetrahedra.
  restore_references(loaded, complete.first, complete.second);
  print_quality("after", measure_mesh_quality(loaded.solid, options.target_edge_length));
  print_change(before, measure(loaded.solid));
  const std::string report = check_solid_consistency(loaded.solid);
  std::cout << "  consistency: " << (report.empty() ? "ok" : report) << "\n";
  // Written before the verdict is turned into the exit code, so an inconsistent result also
  // reaches the disk.
  write_solid(loaded.solid, arguments.files[1], {}, &loaded.references);
  std::cout << "  written to " << arguments.files[1] << "\n";
  return report.empty() ? 0 : exit_inconsistent;
}

// One line of a cut file: its corners by vertex number or by coordinates.
struct Cut {
  // Just one of the two lists is filled for a cut, depending on how many numbers its line holds,
  // and `run_cut` brings both forms together into one list of current vertices.
  std::vector<index_t> vertices;  // 2 for a segment, 3 for a triangle; 0-based
  std::vector<Point<3>> points;   // the same corners given as coordinates
  // Counted from 1 in the cut file and used in messages.
  std::size_t line{0};
};

// Parses the whole file before the first cut is made, so a mistake on the last line stops the
// command with nothing changed. Vertex numbers are checked against the count of the loaded mesh,
// so a line cannot name a vertex that an earlier cut adds.
std::vector<Cut> read_cuts(const std::string& path, index_t nb_vertices) {
  std::ifstream file{path};
  if (!file) {
    throw std::runtime_error{"cannot open cut file '" + path + "'"};
  }
  std::vector<Cut> cuts;
  std::string line;
  // Blank and comment lines are counted too, so the number in a message is the one an editor
  // shows.
  for (std::size_t number = 1; std::getline(file, line); ++number) {
    // Without a '#' `find` returns npos and the whole line is kept.
    line = line.substr(0, line.find('#'));
    std::istringstream words{line};
    std::string kind;
    if (!(words >> kind)) {
      continue;
    }
    // The value 0 marks a word that is neither of the two kinds and is reported just below.
    const std::size_t nb_corners = kind == "segment" ? 2 : kind == "triangle" ? 3 : 0;
    const std::string where = path + " line " + std::to_string(number) + ": ";
    if (nb_corners == 0) {
      throw std::runtime_error{where + "unknown cut '" + kind + "' (segment or triangle)"};
    }
    std::vector<std::string> values;
    for (std::string value; words >> value;) {
      values.push_back(value);
    }
    Cut cut;
    cut.line = number;
    const auto parse = [&](const std::string& text, auto& value) {
      std::istringstream in{text};
      // The end-of-text test refuses input that is a number only at its start: "12x" leaves the x
      // unread, and "1.5" read as a vertex number stops at the point.
      if (!(in >> value) || !in.eof()) {
        throw std::runtime_error{where + "cannot read a number from '" + text + "'"};
      }
    };
    // The count of numbers selects the form: a segment has 2 vertex numbers or 6 coordinates, a
    // triangle 3 or 9, so the two forms of one kind cannot be confused.
    if (values.size() == nb_corners) {
      for (const std::string& value : values) {
        // Signed and wide, so that 0 and negative numbers are reported as vertices that do not
        // exist instead of wrapping round to large valid-looking ones.
        long long vertex = 0;
        parse(value, vertex);
        if (vertex < 1 || vertex > static_cast<long long>(nb_vertices)) {
          throw std::runtime_error{where + "vertex " + std::to_string(vertex) +
                                   " does not exist (" + std::to_string(nb_vertices) +
                                   " vertices)"};
        }
        // The file counts vertices from 1 and the solid from 0: vertex 1 becomes index 0.
        cut.vertices.push_back(static_cast<index_t>(vertex - 1));
      }
    } else if (values.size() == 3 * nb_corners) {
      for (std::size_t c = 0; c < nb_corners; ++c) {
        std::array<double, 3> xyz{};
        for (std::size_t axis = 0; axis < 3; ++axis) {
          // The coordinates follow each other corner by corner, so the y of the second corner is
          // values[3 * 1 + 1], the fifth number.
          parse(values[3 * c + axis], xyz[axis]);
          if (!std::isfinite(xyz[axis])) {
            throw std::runtime_error{where + "coordinate '" + values[3 * c + axis] +
                                     "' is not finite"};
          }
        }
        cut.points.emplace_back(xyz);
      }
    } else {
      throw std::runtime_error{where + "a " + kind + " needs " + std::to_string(nb_corners) +
                               " vertex numbers or " + std::to_string(3 * nb_corners) +
                               " coordinates"};
    }
    cuts.push_back(cut);
  }
  return cuts;
}

std::string point_text(const Point<3>& point) {
  // A stream of its own keeps the precision set here from leaking into std::cout or std::cerr.
  std::ostringstream text;
  text << std::setprecision(12) << "(" << point.value(0) << ", " << point.value(1) << ", "
       << point.value(2) << ")";
  return text.str();
}

// The tetrahedron containing `point` and where the point lies in it, or no value when the point
// is outside the solid.
std::optional<std::pair<index_t, POSITION>> locate(const Point<3>& point,
                                                   const TetrahedralSolid<3>& solid,
                                                   const TetrahedralSolidModifier& modifier,
                                                   index_t start) {
  // The search begins at tetrahedron `start`. What it returns is a candidate, and the position
  // test below has the last word on whether the point is in the solid.
  const std::optional<index_t> found =
      detail::find_containing_tetrahedron(point, solid, modifier, start);
  if (!found) {
    return std::nullopt;
  }
  const POSITION position = point_tetrahedron_position(point, solid.tetrahedron(*found));
  if (position == POSITION::outside) {  // a candidate just outside the border
    return std::nullopt;
  }
  return std::pair{*found, position};
}

// The facets of a cut triangle get a border reference of their own, so that later passes (the
// improvement) keep the cut and the written file lists it.
void mark_patch(LoadedSolid& loaded, const CutAlongPatchInfo& patch, int reference) {
  // Takes the facets from the mappings of the finished cut, where `new_element` is the facet the
  // cut produced. A facet that already had a reference gets the new one in its place.
  const auto references = loaded.solid.facets().facet_attribute_manager().find_attribute<int>(
      loaded.references.border_reference);
  for (const MultiMapping<index_t>& facet : patch.patch_facets) {
    references->set_value(facet.new_element, reference);
  }
}

// Works in three stages: read and check the whole input, locate all given points, then make the
// cuts one after the other on the changing mesh. Only the last stage modifies the geometry, so
// errors found in the first two leave nothing half done.
int run_cut(int argc, char** argv) {
  const Arguments arguments = parse_arguments(argc, argv, "cut", 3, {});
  mesh_file_format(arguments.files[2]);
  LoadedSolid loaded;
  load(arguments.files[0], loaded);
  const std::vector<Cut> cuts = read_cuts(arguments.files[1], loaded.solid.nb_vertices());
  loaded.solid.enable_edges();
  const std::pair<bool, bool> complete = references_complete(loaded);
  // Starts at 1 because 0 stands for no reference. With 0, 2 and 5 in use the first cut triangle
  // gets 6 and the next one 7.
  int next_reference = 1;
  for (const int reference : solid_mesh_arrays(loaded.solid, {}, &loaded.references)
                                 .triangle_references) {
    next_reference = std::max(next_reference, reference + 1);
  }
  TetrahedralSolidBuilder<3> builder{loaded.solid};
  TetrahedralSolidEpsilonModifier modifier{loaded.solid, builder};
  // Every point is located before anything changes: one outside the solid stops the command
  // with the mesh untouched.
  index_t start = 0;
  for (const Cut& cut : cuts) {
    for (const Point<3>& point : cut.points) {
      const auto found = locate(point, loaded.solid, modifier, start);
      if (!found) {
        throw std::runtime_error{arguments.files[1] + " line " + std::to_string(cut.line) +
                                 ": point " + point_text(point) + " is outside the solid"};
      }
      // The corners of a cut tend to lie near each other, so the next search begins where this one
      // ended.
      start = found->first;
    }
  }
  const Measures before = measure(loaded.solid);
  bool all_conformal = true;
  for (const Cut& cut : cuts) {
    std::vector<index_t> now;
    for (const index_t vertex : cut.vertices) {
      // The numbers in the cut file refer to the mesh as loaded, while earlier cuts may have
      // replaced vertices since. The modifier gives the current number for the old one.
      now.push_back(*modifier.updated_vertex(vertex));
    }
    std::cout << "  line " << cut.line << ": ";
    int nb_new = 0;
    for (const Point<3>& point : cut.points) {
      const std::optional<SplitInfo> inserted = modifier.insert_point(point, start);
      if (!inserted) {  // located above; insertions do not change the solid's shape
        throw std::runtime_error{"point " + point_text(point) + " could not be located again"};
      }
      now.push_back(inserted->vertex);
      // An empty list means that no tetrahedron was split because the point fell on an existing
      // vertex. That corner then counts as existing, and `start` stays where it was.
      if (!inserted->tetrahedra.empty()) {
        ++nb_new;
        // The split replaced the tetrahedra around the point, so the next search starts from one
        // of those it created.
        start = inserted->tetrahedra.front().new_element;
      }
    }
    if (!cut.points.empty()) {
      // With three corners of which one met an existing vertex, `nb_new` is 2 and this gives 1.
      // Corners given by vertex number are not part of this count.
      const auto nb_existing = static_cast<int>(cut.points.size()) - nb_new;
      std::cout << "corners inserted (" << nb_new << (nb_new == 1 ? " new vertex, " : " new vertices, ")
                << nb_existing << " existing), ";
    }
    // The handlers are inside the loop, so a cut that fails is reported and the next one is still
    // tried. Exceptions of other kinds leave the loop and reach `main`, and the output file is
    // then not written.
    try {
      // `read_cuts` lets through only cuts with 2 or 3 corners, so the else branch always has a
      // triangle.
      if (now.size() == 2) {
        const CutAlongPathInfo info = cut_along_path(loaded.solid, modifier, now[0], now[1]);
        std::cout << "segment cut along " << info.path_edges.size() << " edges\n";
      } else {
        const CutAlongTriangleInfo info =
            cut_along_triangle(loaded.solid, modifier, now[0], now[1], now[2]);
        std::size_t side_edges = 0;
        for (const CutAlongPathInfo& side : info.sides) {
          side_edges += side.path_edges.size();
        }
        // The reference is advanced in the message below, after the cut has succeeded and been
        // marked. A triangle whose cut throws therefore uses up no number, and the next one gets
        // it.
        mark_patch(loaded, info.patch, next_reference);
        std::cout << "triangle cut, sides along " << side_edges << " edges, "
                  << info.patch.patch_facets.size() << " facets with reference "
                  << next_reference++ << "\n";
      }
    } catch (const std::bad_optional_access&) {
      // Reading an empty optional during the cut is taken to mean that the way between two corners
      // leaves the solid. It is handled as a failed cut, not as a failed command.
      std::cout << "not cut: the segment leaves the solid\n";
      all_conformal = false;
    } catch (const CutPathException& error) {
      std::cout << "not conformal: " << error.facet_split_failures.size() << " facet and "
                << error.edge_split_failures.size() << " edge splits refused, "
                << error.missing_edges.size() << " edges missing\n";
      all_conformal = false;
    } catch (const CutPatchException& error) {
      std::cout << "not conformal: " << error.what() << "\n";
      all_conformal = false;
    }
  }
  print_change(before,
               measure(loaded.solid, [&](index_t t) { return modifier.is_tetrahedron_active(t); }));
  const bool consistent = clean_check_and_write(loaded, modifier, arguments.files[2], complete);
  // A consistent mesh is not enough for exit code 0: one cut that could not be made conformal also
  // gives 1, although the file has been written.
  return consistent && all_conformal ? 0 : exit_inconsistent;
}

// Help that was asked for goes to stdout with exit code 0. A name without an entry is a usage
// error, so the text goes to stderr with exit code 2; "talvo" followed by an unknown word and
// --help ends up there too.
int print_help(const std::string& command) {
  if (command.empty()) {
    std::cout << usage_text;
    return 0;
  }
  const auto found = command_help().find(command);
  if (found == command_help().end()) {
    std::cerr << "talvo: unknown command '" << command << "'\n" << usage_text;
    return exit_usage;
  }
  std::cout << found->second;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << usage_text;
    return exit_usage;
  }
  const std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    return print_help(argc > 2 ? argv[2] : "");
  }
  // Looks for a help flag anywhere after the command before the arguments are parsed, so "talvo
  // cut --help" works without the three files that `cut` otherwise insists on.
  for (int i = 2; i < argc; ++i) {
    if (std::string{argv[i]} == "--help" || std::string{argv[i]} == "-h") {
      return print_help(command);
    }
  }
  // Each handler gets the full argc and argv, which is why `parse_arguments` skips the first two
  // words itself.
  const std::map<std::string, int (*)(int, char**)> commands{
      {"info", run_info},       {"check", run_check}, {"convert", run_convert},
      {"improve", run_improve}, {"cut", run_cut},     {"remesh", run_remesh}};
  const auto found = commands.find(command);
  if (found == commands.end()) {
    std::cerr << "talvo: unknown command '" << command << "' (see talvo --help)\n";
    return exit_usage;
  }
  try {
    // Runs before any command touches a mesh and inside the try block, so that an exception from
    // the initialisation is also reported and ends with exit code 3.
    TalvoCommonCutterSolidLibrary::initialize();
    return found->second(argc, argv);
  } catch (const UsageError& error) {
    // Usage errors get a pointer to the command's help. The messages of other failures are printed
    // with the command name in front instead.
    std::cerr << error.what() << " (see talvo " << command << " --help)\n";
    return exit_usage;
  } catch (const std::exception& error) {
    std::cerr << "talvo " << command << ": " << error.what() << "\n";
    return exit_failure;
  }
}
