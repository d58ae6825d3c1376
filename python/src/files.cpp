// Reading and writing solids: TetGen and legacy VTK, and every format known by its extension.
#include "modifier.h"
#include "talvo/mesh/mesh_formats.h"
#include "talvo/mesh/mesh_io.h"

namespace talvo::python {
namespace {

// The tetrahedra to write: the modifier's active ones when one is given, else all.
std::function<bool(index_t)> alive_filter(const ModifierHandle* modifier) {
  // An empty function stands for no filter. Callers must test for it, since calling an empty
  // std::function throws.
  if (modifier == nullptr) {
    return {};
  }
  // The filter refers to the modifier without owning it, so it must not outlive the handle.
  const TetrahedralSolidModifier& active = modifier->modifier;
  return [&active](index_t t) { return active.is_tetrahedron_active(t); };
}

// Compares the shared pointers, hence the identity of the solids and not their content. The filter
// takes tetrahedron indices, which would mean nothing on another solid. A null modifier passes.
void check_modifier_solid(const SolidPtr& solid, const ModifierHandle* modifier) {
  if (modifier != nullptr && modifier->solid != solid) {
    throw py::value_error("the modifier is not attached to this solid");
  }
}

}  // namespace

void bind_files(py::module_& module) {
  module.def(
      "read_tetgen",
      [](const std::string& node_file, const std::string& ele_file) {
        // The handle is local until the read succeeds: if reading throws, it is freed and Python
        // never receives a partly filled solid.
        auto handle = std::make_shared<SolidHandle>();
        read_tetgen_solid(node_file, ele_file, handle->solid);
        return handle;
      },
      py::arg("node_file"), py::arg("ele_file"),
      "Reads a TetGen .node/.ele pair into a new Solid (tetrahedra oriented positively). Raises "
      "talvo.Error naming the file and line on malformed input.");
  module.def(
      "read",
      [](const std::string& path) {
        auto handle = std::make_shared<SolidHandle>();
        read_solid(path, handle->solid);
        return handle;
      },
      py::arg("path"),
      "Reads a mesh file by its extension (.mesh, .meshb, .msh, .vtu, .vtk, .node/.ele; binary "
      ".msh and .vtu too) into a new Solid (oriented, adjacencies computed, facet store enabled, "
      "references in the 'region' and 'border_reference' attributes).");
  module.def(
      "write",
      [](const SolidPtr& solid, const std::string& path,
         const ModifierHandle* modifier) {
        // Runs before the writer is called, so a mismatched modifier raises ValueError without
        // touching the output file. None arrives from Python as a null pointer and selects all
        // tetrahedra.
        check_modifier_solid(solid, modifier);
        write_solid(solid->solid, path, alive_filter(modifier));
      },
      py::arg("solid"), py::arg("path"), py::arg("modifier") = py::none(),
      "Writes the solid by the extension of `path` (.mesh, .meshb, .msh, .vtu, .vtk, .node); "
      "with a modifier, only its active tetrahedra.");
  module.def(
      "write_vtk",
      [](const SolidPtr& solid, const std::string& path,
         const ModifierHandle* modifier) {
        check_modifier_solid(solid, modifier);
        std::vector<index_t> polyhedra;
        const auto alive = alive_filter(modifier);
        for (index_t t = 0; t < solid->solid.nb_polyhedra(); ++t) {
          // The emptiness test comes first so that an empty filter is never called. With 5
          // tetrahedra of which 1 and 3 are inactive, the list is 0, 2, 4.
          if (!alive || alive(t)) {
            polyhedra.push_back(t);
          }
        }
        write_vtk_solid(solid->solid, polyhedra, path);
      },
      py::arg("solid"), py::arg("path"), py::arg("modifier") = py::none(),
      "Writes a legacy ASCII VTK unstructured grid (every vertex; with a modifier, its active "
      "tetrahedra only) for ParaView.");
}

}  // namespace talvo::python
