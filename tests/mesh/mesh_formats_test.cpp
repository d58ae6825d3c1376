// Mesh file formats: round trips through every writer and reader, malformed files, and the real
// clients (meshio and gmsh, when installed) reading what we write and writing what we read.
#include "talvo/mesh/mesh_formats.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "support/mesh_fixtures.h"
#include "support/referenced_mesh_checks.h"
#include "support/temp_files.h"
#include "support/test_data.h"
#include "talvo/basic/exception.h"
#include "talvo/geometry/measures.h"
#include "talvo/mesh/mesh_io.h"

namespace talvo {
namespace {

using testing::HasSubstr;

// Only builds a path, for files that the code under test or an external client will write;
// write_temp below also fills the file with given text and returns its path.
std::string temp_path(const std::string& name) { return test::test_temp_path("formats", name); }

std::string write_temp(const std::string& name, const std::string& content) {
  return test::write_test_temp("formats", name, content);
}

// cube_1e3 with two regions (by the side of x = 0.5 of each centroid) and a reference per cube
// face (1 to 6, by the axis and side of the outward normal) on each border triangle.
ReferencedMeshArrays referenced_cube() {
  // The solid is loaded only to get its arrays: the regions and references from the extraction are
  // then overwritten, so the expected values depend on the coordinates alone.
  TetrahedralSolid<3> solid;
  test::load_test_solid("cube_1e3", solid);
  ReferencedMeshArrays mesh = solid_mesh_arrays(solid);
  for (std::size_t t = 0; t < mesh.tetrahedra.size(); ++t) {
    double x = 0;
    for (const index_t v : mesh.tetrahedra[t]) {
      // Each of the four corners adds a quarter of its x coordinate, so after the loop x is that
      // of the centroid. A centroid exactly at 0.5 falls in region 2.
      x += mesh.points[v].value(0) / 4;
    }
    mesh.tetrahedron_regions[t] = x < 0.5 ? 1 : 2;
  }
  for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
    const auto& v = mesh.triangles[t];
    for (int axis = 0; axis < 3; ++axis) {
      const double a = mesh.points[v[0]].value(axis);
      // Exact equality is intended: a triangle lies on a face perpendicular to this axis only if
      // its three corners share that coordinate. This relies on the fixture storing the face
      // coordinates without rounding noise.
      if (a == mesh.points[v[1]].value(axis) && a == mesh.points[v[2]].value(axis)) {
        // A triangle on x = 1 gets 1 + 0 + 1 = 2 and one on z = 0 gets 1 + 4 + 0 = 5. No face gets
        // 0, so a test can tell a lost reference from a kept one.
        mesh.triangle_references[t] = 1 + 2 * axis + (a > 0.5 ? 1 : 0);
      }
    }
  }
  return mesh;
}

using test::expect_same_mesh;

TEST(MeshFormatsTest, EveryFormatRoundTripsPointsElementsAndReferences) {
  const ReferencedMeshArrays cube = referenced_cube();
  // Without border triangles the comparisons below would say nothing about triangle references.
  ASSERT_GT(cube.triangles.size(), 0u);
  // The writer gets no format here, so the extension of each name has to select it.
  for (const char* name : {"cube.mesh", "cube41.msh", "cube.vtu", "cube.vtk"}) {
    SCOPED_TRACE(name);
    const std::string path = temp_path(name);
    write_mesh_file(cube, path);
    expect_same_mesh(cube, read_mesh_file(path));
  }
  const std::string path22 = temp_path("cube22.msh");
  // Both gmsh versions share the .msh extension, so 2.2 has to be requested when writing. The
  // reader is given only the path and must find the version in the file itself.
  write_mesh_file(cube, path22, MeshFileFormat::gmsh22);
  expect_same_mesh(cube, read_mesh_file(path22));

  // TetGen: regions in the .ele attribute, triangles and references in the .face file.
  write_mesh_file(cube, temp_path("cube_tetgen.node"));
  // Written under the .node name but read under the .ele name: either member of the file set must
  // lead to the whole mesh.
  expect_same_mesh(cube, read_mesh_file(temp_path("cube_tetgen.ele")));
}

TEST(MeshFormatsTest, SolidKeepsRegionsAndBorderReferencesThroughAFile) {
  const ReferencedMeshArrays cube = referenced_cube();
  const std::string path = temp_path("solid.mesh");
  write_mesh_file(cube, path);
  TetrahedralSolid<3> solid;
  // The attributes returned here tie the regions and references to the solid; they must be passed
  // on to write_solid and solid_mesh_arrays below for the values to come out again.
  const SolidReferenceAttributes attributes = read_solid(path, solid);
  test::expect_consistent(solid);
  double volume = 0;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    // The tetrahedra fill a unit cube, so their volumes must add up to 1. A lost or repeated
    // tetrahedron would change the sum, while 1e-12 leaves room for rounding.
    volume += tetrahedron_volume(solid.tetrahedron(t));
  }
  EXPECT_NEAR(volume, 1.0, 1e-12);
  // Written back from the solid: the same mesh (its tetrahedra were already positive).
  const std::string again = temp_path("solid_again.msh");
  write_solid(solid, again, {}, &attributes);
  expect_same_mesh(cube, read_mesh_file(again));
  // Only the alive tetrahedra are written, with their border facets and references.
  const auto even = [](index_t t) { return t % 2 == 0; };
  const ReferencedMeshArrays half = solid_mesh_arrays(solid, even, &attributes);
  // Even indices start at 0, so an odd count rounds up: 5 tetrahedra keep 0, 2 and 4, which is (5
  // + 1) / 2 = 3.
  EXPECT_EQ(half.tetrahedra.size(), (solid.nb_polyhedra() + 1) / 2);
  index_t kept_border = 0;
  for (index_t t = 0; t < solid.nb_polyhedra(); t += 2) {
    // Counts facets on the border of the whole solid. Facets that are exposed only because an odd
    // neighbour is left out are not expected among the written triangles.
    kept_border += static_cast<index_t>(solid.polyhedron_facets_on_border(t).size());
  }
  EXPECT_EQ(half.triangles.size(), kept_border);
  // The cube's border references run from 1 to 6, so a 0 here would mean a triangle that lost its
  // reference in the filtered extraction.
  EXPECT_THAT(half.triangle_references, testing::Each(testing::Ne(0)));
}

TEST(MeshFormatsTest, InterfaceTrianglesBetweenRegionsKeepTheirReference) {
  ReferencedMeshArrays cube = referenced_cube();
  TetrahedralSolid<3> built;
  // This first solid serves only to find neighbours. It is built from the cube's own arrays, so
  // tetrahedron t and its vertices have the same indices in both, which the region lookup and the
  // added triangles rely on.
  build_tetrahedral_solid(TetrahedralMeshArrays{cube.points, cube.tetrahedra}, built);
  index_t nb_interface = 0;
  for (index_t t = 0; t < built.nb_polyhedra(); ++t) {
    for (local_index_t f = 0; f < 4; ++f) {
      const std::optional<index_t> across = built.polyhedron_adjacent({t, f});
      // An interior facet is met once from each side; taking it only from the lower index adds it
      // once. Between tetrahedra 3 and 8 it is added at t = 3 and skipped at t = 8.
      if (across && *across > t &&
          cube.tetrahedron_regions[t] != cube.tetrahedron_regions[*across]) {
        const auto v = built.polyhedron_facet_vertices({t, f});
        cube.triangles.push_back({v[0], v[1], v[2]});
        // 9 lies outside the 1 to 6 used for cube faces, so interface triangles can be counted and
        // skipped separately below.
        cube.triangle_references.push_back(9);
        ++nb_interface;
      }
    }
  }
  // Makes sure that the two regions really touch along a surface, or the count of 9s below would
  // prove little.
  ASSERT_GT(nb_interface, 10u);
  const std::string path = temp_path("interface.mesh");
  write_mesh_file(cube, path);
  TetrahedralSolid<3> solid;
  const SolidReferenceAttributes attributes = read_solid(path, solid);
  // With an empty filter all tetrahedra are kept. The totals below match only if each referenced
  // interior facet comes out once, not once for each of the two tetrahedra that share it.
  const ReferencedMeshArrays found = solid_mesh_arrays(solid, {}, &attributes);
  EXPECT_EQ(found.triangles.size(), cube.triangles.size());
  EXPECT_EQ(std::count(found.triangle_references.begin(), found.triangle_references.end(), 9),
            nb_interface);
  // Border triangles face outwards: their normal points away from the cube's centre.
  for (std::size_t t = 0; t < found.triangles.size(); ++t) {
    // An interface triangle has tetrahedra on both sides, so it has no outward direction to check.
    if (found.triangle_references[t] == 9) continue;
    const auto& v = found.triangles[t];
    const Point<3>& a = found.points[v[0]];
    const Vector<3> normal =
        Vector<3>{a, found.points[v[1]]}.cross(Vector<3>{a, found.points[v[2]]});
    // The cube is convex, so the vector from its centre to any corner of a face has a positive
    // product with the outward normal. On x = 1 with a = (1, 0, 0), the vector is (0.5, -0.5,
    // -0.5) and a normal (k, 0, 0) gives 0.5k. The strict comparison also rejects a triangle of
    // zero area.
    ASSERT_GT(normal.dot(Vector<3>{Point<3>{{0.5, 0.5, 0.5}}, a}), 0) << t;
  }
}

// One malformed file: the extension in name selects the reader, and message is a part of the
// expected error text. The struct owns nothing, so its pointers must stay valid until the tests
// run; that is why the composed contents below are strings at namespace scope.
struct BadFile {
  const char* name;
  const char* content;
  const char* message;
};

class MeshFormatsErrorTest : public testing::TestWithParam<BadFile> {};

TEST_P(MeshFormatsErrorTest, ThrowsADataExceptionNamingTheFileAndLine) {
  const BadFile& c = GetParam();
  const std::string path = write_temp(c.name, c.content);
  // A plain try block is used because the exception's type and library are checked as well as its
  // message. An exception of another class is not caught here, so GoogleTest reports it as a
  // failure.
  try {
    read_mesh_file(path);
    FAIL() << "no exception";
  } catch (const KesmarException& exception) {
    EXPECT_THAT(exception.what(), HasSubstr(path));
    EXPECT_THAT(exception.what(), HasSubstr(c.message));
    EXPECT_EQ(exception.type(), ExceptionType::data);
    EXPECT_EQ(exception.library(), "Mesh");
  }
}

constexpr const char* medit_head =
    "MeshVersionFormatted 2\nDimension 3\nVertices\n4\n"
    "0 0 0 0\n1 0 0 0\n0 1 0 0\n0 0 1 0\n";
// Vertex numbers start at 1 in this format, so with four vertices the number 5 is the first that
// does not exist.
const std::string medit_bad_vertex = std::string{medit_head} + "Tetrahedra\n1\n1 2 3 5 0\n";
// Two tetrahedra are announced but only one follows, so the reader meets the end of the file while
// it expects the second.
const std::string medit_truncated = std::string{medit_head} + "Tetrahedra\n2\n1 2 3 4 0\n";
// The count is far beyond what the file holds. The expected error is the ordinary end of file, so
// the reader has to notice the missing data instead of failing on storage for the announced count.
const std::string medit_huge_count = std::string{medit_head} + "Tetrahedra\n4000000000\n";
const std::string medit_bad_number = std::string{medit_head} + "Triangles\n1\n1 2 x 0\n";
constexpr const char* gmsh_head = "$MeshFormat\n4.1 0 8\n$EndMeshFormat\n";
const std::string gmsh_missing_node = std::string{gmsh_head} +
                                      "$Nodes\n1 1 1 1\n3 1 0 1\n1\n0 0 0\n$EndNodes\n"
                                      "$Elements\n1 1 1 1\n3 1 4 1\n1 1 2 3 4\n$EndElements\n";
const std::string gmsh_unknown_type = std::string{gmsh_head} +
                                      "$Nodes\n1 1 1 1\n3 1 0 1\n1\n0 0 0\n$EndNodes\n"
                                      "$Elements\n1 1 1 1\n3 1 99 1\n1 1\n$EndElements\n";
// The same idea as medit_huge_count: the header and the block announce 4000000000 nodes, but the
// file ends after the first node tag.
const std::string gmsh_huge_nodes =
    std::string{gmsh_head} + "$Nodes\n1 4000000000 1 4000000000\n3 1 0 4000000000\n1\n";
// The nodes section is empty but valid up to the point where $Elements stands in place of
// $EndNodes.
const std::string gmsh_unterminated = std::string{gmsh_head} + "$Nodes\n0 0 0 0\n$Elements\n";

// Some numbers in the messages come from the contents. In binary.msh the first two lines take 12 +
// 8 = 20 bytes, so the byte order mark is read at byte 20 from the characters "$End", which make
// 1684948260 as a little-endian integer. In short.vtu two points need 2 * 3 = 6 values and get 3.
// In offsets.vtk the connectivity has 4 entries, so a cell cannot end at 9. Changing a content may
// therefore shift the line, byte or value its message names.
INSTANTIATE_TEST_SUITE_P(
    Files, MeshFormatsErrorTest,
    testing::Values(
        BadFile{"bad_vertex.mesh", medit_bad_vertex.c_str(), "line 11: vertex 5 does not exist"},
        BadFile{"truncated.mesh", medit_truncated.c_str(), "unexpected end of file"},
        BadFile{"huge_count.mesh", medit_huge_count.c_str(), "unexpected end of file"},
        BadFile{"bad_number.mesh", medit_bad_number.c_str(),
                "line 11: cannot read a vertex number"},
        BadFile{"keyword.mesh", "MeshVersionFormatted 2\nDimension 3\nBogus 3\n",
                "line 3: unknown keyword 'bogus'"},
        BadFile{"dimension.mesh", "MeshVersionFormatted 2\nDimension 2\n",
                "line 2: dimension 2 instead of 3"},
        BadFile{"empty.mesh", "", "no Dimension keyword"},
        BadFile{"missing_node.msh", gmsh_missing_node.c_str(), "line 13: node 2 does not exist"},
        BadFile{"unknown_type.msh", gmsh_unknown_type.c_str(), "line 12: unknown element type 99"},
        BadFile{"huge_nodes.msh", gmsh_huge_nodes.c_str(), "unexpected end of file"},
        BadFile{"unterminated.msh", gmsh_unterminated.c_str(), "expected $EndNodes"},
        BadFile{"version.msh", "$MeshFormat\n3.0 0 8\n$EndMeshFormat\n",
                "line 2: format version 3.0"},
        BadFile{"binary.msh", "$MeshFormat\n4.1 1 8\n$EndMeshFormat\n",
                "byte 20: byte order mark 1684948260 is 1 in neither byte order"},
        BadFile{"not_gmsh.msh", "hello\n", "line 1: the file does not start with $MeshFormat"},
        BadFile{"binary.vtu",
                "<VTKFile type=\"UnstructuredGrid\">\n<UnstructuredGrid>\n"
                "<Piece NumberOfPoints=\"1\" NumberOfCells=\"0\">\n<Points>\n"
                "<DataArray type=\"Float64\" NumberOfComponents=\"3\" format=\"binary\">\n",
                "line 5: unterminated DataArray"},
        BadFile{"short.vtu",
                "<VTKFile type=\"UnstructuredGrid\">\n<UnstructuredGrid>\n"
                "<Piece NumberOfPoints=\"2\" NumberOfCells=\"0\">\n<Points>\n"
                "<DataArray type=\"Float64\" format=\"ascii\">\n0 0 0\n</DataArray>\n",
                "line 5: 3 values instead of 6"},
        BadFile{"not.vtu", "<html/>", "not a .vtu file"},
        BadFile{"not.vtk", "hello\n", "line 1: no '# vtk DataFile' header"},
        BadFile{"binary.vtk", "# vtk DataFile Version 4.2\nt\nBINARY\n", "line 3: only ASCII"},
        BadFile{"cells.vtk",
                "# vtk DataFile Version 4.2\nt\nASCII\nDATASET UNSTRUCTURED_GRID\n"
                "POINTS 1 double\n0 0 0\nCELLS 1 5\n4 0 0 0 7\nCELL_TYPES 1\n10\n",
                "refers to point 7, which does not exist"},
        BadFile{"offsets.vtk",
                "# vtk DataFile Version 5.1\nt\nASCII\nDATASET UNSTRUCTURED_GRID\n"
                "POINTS 1 double\n0 0 0\nCELLS 2 4\nOFFSETS vtktypeint64\n0 9\n"
                "CONNECTIVITY vtktypeint64\n0 0 0 0\nCELL_TYPES 1\n10\n",
                "offset 9 of cell 0 is out of range"},
        BadFile{"unknown.obj", "", "unknown extension"}),
    [](const testing::TestParamInfo<BadFile>& info) { return test::identifier(info.param.name); });

TEST(MeshFormatsTest, MissingFilesAndUnwritablePathsAreReported) {
  EXPECT_THAT(
      [] { read_mesh_file("/nonexistent/a.mesh"); },
      testing::ThrowsMessage<KesmarException>(HasSubstr("Cannot open file '/nonexistent/a.mesh'")));
  const ReferencedMeshArrays cube = referenced_cube();
  EXPECT_THROW(write_mesh_file(cube, "/nonexistent/a.vtu"), KesmarException);
  ReferencedMeshArrays broken = cube;
  // Regions are parallel to the tetrahedra, one for each. Dropping the last makes the lengths
  // differ, which the writer must report.
  broken.tetrahedron_regions.pop_back();
  EXPECT_THAT([&] { write_mesh_file(broken, temp_path("broken.mesh")); },
              testing::ThrowsMessage<KesmarException>(HasSubstr("regions")));
  ReferencedMeshArrays negative = cube;
  // The arrays agree in length here, so only the negative value can cause the refusal when writing
  // .msh.
  negative.tetrahedron_regions[0] = -1;
  EXPECT_THAT([&] { write_mesh_file(negative, temp_path("negative.msh")); },
              testing::ThrowsMessage<KesmarException>(HasSubstr("negative references")));
}

TEST(MeshFormatsTest, TrianglesThatAreNoFacetAreRefused) {
  // Sections may repeat and come in any order: triangle 1 precedes the tetrahedron whose facet it
  // is, and vertex 5 comes from a second Vertices section. Triangles 1 and 2 are the same facet
  // with its corners rotated and are accepted. Triangle 3 uses an existing vertex that is in no
  // tetrahedron, so it alone is refused, numbered from 1 across all three sections.
  const std::string path = write_temp(
      "loose.mesh", std::string{medit_head} +
                        "Triangles\n1\n1 2 3 0\nTetrahedra\n1\n1 2 3 4 1\nTriangles\n1\n2 3 1 5\n"
                        "Vertices\n1\n2 2 2 0\nTriangles\n1\n1 2 5 0\n");
  TetrahedralSolid<3> solid;
  EXPECT_THAT([&] { read_solid(path, solid); }, testing::ThrowsMessage<KesmarException>(
                                                    HasSubstr("triangle 3 (1, 2, 5) is no facet")));
}

// Damaged copies of small valid files (cut short, or with bytes replaced by characters that
// matter to the parsers) must each be read or refused with a KesmarException, never crash.
TEST(MeshFormatsTest, DamagedFilesAreReadOrRefusedCleanly) {
  TetrahedralSolid<3> two;
  test::build_two_tetrahedra(two);
  ReferencedMeshArrays mesh = solid_mesh_arrays(two);
  // One region for each of the two tetrahedra; the array has to match their number or the writer
  // refuses the mesh.
  mesh.tetrahedron_regions = {3, 4};
  const std::string alphabet = "0123456789 .-+e$<>\"/\nEndTetrahedra";
  const unsigned seed = 2026;
  SCOPED_TRACE(seed);
  // The raw generator output is reduced with % below instead of through a standard distribution,
  // whose results differ between libraries. The same seed therefore yields the same damage
  // everywhere.
  std::mt19937 rng{seed};
  for (const char* name : {"damaged.mesh", "damaged41.msh", "damaged.vtu", "damaged.vtk"}) {
    const std::string path = temp_path(name);
    write_mesh_file(mesh, path);
    // The undamaged text is kept in memory because each attempt overwrites the file; damage would
    // otherwise pile up from one attempt to the next.
    const std::string original = [&] {
      std::ifstream file{path};
      std::stringstream content;
      content << file.rdbuf();
      return content.str();
    }();
    for (int attempt = 0; attempt < 300; ++attempt) {
      std::string damaged = original;
      // One attempt in three is cut: 0, 3, 6 and so on. The new length is between 0 and size - 1,
      // so at least one byte goes and the file can become empty.
      if (attempt % 3 == 0) {
        damaged.resize(rng() % damaged.size());
      }
      // Replaces one to four bytes. The emptiness test matters after a cut to length 0, where the
      // remainder by the size would divide by zero.
      for (unsigned flips = 1 + rng() % 4; flips > 0 && !damaged.empty(); --flips) {
        damaged[rng() % damaged.size()] = alphabet[rng() % alphabet.size()];
      }
      // The temporary stream is closed at the end of this statement, so the whole damaged text is
      // in the file before read_solid opens it.
      std::ofstream{path} << damaged;
      try {
        // A new solid for each attempt, so that nothing left by a refused file reaches the next
        // one. Reading and refusing both pass; any other exception leaves the loop and fails the
        // test.
        TetrahedralSolid<3> solid;
        read_solid(path, solid);
      } catch (const KesmarException&) {
      }
    }
  }
}

// ---- Real clients ----

bool command_succeeds(const std::string& command) { return std::system(command.c_str()) == 0; }

// Gives an empty string when the file cannot be opened, so it can be used in failure messages even
// if a command left no log.
std::string read_text(const std::string& path) {
  std::ifstream file{path};
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

// Debian's python3-meshio lives with the system interpreter, not with another python on PATH.
constexpr const char* system_python = "/usr/bin/python3";

// Tries the import itself, so a missing interpreter and a missing module both give false. The
// output is discarded because a failure is an expected answer here.
bool has_meshio() {
  return command_succeeds(std::string{system_python} + " -c 'import meshio' >/dev/null 2>&1");
}

bool has_gmsh() { return command_succeeds("gmsh --version >/dev/null 2>&1"); }

// Reads a file with meshio and prints it as plain text: counts, points, tetrahedra and triangles
// with their references (from whichever reference key the format's meshio reader fills); or,
// with a second file name, writes what it read there in that file's format (binary with a
// fourth argument "binary"; Medit binary by the ".meshb" extension).
constexpr const char* meshio_script = R"(
import sys, meshio
mesh = meshio.read(sys.argv[1])
if len(sys.argv) > 3:
    if sys.argv[3] == 'gmsh':  # its 4.1 writer takes one cell type without entity data
        mesh = meshio.Mesh(mesh.points, [('tetra', mesh.cells_dict['tetra'])])
    binary = len(sys.argv) > 4 and sys.argv[4] == 'binary'  # .vtu: zlib-compressed by default
    meshio.write(sys.argv[2], mesh, file_format=sys.argv[3], **({'binary': binary} if sys.argv[3] != "medit" else {}))
    sys.exit(0)
keys = ['medit:ref', 'gmsh:physical', 'reference', 'tetgen:ref']
def cells(kind):
    blocks = [(i, b) for i, b in enumerate(mesh.cells) if b.type == kind]
    out = []
    for i, b in blocks:
        ref = None
        for k in keys:
            if k in mesh.cell_data:
                ref = mesh.cell_data[k][i]
                break
        for j, c in enumerate(b.data):
            out.append(' '.join(str(int(v)) for v in c) + ' ' + (str(int(ref[j])) if ref is not None else '0'))
    return out
tets, tris = cells('tetra'), cells('triangle')
with open(sys.argv[2], 'w') as f:
    f.write('%d %d %d\n' % (len(mesh.points), len(tets), len(tris)))
    for p in mesh.points:
        f.write('%r %r %r\n' % (float(p[0]), float(p[1]), float(p[2])))
    f.write('\n'.join(tets + tris) + '\n')
)";

// Reads the text that meshio_script writes, in the same order: three counts, points, tetrahedra,
// triangles, each element followed by its reference. The script prints coordinates with Python's
// repr, which keeps the exact double, so the dump adds no rounding. Change both together.
ReferencedMeshArrays parse_meshio_dump(const std::string& path) {
  std::istringstream in{read_text(path)};
  std::size_t nb_points = 0, nb_tetrahedra = 0, nb_triangles = 0;
  in >> nb_points >> nb_tetrahedra >> nb_triangles;
  ReferencedMeshArrays mesh;
  for (std::size_t p = 0; p < nb_points; ++p) {
    std::array<double, 3> xyz{};
    in >> xyz[0] >> xyz[1] >> xyz[2];
    mesh.points.emplace_back(xyz);
  }
  mesh.tetrahedra.resize(nb_tetrahedra);
  mesh.tetrahedron_regions.resize(nb_tetrahedra);
  for (std::size_t t = 0; t < nb_tetrahedra; ++t) {
    auto& v = mesh.tetrahedra[t];
    in >> v[0] >> v[1] >> v[2] >> v[3] >> mesh.tetrahedron_regions[t];
  }
  mesh.triangles.resize(nb_triangles);
  mesh.triangle_references.resize(nb_triangles);
  for (std::size_t t = 0; t < nb_triangles; ++t) {
    auto& v = mesh.triangles[t];
    in >> v[0] >> v[1] >> v[2] >> mesh.triangle_references[t];
  }
  return mesh;
}

class MeshioClientTest : public testing::Test {
 protected:
  // GTEST_SKIP returns from SetUp and the test body is not run, so tests can rely on script_
  // naming a written script.
  void SetUp() override {
    if (!has_meshio()) {
      GTEST_SKIP() << "python3-meshio is not installed (scripts/install_deps.sh installs it)";
    }
    script_ = write_temp("meshio_dump.py", meshio_script);
  }
  // meshio's warnings go to a log, shown when the command fails.
  std::string run(const std::string& arguments) const {
    // The arguments are the input and output paths, optionally followed by a format and "binary",
    // which switch the script from dumping to converting. The log is truncated by each command, so
    // it holds only the messages of the last one.
    return std::string{system_python} + " " + script_ + " " + arguments + " 2>" + log();
  }
  std::string log() const { return temp_path("meshio.log"); }
  std::string script_;
};

TEST_F(MeshioClientTest, MeshioReadsEveryFileWeWriteWithTheSameMesh) {
  const ReferencedMeshArrays cube = referenced_cube();
  for (const char* name : {"client.mesh", "client41.msh", "client.vtu", "client.vtk"}) {
    SCOPED_TRACE(name);
    const std::string path = temp_path(name);
    write_mesh_file(cube, path);
    const std::string dump = temp_path("client_dump.txt");
    // The dump path is the same for all formats. Stopping at the first failed command keeps a dump
    // of the previous format from being compared in its place.
    ASSERT_TRUE(command_succeeds(run(path + " " + dump))) << read_text(log());
    expect_same_mesh(cube, parse_meshio_dump(dump));
  }
  write_mesh_file(cube, temp_path("client22.msh"), MeshFileFormat::gmsh22);
  ASSERT_TRUE(command_succeeds(run(temp_path("client22.msh") + " " + temp_path("dump22.txt"))))
      << read_text(log());
  expect_same_mesh(cube, parse_meshio_dump(temp_path("dump22.txt")));
}

TEST_F(MeshioClientTest, MeshioReadsOurBinaryFilesWithTheSameMesh) {
  const ReferencedMeshArrays cube = referenced_cube();
  for (const char* name : {"binary_client.meshb", "binary_client.msh", "binary_client.vtu"}) {
    SCOPED_TRACE(name);
    const std::string path = temp_path(name);
    // The option asks for the binary form. The format still comes from the extension and is passed
    // only because the options follow it in the parameter list.
    write_mesh_file(cube, path, mesh_file_format(path), MeshWriteOptions{true});
    const std::string dump = temp_path("binary_dump.txt");
    ASSERT_TRUE(command_succeeds(run(path + " " + dump))) << read_text(log());
    expect_same_mesh(cube, parse_meshio_dump(dump));
  }
}

TEST_F(MeshioClientTest, WeReadEveryFileMeshioWrites) {
  const ReferencedMeshArrays cube = referenced_cube();
  // The source is a Medit file, so meshio holds the references under "medit:ref", the name that
  // its VTK outputs carry on and our reader must recognise.
  const std::string source = temp_path("meshio_source.mesh");
  write_mesh_file(cube, source);
  struct Output {
    const char* name;
    const char* format;
    // The two flags say what survives meshio's writer. The script passes only tetrahedra to the
    // gmsh 4.1 writer, so triangles is false for it; binary adds the fourth script argument.
    bool references;
    bool triangles;
    bool binary = false;
  };
  // meshio's VTK writers keep the cell data under the name it read ("medit:ref"); its gmsh
  // writers take only their own tags, so the references are lost there.
  for (const Output& output :
       {Output{"by_meshio.mesh", "medit", true, true},
        Output{"by_meshio41.msh", "gmsh", false, false},
        Output{"by_meshio22.msh", "gmsh22", false, true},
        Output{"by_meshio.vtu", "vtu", true, true}, Output{"by_meshio.vtk", "vtk", true, true},
        // Binary: its .vtu default (base64, zlib), Medit binary, gmsh binary.
        Output{"by_meshio.meshb", "medit", true, true, true},
        Output{"by_meshio_binary.vtu", "vtu", true, true, true},
        Output{"by_meshio_binary41.msh", "gmsh", false, false, true},
        Output{"by_meshio_binary22.msh", "gmsh22", false, true, true}}) {
    SCOPED_TRACE(output.name);
    const std::string path = temp_path(output.name);
    ASSERT_TRUE(command_succeeds(run(source + " " + path + " " + output.format +
                                     (output.binary ? " binary" : ""))))
        << read_text(log());
    ReferencedMeshArrays found = read_mesh_file(path);
    // What meshio could not write is filled in from the cube, so one comparison still checks the
    // points, the tetrahedra and whatever was kept. The references are replaced after the
    // triangles, so both arrays again have matching lengths.
    if (!output.triangles) {
      found.triangles = cube.triangles;
    }
    if (!output.references) {
      found.tetrahedron_regions = cube.tetrahedron_regions;
      found.triangle_references = cube.triangle_references;
    }
    expect_same_mesh(cube, found, 1e-10);  // meshio writes ASCII VTU with 11 digits
  }
}

class GmshClientTest : public testing::Test {
 protected:
  // Skipping here keeps the bodies of all tests of this fixture from running when the gmsh command
  // cannot be started.
  void SetUp() override {
    if (!has_gmsh()) {
      GTEST_SKIP() << "gmsh is not installed (scripts/install_deps.sh installs it)";
    }
  }
};

TEST_F(GmshClientTest, GmshOpensOurMshAndMeshFilesWithMatchingCounts) {
  const ReferencedMeshArrays cube = referenced_cube();
  for (const char* name : {"for_gmsh41.msh", "for_gmsh22.msh", "for_gmsh.mesh"}) {
    SCOPED_TRACE(name);
    const std::string path = temp_path(name);
    write_mesh_file(
        cube, path,
        std::string{name} == "for_gmsh22.msh" ? MeshFileFormat::gmsh22 : mesh_file_format(path));
    const std::string out = path + ".out.msh";
    // With -0 gmsh loads the file, saves it and exits without meshing, so the output holds our
    // mesh as gmsh understood it.
    ASSERT_TRUE(command_succeeds("gmsh " + path + " -0 -o " + out + " -format msh41 >" + path +
                                 ".log 2>&1"))
        << read_text(path + ".log");
    const ReferencedMeshArrays found = read_mesh_file(out);
    // Only the counts are compared, since gmsh may number the elements differently from us.
    EXPECT_EQ(found.points.size(), cube.points.size());
    EXPECT_EQ(found.tetrahedra.size(), cube.tetrahedra.size());
    EXPECT_EQ(found.triangles.size(), cube.triangles.size());
    if (mesh_file_format(path) == MeshFileFormat::gmsh41) {
      // gmsh groups the elements by physical group: the same regions, in another order.
      std::vector<int> regions = found.tetrahedron_regions;
      std::vector<int> expected = cube.tetrahedron_regions;
      // Sorting removes the order but keeps how often each region occurs: {1, 2, 1} and {2, 1, 1}
      // both become {1, 1, 2}.
      std::sort(regions.begin(), regions.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(regions, expected);
    }
  }
}

TEST_F(GmshClientTest, GmshAndWeReadEachOthersBinaryMsh) {
  const ReferencedMeshArrays cube = referenced_cube();
  const std::string ours = temp_path("ours_binary.msh");
  write_mesh_file(cube, ours, MeshFileFormat::gmsh41, MeshWriteOptions{true});
  // gmsh opens our binary file and writes it back, binary, in both versions; we read those.
  for (const char* format : {"msh41", "msh22"}) {
    SCOPED_TRACE(format);
    const std::string out = temp_path(std::string{"by_gmsh_binary_"} + format + ".msh");
    ASSERT_TRUE(command_succeeds("gmsh " + ours + " -0 -bin -format " + format + " -o " + out +
                                 " >" + out + ".log 2>&1"))
        << read_text(out + ".log");
    // Checks that gmsh really wrote the binary form, marked by the 1 after the version, and the
    // requested version; otherwise the reading below could pass on a text file. The fourth
    // character of the format name is the major version, '4' in msh41 and '2' in msh22.
    ASSERT_THAT(read_text(out), testing::StartsWith(std::string{"$MeshFormat\n"} +
                                                    (format[3] == '4' ? "4.1 1 8" : "2.2 1 8")));
    const ReferencedMeshArrays found = read_mesh_file(out);
    EXPECT_EQ(found.points.size(), cube.points.size());
    EXPECT_EQ(found.tetrahedra.size(), cube.tetrahedra.size());
    EXPECT_EQ(found.triangles.size(), cube.triangles.size());
    // gmsh groups the elements by physical group: the same references, in another order.
    for (const auto& [expected_values, found_values] :
         {std::pair{cube.tetrahedron_regions, found.tetrahedron_regions},
          std::pair{cube.triangle_references, found.triangle_references}}) {
      std::vector<int> expected = expected_values;
      std::vector<int> values = found_values;
      std::sort(expected.begin(), expected.end());
      std::sort(values.begin(), values.end());
      EXPECT_EQ(values, expected);
    }
  }
}

TEST_F(GmshClientTest, WeReadTheMeshGmshMakesOfABoxWithItsPhysicalGroups) {
  // The numbers 7 for the volume and 3 for all six faces are what the region and reference checks
  // below look for. The size limit forces gmsh to split the box into more than a few tetrahedra.
  const std::string geo = write_temp("box.geo",
                                     "SetFactory(\"OpenCASCADE\");\n"
                                     "Box(1) = {0, 0, 0, 1, 1, 1};\n"
                                     "Physical Volume(7) = {1};\n"
                                     "Physical Surface(3) = {1, 2, 3, 4, 5, 6};\n"
                                     "Mesh.MeshSizeMax = 0.3;\n");
  for (const char* format : {"msh41", "msh22"}) {
    SCOPED_TRACE(format);
    const std::string out = temp_path(std::string{"box_"} + format + ".msh");
    // Here -3 makes gmsh generate the volume mesh, unlike the -0 runs above, so the file read next
    // is entirely of gmsh's making.
    ASSERT_TRUE(command_succeeds("gmsh " + geo + " -3 -format " + format + " -o " + out + " >" +
                                 out + ".log 2>&1"))
        << read_text(out + ".log");
    TetrahedralSolid<3> solid;
    const SolidReferenceAttributes attributes = read_solid(out, solid);
    test::expect_consistent(solid);
    const ReferencedMeshArrays mesh = solid_mesh_arrays(solid, {}, &attributes);
    ASSERT_GT(mesh.tetrahedra.size(), 10u);
    double volume = 0;
    for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
      volume += tetrahedron_volume(solid.tetrahedron(t));
    }
    // The faces of the box are flat, so the tetrahedra fill it exactly whatever mesh gmsh chooses.
    EXPECT_NEAR(volume, 1.0, 1e-12);
    EXPECT_THAT(mesh.tetrahedron_regions, testing::Each(7));
    // Interior facets carry no reference and must not appear: only triangles on the six faces are
    // expected, each with the number of the physical surface.
    EXPECT_THAT(mesh.triangle_references, testing::Each(3));
  }
}

}  // namespace
}  // namespace talvo
