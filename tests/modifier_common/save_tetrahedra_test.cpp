/*
 * Tests that saving tetrahedra for diagnostics writes nothing until a directory is set, and then
 * writes a VTK file holding only the requested cells. The fixture builds a small solid and a
 * scratch directory for each test. The target directory is a setting shared through free
 * functions, so it has to be put back after a test.
 */
#include "talvo/modifier_common/save_tetrahedra.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"

namespace talvo {
namespace {

using testing::HasSubstr;

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// Two tetrahedra sharing the facet 1-2-3.
class SaveTetrahedraTest : public testing::Test {
 protected:
  void SetUp() override {
    builder_.create_point(Point<3>{{0, 0, 0}});
    builder_.create_point(Point<3>{{1, 0, 0}});
    builder_.create_point(Point<3>{{0, 1, 0}});
    builder_.create_point(Point<3>{{0, 0, 1}});
    builder_.create_point(Point<3>{{1, 1, 1}});
    builder_.create_tetrahedron({0, 1, 2, 3});
    builder_.create_tetrahedron({1, 2, 3, 4});
    // Naming the directory after the running test keeps the tests apart. Leftovers of an earlier
    // run are removed first, because an existing file would change both the file counts and the
    // chosen names.
    directory_ = std::filesystem::path(testing::TempDir()) /
                 testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
  }
  // The directory setting outlives the fixture, so without this reset WritesNothingByDefault could
  // fail depending on test order.
  void TearDown() override {
    detail::set_diagnostics_directory("");
    std::filesystem::remove_all(directory_);
  }

  std::vector<std::filesystem::path> written_files() const {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
      files.push_back(entry.path().filename());
    }
    return files;
  }

  TetrahedralSolid<3> solid_;
  // Must stay declared after solid_, since members are initialised in declaration order and the
  // builder is bound to the solid.
  TetrahedralSolidBuilder<3> builder_{solid_};
  std::filesystem::path directory_;
};

TEST_F(SaveTetrahedraTest, WritesNothingByDefault) {
  EXPECT_EQ(detail::diagnostics_directory(), std::nullopt);
  const std::vector<index_t> tetrahedra{0, 1};
  EXPECT_EQ(detail::save_tetrahedra(solid_, tetrahedra, "cut"), std::nullopt);
  EXPECT_TRUE(written_files().empty());
}

TEST_F(SaveTetrahedraTest, WritesAVtkFileOnceEnabledWithoutOverwriting) {
  detail::set_diagnostics_directory(directory_.string());
  const std::vector<index_t> second{1};
  const std::optional<std::string> first_path = detail::save_tetrahedra(solid_, second, "cut");
  ASSERT_TRUE(first_path.has_value());
  EXPECT_EQ(std::filesystem::path(*first_path), directory_ / "cut.vtk");
  const std::string content = read_file(*first_path);
  EXPECT_THAT(content, HasSubstr("# vtk DataFile"));
  EXPECT_THAT(content, HasSubstr("UNSTRUCTURED_GRID"));
  // A VTK cell line is the vertex count followed by the vertex indices, so tetrahedron 1 gives "4
  // 1 2 3 4" and the unrequested tetrahedron 0 must not appear.
  EXPECT_THAT(content, HasSubstr("4 1 2 3 4"));
  EXPECT_THAT(content, testing::Not(HasSubstr("4 0 1 2 3")));

  const std::vector<index_t> both{0, 1};
  EXPECT_EQ(detail::save_tetrahedra(solid_, both, "cut"),
            std::optional<std::string>((directory_ / "cut_1.vtk").string()));
  EXPECT_EQ(detail::save_tetrahedra(solid_, both, ""),
            std::optional<std::string>((directory_ / "tetrahedra.vtk").string()));
  // The three files are cut.vtk, cut_1.vtk and tetrahedra.vtk.
  EXPECT_EQ(written_files().size(), 3u);

  detail::set_diagnostics_directory("");
  EXPECT_EQ(detail::save_tetrahedra(solid_, both, "cut"), std::nullopt);
  EXPECT_EQ(written_files().size(), 3u);
}

}  // namespace
}  // namespace talvo
