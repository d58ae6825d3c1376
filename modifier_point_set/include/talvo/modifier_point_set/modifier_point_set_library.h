// Registration of this library ("ModifierPointSet"): initialising it first initialises TalvoCommonModifierCommonLibrary.
#pragma once

#include "talvo/basic/library.h"
#include "talvo/modifier_point_set/export.h"

namespace talvo {

class TALVOCOMMON_MODIFIER_POINT_SET_EXPORT TalvoCommonModifierPointSetLibrary : public Library {
 public:
  TalvoCommonModifierPointSetLibrary();
  ~TalvoCommonModifierPointSetLibrary() override;

  // Registers and initialises this library and its dependencies (once per process).
  static void initialize();

 private:
  void do_initialize() override;
};

}  // namespace talvo
