/*
 * Initialises two talvo libraries through their public headers, then returns 0.
 */
#include <talvo/cutter_solid/cutter_solid_library.h>
#include <talvo/modifier_point_set/modifier_point_set_library.h>

int main() {
  talvo::TalvoCommonCutterSolidLibrary::initialize();
  talvo::TalvoCommonModifierPointSetLibrary::initialize();
  return 0;
}
