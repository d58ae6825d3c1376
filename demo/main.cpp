// Demo: initialises the libraries. It grows with each capability of the family.
#include <iostream>

#include "talvo/cutter_solid/cutter_solid_library.h"
#include "talvo/modifier_point_set/modifier_point_set_library.h"

int main() {
  talvo::TalvoCommonCutterSolidLibrary::initialize();
  talvo::TalvoCommonModifierPointSetLibrary::initialize();
  std::cout << "libraries initialised\n";
  return 0;
}
