// Registration of this library ("CutterSolid"): initialising it first initialises TalvoCommonModifierSolidLibrary.
#pragma once

#include "talvo/basic/library.h"
#include "talvo/cutter_solid/export.h"

namespace talvo {

class TALVOCOMMON_CUTTER_SOLID_EXPORT TalvoCommonCutterSolidLibrary : public Library {
 public:
  TalvoCommonCutterSolidLibrary();
  ~TalvoCommonCutterSolidLibrary() override;

  // Registers and initialises this library and its dependencies (once per process).
  static void initialize();

 private:
  void do_initialize() override;
};

}  // namespace talvo
