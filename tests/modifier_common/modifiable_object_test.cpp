/*
 * Checks, partly at compile time, that ModifiableObject refers to a mesh and its modifier rather
 * than owning them, so copies share both. A local mesh type is tied to a local modifier through
 * ModifierOfTrait for the run-time test.
 */
#include "talvo/modifier_common/modifiable_object.h"

#include <type_traits>

#include <gtest/gtest.h>

namespace talvo {
namespace test_meshes {

struct SketchMesh {};
struct SketchModifier {
  int edits{0};
};

}  // namespace test_meshes

// This must come before anything that instantiates the trait for SketchMesh.
template <>
struct ModifierOfTrait<test_meshes::SketchMesh> {
  using type = test_meshes::SketchModifier;
};

namespace {

static_assert(std::is_same_v<ModifierOf<TetrahedralSolid<3>>, TetrahedralSolidModifier>);
static_assert(std::is_copy_constructible_v<ModifiableObject<TetrahedralSolid<3>>>);
static_assert(std::is_nothrow_move_constructible_v<ModifiableObject<TetrahedralSolid<3>>>);
static_assert(std::is_same_v<decltype(std::declval<const ModifiableObject<TetrahedralSolid<3>>&>()
                                          .modifier()),
                             const TetrahedralSolidModifier&>);

TEST(ModifiableObjectTest, CopiesReferToTheSameMeshAndModifier) {
  const test_meshes::SketchMesh mesh;
  test_meshes::SketchModifier modifier;
  ModifiableObject<test_meshes::SketchMesh> modifiable{mesh, modifier};
  ModifiableObject<test_meshes::SketchMesh> copy = modifiable;
  // Writing through the copy must reach the local modifier, so its edits goes from 0 to 3.
  copy.modifier().edits = 3;
  EXPECT_EQ(&copy.mesh(), &mesh);
  EXPECT_EQ(&modifiable.modifier(), &modifier);
  EXPECT_EQ(modifier.edits, 3);
}

}  // namespace
}  // namespace talvo
