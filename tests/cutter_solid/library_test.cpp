/*
 * Checks that initialising the cutter library also brings up the modifier libraries it builds on,
 * and that the exceptions of both solid families carry their project, library, type and attached
 * data.
 */
#include <any>
#include <mutex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "talvo/cutter_solid/cutter_solid_exception.h"
#include "talvo/cutter_solid/cutter_solid_library.h"
#include "talvo/modifier_common/modifier_common_library.h"
#include "talvo/modifier_solid/modifier_solid_exception.h"
#include "talvo/modifier_solid/modifier_solid_library.h"

namespace talvo {
namespace {

template <typename L>
bool is_registered_and_initialized() {
  // The guard covers the lookup and the state check, and is released on return, so initialize()
  // never runs under it.
  std::lock_guard<std::mutex> guard{Singleton::lock()};
  // A null instance stays null through dynamic_cast, so an unregistered library gives false.
  const auto* library = dynamic_cast<const Library*>(Singleton::instance(typeid(L)));
  return library != nullptr && library->is_initialized();
}

TEST(LibraryChain, CutterReachesModifierSolidWhichReachesModifierCommon) {
  // Holds only while nothing earlier in the same process has initialised this library.
  EXPECT_FALSE(is_registered_and_initialized<TalvoCommonModifierSolidLibrary>());
  TalvoCommonCutterSolidLibrary::initialize();
  EXPECT_TRUE(is_registered_and_initialized<TalvoCommonCutterSolidLibrary>());
  EXPECT_TRUE(is_registered_and_initialized<TalvoCommonModifierSolidLibrary>());
  EXPECT_TRUE(is_registered_and_initialized<TalvoCommonModifierCommonLibrary>());
}

TEST(FamilyExceptions, CarryProjectLibraryTypeAndData) {
  const TalvoCommonModifierSolidException solid{std::any{3.0}, ExceptionType::internal,
                                                "[SplitEdge] Tetrahedron should be active"};
  EXPECT_STREQ(solid.what(), "[SplitEdge] Tetrahedron should be active");
  EXPECT_EQ(solid.project(), "TalvoCommon");
  EXPECT_EQ(solid.library(), "ModifierSolid");
  EXPECT_EQ(solid.type(), ExceptionType::internal);
  // any_cast needs the exact stored type: 3.0 is held as a double, so asking for a float would
  // throw.
  EXPECT_EQ(std::any_cast<double>(solid.data()), 3.0);

  const TalvoCommonCutterSolidException cutter{{}, ExceptionType::data, "[Cut] bad"};
  const KesmarException& base = cutter;
  EXPECT_EQ(base.project(), "TalvoCommon");
  EXPECT_EQ(base.library(), "CutterSolid");
  // Data given as `{}` is read back as a std::nullptr_t, not as an empty any, on which this cast
  // would throw.
  EXPECT_EQ(std::any_cast<std::nullptr_t>(base.data()), nullptr);
}

}  // namespace
}  // namespace talvo
