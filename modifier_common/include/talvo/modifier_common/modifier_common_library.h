// Registration of the modifier-common library ("ModifierCommon").
#pragma once

#include "talvo/basic/library.h"
#include "talvo/modifier_common/export.h"

namespace talvo {

class TALVOCOMMON_MODIFIER_COMMON_EXPORT TalvoCommonModifierCommonLibrary : public Library {
 public:
  TalvoCommonModifierCommonLibrary();
  ~TalvoCommonModifierCommonLibrary() override;

  // Registers and initialises this library (once per process).
  static void initialize();

 private:
  void do_initialize() override;
};

}  // namespace talvo
