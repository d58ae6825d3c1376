// The cutter: making a solid conformal to a segment between two vertices or to a triangle of
// three vertices, through a modifier.
#include "modifier.h"
#include "talvo/cutter_solid/cut_along_patch.h"
#include "talvo/cutter_solid/cut_along_path.h"

namespace talvo::python {

// Registers the record classes before the two functions, because pybind11 writes a function's
// signature when it is defined and shows a Python name only for types it already knows. Both
// functions pass the handle's own solid and modifier to the library and return the record by
// value. When a cut throws, the translator in errors.cpp casts the partial record into the error's
// info attribute, and that cast works only once these classes are registered.
void bind_cutter(py::module_& module) {
  // For a cut going from vertex 5 to vertex 9, an edge stored as (5, 9) has same_orientation True
  // and one stored as (9, 5) has it False. A caller walking the chain has to swap the edge's ends
  // in the second case.
  py::class_<CutPathEdge>(module, "CutPathEdge", "A mesh edge a cut runs along.")
      .def_readonly("edge", &CutPathEdge::edge, "The store edge.")
      .def_property_readonly(
          "sources", [](const CutPathEdge& edge) { return index_array(edge.sources); },
          "The edges it came from (NO_ID: created from nothing).")
      .def_readonly("same_orientation", &CutPathEdge::same_orientation,
                    "True when the cut runs from the edge's vertex 0 to its vertex 1.");
  // The lambda getters run at each read and convert the C++ record again, so a loop over a long
  // result should read the property once and keep it. path_edges is converted by pybind11 itself,
  // element by element, as CutPathEdge objects.
  py::class_<CutAlongPathInfo>(module, "CutAlongPathInfo",
                               "What a path cut produced; (element, [sources]) tuples name the "
                               "elements that existed before the cut.")
      .def_property_readonly(
          "vertices",
          [](const CutAlongPathInfo& info) { return multi_mapping_list(info.vertices); },
          "One (vertex, [sources]) per crossing, in path order.")
      .def_readonly("path_edges", &CutAlongPathInfo::path_edges,
                    "The edges the cut runs along (CutPathEdge).")
      .def_property_readonly(
          "edges", [](const CutAlongPathInfo& info) { return multi_mapping_list(info.edges); },
          "Other edges created or replaced, with their sources.")
      .def_property_readonly(
          "facets", [](const CutAlongPathInfo& info) { return multi_mapping_list(info.facets); },
          "Facets created or replaced and still active (facets enabled only).")
      .def_property_readonly(
          "tetrahedra",
          [](const CutAlongPathInfo& info) { return mapping_array(info.tetrahedra); },
          "(tetrahedron, source tetrahedron) rows of the created tetrahedra still active.")
      .def_property_readonly(
          "degenerate_edges",
          [](const CutAlongPathInfo& info) { return index_array(info.degenerate_edges); },
          "Cut edges whose two vertices still coincide.");
  // Elements that can have several sources go through multi_mapping_list. A created tetrahedron
  // has a single source, so its mapping fits the two-column rows of mapping_array.
  py::class_<CutAlongPatchInfo>(module, "CutAlongPatchInfo", "What a patch cut produced.")
      .def_property_readonly(
          "vertices",
          [](const CutAlongPatchInfo& info) { return multi_mapping_list(info.vertices); },
          "Apexes of patch facets, (vertex, [sources]).")
      .def_property_readonly(
          "patch_facets",
          [](const CutAlongPatchInfo& info) { return multi_mapping_list(info.patch_facets); },
          "The store facets forming the patch, (facet, [facet when taken]).")
      .def_property_readonly(
          "facets",
          [](const CutAlongPatchInfo& info) { return multi_mapping_list(info.facets); },
          "Facets created or replaced and still active.")
      .def_property_readonly(
          "edges", [](const CutAlongPatchInfo& info) { return multi_mapping_list(info.edges); },
          "Edges created or replaced.")
      .def_property_readonly(
          "tetrahedra",
          [](const CutAlongPatchInfo& info) { return mapping_array(info.tetrahedra); },
          "(tetrahedron, source tetrahedron) rows.")
      .def_property_readonly(
          "degenerate_edges",
          [](const CutAlongPatchInfo& info) { return index_array(info.degenerate_edges); },
          "Patch edges still shorter than 1e-6.");
  // patch is handed out as a reference into this record, and pybind11 keeps the record alive for
  // as long as Python holds the patch.
  py::class_<CutAlongTriangleInfo>(module, "CutAlongTriangleInfo",
                                   "The three side cuts (v0-v1, v1-v2, v2-v0), then the patch.")
      .def_readonly("sides", &CutAlongTriangleInfo::sides, "Three CutAlongPathInfo.")
      .def_readonly("patch", &CutAlongTriangleInfo::patch, "The CutAlongPatchInfo.");

  module.def(
      "cut_along_path",
      [](ModifierHandle& modifier, index_t begin, index_t end) {
        // Solid and modifier come from the same handle, so a caller cannot pair a modifier with
        // another solid here.
        return cut_along_path(modifier.solid->solid, modifier.modifier, begin, end);
      },
      py::arg("modifier"), py::arg("begin"), py::arg("end"),
      R"doc(Makes the modifier's solid conformal to the segment from vertex `begin` to vertex
`end`: afterwards the segment is a chain of mesh edges (no vertex is duplicated). Needs the edge
store (Solid.enable_edges()). Returns CutAlongPathInfo. Raises talvo.Error (type 0) on bad
arguments before any change, talvo.Error (type 1, with .info and the refused splits) when splits
were refused, and RuntimeError when the segment leaves the solid (nothing changed).)doc");
  module.def(
      "cut_along_triangle",
      [](ModifierHandle& modifier, index_t v0, index_t v1, index_t v2) {
        // The vertex order sets the direction of the sides and their place in the result: 4, 7, 9
        // gives sides[0] from 4 to 7, sides[1] from 7 to 9 and sides[2] from 9 back to 4.
        return cut_along_triangle(modifier.solid->solid, modifier.modifier, v0, v1, v2);
      },
      py::arg("modifier"), py::arg("v0"), py::arg("v1"), py::arg("v2"),
      R"doc(Makes the solid conformal to the triangle of vertices v0, v1, v2: its sides become
chains of edges and the triangle a union of facets. Needs the edge and facet stores. Returns
CutAlongTriangleInfo; raises talvo.Error as cut_along_path and the patch cut do.)doc");
}

}  // namespace talvo::python
