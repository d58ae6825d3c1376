// The entry point of the extension module talvo._talvo.
#include "bindings.h"
#include "talvo/cutter_solid/cutter_solid_library.h"

PYBIND11_MODULE(_talvo, module) {
  module.doc() = "Tetrahedral meshes edited in place: solids, modifier, cutter, remesher.";
  // Runs on import, before any function is bound, so no Python call can come ahead of it.
  talvo::TalvoCommonCutterSolidLibrary::initialize();
  talvo::python::bind_errors(module);
  // Solid is registered before the functions that take one, so their generated signatures show its
  // Python name.
  talvo::python::bind_solid(module);
  talvo::python::bind_files(module);
  talvo::python::bind_modifier(module);
  talvo::python::bind_validity(module);
  talvo::python::bind_cutter(module);
  talvo::python::bind_remesher(module);
  talvo::python::bind_constraints(module);
}
