// talvo.ConstraintModifier: the modifier's operations on behalf of a caller protecting vertices,
// edges and the border, with the constraint sets and the predicates that test them.
#include <absl/strings/str_cat.h>

#include "modifier.h"
#include "talvo/modifier_solid/constraint_predicates.h"
#include "talvo/modifier_solid/tetrahedral_solid_constraint_modifier.h"

namespace talvo::python {
namespace {

using Constraints = TetrahedralSolidConstraintModifier::Constraints;

// Holds the Python modifier (declared first, released last) so that the modifier and its solid
// outlive the constraint modifier.
struct ConstraintHandle {
  // Members are initialised in the order they are declared, and each initialiser here reads the
  // one before it. The cast must go through `modifier_owner`, since `owner` has been moved from by
  // then. As the argument is a plain Python object, this cast is also where its type is tested:
  // anything that is not a wrapped ModifierHandle makes it throw, and no handle is built.
  explicit ConstraintHandle(py::object owner)
      : modifier_owner(std::move(owner)),
        modifier(&modifier_owner.cast<ModifierHandle&>()),
        constraint_modifier({modifier->solid->solid, modifier->modifier}, Constraints{}) {}

  // Pairs the solid with its modifier, in the same order the constructor passes them, for the
  // predicates that are free functions. It is put together anew on each call and nothing here
  // stores it.
  ModifiableObject<TetrahedralSolid<3>> modifiable() const {
    return {modifier->solid->solid, modifier->modifier};
  }
  // Hands out the sets held inside `constraint_modifier` itself, not a second set kept by the
  // handle, so what Python adds is what the operations work with. It returns a mutable reference,
  // which is why even the read-only queries below take a non-const `self`.
  Constraints& constraints() { return constraint_modifier.constraints(); }
  // Tests the range only, against the vertex count at the time of the call. A vertex added by a
  // split is therefore accepted as soon as the solid counts it, and passing says nothing about
  // whether the vertex has since been replaced.
  void check_vertex(index_t vertex) const {
    check_index("vertex", vertex, modifier->solid->solid.nb_vertices());
  }
  // The collapse takes the edge's two vertices on trust: they are checked here.
  void check_collapse_ends(const EdgeTuple& edge, index_t from, index_t to) const {
    const TetrahedralSolid<3>& solid = modifier->solid->solid;
    // These three checks must stay ahead of the vertex lookup, which uses the ids as indices. A
    // tetrahedron has four facets (0 to 3) and each facet three edges (0 to 2), so a local facet
    // of 4 or a local edge of 3 raises IndexError.
    check_index("tetrahedron", std::get<0>(edge), solid.nb_polyhedra());
    check_index("local facet", std::get<1>(edge), 4);
    check_index("local edge", std::get<2>(edge), 3);
    const std::array<index_t, 2> ends = solid.polyhedron_facet_edge_vertices(to_edge(edge));
    // Either orientation is accepted, because the caller picks the direction of the collapse while
    // the edge fixes the order of `ends`. With ends 7 and 4, both (from 7, to 4) and (from 4, to
    // 7) pass, but (from 7, to 9) raises ValueError.
    if (!((ends[0] == from && ends[1] == to) || (ends[0] == to && ends[1] == from))) {
      throw py::value_error(absl::StrCat("collapse_edge: the edge joins ", ends[0], " and ",
                                         ends[1], ", not ", from, " and ", to));
    }
  }

  py::object modifier_owner;
  // Not owning: it points into the C++ object behind `modifier_owner`, and is valid for as long as
  // that reference is held.
  ModifierHandle* modifier;
  TetrahedralSolidConstraintModifier constraint_modifier;
};

// The match is exact and case-sensitive, so "Planar" or an empty string raises ValueError. A rule
// added here needs its case in `border_name` too, or it would read back as "none".
BorderConstraint border_from_name(const std::string& name) {
  if (name == "none") return BorderConstraint::none;
  if (name == "fixed") return BorderConstraint::fixed;
  if (name == "planar") return BorderConstraint::planar;
  throw py::value_error(absl::StrCat("border rule '", name, "' is none of none, fixed, planar"));
}

std::string border_name(BorderConstraint border) {
  switch (border) {
    case BorderConstraint::fixed:
      return "fixed";
    case BorderConstraint::planar:
      return "planar";
    default:
      return "none";
  }
}

// Both splits share this result shape. The tetrahedra are copied into a fresh array, so `info` may
// be a temporary.
py::tuple operation_result(const ConstraintOperationInfo& info) {
  return py::make_tuple(info.vertex, index_array(info.tetrahedra));
}

}  // namespace

void bind_constraints(py::module_& module) {
  // `allowed_collapse_edge` answers with a combination of these bits, so Python callers need the
  // same constants to test it.
  module.attr("COLLAPSE_E0_ONTO_E1_ALLOWED") = COLLAPSE_E0_ONTO_E1_ALLOWED;
  module.attr("COLLAPSE_E1_ONTO_E0_ALLOWED") = COLLAPSE_E1_ONTO_E0_ALLOWED;
  using Point3 = std::array<double, 3>;
  py::class_<ConstraintHandle>(module, "ConstraintModifier", R"doc(
The modifier's operations on behalf of a caller that protects parts of the mesh: immuable
vertices and edges (never removed), forbidden edges and facets (never created again) and a
border rule ('none', 'fixed': border vertices stay, 'planar': they move only within their border
planes). The operations do not test the protections: ask the is_*_allowed predicates first. They
keep the sets true to the mesh as it changes. The sets name vertex indices between two cleans of
the modifier. Keeps the modifier (and so the solid) alive.)doc")
      .def(py::init([](py::object modifier, const std::string& border) {
             // The handle is built before the border name is parsed. If the name is unknown, the
             // unique_ptr frees the handle on the way out, dropping its reference to the modifier,
             // and Python gets the error instead of an object.
             auto handle = std::make_unique<ConstraintHandle>(std::move(modifier));
             handle->constraints().border_constraint = border_from_name(border);
             return handle;
           }),
           py::arg("modifier"), py::arg("border") = "none",
           "Protections on the solid of `modifier`, starting with none but the border rule.")
      .def_property(
          "border",
          [](ConstraintHandle& self) { return border_name(self.constraints().border_constraint); },
          [](ConstraintHandle& self, const std::string& border) {
            // The name is parsed before the assignment takes place, so an unknown one raises and
            // leaves the current rule in force.
            self.constraints().border_constraint = border_from_name(border);
          },
          "The border rule: 'none', 'fixed' or 'planar'.")
      .def_property_readonly(
          "modifier", [](const ConstraintHandle& self) { return self.modifier_owner; },
          "The Modifier the operations go through.")
      .def(
          "add_immuable_vertex",
          [](ConstraintHandle& self, index_t vertex) {
            self.check_vertex(vertex);
            self.constraints().immuable_vertices.add(vertex);
          },
          py::arg("vertex"), "The vertex must neither move nor disappear.")
      .def(
          "add_immuable_edge",
          [](ConstraintHandle& self, index_t v0, index_t v1) {
            // Both ends are checked before the set is touched: a bad `v1` raises without leaving a
            // half-checked edge behind.
            self.check_vertex(v0);
            self.check_vertex(v1);
            self.constraints().immuable_edges.add({v0, v1});
          },
          py::arg("v0"), py::arg("v1"), "The edge must not be removed.")
      .def(
          "add_forbidden_edge",
          [](ConstraintHandle& self, index_t v0, index_t v1) {
            self.check_vertex(v0);
            self.check_vertex(v1);
            self.constraints().forbidden_edges.add({v0, v1});
          },
          py::arg("v0"), py::arg("v1"), "The two vertices must not become an edge.")
      .def(
          "add_forbidden_facet",
          [](ConstraintHandle& self, index_t v0, index_t v1, index_t v2) {
            // The loop finishes before anything is stored, so one index out of range leaves the
            // set as it was.
            for (const index_t v : {v0, v1, v2}) {
              self.check_vertex(v);
            }
            const std::array<index_t, 3> facet{v0, v1, v2};
            self.constraints().forbidden_facets.add(facet);
          },
          py::arg("v0"), py::arg("v1"), py::arg("v2"),
          "The three vertices must not become a facet.")
      .def(
          "is_immuable_vertex",
          [](ConstraintHandle& self, index_t vertex) {
            self.check_vertex(vertex);
            // The modifier goes along with the vertex because the set holds indices as they were
            // given, and an operation may have replaced a vertex since. The edge and facet queries
            // below pass it for the same reason.
            return self.constraints().immuable_vertices.is_immuable(vertex,
                                                                    self.modifier->modifier);
          },
          py::arg("vertex"), "Whether the vertex (or the one it was replaced by) is immuable.")
      .def(
          "is_immuable_edge",
          [](ConstraintHandle& self, index_t v0, index_t v1) {
            self.check_vertex(v0);
            self.check_vertex(v1);
            return self.constraints().immuable_edges.is_immuable({v0, v1},
                                                                 self.modifier->modifier);
          },
          py::arg("v0"), py::arg("v1"), "Whether the edge is immuable.")
      .def(
          "is_forbidden_edge",
          [](ConstraintHandle& self, index_t v0, index_t v1) {
            self.check_vertex(v0);
            self.check_vertex(v1);
            return self.constraints().forbidden_edges.is_forbidden({v0, v1},
                                                                   self.modifier->modifier);
          },
          py::arg("v0"), py::arg("v1"), "Whether the edge is forbidden.")
      .def(
          "is_forbidden_facet",
          [](ConstraintHandle& self, index_t v0, index_t v1, index_t v2) {
            for (const index_t v : {v0, v1, v2}) {
              self.check_vertex(v);
            }
            const std::array<index_t, 3> facet{v0, v1, v2};
            return self.constraints().forbidden_facets.is_forbidden(facet,
                                                                    self.modifier->modifier);
          },
          py::arg("v0"), py::arg("v1"), py::arg("v2"), "Whether the facet is forbidden.")
      .def(
          "is_move_point_allowed",
          [](ConstraintHandle& self, index_t vertex) {
            self.check_vertex(vertex);
            return is_move_point_allowed_by_constraints(self.modifiable(), vertex,
                                                        self.constraints());
          },
          py::arg("vertex"),
          "Whether the vertex may move: not immuable, not held by the 'fixed' border rule.")
      .def(
          "allowed_collapse_edge",
          [](ConstraintHandle& self, const EdgeTuple& edge) {
            // The answer is a mask, to be tested with `&`; zero means neither direction is
            // allowed. It maps onto the arguments of `collapse_edge`: if the edge's first vertex
            // is 7 and its second 4, COLLAPSE_E0_ONTO_E1_ALLOWED permits from_vertex 7 and
            // to_vertex 4.
            return allowed_collapse_edge_by_constraints(self.modifiable(), to_edge(edge),
                                                        self.constraints());
          },
          py::arg("edge"),
          "The collapse directions the protections allow, as bits: COLLAPSE_E0_ONTO_E1_ALLOWED "
          "(the edge's first vertex disappears), COLLAPSE_E1_ONTO_E0_ALLOWED.")
      .def(
          "is_swap_facet_allowed",
          [](ConstraintHandle& self, const FacetTuple& facet) {
            // The optional argument is left empty here and in `swap_facet` alike, so the test and
            // the swap are given the same input.
            return is_swap_facet_allowed_by_constraints(self.modifiable(), to_facet(facet),
                                                        std::nullopt, self.constraints());
          },
          py::arg("facet"), "Whether the 2-3 swap creates no forbidden edge or facet.")
      .def(
          "is_swap_edge_allowed",
          [](ConstraintHandle& self, const EdgeTuple& edge, index_t apex) {
            // The answer holds for this `apex` alone, as the new elements depend on it. Pass the
            // same one to `swap_edge`.
            return is_swap_edge_allowed_by_constraints(self.modifiable(), to_edge(edge), apex,
                                                       std::nullopt, self.constraints());
          },
          py::arg("edge"), py::arg("apex"),
          "Whether the edge swap removes no immuable edge and creates no forbidden element.")
      .def(
          "collapse_edge",
          [](ConstraintHandle& self, const EdgeTuple& edge, index_t from, index_t to) {
            // Runs before the mesh is touched, so a mismatch between the edge and the two vertices
            // raises with the solid unchanged.
            self.check_collapse_ends(edge, from, to);
            const ConstraintCollapseInfo info =
                self.constraint_modifier.collapse_edge(to_edge(edge), {from, to});
            // Built by hand, not with `operation_result`, since a collapse also reports the old
            // vertices.
            return py::make_tuple(info.vertex, index_array(info.old_vertices),
                                  index_array(info.tetrahedra));
          },
          py::arg("edge"), py::arg("from_vertex"), py::arg("to_vertex"),
          "Collapses the edge so that the merged vertex stands where to_vertex stood (from_vertex "
          "disappears); returns (vertex, old vertices, tetrahedra now using it).")
      .def(
          "split_edge",
          [](ConstraintHandle& self, const EdgeTuple& edge, const Point3& point) {
            return operation_result(self.constraint_modifier.split_edge(to_edge(edge),
                                                                        to_point(point)));
          },
          py::arg("edge"), py::arg("point"), "Splits the edge; returns (vertex, new tetrahedra).")
      .def(
          "split_facet",
          [](ConstraintHandle& self, const FacetTuple& facet, const Point3& point) {
            return operation_result(self.constraint_modifier.split_facet(to_facet(facet),
                                                                         to_point(point)));
          },
          py::arg("facet"), py::arg("point"), "Splits the facet; returns (vertex, new tetrahedra).")
      .def(
          "swap_facet",
          [](ConstraintHandle& self, const FacetTuple& facet) {
            // Returned as it is, so pybind11 converts it to a Python list, where the other
            // operations give NumPy arrays.
            return self.constraint_modifier.swap_facet(to_facet(facet), std::nullopt);
          },
          py::arg("facet"), "2-3 swap; returns [the three new tetrahedra].")
      .def(
          "swap_edge",
          [](ConstraintHandle& self, const EdgeTuple& edge, index_t apex) {
            // The number of new tetrahedra varies with how many stood around the edge, unlike the
            // fixed three of a facet swap, so callers should read the array's length.
            return index_array(
                self.constraint_modifier.swap_edge(to_edge(edge), apex, std::nullopt));
          },
          py::arg("edge"), py::arg("apex"), "Edge swap from `apex`; returns the new tetrahedra.");
}

}  // namespace talvo::python
