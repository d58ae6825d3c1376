// talvo.Modifier: the tetrahedral-solid modifier's operations, with their records as small
// Python objects whose lists are NumPy arrays.
#include "modifier.h"

#include <optional>

#include "talvo/mesh/consistency_check.h"
#include "talvo/modifier_solid/find_containing_tetrahedron.h"

namespace talvo::python {
namespace {

// A read-only view of `vector`, a member of the Python object `owner`, which it keeps alive.
IndexArray member_view(const std::vector<index_t>& vector, const py::object& owner) {
  // Giving owner as the base makes NumPy refer to the vector's memory instead of copying it, and
  // the array's reference to owner keeps that memory valid after the caller drops the record. The
  // vector must not be resized while a view exists, because growth could move its storage.
  IndexArray result(static_cast<py::ssize_t>(vector.size()), vector.data(), owner);
  // Without this, a write from Python would change the record itself and show up in every other
  // view of the same vector.
  result.attr("flags").attr("writeable") = false;
  return result;
}

// Keeps the order of the facets and gives an empty list for an empty vector. The tuples have the
// form that to_facet takes back, so a handle read from a record can be passed on to split_facet or
// swap_facet while its tetrahedron is still active.
std::vector<FacetTuple> facet_list(const std::vector<PolyhedronFacet>& facets) {
  std::vector<FacetTuple> result;
  for (const PolyhedronFacet& facet : facets) {
    result.push_back(from_facet(facet));
  }
  return result;
}

// The records are plain results: their properties are read-only and none of them refers back to
// the modifier. Apart from CleanMappings, the lambda getters convert on each read, so a property
// used in a loop is best read once beforehand.
void bind_records(py::module_& module) {
  // Splitting tetrahedron 0 into tetrahedra 1 to 4 gives the rows (1, 0), (2, 0), (3, 0), (4, 0)
  // in tetrahedra. The old index repeats because several new elements replace one old one, so
  // column 0 is the one to use as a key.
  py::class_<SplitInfo>(module, "SplitInfo",
                        "Result of a split. Mapping arrays are (k, 2) rows (new, old); old is "
                        "NO_ID for an element created from nothing.")
      .def_readonly("vertex", &SplitInfo::vertex, "The new vertex.")
      .def_property_readonly(
          "tetrahedra", [](const SplitInfo& info) { return mapping_array(info.tetrahedra); },
          "(new tetrahedron, replaced tetrahedron) rows.")
      .def_property_readonly(
          "facets", [](const SplitInfo& info) { return mapping_array(info.facets); },
          "(new facet, old facet) rows; empty unless facets are enabled.")
      .def_property_readonly(
          "edges", [](const SplitInfo& info) { return mapping_array(info.edges); },
          "(new edge, old edge) rows; empty unless edges are enabled.");
  // Naming SplitInfo as the base gives this class the vertex and mapping properties above, and
  // requires SplitInfo to be registered first.
  py::class_<SplitFacetInfo, SplitInfo>(module, "SplitFacetInfo", "Result of a facet split.")
      .def_property_readonly(
          "facet_vertices",
          [](const SplitFacetInfo& info) { return index_array(info.facet_vertices); },
          "The split facet's vertices, reference vertex first.");
  // Not derived from SplitInfo, so code that reads its tetrahedra property must join two arrays
  // here. With three tetrahedra around the edge, first_tetrahedra and second_tetrahedra have three
  // rows each and name the same three old tetrahedra, once per half.
  py::class_<SplitEdgeInfo>(module, "SplitEdgeInfo",
                            "Result of an edge split, by side: what keeps edge_vertices[0] "
                            "(first_*), what keeps edge_vertices[1] (second_*), what is new in "
                            "between (middle_*). Arrays of (new, old) rows.")
      .def_readonly("vertex", &SplitEdgeInfo::vertex, "The new vertex.")
      .def_readonly("edge_vertices", &SplitEdgeInfo::edge_vertices, "The split edge's vertices.")
      .def_property_readonly(
          "first_tetrahedra",
          [](const SplitEdgeInfo& info) { return mapping_array(info.first_tetrahedra); },
          "(half keeping edge_vertices[0], replaced tetrahedron).")
      .def_property_readonly(
          "second_tetrahedra",
          [](const SplitEdgeInfo& info) { return mapping_array(info.second_tetrahedra); },
          "(half keeping edge_vertices[1], replaced tetrahedron).")
      .def_property_readonly(
          "first_facets", [](const SplitEdgeInfo& info) { return mapping_array(info.first_facets); },
          "Halves of old facets through the edge on the first side.")
      .def_property_readonly(
          "second_facets",
          [](const SplitEdgeInfo& info) { return mapping_array(info.second_facets); },
          "Halves of old facets through the edge on the second side.")
      .def_property_readonly(
          "first_edges", [](const SplitEdgeInfo& info) { return mapping_array(info.first_edges); },
          "(edge edge_vertices[0]-vertex, split edge).")
      .def_property_readonly(
          "second_edges",
          [](const SplitEdgeInfo& info) { return mapping_array(info.second_edges); },
          "(edge edge_vertices[1]-vertex, split edge).")
      .def_property_readonly(
          "middle_facets",
          [](const SplitEdgeInfo& info) { return mapping_array(info.middle_facets); },
          "(facet inside a replaced tetrahedron, NO_ID).")
      .def_property_readonly(
          "middle_edges",
          [](const SplitEdgeInfo& info) { return mapping_array(info.middle_edges); },
          "(edge from the new vertex to a ring vertex, NO_ID).");
  // The single C++ mapping info.vertex feeds two properties: its new element becomes vertex and
  // its old elements become merged_vertices. Facets and edges use lists of sources because two old
  // ones can fall together into one new one when the edge closes up.
  py::class_<CollapseEdgeInfo>(module, "CollapseEdgeInfo", "Result of an edge collapse.")
      .def_property_readonly(
          "vertex", [](const CollapseEdgeInfo& info) { return info.vertex.new_element; },
          "The vertex the edge became.")
      .def_property_readonly(
          "merged_vertices",
          [](const CollapseEdgeInfo& info) { return index_array(info.vertex.old_elements); },
          "The edge's two vertices.")
      .def_property_readonly(
          "removed_tetrahedra",
          [](const CollapseEdgeInfo& info) { return index_array(info.removed_tetrahedra); },
          "Tetrahedra around the edge, now inactive.")
      .def_property_readonly(
          "modified_tetrahedra",
          [](const CollapseEdgeInfo& info) { return index_array(info.modified_tetrahedra); },
          "New tetrahedra around the merged vertex.")
      .def_property_readonly(
          "facets", [](const CollapseEdgeInfo& info) { return multi_mapping_list(info.facets); },
          "(new facet, [old facets it replaces]) tuples.")
      .def_property_readonly(
          "edges", [](const CollapseEdgeInfo& info) { return multi_mapping_list(info.edges); },
          "(new edge, [old edges it replaces]) tuples.");
  // Facets are given as (tetrahedron, facet) handles, not as numbers of the facet store. The old
  // handles in facet_pairs name tetrahedra that are inactive by then: they serve to look up what
  // was attached to the old facet, not as input to another operation.
  py::class_<SwapEdgeInfo>(module, "SwapEdgeInfo", "Result of an edge swap.")
      .def_property_readonly(
          "removed_tetrahedra",
          [](const SwapEdgeInfo& info) { return index_array(info.removed_tetrahedra); },
          "The shell of the edge, now inactive.")
      .def_property_readonly(
          "new_tetrahedra",
          [](const SwapEdgeInfo& info) { return index_array(info.new_tetrahedra); },
          "The tetrahedra filling the shell from the apex.")
      .def_readonly("edge_vertices", &SwapEdgeInfo::edge_vertices, "The removed edge.")
      .def_property_readonly(
          "new_facets", [](const SwapEdgeInfo& info) { return facet_list(info.new_facets); },
          "(tetrahedron, facet) handles of the facets inside the new tetrahedra.")
      .def_property_readonly(
          "facet_pairs",
          [](const SwapEdgeInfo& info) {
            std::vector<std::pair<FacetTuple, FacetTuple>> pairs;
            // The created facet comes first, in the same (new, old) order as the mapping arrays.
            for (const auto& [created, old] : info.facet_pairs) {
              pairs.emplace_back(from_facet(created), from_facet(old));
            }
            return pairs;
          },
          "((new tetrahedron, facet), (old tetrahedron, facet)) for the shell's outer facets.");
  // For a facet 0, 1, 2 with apexes 3 and 4, the swap replaces the two tetrahedra on either side
  // by three around the new edge 3-4: one with 0 and 1, one with 1 and 2, one with 2 and 0. The
  // facet itself is gone afterwards, which is why its vertices are recorded.
  py::class_<SwapFacetInfo>(module, "SwapFacetInfo", "Result of a 2-3 facet swap.")
      .def_readonly("removed_tetrahedra", &SwapFacetInfo::removed_tetrahedra,
                    "The two tetrahedra sharing the facet, now inactive.")
      .def_readonly("new_tetrahedra", &SwapFacetInfo::new_tetrahedra, "The three new ones.")
      .def_readonly("apexes", &SwapFacetInfo::apexes, "The vertices opposite the facet.")
      .def_property_readonly(
          "facet_vertices",
          [](const SwapFacetInfo& info) { return index_array(info.facet_vertices); },
          "The swapped facet's vertices.");
  // Shared by split_collapse_edge, split_collapse_facet and split_split_collapse. Code handling
  // all three must test apex against NO_ID before using it as a vertex index.
  py::class_<SplitCollapseInfo>(module, "SplitCollapseInfo",
                                "Result of a split followed by a collapse.")
      .def_readonly("vertex", &SplitCollapseInfo::vertex, "The vertex that remains.")
      .def_readonly("apex", &SplitCollapseInfo::apex, "The apex (NO_ID for split_split_collapse).")
      .def_property_readonly(
          "removed_tetrahedra",
          [](const SplitCollapseInfo& info) { return index_array(info.removed_tetrahedra); },
          "Tetrahedra now inactive.")
      .def_property_readonly(
          "modified_tetrahedra",
          [](const SplitCollapseInfo& info) { return index_array(info.modified_tetrahedra); },
          "New tetrahedra.");
  // The getters take the Python object instead of a CleanMappings reference because member_view
  // needs that object as the owner. The cast inside must be to a reference: a cast to a value
  // would leave the view pointing into a temporary. The arrays are indexed by old number: if
  // tetrahedron 0 of five was deleted and the rest moved down, tetrahedra reads NO_ID, 0, 1, 2, 3.
  py::class_<CleanMappings>(module, "CleanMappings",
                            "Old-to-new index arrays of one clean (NO_ID: deleted). Read-only "
                            "views of the record's own vectors (no copy).")
      .def_property_readonly(
          "tetrahedra",
          [](py::object self) { return member_view(self.cast<CleanMappings&>().tetrahedra, self); },
          "Old-to-new tetrahedron indices.")
      .def_property_readonly(
          "vertices",
          [](py::object self) { return member_view(self.cast<CleanMappings&>().vertices, self); },
          "Old-to-new vertex indices.")
      .def_property_readonly(
          "edges",
          [](py::object self) { return member_view(self.cast<CleanMappings&>().edges, self); },
          "Old-to-new edge indices; empty when edges are not enabled.")
      .def_property_readonly(
          "facets",
          [](py::object self) { return member_view(self.cast<CleanMappings&>().facets, self); },
          "Old-to-new facet indices; empty when facets are not enabled.");
}

using Point3 = std::array<double, 3>;

}  // namespace

void bind_modifier(py::module_& module) {
  // Done first so that the signatures pybind11 generates for the methods below show the Python
  // names of the records they return.
  bind_records(module);
  // The methods convert Python tuples and floats with to_facet, to_edge and to_point, call the C++
  // modifier and return its record by value, so later operations do not alter a record already
  // returned. Two methods of the same name are overloads, one for a tuple handle and one for a
  // store number. Methods that check an index here raise IndexError; refusals by the modifier
  // itself arrive as talvo.Error.
  py::class_<ModifierHandle>(module, "Modifier", R"doc(
Local, lazy edits of a solid. Operations append new vertices and tetrahedra and flag the replaced
tetrahedra inactive; clean() deletes them and returns old-to-new mappings. The modifier keeps its
solid alive; when the modifier is freed it cleans the solid (indices change then).
Handles: a facet is (tetrahedron, local facet), a facet edge (tetrahedron, local facet, local edge),
a polyhedron vertex (tetrahedron, local vertex); plain integers name store edges and facets.
Points are any three floats. Refused operations raise talvo.Error (type 0) and change nothing.)doc")
      .def(py::init<SolidPtr>(), py::arg("solid"),
           "Attaches a modifier to `solid` (every tetrahedron starts active).")
      .def_property_readonly(
          "solid", [](const ModifierHandle& self) { return self.solid; }, "The modified solid.")
      .def(
          "split_tetrahedron",
          [](ModifierHandle& self, index_t tetrahedron, const Point3& point) {
            return self.modifier.split_tetrahedron(tetrahedron, to_point(point));
          },
          py::arg("tetrahedron"), py::arg("point"),
          "1-to-4 split of an active tetrahedron at a new vertex; returns SplitInfo.")
      .def(
          "split_tetrahedra",
          [](ModifierHandle& self, const py::array_t<index_t, py::array::c_style |
                                                                 py::array::forcecast>& tetrahedra,
             const py::array_t<double, py::array::c_style | py::array::forcecast>& points) {
            // The dimension counts are tested before the shapes, since shape(1) of a
            // one-dimensional array would raise a different error. The unchecked accessors below
            // do no bounds checks, so the row counts must agree here. Two tetrahedra with points
            // of shape (2, 3) pass, as do none with (0, 3); an empty list for the points is
            // one-dimensional and is refused.
            if (tetrahedra.ndim() != 1 || points.ndim() != 2 || points.shape(1) != 3 ||
                points.shape(0) != tetrahedra.shape(0)) {
              throw py::value_error("split_tetrahedra takes k tetrahedra and (k, 3) points");
            }
            const auto in_tetrahedra = tetrahedra.unchecked<1>();
            const auto in_points = points.unchecked<2>();
            // One entry per request, in input order, so vertices[i] is the vertex made at
            // points[i].
            IndexArray vertices(tetrahedra.shape(0));
            auto out = vertices.mutable_unchecked<1>();
            for (py::ssize_t i = 0; i < in_tetrahedra.shape(0); ++i) {
              // Each split takes effect before the next one starts. Listing the same tetrahedron
              // twice therefore names an inactive one the second time; to put two points in one
              // tetrahedron, the caller has to find which piece holds the second. If a split
              // throws, the loop ends and the vertices made so far are not returned.
              out(i) = self.modifier
                           .split_tetrahedron(in_tetrahedra(i),
                                              Point<3>{{in_points(i, 0), in_points(i, 1),
                                                        in_points(i, 2)}})
                           .vertex;
            }
            return vertices;
          },
          py::arg("tetrahedra"), py::arg("points"),
          "split_tetrahedron for each (tetrahedron, point) in one call, in order; returns the "
          "new vertices. A refused split raises and keeps the splits made before it.")
      .def(
          "split_facet",
          [](ModifierHandle& self, const FacetTuple& facet, const Point3& point) {
            // pybind11 picks the overload by the type of the first argument: a tuple such as (12,
            // 3) comes here, while a plain integer does not convert to a FacetTuple and goes to
            // the next definition.
            return self.modifier.split_facet(to_facet(facet), to_point(point));
          },
          py::arg("facet"), py::arg("point"),
          "Split of a (tetrahedron, facet) at a new vertex: each tetrahedron sharing it becomes "
          "three. Returns SplitFacetInfo.")
      .def(
          "split_facet",
          [](ModifierHandle& self, index_t facet, const Point3& point) {
            return self.modifier.split_facet(facet, to_point(point));
          },
          py::arg("facet"), py::arg("point"), "The same for a facet of the facet store.")
      .def(
          "split_edge",
          [](ModifierHandle& self, const EdgeTuple& edge, const Point3& point) {
            // An edge handle has three integers, (tetrahedron, local facet, local edge), one more
            // than a facet handle, so the two cannot be mixed up: a pair passed here fails to
            // convert.
            return self.modifier.split_edge(to_edge(edge), to_point(point));
          },
          py::arg("edge"), py::arg("point"),
          "Split of a (tetrahedron, facet, edge) at a new vertex: each tetrahedron around the "
          "edge becomes two. Returns SplitEdgeInfo.")
      .def(
          "split_edge",
          [](ModifierHandle& self, index_t edge, const Point3& point) {
            return self.modifier.split_edge(edge, to_point(point));
          },
          py::arg("edge"), py::arg("point"), "The same for an edge of the edge store.")
      .def(
          "collapse_edge",
          [](ModifierHandle& self, const EdgeTuple& edge, const Point3& point) {
            return self.modifier.collapse_edge(to_edge(edge), to_point(point));
          },
          py::arg("edge"), py::arg("point"),
          "Collapses the edge to a new vertex at `point`; returns CollapseEdgeInfo. Check "
          "is_collapse_edge_valid first.")
      .def(
          "collapse_edge",
          [](ModifierHandle& self, index_t edge, const Point3& point) {
            return self.modifier.collapse_edge(edge, to_point(point));
          },
          py::arg("edge"), py::arg("point"), "The same for an edge of the edge store.")
      .def(
          "swap_facet",
          [](ModifierHandle& self, const FacetTuple& facet) {
            return self.modifier.swap_facet(to_facet(facet));
          },
          py::arg("facet"), "2-3 swap of an inner facet; returns SwapFacetInfo.")
      .def(
          "swap_edge",
          [](ModifierHandle& self, const EdgeTuple& edge, index_t apex) {
            // For an inner edge with four ring vertices, joining the apex to the ring gives 4 - 2
            // = 2 triangles. Each of them makes one tetrahedron with either end of the removed
            // edge, so the shell is filled by 2 * 2 = 4 new tetrahedra.
            return self.modifier.swap_edge(to_edge(edge), apex);
          },
          py::arg("edge"), py::arg("apex"),
          "Removes the edge, filling its shell with tetrahedra from `apex` (a ring vertex); "
          "returns SwapEdgeInfo.")
      .def(
          "split_collapse_edge",
          [](ModifierHandle& self, const EdgeTuple& edge, index_t apex,
             const std::optional<Point3>& point) {
            // None becomes an empty optional and selects the overload without a point, which
            // leaves the position to the modifier. The test is on the optional, so the point (0,
            // 0, 0) counts as given.
            return point ? self.modifier.split_collapse_edge(to_edge(edge), apex, to_point(*point))
                         : self.modifier.split_collapse_edge(to_edge(edge), apex);
          },
          py::arg("edge"), py::arg("apex"), py::arg("point") = py::none(),
          "Splits the edge and collapses the new vertex onto `apex` (moved to `point` when "
          "given); returns SplitCollapseInfo.")
      .def(
          "split_collapse_facet",
          [](ModifierHandle& self, const FacetTuple& facet, const std::optional<Point3>& point) {
            // Unlike the edge version this takes no apex, because the facet handle names the
            // tetrahedron and so decides which side is meant.
            return point ? self.modifier.split_collapse_facet(to_facet(facet), to_point(*point))
                         : self.modifier.split_collapse_facet(to_facet(facet));
          },
          py::arg("facet"), py::arg("point") = py::none(),
          "Splits the facet and collapses the new vertex onto the apex across it; returns "
          "SplitCollapseInfo.")
      .def(
          "split_split_collapse",
          [](ModifierHandle& self, const EdgeTuple& edge0, const EdgeTuple& edge1,
             const Point3& point) {
            // Here the point is required, in contrast to the two split and collapse methods above.
            return self.modifier.split_split_collapse(to_edge(edge0), to_edge(edge1),
                                                      to_point(point));
          },
          py::arg("edge0"), py::arg("edge1"), py::arg("point"),
          "Splits two edges of one tetrahedron and collapses the new edge between them to "
          "`point`; returns SplitCollapseInfo.")
      .def(
          "move_point",
          [](ModifierHandle& self, index_t vertex, const Point3& point) {
            self.modifier.move_point(vertex, to_point(point));
          },
          py::arg("vertex"), py::arg("point"),
          "Moves a vertex (check is_move_point_valid first).")
      .def(
          "is_tetrahedron_active",
          [](const ModifierHandle& self, index_t tetrahedron) {
            // The size is read at each call because operations append tetrahedra: an index refused
            // earlier can be in range after a split.
            check_index("tetrahedron", tetrahedron, self.solid->solid.nb_polyhedra());
            return self.modifier.is_tetrahedron_active(tetrahedron);
          },
          py::arg("tetrahedron"), "False once an operation replaced the tetrahedron.")
      .def(
          "active_tetrahedra",
          [](const ModifierHandle& self) {
            // The mask covers the replaced tetrahedra as well, so its positions are the stored
            // indices. After the only tetrahedron of a solid is split in four, it reads False,
            // True, True, True, True. It is a snapshot: a later operation neither updates nor
            // lengthens it.
            const index_t nb = self.solid->solid.nb_polyhedra();
            py::array_t<bool> result(static_cast<py::ssize_t>(nb));
            bool* out = result.mutable_data();
            for (index_t t = 0; t < nb; ++t) {
              out[t] = self.modifier.is_tetrahedron_active(t);
            }
            return result;
          },
          "A boolean mask over the stored tetrahedra: True for the active ones.")
      .def(
          "inactive_tetrahedra",
          [](ModifierHandle& self, const std::vector<index_t>& tetrahedra) {
            // The whole list is checked before anything is deactivated, so one bad index raises
            // IndexError and leaves the solid as it was. An empty list passes.
            for (const index_t t : tetrahedra) {
              check_index("tetrahedron", t, self.solid->solid.nb_polyhedra());
            }
            self.modifier.inactive_tetrahedra(tetrahedra);
          },
          py::arg("tetrahedra"),
          "Deactivates the listed tetrahedra (their adjacencies are cut both ways).")
      .def(
          "updated_vertex",
          [](const ModifierHandle& self, index_t vertex) -> py::object {
            check_index("vertex", vertex, self.solid->solid.nb_vertices());
            const std::optional<index_t> updated = self.modifier.updated_vertex(vertex);
            // The optional is tested, not the index in it, so vertex 0 comes back as 0 and not as
            // None. Python callers need the same care and should compare with None.
            return updated ? py::cast(*updated) : py::none();
          },
          py::arg("vertex"),
          "The vertex that now stands for `vertex` (itself when unchanged), None when removed.")
      .def(
          "updated_tetrahedron",
          [](const ModifierHandle& self, index_t tetrahedron) {
            check_index("tetrahedron", tetrahedron, self.solid->solid.nb_polyhedra());
            std::vector<index_t> result;
            // Copied into a vector so that pybind11 returns an ordinary Python list, which later
            // operations do not change.
            for (const index_t t : self.modifier.updated_tetrahedron(tetrahedron)) {
              result.push_back(t);
            }
            return result;
          },
          py::arg("tetrahedron"), "The active tetrahedra that replace `tetrahedron`.")
      .def(
          "clean", [](ModifierHandle& self) { return self.modifier.clean(); },
          "Deletes the replaced tetrahedra and everything no tetrahedron uses; returns "
          "CleanMappings (old-to-new). Every earlier index is invalidated.")
      .def_property_readonly(
          "clean_stamp", [](const ModifierHandle& self) { return self.modifier.clean_stamp(); },
          "Changes with every clean.")
      .def(
          "find_containing_tetrahedron",
          [](const ModifierHandle& self, const Point3& point, index_t start) -> py::object {
            // The default start of 0 is checked too, so on a solid with no tetrahedra the call
            // raises IndexError and does not return None.
            check_index("tetrahedron", start, self.solid->solid.nb_polyhedra());
            // The modifier is passed along with the solid because the stored tetrahedra include
            // replaced ones, and only the modifier can tell which are active or what took the
            // place of start.
            const std::optional<index_t> found = detail::find_containing_tetrahedron(
                to_point(point), self.solid->solid, self.modifier, start);
            // As with updated_vertex, tetrahedron 0 is a valid answer and differs from None.
            return found ? py::cast(*found) : py::none();
          },
          py::arg("point"), py::arg("start") = 0,
          "The active tetrahedron containing `point`, walking from `start` (which may have been "
          "replaced); a tetrahedron within 1e-4 for a point just outside; None when none is.")
      .def(
          "check_consistency",
          [](const ModifierHandle& self) {
            return check_solid_consistency(
                self.solid->solid,
                [&](index_t t) { return self.modifier.is_tetrahedron_active(t); });
          },
          "'' when the active tetrahedra form a consistent solid, else one line per problem.")
      .def(
          "arrays",
          [](const ModifierHandle& self) {
            const TetrahedralSolid<3>& solid = self.solid->solid;
            // Collected first because the number of active tetrahedra must be known before the
            // array can be allocated.
            std::vector<index_t> active;
            for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
              if (self.modifier.is_tetrahedron_active(t)) {
                active.push_back(t);
              }
            }
            // Rows are numbered afresh: if tetrahedron 0 of five is inactive, row 0 holds
            // tetrahedron 1 and the shape is (4, 4). The active indices are in ascending order, so
            // the positions of True in active_tetrahedra give the stored index of each row.
            IndexArray tetrahedra({static_cast<py::ssize_t>(active.size()), py::ssize_t{4}});
            auto out = tetrahedra.mutable_unchecked<2>();
            for (std::size_t i = 0; i < active.size(); ++i) {
              const PolyhedronVertices vertices = solid.polyhedron_vertices(active[i]);
              for (py::ssize_t v = 0; v < 4; ++v) {
                // Vertex numbers are copied as they are stored, with no renumbering, and so refer
                // to rows of the full points array.
                out(static_cast<py::ssize_t>(i), v) = vertices[v];
              }
            }
            // The points come from the Python method of the solid, reached by casting the shared
            // handle back to its Python object. No vertex is filtered out here, even if no active
            // tetrahedron uses it, which keeps the vertex numbers in the second array valid.
            return py::make_tuple(py::cast(self.solid).attr("points")(), tetrahedra);
          },
          "(points, active tetrahedra) as new arrays, without cleaning.");
}

}  // namespace talvo::python
