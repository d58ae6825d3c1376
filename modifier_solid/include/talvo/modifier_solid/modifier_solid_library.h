// Registration of this library ("ModifierSolid"): initialising it first initialises TalvoCommonModifierCommonLibrary.
#pragma once

#include "talvo/basic/library.h"
#include "talvo/modifier_solid/export.h"

namespace talvo {

class TALVOCOMMON_MODIFIER_SOLID_EXPORT TalvoCommonModifierSolidLibrary : public Library {
 public:
  TalvoCommonModifierSolidLibrary();
  ~TalvoCommonModifierSolidLibrary() override;

  // Registers and initialises this library and its dependencies (once per process).
  static void initialize();

 private:
  void do_initialize() override;
};

}  // namespace talvo
