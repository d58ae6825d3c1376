// Registration of the point-set library: initialising it registers and initialises the
// modifier-common library it depends on.
#include <gtest/gtest.h>

#include "support/library_registration.h"
#include "talvo/modifier_common/modifier_common_library.h"
#include "talvo/modifier_point_set/modifier_point_set_library.h"

namespace talvo {
namespace {

using test::is_registered_and_initialized;

TEST(LibraryChain, PointSetReachesModifierCommon) {
  // Nothing else in this executable registers a library: the chain below is this call's doing.
  ASSERT_FALSE(is_registered_and_initialized<TalvoCommonModifierCommonLibrary>());
  TalvoCommonModifierPointSetLibrary::initialize();
  EXPECT_TRUE(is_registered_and_initialized<TalvoCommonModifierPointSetLibrary>());
  EXPECT_TRUE(is_registered_and_initialized<TalvoCommonModifierCommonLibrary>());
}

}  // namespace
}  // namespace talvo
