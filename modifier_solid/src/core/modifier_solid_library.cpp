/*
 * Registers the ModifierSolid library through Library::initialize, and has do_initialize do the
 * same for ModifierCommon, the library that supplies the replacement map used here.
 */
#include "talvo/modifier_solid/modifier_solid_library.h"

#include "talvo/modifier_common/modifier_common_library.h"

namespace talvo {

TalvoCommonModifierSolidLibrary::TalvoCommonModifierSolidLibrary() = default;
TalvoCommonModifierSolidLibrary::~TalvoCommonModifierSolidLibrary() = default;

void TalvoCommonModifierSolidLibrary::initialize() { Library::initialize<TalvoCommonModifierSolidLibrary>("ModifierSolid"); }

void TalvoCommonModifierSolidLibrary::do_initialize() { Library::initialize<TalvoCommonModifierCommonLibrary>("ModifierCommon"); }

}  // namespace talvo
