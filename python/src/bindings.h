// Shared pieces of the Python module: the owner of a solid and its builder, and the conversions
// between the library's handles and Python tuples and NumPy arrays.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <absl/container/inlined_vector.h>

#include "talvo/basic/common.h"
#include "talvo/basic/mapping.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/geometry/point.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"

namespace talvo::python {

namespace py = pybind11;

// A solid and the one builder every change to it goes through. Python holds it by shared
// pointer: a modifier keeps a reference, so the solid outlives every modifier built on it.
struct SolidHandle {
  SolidHandle() : builder(solid) { ++nb_alive(); }
  SolidHandle(const SolidHandle&) = delete;
  SolidHandle& operator=(const SolidHandle&) = delete;
  ~SolidHandle() { --nb_alive(); }

  // Solids not yet freed, for the tests that check no solid leaks or dies early.
  static int& nb_alive() {
    static int count = 0;
    return count;
  }

  TetrahedralSolid<3> solid;
  TetrahedralSolidBuilder<3> builder;
  // Modifiers alive on this solid; whole-solid operations that rebuild it refuse to run while
  // one is (its replaced tetrahedra and flags would go stale).
  int nb_modifiers{0};
};

using SolidPtr = std::shared_ptr<SolidHandle>;

using IndexArray = py::array_t<index_t>;
// (polyhedron, local facet), (polyhedron, local facet, local edge), (polyhedron, local vertex).
using FacetTuple = std::tuple<index_t, local_index_t>;
using EdgeTuple = std::tuple<index_t, local_index_t, local_index_t>;
using VertexTuple = std::tuple<index_t, local_index_t>;

inline Point<3> to_point(const std::array<double, 3>& values) { return Point<3>{values}; }
inline std::array<double, 3> from_point(const Point<3>& point) { return point.values(); }

inline PolyhedronFacet to_facet(const FacetTuple& facet) {
  return {std::get<0>(facet), std::get<1>(facet)};
}
inline PolyhedronFacetEdge to_edge(const EdgeTuple& edge) {
  return {{std::get<0>(edge), std::get<1>(edge)}, std::get<2>(edge)};
}
inline PolyhedronVertex to_vertex(const VertexTuple& vertex) {
  return {std::get<0>(vertex), std::get<1>(vertex)};
}
inline FacetTuple from_facet(const PolyhedronFacet& facet) {
  return {facet.polyhedron_id, facet.facet_id};
}
inline EdgeTuple from_edge(const PolyhedronFacetEdge& edge) {
  return {edge.polyhedron_facet.polyhedron_id, edge.polyhedron_facet.facet_id, edge.edge_id};
}

// A fresh 1-D index array holding `values`.
template <typename Container>
IndexArray index_array(const Container& values) {
  IndexArray result(static_cast<py::ssize_t>(values.size()));
  auto out = result.template mutable_unchecked<1>();
  py::ssize_t i = 0;
  for (const index_t value : values) {
    out(i++) = value;
  }
  return result;
}

// (k, 2) array of (new element, old element) rows.
template <typename Container>
IndexArray mapping_array(const Container& mappings) {
  IndexArray result({static_cast<py::ssize_t>(mappings.size()), py::ssize_t{2}});
  auto out = result.template mutable_unchecked<2>();
  py::ssize_t i = 0;
  for (const Mapping<index_t>& mapping : mappings) {
    out(i, 0) = mapping.new_element;
    out(i, 1) = mapping.old_element;
    ++i;
  }
  return result;
}

// A list of (new element, [old elements]) tuples.
template <typename Container>
py::list multi_mapping_list(const Container& mappings) {
  py::list result;
  for (const MultiMapping<index_t>& mapping : mappings) {
    result.append(py::make_tuple(
        mapping.new_element,
        std::vector<index_t>(mapping.old_elements.begin(), mapping.old_elements.end())));
  }
  return result;
}

// Raises IndexError unless `index` < `size`.
void check_index(const char* what, index_t index, index_t size);

void bind_errors(py::module_& module);
void bind_solid(py::module_& module);
void bind_files(py::module_& module);
void bind_modifier(py::module_& module);
void bind_validity(py::module_& module);
void bind_cutter(py::module_& module);
void bind_remesher(py::module_& module);
void bind_constraints(py::module_& module);

}  // namespace talvo::python
