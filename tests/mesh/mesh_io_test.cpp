/*
 * Checks that TetGen node and element files become a consistent solid, that malformed ones are
 * refused with a precise message, and that chosen polyhedra can be written as a legacy VTK grid.
 * Small inputs are written as text to the temporary directory and read back through the public
 * functions, while two larger meshes come from the test data. Malformed inputs are table rows run
 * by one parameterised test, which checks the text and the classification of the exception.
 * Temporary names carry no test name, so each test has to use its own.
 */
#include "talvo/mesh/mesh_io.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/mesh_fixtures.h"
#include "support/test_data.h"
#include "talvo/basic/exception.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"

namespace talvo {
namespace {

using testing::HasSubstr;

// The stream is a temporary, closed at the end of its statement, so the file is complete when the
// path is returned.
std::string write_temp(const std::string& name, const std::string& content) {
  const std::string path = testing::TempDir() + name;
  std::ofstream{path} << content;
  return path;
}

TEST(MeshIoTest, ReadsTetgenFilesAndOrientsEveryTetrahedronPositively) {
  // Tetrahedron 2 is given negatively oriented; a comment and a boundary marker column.
  const std::string node = write_temp("io_two.node",
                                      "# two tetrahedra\n5 3 0 1\n1 0 0 0 1\n2 1 0 0 1\n"
                                      "3 0 1 0 1\n4 0 0 1 1\n5 1 1 1 0\n");
  const std::string ele = write_temp("io_two.ele", "2 4 0\n1 1 2 3 4\n2 2 3 5 4 # flipped\n");
  TetrahedralSolid<3> solid;
  read_tetgen_solid(node, ele, solid);
  ASSERT_EQ(solid.nb_vertices(), 5u);
  ASSERT_EQ(solid.nb_polyhedra(), 2u);
  EXPECT_THAT(solid.polyhedron_vertices(0), testing::ElementsAre(0u, 1u, 2u, 3u));
  // The file lists points 2 3 5 4, which are 1 2 4 3 counted from 0. The edges from the first
  // point, (-1, 1, 0), (0, 1, 1) and (-1, 0, 1), have determinant -2, so the last two vertices are
  // swapped and 1 2 3 4 is stored.
  EXPECT_THAT(solid.polyhedron_vertices(1), testing::ElementsAre(1u, 2u, 3u, 4u));
  EXPECT_EQ(solid.point(4), (Point<3>{{1, 1, 1}}));
  test::expect_consistent(solid);
}

TEST(MeshIoTest, RealMeshesLoadConsistent) {
  for (const char* name : {"cube_1e3", "lshape_1e3"}) {
    SCOPED_TRACE(name);
    const std::string base = std::string{name} + ".1.";
    // Reading and building are separate steps here, so the vertices as given in the file stay
    // available for comparison with those stored in the solid.
    const TetrahedralMeshArrays arrays =
        read_tetgen_arrays(test::test_data_path(base + "node"), test::test_data_path(base + "ele"));
    TetrahedralSolid<3> solid;
    build_tetrahedral_solid(arrays, solid);
    ASSERT_EQ(solid.nb_vertices(), arrays.points.size());
    ASSERT_EQ(solid.nb_polyhedra(), arrays.tetrahedra.size());
    for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
      const std::array<index_t, 4>& given = arrays.tetrahedra[t];
      // The builder may only exchange the last two vertices to correct the orientation: {a, b, c,
      // d} is stored as it is or as {a, b, d, c}. Any other permutation, or a change in the order
      // of the tetrahedra, fails.
      const std::array<index_t, 4> swapped{given[0], given[1], given[3], given[2]};
      const PolyhedronVertices built = solid.polyhedron_vertices(t);
      const std::array<index_t, 4> stored{built[0], built[1], built[2], built[3]};
      EXPECT_TRUE(stored == given || stored == swapped);
    }
    test::expect_consistent(solid);
  }
}

// One pair of malformed files. The name serves both as file stem and as GoogleTest case name, so
// it may contain only letters, digits and underscores and must be unique.
struct BadFileCase {
  const char* name;
  const char* node;
  const char* ele;
  const char* message;
};

class MeshIoErrorTest : public testing::TestWithParam<BadFileCase> {};

TEST_P(MeshIoErrorTest, ThrowsAMeshExceptionNamingTheProblem) {
  const BadFileCase& c = GetParam();
  const std::string node = write_temp(std::string{c.name} + ".node", c.node);
  const std::string ele = write_temp(std::string{c.name} + ".ele", c.ele);
  TetrahedralSolid<3> solid;
  try {
    read_tetgen_solid(node, ele, solid);
    // Reached only when the files were accepted; an exception of another type passes the handler
    // and fails the test as well.
    FAIL() << "no exception";
  } catch (const KesmarException& exception) {
    EXPECT_THAT(exception.what(), HasSubstr(c.message));
    EXPECT_THAT(exception.what(), HasSubstr(c.name));  // the file, named after the case
    EXPECT_EQ(exception.project(), "Kesmar");
    EXPECT_EQ(exception.library(), "Mesh");
    EXPECT_EQ(exception.type(), ExceptionType::data);
  }
}

// Where the element file is empty, the node file alone has to cause the error. The first point
// sets the numbering base, so in numbering_gap the row after 1 must be 2 and 3 is refused. The
// 64-bit minimum checks that a vertex number is tested before the base is subtracted, since taking
// 1 from it would overflow.
INSTANTIATE_TEST_SUITE_P(
    Files, MeshIoErrorTest,
    testing::Values(
        BadFileCase{"truncated", "4 3 0 0\n1 0 0 0\n2 1 0 0\n", "1 4 0\n1 1 2 3 4\n",
                    "unexpected end of file, expected a point index"},
        BadFileCase{"bad_number", "4 3 0 0\n1 0 0 0\n2 1 x 0\n3 0 1 0\n4 0 0 1\n",
                    "1 4 0\n1 1 2 3 4\n", "line 3: cannot read a point coordinate"},
        BadFileCase{"missing_point", "4 3 0 0\n1 0 0 0\n2 1 0 0\n3 0 1 0\n4 0 0 1\n",
                    "1 4 0\n1 1 2 3 9\n", "refers to point 9, which does not exist"},
        BadFileCase{"two_dimensional", "4 2 0 0\n", "", "dimension 2 instead of 3"},
        BadFileCase{"nan_coordinate", "4 3 0 0\n1 0 0 0\n2 1 0 0\n3 0 nan 0\n4 0 0 1\n",
                    "1 4 0\n1 1 2 3 4\n", "line 4: a point coordinate is not finite (nan)"},
        BadFileCase{"infinite_coordinate", "4 3 0 0\n1 0 0 0\n2 1 0 0\n3 0 1 0\n4 0 0 -inf\n",
                    "1 4 0\n1 1 2 3 4\n", "line 5: a point coordinate is not finite (-inf)"},
        // 20 bytes announcing two billion points: reading stops at the end of the
        // file, nothing of the announced size is reserved.
        BadFileCase{"huge_point_count", "2000000000 3 0 0\n1 0", "",
                    "line 2: unexpected end of file, expected a point coordinate"},
        BadFileCase{"huge_tetrahedron_count", "4 3 0 0\n1 0 0 0\n2 1 0 0\n3 0 1 0\n4 0 0 1\n",
                    "2000000000 4 0\n1 1 2",
                    "unexpected end of file, expected a tetrahedron vertex"},
        BadFileCase{"first_index_neither_0_nor_1", "4 3 0 0\n7 0 0 0\n", "",
                    "line 2: the first point is numbered 7 instead of 0 or 1"},
        BadFileCase{"numbering_gap", "4 3 0 0\n1 0 0 0\n3 1 0 0\n", "",
                    "line 3: point 2 is numbered 3"},
        BadFileCase{"vertex_number_at_the_64_bit_minimum",
                    "4 3 0 0\n1 0 0 0\n2 1 0 0\n3 0 1 0\n4 0 0 1\n",
                    "1 4 0\n1 1 2 3 -9223372036854775808\n",
                    "refers to point -9223372036854775808, which does not exist"},
        BadFileCase{"repeated_vertex", "4 3 0 0\n1 0 0 0\n2 1 0 0\n3 0 1 0\n4 0 0 1\n",
                    "1 4 0\n1 1 2 2 4\n", "line 2: tetrahedron 1 repeats point 2"}),
    [](const testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.name); });

TEST(MeshIoTest, MissingFileIsReported) {
  TetrahedralSolid<3> solid;
  // Both files are missing; the message has to name the node file, which is therefore opened
  // first.
  EXPECT_THAT(
      [&] { read_tetgen_solid("/nonexistent/a.node", "/nonexistent/a.ele", solid); },
      testing::ThrowsMessage<KesmarException>(HasSubstr("Cannot open file '/nonexistent/a.node'")));
}

TEST(MeshIoTest, WritesTheListedPolyhedraAsALegacyVtkGrid) {
  TetrahedralSolid<3> solid;
  test::build_two_tetrahedra(solid);
  const std::string path = testing::TempDir() + "io_out.vtk";
  // Only the second tetrahedron is listed.
  const std::vector<index_t> polyhedra{1};
  write_vtk_solid(solid, polyhedra, path);
  std::ifstream file{path};
  std::stringstream content;
  content << file.rdbuf();
  EXPECT_THAT(content.str(), testing::StartsWith("# vtk DataFile Version 2.0\n"));
  EXPECT_THAT(content.str(), HasSubstr("DATASET UNSTRUCTURED_GRID\nPOINTS 5 double\n"));
  // All five points are written, even point 0, which the chosen cell does not use, so vertex ids
  // need no renumbering. "CELLS 1 5" means one cell described by five integers: the vertex count 4
  // and the ids 1 2 3 4. Type 10 is VTK's tetrahedron.
  EXPECT_THAT(content.str(), HasSubstr("CELLS 1 5\n4 1 2 3 4\nCELL_TYPES 1\n10\n"));
  EXPECT_THROW(write_vtk_solid(solid, polyhedra, "/nonexistent/out.vtk"), KesmarException);
  // The path is writable this time, so the exception can only come from the invalid id in the
  // list.
  const std::vector<index_t> unset{NO_ID};
  EXPECT_THAT([&] { write_vtk_solid(solid, unset, path); },
              testing::ThrowsMessage<KesmarException>(
                  HasSubstr("[write_vtk_solid] Polyhedron NO_ID is not a polyhedron")));
}

}  // namespace
}  // namespace talvo
