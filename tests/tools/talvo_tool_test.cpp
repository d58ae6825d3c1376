// The talvo command run as a user runs it: exit codes, what goes to stdout and stderr, and the
// files it writes read back and checked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "support/mesh_fixtures.h"
#include "support/temp_files.h"
#include "support/test_data.h"
#include "talvo/geometry/measures.h"
#include "talvo/mesh/mesh_formats.h"

namespace talvo {
namespace {

using testing::HasSubstr;

// Runs the talvo command, and the demo where it is built, as child processes through the shell,
// and checks what a user would see. A run goes from a string of arguments to a ToolRun, which
// holds the exit code and the full text of both streams, and the tests match parts of that text.
// Meshes written by a run are read back with the library and measured, so a wrong file shows up
// even when the exit code is 0. Paths are built from the name of the running test, so the helpers
// that use them work only inside a test body.
struct ToolRun {
  int exit_code{-1};
  std::string out;
  std::string err;
};

// A file that cannot be opened gives the empty string, the same as an empty file.
std::string read_text(const std::string& path) {
  std::ifstream file{path};
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

// The same name gives the same path throughout one test, so a later write replaces the earlier
// file. Outside a running test there is no current test to name the file after, so this cannot
// initialise a namespace-scope constant.
std::string temp_path(const std::string& name) { return test::test_temp_path("tool", name); }

// Runs `program` with stdout and stderr sent to files (so neither is a terminal).
ToolRun run_program(const std::string& program, const std::string& arguments) {
  // Every run in a test reuses these two files. Earlier results stay valid because the ToolRun
  // holds copies of the text, not the paths.
  const std::string out = temp_path("stdout.txt");
  const std::string err = temp_path("stderr.txt");
  // The call blocks until the command has ended, so both files are complete when they are read.
  // The shell splits the arguments at spaces, which is how one string carries several of them; a
  // path with a space in it would arrive as two.
  const int status = std::system((program + " " + arguments + " >" + out + " 2>" + err).c_str());
  // The value from system is a wait status, not the exit code, so it has to be decoded. The result
  // is -1 when the shell did not exit normally, which matches none of the codes the tests expect.
  return ToolRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(out), read_text(err)};
}

// The tool built with the tests.
ToolRun talvo(const std::string& arguments) { return run_program(TALVO_TOOL, arguments); }

// The counts written into the expectations below, 329 vertices, 1037 tetrahedra and 544 border
// triangles, belong to this mesh and change with it.
const std::string cube = test::test_data_path("cube_1e3.1.node");

// Reads a file the tool wrote and checks the solid is consistent and fills the unit cube.
void expect_unit_cube(const std::string& path) {
  TetrahedralSolid<3> solid;
  read_solid(path, solid);
  test::expect_consistent(solid);
  double volume = 0;
  double border_area = 0;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    volume += tetrahedron_volume(solid.tetrahedron(t));
    // The border comes from the adjacencies, not from the triangles listed in the file. An inner
    // facet that lost its neighbour would count here from both sides and push the area above 6.
    for (const PolyhedronFacet& facet : solid.polyhedron_facets_on_border(t)) {
      border_area += triangle_area(solid.triangle(facet));
    }
  }
  // The tolerance leaves room for the rounding of the sums over the tetrahedra, not for a change
  // of shape.
  EXPECT_NEAR(volume, 1.0, 1e-12);
  EXPECT_NEAR(border_area, 6.0, 1e-12);
}

TEST(TalvoToolTest, InfoReportsTheMeshAsTextAndJson) {
  const ToolRun text = talvo("info " + cube);
  EXPECT_EQ(text.exit_code, 0) << text.err;
  EXPECT_THAT(text.out, HasSubstr("329 vertices, 1037 tetrahedra, 544 border triangles"));
  EXPECT_THAT(text.out, HasSubstr("volume 1, border area 6"));
  EXPECT_THAT(text.out, HasSubstr("consistency: ok"));
  EXPECT_THAT(text.out, HasSubstr("dihedral angles: smallest"));
  EXPECT_EQ(text.err, "");
  const ToolRun json = talvo("info --json " + cube);
  EXPECT_EQ(json.exit_code, 0);
  EXPECT_THAT(json.out, testing::StartsWith("{\"file\": "));
  EXPECT_THAT(json.out, HasSubstr("\"tetrahedra\": 1037, \"border_triangles\": 544"));
  EXPECT_THAT(json.out, HasSubstr("\"consistent\": true"));
  EXPECT_THAT(json.out, HasSubstr("\"min_dihedral_angle\": "));
}

TEST(TalvoToolTest, ConvertWritesEveryFormatWithTheBorderTriangles) {
  for (const char* name : {"cube.mesh", "cube.msh", "cube.vtu"}) {
    SCOPED_TRACE(name);
    const std::string path = temp_path(name);
    const ToolRun run = talvo("convert " + cube + " " + path);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("329 vertices, 1037 tetrahedra, 544 triangles"));
    expect_unit_cube(path);
    // The helper above derives the border from the adjacencies, so it would pass on a file without
    // triangles. This counts the ones actually stored in the file.
    EXPECT_EQ(read_mesh_file(path).triangles.size(), 544u);
  }
  const std::string old_gmsh = temp_path("cube22.msh");
  EXPECT_EQ(talvo("convert --msh22 " + cube + " " + old_gmsh).exit_code, 0);
  EXPECT_THAT(read_text(old_gmsh), testing::StartsWith("$MeshFormat\n2.2 0 8\n"));

  // Binary, each read back as the next one's input.
  std::string input = cube;
  for (const char* name : {"binary.msh", "binary.vtu", "binary.meshb"}) {
    SCOPED_TRACE(name);
    const std::string path = temp_path(name);
    const ToolRun run = talvo("convert --binary " + input + " " + path);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    expect_unit_cube(path);
    // The tool itself thus reads the binary .msh and .vtu files, while the final .meshb is read
    // back by the library alone.
    input = path;
  }
  // In this header the second number is the file type: 1 for binary here, 0 for the text file
  // written with --msh22 above.
  EXPECT_THAT(read_text(temp_path("binary.msh")), testing::StartsWith("$MeshFormat\n4.1 1 8\n"));
  const ToolRun refused = talvo("convert --binary " + cube + " " + temp_path("binary.vtk"));
  // Code 2 marks a command line the tool refuses; trouble with the files or their contents gives 3
  // in the tests below.
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_THAT(refused.err, HasSubstr("--binary writes .msh (4.1), .vtu or .meshb"));
}

TEST(TalvoToolTest, ImproveAndRemeshKeepVolumeAndBorderAndStayQuietWhenPiped) {
  const std::string improved = temp_path("improved.vtu");
  const ToolRun improve = talvo("improve " + cube + " " + improved);
  EXPECT_EQ(improve.exit_code, 0) << improve.err;
  EXPECT_THAT(improve.out, HasSubstr("consistency after clean: ok"));
  EXPECT_EQ(improve.err, "");  // no progress bar into a file
  expect_unit_cube(improved);

  const std::string remeshed = temp_path("remeshed.mesh");
  const ToolRun remesh = talvo("remesh " + cube + " " + remeshed + " --iterations 1");
  EXPECT_EQ(remesh.exit_code, 0) << remesh.err;
  EXPECT_THAT(remesh.out, HasSubstr("iteration 0 split"));
  EXPECT_EQ(remesh.err, "");
  expect_unit_cube(remeshed);

  const std::string kept = temp_path("kept.mesh");
  const ToolRun sizing_kept = talvo("remesh " + cube + " " + kept + " --improve --iterations 1");
  EXPECT_EQ(sizing_kept.exit_code, 0) << sizing_kept.err;
  EXPECT_THAT(sizing_kept.out, HasSubstr("iteration 0 sliver"));
  // The plain remesh above reports a split in iteration 0; with --improve no such operation may
  // appear in the output.
  EXPECT_THAT(sizing_kept.out, testing::Not(HasSubstr(" split:")));
  expect_unit_cube(kept);
}

// The reference of a cube face: 1 to 6 by the axis and side of the plane the triangle lies in.
int face_reference(const ReferencedMeshArrays& mesh, const std::array<index_t, 3>& triangle) {
  // Looks for an axis along which the three vertices share exactly the same coordinate. The
  // comparison has no tolerance, so a vertex that drifted off its face by rounding would make the
  // result 0 and fail the caller's check.
  for (int axis = 0; axis < 3; ++axis) {
    const double a = mesh.points[triangle[0]].value(axis);
    if (a == mesh.points[triangle[1]].value(axis) && a == mesh.points[triangle[2]].value(axis)) {
      // A triangle in x = 1 has axis 0 and a = 1, giving 1 + 0 + 1 = 2; one in z = 0 gives 1 + 4 +
      // 0 = 5. An inner triangle in a plane such as y = 0.5 would get a number too, 3, so the
      // result has meaning only for triangles on the cube's faces.
      return 1 + 2 * axis + (a > 0.5 ? 1 : 0);
    }
  }
  return 0;
}

TEST(TalvoToolTest, CommandsKeepTheRegionsAndTheFaceReferences) {
  TetrahedralSolid<3> solid;
  test::load_test_solid("cube_1e3", solid);
  ReferencedMeshArrays mesh = solid_mesh_arrays(solid);
  // One value for all tetrahedra lets the check below ignore which old tetrahedron a new one came
  // from.
  std::fill(mesh.tetrahedron_regions.begin(), mesh.tetrahedron_regions.end(), 5);
  for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
    mesh.triangle_references[t] = face_reference(mesh, mesh.triangles[t]);
  }
  const std::string input = temp_path("faces.mesh");
  write_mesh_file(mesh, input);
  const std::string cuts = temp_path("cuts.txt");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the tool opens it. The other tests write their cut files the same way.
  std::ofstream{cuts} << "segment 1 20\n";
  for (const std::string& command :
       {"improve " + input, "remesh " + input, "cut " + input + " " + cuts}) {
    SCOPED_TRACE(command);
    // The input is .mesh and the output .msh, so the references also have to survive a change of
    // format.
    const std::string output = temp_path("faces_out.msh");
    ASSERT_EQ(talvo(command + " " + output).exit_code, 0);
    const ReferencedMeshArrays found = read_mesh_file(output);
    EXPECT_THAT(found.tetrahedron_regions, testing::Each(5));
    // With an empty list the loop below would pass without comparing anything.
    ASSERT_FALSE(found.triangles.empty());
    for (std::size_t t = 0; t < found.triangles.size(); ++t) {
      // The expected reference is worked out again from the new triangle's position, so old and
      // new triangles need not be matched.
      ASSERT_EQ(found.triangle_references[t], face_reference(found, found.triangles[t])) << t;
    }
  }
}

TEST(TalvoToolTest, CutMakesTheListedSegmentsAndTrianglesOutOfMeshEdges) {
  const std::string cuts = temp_path("cuts.txt");
  std::ofstream{cuts} << "# two segments and a triangle\nsegment 1 20\nsegment 2 40\n"
                         "triangle 5 100 250\n";
  const std::string out = temp_path("cut.msh");
  const ToolRun run = talvo("cut " + cube + " " + cuts + " " + out);
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("line 2: segment cut along"));
  EXPECT_THAT(run.out, HasSubstr("line 4: triangle cut"));
  expect_unit_cube(out);

  std::ofstream{cuts} << "segment 1 20\nsegment 1 9999\n";
  const ToolRun bad = talvo("cut " + cube + " " + cuts + " " + out);
  EXPECT_EQ(bad.exit_code, 3);
  EXPECT_THAT(bad.err, HasSubstr("line 2: vertex 9999 does not exist (329 vertices)"));
}

// Per region, the volume of its tetrahedra; and the area of the inner triangles with each
// reference (the interfaces and cuts a file lists), from a file the tool wrote.
struct RegionMeasures {
  std::map<int, double> volumes;
  std::map<int, double> inner_areas;
  std::size_t nb_tetrahedra{0};
};

RegionMeasures region_measures(const std::string& path) {
  TetrahedralSolid<3> solid;
  // The attributes hold the regions and references read from the file; they must be handed to
  // solid_mesh_arrays below for the arrays to carry them.
  const SolidReferenceAttributes attributes = read_solid(path, solid);
  test::expect_consistent(solid);
  const ReferencedMeshArrays mesh = solid_mesh_arrays(solid, {}, &attributes);
  RegionMeasures measures;
  measures.nb_tetrahedra = mesh.tetrahedra.size();
  for (std::size_t t = 0; t < mesh.tetrahedra.size(); ++t) {
    const auto& v = mesh.tetrahedra[t];
    // An entry is created at 0 when its region is first met, so a region without tetrahedra has no
    // key and the size of the map counts the regions present.
    measures.volumes[mesh.tetrahedron_regions[t]] += tetrahedron_volume(
        Tetrahedron{mesh.points[v[0]], mesh.points[v[1]], mesh.points[v[2]], mesh.points[v[3]]});
  }
  // The border triangles come first for each tetrahedron; inner ones are those not on the border.
  index_t nb_border = 0;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    nb_border += static_cast<index_t>(solid.polyhedron_facets_on_border(t).size());
  }
  std::vector<std::array<index_t, 3>> border;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    for (const PolyhedronFacet& facet : solid.polyhedron_facets_on_border(t)) {
      const auto v = solid.polyhedron_facet_vertices(facet);
      // Sorting the vertices makes the key independent of orientation and starting vertex: (7, 2,
      // 5) and (5, 7, 2) both become {2, 5, 7}. The lookup relies on the arrays numbering the
      // vertices as the solid does.
      std::array<index_t, 3> key{v[0], v[1], v[2]};
      std::sort(key.begin(), key.end());
      border.push_back(key);
    }
  }
  // The binary search below needs the keys in order.
  std::sort(border.begin(), border.end());
  for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
    std::array<index_t, 3> key = mesh.triangles[t];
    std::sort(key.begin(), key.end());
    if (!std::binary_search(border.begin(), border.end(), key)) {
      const auto& v = mesh.triangles[t];
      measures.inner_areas[mesh.triangle_references[t]] +=
          triangle_area(Triangle{mesh.points[v[0]], mesh.points[v[1]], mesh.points[v[2]]});
    }
  }
  EXPECT_EQ(border.size(), nb_border);
  return measures;
}

void expect_same_measures(const std::map<int, double>& expected,
                          const std::map<int, double>& found) {
  // Equal sizes, together with each expected key being found below, mean that both maps have the
  // same keys.
  ASSERT_EQ(found.size(), expected.size());
  for (const auto& [key, value] : expected) {
    // A failed assertion leaves this function before at() could throw on the missing key, but the
    // calling test goes on.
    ASSERT_EQ(found.count(key), 1u) << key;
    EXPECT_NEAR(found.at(key), value, 1e-12) << key;
  }
}

TEST(TalvoToolTest, ImproveKeepsEveryRegionExactly) {
  // cube_1e4 in two regions by the side of x = 0.45 of each centroid: a jagged interface of
  // inner facets that flips and collapses would move.
  TetrahedralSolid<3> solid;
  test::load_test_solid("cube_1e4", solid);
  ReferencedMeshArrays mesh = solid_mesh_arrays(solid);
  for (std::size_t t = 0; t < mesh.tetrahedra.size(); ++t) {
    double x = 0;
    // Adds up the mean of the four x coordinates: 0.2, 0.4, 0.5 and 0.6 give 0.425, which is below
    // 0.45 and so region 1.
    for (const index_t v : mesh.tetrahedra[t]) x += mesh.points[v].value(0) / 4;
    mesh.tetrahedron_regions[t] = x < 0.45 ? 1 : 2;
  }
  const std::string input = temp_path("two_regions.mesh");
  write_mesh_file(mesh, input);
  // The baseline is measured from the written file, so both sides of the comparison go through the
  // same reader.
  const RegionMeasures before = region_measures(input);
  ASSERT_EQ(before.volumes.size(), 2u);

  for (const std::string command : {"improve", "remesh --iterations 1", "remesh --improve"}) {
    SCOPED_TRACE(command);
    const std::string output = temp_path("two_regions_changed.mesh");
    const ToolRun run = talvo(command + " " + input + " " + output);
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    const RegionMeasures after = region_measures(output);
    EXPECT_NE(after.nb_tetrahedra, before.nb_tetrahedra);  // the pass did change the mesh
    // A facet of the interface that moved would shift volume from one region to the other while
    // the total stayed 1, which expect_unit_cube cannot notice.
    expect_same_measures(before.volumes, after.volumes);
    expect_unit_cube(output);
  }
}

TEST(TalvoToolTest, CutsGivenAsCoordinatesAreInsertedThenCutAndImproveKeepsThem) {
  const std::string cuts = temp_path("coordinates.txt");
  // The second triangle crosses the first: the parts of the first one's facets it splits keep
  // their reference.
  std::ofstream{cuts} << "segment 0.2 0.2 0.2 0.8 0.7 0.6\n"
                         "triangle 0.1 0.1 0.5 0.9 0.2 0.5 0.5 0.9 0.5\n"
                         "segment 1 0.25 0.25 0 0 0  # from a border point to a corner\n"
                         "triangle 0.5 0.1 0.1 0.5 0.2 0.9 0.5 0.9 0.5\n";
  const std::string out = temp_path("cut_coordinates.mesh");
  const ToolRun run = talvo("cut " + cube + " " + cuts + " " + out);
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("line 1: corners inserted (2 new vertices, 0 existing), segment"));
  // The existing corner is the origin, already a vertex of the cube mesh.
  EXPECT_THAT(run.out, HasSubstr("line 3: corners inserted (1 new vertex, 1 existing), segment"));
  EXPECT_THAT(run.out, HasSubstr("facets with reference 1\n"));
  EXPECT_THAT(run.out, HasSubstr("line 4: corners inserted (2 new vertices, 1 existing)"));
  expect_unit_cube(out);
  const ReferencedMeshArrays cut = read_mesh_file(out);
  for (const Point<3>& corner :
       {Point<3>{{0.2, 0.2, 0.2}}, Point<3>{{0.8, 0.7, 0.6}}, Point<3>{{0.5, 0.9, 0.5}},
        Point<3>{{1, 0.25, 0.25}}}) {
    // The comparison is exact: a corner must come back from the file with the very coordinates
    // that were asked for.
    EXPECT_NE(std::find(cut.points.begin(), cut.points.end(), corner), cut.points.end());
  }
  // Each triangle's facets carry its reference and cover it: both have area 0.3 (the first
  // 0.5 |(0.8, 0.1, 0) x (0.4, 0.8, 0)|). The cut's computed points lie on the planes within
  // rounding only.
  const RegionMeasures measured = region_measures(out);
  // Two entries for four cuts: the segments add no inner triangles.
  ASSERT_EQ(measured.inner_areas.size(), 2u);
  EXPECT_NEAR(measured.inner_areas.at(1), 0.3, 1e-9);
  // In the plane x = 0.5 the edges from the first corner are (0.1, 0.8) and (0.8, 0.4) in y and z,
  // so the area is 0.5 |0.04 - 0.64| = 0.3.
  EXPECT_NEAR(measured.inner_areas.at(2), 0.3, 1e-9);

  const std::string improved = temp_path("cut_improved.mesh");
  const ToolRun improve = talvo("improve " + out + " " + improved);
  ASSERT_EQ(improve.exit_code, 0) << improve.out << improve.err;
  // Compared with the areas measured after the cut, not with 0.3: the cut may be off by rounding
  // up to 1e-9, but improve has to keep what it was given to within 1e-12.
  expect_same_measures(measured.inner_areas, region_measures(improved).inner_areas);
  expect_unit_cube(improved);

  // The first line is a valid cut on purpose. A tool working line by line would report it on
  // stdout before reaching the point outside.
  std::ofstream{cuts} << "segment 1 20\ntriangle 0.5 0.5 0.5 0.2 0.2 0.2 1.5 0.5 0.5\n";
  const ToolRun outside = talvo("cut " + cube + " " + cuts + " " + out);
  EXPECT_EQ(outside.exit_code, 3);
  EXPECT_THAT(outside.err, HasSubstr("line 2: point (1.5, 0.5, 0.5) is outside the solid"));
  EXPECT_EQ(outside.out, "");  // refused before anything was cut
  // Three numbers fit neither form of a segment.
  std::ofstream{cuts} << "segment 1 2 3\n";
  EXPECT_THAT(talvo("cut " + cube + " " + cuts + " " + out).err,
              HasSubstr("line 1: a segment needs 2 vertex numbers or 6 coordinates"));
}

TEST(TalvoToolTest, UsageErrorsAndHelp) {
  struct Case {
    const char* arguments;
    int exit_code;
    // A part of the expected stderr, not the whole text.
    const char* err;
  };
  // In the last case neither the input exists nor is the output format known. The expected message
  // is about the extension, so the output name has to be checked before the input is opened.
  for (const Case& c :
       {Case{"", 2, "usage: talvo <command>"},
        Case{"frobnicate x", 2, "unknown command 'frobnicate'"},
        Case{"info", 2, "expected 1 file argument(s), got 0"},
        Case{"info a.mesh b.mesh", 2, "got 2"},
        Case{"info --verbose a.mesh", 2, "unknown option --verbose"},
        Case{"remesh a.mesh b.mesh --length", 2, "--length needs a value"},
        Case{"remesh a.mesh b.mesh --length abc", 2, "needs a number"},
        Case{"info /nonexistent/a.mesh", 3, "Cannot open file '/nonexistent/a.mesh'"},
        Case{"convert /nonexistent/a.mesh b.obj", 3, "unknown extension"}}) {
    SCOPED_TRACE(c.arguments);
    const ToolRun run = talvo(c.arguments);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_THAT(run.err, HasSubstr(c.err));
    EXPECT_EQ(run.out, "");
  }
  // Help that was asked for goes to stdout with code 0, whereas the empty command line above gets
  // its usage text on stderr with code 2.
  for (const char* help : {"--help", "help", "info --help", "cut -h", "help remesh"}) {
    SCOPED_TRACE(help);
    const ToolRun run = talvo(help);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_THAT(run.out, HasSubstr("usage: talvo"));
    EXPECT_EQ(run.err, "");
  }
}

#ifdef TALVO_DEMO
// Compiled only when TALVO_DEMO is defined; the macro also supplies the program to run.
TEST(TalvoDemoTest, TakesAMeshPathKeepsTheBorderAndEndsWithAVerdict) {
  const std::string mesh = temp_path("cube.msh");
  ASSERT_EQ(talvo("convert " + cube + " " + mesh).exit_code, 0);
  const ToolRun demo = run_program(TALVO_DEMO, mesh);
  EXPECT_EQ(demo.exit_code, 0) << demo.out << demo.err;
  EXPECT_THAT(demo.out, HasSubstr("mesh " + mesh + ": 329 points, 1037 tetrahedra"));
  EXPECT_THAT(demo.out,
              HasSubstr("volume 1 -> 1, border area 6 -> 6 (the border keeps its shape)"));
  EXPECT_THAT(demo.out, HasSubstr("constrained pass (" + mesh + ": planar border"));
  // The verdict has to be the last line, so any output after it fails the test.
  EXPECT_THAT(demo.out, testing::EndsWith("\nverdict: every check passed on " + mesh + "\n"));

  const ToolRun help = run_program(TALVO_DEMO, "--help");
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_THAT(help.out, HasSubstr("usage: talvo_demo [MESH]"));
  // The demo follows the tool's convention for a refused command line: code 2, usage on stderr and
  // nothing on stdout.
  for (const char* wrong : {"a.mesh b.mesh", "--frobnicate", "--patch-vtk"}) {
    SCOPED_TRACE(wrong);
    const ToolRun run = run_program(TALVO_DEMO, wrong);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_THAT(run.err, HasSubstr("usage: talvo_demo"));
    EXPECT_EQ(run.out, "");
  }
}
#endif

}  // namespace
}  // namespace talvo
