// The modifier's validity checks as module functions on a solid: whether an operation would
// create flat or inverted tetrahedra or break the topology, without changing anything.
#include "bindings.h"
#include "talvo/modifier_solid/validity.h"

namespace talvo::python {
namespace {

using Point3 = std::array<double, 3>;
using Corners = std::array<std::array<double, 3>, 4>;

// A diagnostic check's answer with the rejected tetrahedra copied as coordinates: the library's
// record refers to the caller's point, which does not outlive the call.
struct ValidityReport {
  // Copied from the library's flag, not worked out from the list below. The topology tests of a
  // collapse have their own fields.
  bool valid{true};
  std::vector<Corners> invalid_tetrahedra;
  std::vector<index_t> origins;
  // Collapses only; true elsewhere.
  bool topology_valid{true};
  // When topology_valid is false for a collapse, this flag and link_valid tell which of the two
  // tests failed.
  bool border_ring_valid{true};
  bool link_valid{true};
  bool border_facets_valid{true};
};

// Copies everything by value, so the result needs neither the solid nor the target point
// afterwards. Both lists keep the library's order: the origin at position i belongs to the
// rejected tetrahedron at position i.
ValidityReport report(const TetrahedraValidity& validity) {
  ValidityReport result;
  result.valid = validity.valid;
  for (const Tetrahedron& tetrahedron : validity.invalid_tetrahedra) {
    Corners corners{};
    for (local_index_t v = 0; v < 4; ++v) {
      // This may read the caller's target point through the tetrahedron, so that point must still
      // be alive here.
      corners[v] = tetrahedron.vertex(v).values();
    }
    result.invalid_tetrahedra.push_back(corners);
  }
  result.origins = validity.origins;
  return result;
}

ValidityReport report(const CollapseEdgeValidity& validity) {
  // The cast selects the overload for the base type, which fills the geometric part. Without it
  // the call would pick this same function again and never end.
  ValidityReport result = report(static_cast<const TetrahedraValidity&>(validity));
  // Only this overload sets the topology fields; for splits and moves they keep their default of
  // true.
  result.topology_valid = validity.topology_valid;
  result.border_ring_valid = validity.border_ring_valid;
  result.link_valid = validity.link_valid;
  result.border_facets_valid = validity.border_facets_valid;
  return result;
}

}  // namespace

// The functions come in two kinds: the is_ ones answer with a bool, the _validity ones return a
// report that lists the rejected tetrahedra. None of them changes the solid, so none refuses an
// attached modifier.
void bind_validity(py::module_& module) {
  py::class_<ValidityReport>(module, "Validity",
                             "The predicted tetrahedra an operation would make flat or inverted, "
                             "and for collapses the topology tests.")
      .def_readonly("valid", &ValidityReport::valid, "True when no predicted tetrahedron is rejected.")
      .def_readonly("invalid_tetrahedra", &ValidityReport::invalid_tetrahedra,
                    "Corner coordinates of each rejected predicted tetrahedron.")
      .def_property_readonly(
          "origins", [](const ValidityReport& validity) { return index_array(validity.origins); },
          "The existing tetrahedron each rejected one derives from.")
      .def_readonly("topology_valid", &ValidityReport::topology_valid,
                    "Collapses: false when the link or border ring test fails.")
      .def_readonly("border_ring_valid", &ValidityReport::border_ring_valid,
                    "Collapses: false when the border is crossed too many times around the edge.")
      .def_readonly("link_valid", &ValidityReport::link_valid,
                    "Collapses: false when the edge's vertices share a neighbour outside its link.")
      .def_readonly("border_facets_valid", &ValidityReport::border_facets_valid,
                    "Collapses: false when two consecutive tetrahedra around the edge have both "
                    "facets on the border.");

  // The explicit return type matters: with a deduced one the lambda would return the whole mesh by
  // value. The bindings below capture this helper by copy, since they are called long after
  // bind_validity has returned and its locals are gone.
  auto solid = [](const SolidPtr& handle) -> const TetrahedralSolid<3>& { return handle->solid; };
  module.def(
      "is_split_tetrahedron_valid",
      [=](const SolidPtr& s, index_t tetrahedron, const Point3& point) {
        // The converted point is a temporary that lasts until the call is over, which is enough as
        // only a bool comes back.
        return is_split_tetrahedron_valid(solid(s), tetrahedron, to_point(point));
      },
      py::arg("solid"), py::arg("tetrahedron"), py::arg("point"),
      "Whether the 1-to-4 split at `point` makes only positive tetrahedra.");
  module.def(
      "split_tetrahedron_validity",
      [=](const SolidPtr& s, index_t tetrahedron, const Point3& point) {
        // Lives until the lambda returns, so the library's record can refer to it while report()
        // copies the corners.
        const Point<3> target = to_point(point);
        return report(split_tetrahedron_validity(solid(s), tetrahedron, target));
      },
      py::arg("solid"), py::arg("tetrahedron"), py::arg("point"),
      "Every piece of the split that would be flat or inverted (Validity).");
  module.def(
      "is_split_facet_valid",
      [=](const SolidPtr& s, const FacetTuple& facet, const Point3& point) {
        // The tuple names the facet by a tetrahedron and a local facet, so the facet store is not
        // needed.
        return is_split_facet_valid(solid(s), to_facet(facet), to_point(point));
      },
      py::arg("solid"), py::arg("facet"), py::arg("point"),
      "Whether splitting the (tetrahedron, facet) at `point` makes only positive tetrahedra.");
  // Both overloads share one Python name, and the type of the argument decides: a tuple does not
  // convert to index_t, nor an integer to a tuple.
  module.def(
      "is_split_facet_valid",
      [=](const SolidPtr& s, index_t facet, const Point3& point) {
        // Here the index is one of the facet store, which enable_facets() must have built.
        return is_split_facet_valid(solid(s), facet, to_point(point));
      },
      py::arg("solid"), py::arg("facet"), py::arg("point"), "The same for a store facet.");
  module.def(
      "is_split_edge_valid",
      [=](const SolidPtr& s, const EdgeTuple& edge, const Point3& point) {
        // The tuple names one tetrahedron, but the split cuts all those around the edge.
        return is_split_edge_valid(solid(s), to_edge(edge), to_point(point));
      },
      py::arg("solid"), py::arg("edge"), py::arg("point"),
      "Whether splitting the edge at `point` makes only positive tetrahedra.");
  module.def(
      "is_split_edge_valid",
      [=](const SolidPtr& s, index_t edge, const Point3& point) {
        // The index is one of the edge store, built by enable_edges().
        return is_split_edge_valid(solid(s), edge, to_point(point));
      },
      py::arg("solid"), py::arg("edge"), py::arg("point"), "The same for a store edge.");
  module.def(
      "is_move_point_valid",
      [=](const SolidPtr& s, index_t vertex, const Point3& point) {
        return is_move_point_valid(solid(s), vertex, to_point(point));
      },
      py::arg("solid"), py::arg("vertex"), py::arg("point"),
      "Whether moving the vertex keeps every tetrahedron around it positive.");
  module.def(
      "move_point_validity",
      [=](const SolidPtr& s, index_t vertex, const Point3& point) {
        const Point<3> target = to_point(point);
        // A move creates no tetrahedron, so the origins in this report are the reshaped tetrahedra
        // themselves.
        return report(move_point_validity(solid(s), vertex, target));
      },
      py::arg("solid"), py::arg("vertex"), py::arg("point"),
      "The tetrahedra around the vertex the move would make flat or inverted.");
  module.def(
      "is_collapse_edge_valid",
      [=](const SolidPtr& s, const EdgeTuple& edge, const Point3& point) {
        // One bool covers both geometry and topology; collapse_edge_validity tells which of them
        // failed.
        return is_collapse_edge_valid(solid(s), to_edge(edge), to_point(point));
      },
      py::arg("solid"), py::arg("edge"), py::arg("point"),
      "Whether collapsing the edge to `point` keeps every reshaped tetrahedron positive and "
      "the collapsed star a closed genus-zero surface.");
  module.def(
      "is_collapse_edge_valid",
      [=](const SolidPtr& s, index_t edge, const Point3& point) {
        return is_collapse_edge_valid(solid(s), edge, to_point(point));
      },
      py::arg("solid"), py::arg("edge"), py::arg("point"), "The same for a store edge.");
  module.def(
      "collapse_edge_validity",
      [=](const SolidPtr& s, const EdgeTuple& edge, const Point3& point) {
        const Point<3> target = to_point(point);
        // The result's type selects the report() overload that also fills the topology fields.
        return report(collapse_edge_validity(solid(s), to_edge(edge), target));
      },
      py::arg("solid"), py::arg("edge"), py::arg("point"),
      "The rejected reshaped tetrahedra and the link and border ring tests "
      "(Validity).");
  // From here on only tuples are accepted. For a store facet, pass facet_vertices() to
  // polyhedron_facet() to get one; for a store edge, use edge_vertices() and
  // polyhedron_facet_edge().
  module.def(
      "is_swap_facet_valid",
      [=](const SolidPtr& s, const FacetTuple& facet) {
        // The swap needs a tetrahedron on each side of the facet and joins their two opposite
        // vertices by a new edge, which is why that edge must not exist yet.
        return is_swap_facet_valid(solid(s), to_facet(facet));
      },
      py::arg("solid"), py::arg("facet"),
      "Whether the 2-3 swap of the inner facet makes three positive tetrahedra and no existing "
      "edge.");
  module.def(
      "is_swap_edge_valid",
      [=](const SolidPtr& s, const EdgeTuple& edge, index_t apex) {
        // No point is passed: the new tetrahedra are made from existing vertices, and the choice
        // of apex decides which ones.
        return is_swap_edge_valid(solid(s), to_edge(edge), apex);
      },
      py::arg("solid"), py::arg("edge"), py::arg("apex"),
      "Whether the edge swap from `apex` makes positive tetrahedra and no existing edge.");
  module.def(
      "is_split_collapse_edge_valid",
      [=](const SolidPtr& s, const EdgeTuple& edge, index_t apex) {
        // The answer holds for this apex only; another one on the same edge has to be tested
        // separately.
        return is_split_collapse_edge_valid(solid(s), to_edge(edge), apex);
      },
      py::arg("solid"), py::arg("edge"), py::arg("apex"),
      "Whether split_collapse_edge(edge, apex) is valid.");
  module.def(
      "is_split_collapse_facet_valid",
      [=](const SolidPtr& s, const FacetTuple& facet) {
        return is_split_collapse_facet_valid(solid(s), to_facet(facet));
      },
      py::arg("solid"), py::arg("facet"), "Whether split_collapse_facet(facet) is valid.");
}

}  // namespace talvo::python
