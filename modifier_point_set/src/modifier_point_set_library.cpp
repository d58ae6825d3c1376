/*
 * Registers the point set modifier library as "ModifierPointSet" and, through the do_initialize
 * hook, the common library it depends on.
 */
#include "talvo/modifier_point_set/modifier_point_set_library.h"

#include "talvo/modifier_common/modifier_common_library.h"

namespace talvo {

TalvoCommonModifierPointSetLibrary::TalvoCommonModifierPointSetLibrary() = default;
TalvoCommonModifierPointSetLibrary::~TalvoCommonModifierPointSetLibrary() = default;

void TalvoCommonModifierPointSetLibrary::initialize() { Library::initialize<TalvoCommonModifierPointSetLibrary>("ModifierPointSet"); }

// Must match the type and name used in TalvoCommonModifierCommonLibrary::initialize.
void TalvoCommonModifierPointSetLibrary::do_initialize() { Library::initialize<TalvoCommonModifierCommonLibrary>("ModifierCommon"); }

}  // namespace talvo
