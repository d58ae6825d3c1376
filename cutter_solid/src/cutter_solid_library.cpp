/*
 * Starts the CutterSolid library through Library::initialize and, in its own do_initialize step,
 * asks for ModifierSolid to be initialized too, since cutting builds on that library.
 */
#include "talvo/cutter_solid/cutter_solid_library.h"

#include "talvo/modifier_solid/modifier_solid_library.h"

namespace talvo {

TalvoCommonCutterSolidLibrary::TalvoCommonCutterSolidLibrary() = default;
TalvoCommonCutterSolidLibrary::~TalvoCommonCutterSolidLibrary() = default;

void TalvoCommonCutterSolidLibrary::initialize() { Library::initialize<TalvoCommonCutterSolidLibrary>("CutterSolid"); }

void TalvoCommonCutterSolidLibrary::do_initialize() { Library::initialize<TalvoCommonModifierSolidLibrary>("ModifierSolid"); }

}  // namespace talvo
