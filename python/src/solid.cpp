// talvo.Solid: a tetrahedral solid built from NumPy arrays and read back as arrays, with the
// queries a Python caller needs to name elements for the modifier.
#include <cstring>
#include <optional>

#include <absl/strings/str_cat.h>

#include "bindings.h"
#include "talvo/geometry/basic_objects.h"
#include "talvo/geometry/predicates.h"
#include "talvo/mesh/consistency_check.h"

namespace talvo::python {
namespace {

using PointArray = py::array_t<double, py::array::c_style | py::array::forcecast>;
using InputIndexArray = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>;

// Must pass before the unchecked accessors are used, as those do not test bounds. The number of
// dimensions is tested first because shape(1) does not exist on a flat array. No rows is fine:
// shape (0, 3) passes, but an empty Python list becomes shape (0,) and is refused.
void check_shape(const py::array& array, const char* name, py::ssize_t columns) {
  if (array.ndim() != 2 || array.shape(1) != columns) {
    throw py::value_error(absl::StrCat(name, " must have shape (n, ", columns, ")"));
  }
}

// Shared by the constructor and append(). It works in two phases: shapes, dtype, counts, indices
// and coordinates are all checked first, then points, tetrahedra and adjacencies are built in that
// order. Keep any new check in the first phase, or a refused array could leave a half-extended
// solid.
void append_arrays(SolidHandle& handle, const PointArray& points, const py::object& input,
                   bool orient) {
  // Lists and other array-likes are taken too (NumPy picks their dtype).
  const py::array tetrahedra = py::array::ensure(input);
  // ensure() gives a null array and clears the Python error when the input cannot be converted, so
  // the failure has to be raised here.
  if (!tetrahedra) {
    throw py::type_error("tetrahedra must be an integer array");
  }
  check_shape(points, "points", 3);
  check_shape(tetrahedra, "tetrahedra", 4);
  // The dtype is read before the conversion to 64 bits, because forcecast would silently cut 1.7
  // down to 1. Signed and unsigned integers pass; booleans and floats do not. An empty
  // np.zeros((0, 4)) is float64 by default and is refused as well.
  const char kind = tetrahedra.dtype().kind();
  if (kind != 'i' && kind != 'u') {
    throw py::type_error("tetrahedra must be an integer array");
  }
  // One signed 64-bit type serves every integer dtype and keeps negative values visible to the
  // range test below.
  const InputIndexArray indices = InputIndexArray::ensure(tetrahedra);
  const auto in_points = points.unchecked<2>();
  const auto in_tetrahedra = indices.unchecked<2>();
  // New points go after the stored ones, so index i of the array becomes first_vertex + i. With 10
  // vertices stored and 4 points added, nb_vertices is 14: index 3 becomes vertex 13, and index 4
  // is out of range.
  const std::int64_t first_vertex = handle.solid.nb_vertices();
  const std::int64_t nb_vertices = first_vertex + in_points.shape(0);
  // NO_ID means "none" and can never be a real index, so both totals must stay below it. This test
  // is also what makes the later casts to index_t lossless.
  if (nb_vertices >= static_cast<std::int64_t>(NO_ID) ||
      in_tetrahedra.shape(0) + handle.solid.nb_polyhedra() >= static_cast<std::int64_t>(NO_ID)) {
    throw py::value_error("too many points or tetrahedra for 32-bit indices");
  }
  // Every index is checked before anything is appended: a bad array leaves the solid as it was.
  std::vector<std::array<index_t, 4>> created(static_cast<std::size_t>(in_tetrahedra.shape(0)));
  for (py::ssize_t t = 0; t < in_tetrahedra.shape(0); ++t) {
    for (py::ssize_t v = 0; v < 4; ++v) {
      const std::int64_t vertex = in_tetrahedra(t, v) + first_vertex;
      // The sign is tested on the value as given, not on the shifted one: with 10 vertices stored,
      // -1 would become 9 and silently name an old vertex. The message also reports the caller's
      // own index.
      if (in_tetrahedra(t, v) < 0 || vertex >= nb_vertices) {
        throw py::index_error(absl::StrCat("tetrahedron ", t, " has vertex ", in_tetrahedra(t, v),
                                           ", out of range (", in_points.shape(0), " points)"));
      }
      created[t][v] = static_cast<index_t>(vertex);
    }
  }
  // A NaN or infinite coordinate would make the volume sign below meaningless. This is the last
  // check, and the builder has not been touched yet.
  for (py::ssize_t p = 0; p < in_points.shape(0); ++p) {
    if (!std::isfinite(in_points(p, 0)) || !std::isfinite(in_points(p, 1)) ||
        !std::isfinite(in_points(p, 2))) {
      throw py::value_error(absl::StrCat("point ", p, " is not finite"));
    }
  }
  // Takes the totals, stored plus new, not just the added counts.
  handle.builder.reserve(static_cast<index_t>(nb_vertices),
                         handle.solid.nb_polyhedra() + static_cast<index_t>(created.size()));
  // The indices in created were computed in advance, so the points must be created in array order,
  // with nothing else creating points in between.
  for (py::ssize_t p = 0; p < in_points.shape(0); ++p) {
    handle.builder.create_point(Point<3>{{in_points(p, 0), in_points(p, 1), in_points(p, 2)}});
  }
  // Needs the new points in the solid, since it reads coordinates through the final vertex
  // indices.
  if (orient) {
    for (std::array<index_t, 4>& vertices : created) {
      const Tetrahedron geometry{handle.solid.point(vertices[0]), handle.solid.point(vertices[1]),
                                 handle.solid.point(vertices[2]), handle.solid.point(vertices[3])};
      // Exchanging two vertices reverses the sign of the volume: a negative (0, 1, 2, 3) is stored
      // as (0, 1, 3, 2). Only strictly negative ones are changed, so a flat tetrahedron is kept as
      // given and raises no error.
      if (tetrahedron_volume_sign(geometry) == SIDE::negative) {
        std::swap(vertices[2], vertices[3]);
      }
    }
  }
  handle.builder.create_tetrahedra(created);
  // Comes last because it reads the stored tetrahedra. Appended tetrahedra name new points only,
  // so they never become neighbours of the old ones, even where coordinates coincide; parts that
  // must be joined have to share vertices within one call.
  handle.builder.compute_polyhedron_adjacencies();
}

// Fills one row of three doubles per vertex, in vertex order, so row v matches the vertex indices
// in the tetrahedra arrays. The result is independent of the solid and survives any later change
// to it.
py::array_t<double> points_copy(const SolidHandle& handle) {
  const index_t nb = handle.solid.nb_vertices();
  py::array_t<double> result({static_cast<py::ssize_t>(nb), py::ssize_t{3}});
  double* out = result.mutable_data();
  for (index_t v = 0; v < nb; ++v) {
    // The offset is computed in size_t: in 32 bits, 3 * v would wrap from v = 1431655766 on.
    std::memcpy(out + 3 * static_cast<std::size_t>(v), handle.solid.point(v).values().data(),
                3 * sizeof(double));
  }
  return result;
}

// Column block [offset, offset + 4) of the polyhedron records: vertices at 0, adjacents at 4.
IndexArray records_copy(const SolidHandle& handle, std::size_t offset) {
  // Copies row by row because the four wanted entries are only part of each record, and the stride
  // steps over the rest.
  const index_t nb = handle.solid.nb_polyhedra();
  IndexArray result({static_cast<py::ssize_t>(nb), py::ssize_t{4}});
  index_t* out = result.mutable_data();
  const index_t* records = handle.solid.polyhedron_records();
  const std::size_t stride = SolidMesh<3>::polyhedron_record_stride();
  for (std::size_t t = 0; t < nb; ++t) {
    // With offset 4, row 2 takes entries 2 * stride + 4 to 2 * stride + 7 of the records and
    // writes them at 8 to 11 of the result. The counter is a size_t so that these products do not
    // wrap at 32 bits.
    std::memcpy(out + 4 * t, records + t * stride + offset, 4 * sizeof(index_t));
  }
  return result;
}

// A read-only strided view of the same block, keeping `owner` (the Python solid) alive.
IndexArray records_view(const SolidHandle& handle, std::size_t offset, const py::object& owner) {
  const index_t nb = handle.solid.nb_polyhedra();
  // An empty solid has no record to point at, so the caller gets a separate empty array of the
  // same shape (0, 4), which does not hold the solid.
  if (nb == 0) {
    return IndexArray(std::vector<py::ssize_t>{0, 4});
  }
  // NumPy strides are in bytes, while the record stride counts index_t entries.
  const auto stride =
      static_cast<py::ssize_t>(SolidMesh<3>::polyhedron_record_stride() * sizeof(index_t));
  // Passing owner as the base is what makes this a view: pybind11 would copy the data without one.
  // The array then holds a reference to the Python solid, but this does not stop the solid from
  // moving its storage.
  IndexArray result({static_cast<py::ssize_t>(nb), py::ssize_t{4}},
                    {stride, static_cast<py::ssize_t>(sizeof(index_t))},
                    handle.solid.polyhedron_records() + offset, owner);
  // The array would be writeable by default, and writing through it would change vertices or
  // neighbours behind the builder's back, leaving the adjacencies and the edge and facet stores
  // out of step.
  result.attr("flags").attr("writeable") = false;
  return result;
}

// Tests whether a value is present, not the value itself, so index 0 reaches Python as 0 and not
// as None.
template <typename T>
py::object optional_to_python(const std::optional<T>& value) {
  return value ? py::cast(*value) : py::none();
}

}  // namespace

// The bindings are thin: indices used for direct access are checked against the current counts,
// then the result is turned into plain Python values or arrays. Searches by vertices give None
// when nothing matches. Changes to the mesh go through append() here; the enable functions only
// build stores.
void bind_solid(py::module_& module) {
  module.attr("NO_ID") = NO_ID;
  // Views, modifiers and other holders share the solid, so the number falls only once the last of
  // them is gone.
  module.def(
      "_nb_alive_solids", [] { return SolidHandle::nb_alive(); },
      "Number of solids not yet freed (for leak and lifetime tests).");

  // The shared pointer as holder lets a ModifierHandle keep the solid after Python has dropped its
  // own reference.
  py::class_<SolidHandle, SolidPtr>(module, "Solid", R"doc(
A tetrahedral solid: points, four vertices and four neighbours per tetrahedron, one association
per vertex, optional edge and facet stores. Indices are unsigned 32-bit; talvo.NO_ID marks "none".)doc")
      .def(py::init([]() { return std::make_shared<SolidHandle>(); }), "An empty solid.")
      .def(py::init([](const PointArray& points, const py::object& tetrahedra, bool orient) {
             // The handle is local until it is returned, so an exception in append_arrays frees
             // the partly built solid and Python gets no object.
             auto handle = std::make_shared<SolidHandle>();
             append_arrays(*handle, points, tetrahedra, orient);
             return handle;
           }),
           py::arg("points"), py::arg("tetrahedra"), py::arg("orient") = true,
           R"doc(A solid from points (n, 3) float and tetrahedra (m, 4) integer (0-based vertex
indices). With orient, vertices 2 and 3 of each negatively oriented tetrahedron are swapped.
Adjacencies are computed. The arrays are copied once into the solid's storage.
Raises ValueError/IndexError/TypeError on a wrong shape, a non-finite point or an index out of range.)doc")
      .def(
          "append",
          [](SolidHandle& self, const PointArray& points, const py::object& tetrahedra,
             bool orient) {
            // Replaced tetrahedra stay stored until the modifier cleans them, and recomputing
            // every adjacency now would take them for real neighbours.
            if (self.nb_modifiers > 0) {
              throw py::value_error("append: a modifier is still attached to this solid");
            }
            append_arrays(self, points, tetrahedra, orient);
          },
          py::arg("points"), py::arg("tetrahedra"), py::arg("orient") = true,
          "Appends points and tetrahedra (indices relative to the new points) and recomputes "
          "every adjacency. Refused while a modifier is attached.")
      .def_property_readonly(
          "nb_vertices", [](const SolidHandle& self) { return self.solid.nb_vertices(); },
          "Number of vertices (isolated ones included).")
      .def_property_readonly(
          "nb_tetrahedra", [](const SolidHandle& self) { return self.solid.nb_polyhedra(); },
          "Number of stored tetrahedra (a modifier's replaced ones included until clean()).")
      .def("points", &points_copy,
           "The coordinates as a new (n, 3) float64 array (one copy: points are not stored "
           "contiguously).")
      .def(
          "tetrahedra", [](const SolidHandle& self) { return records_copy(self, 0); },
          "The tetrahedra's vertices as a new (m, 4) uint32 array.")
      .def(
          "tetrahedra_view",
          [](py::object self) {
            // The method takes self as a Python object, not as a SolidHandle, because that object
            // must become the base of the array.
            return records_view(self.cast<const SolidHandle&>(), 0, self);
          },
          R"doc(The tetrahedra's vertices as a read-only (m, 4) uint32 view of the solid's own
storage (no copy; strided). The view keeps the solid alive but becomes invalid as soon as
tetrahedra are created or deleted: take a new one after any modification, or use tetrahedra().)doc")
      .def(
          "adjacents", [](const SolidHandle& self) { return records_copy(self, 4); },
          "Neighbour across each facet (facet f opposite vertex f) as a new (m, 4) uint32 array; "
          "NO_ID on the border.")
      .def(
          "adjacents_view",
          [](py::object self) {
            // Offset 4 skips the four vertices at the start of each record.
            return records_view(self.cast<const SolidHandle&>(), 4, self);
          },
          "adjacents() as a read-only view of the solid's storage; same validity as "
          "tetrahedra_view().")
      .def(
          "point",
          [](const SolidHandle& self, index_t vertex) {
            // Guards against indices that are too large; a negative Python integer does not
            // convert to index_t and is already refused with a TypeError.
            check_index("vertex", vertex, self.solid.nb_vertices());
            return from_point(self.solid.point(vertex));
          },
          py::arg("vertex"), "Coordinates of one vertex.")
      .def(
          "tetrahedron",
          [](const SolidHandle& self, index_t tetrahedron) {
            check_index("tetrahedron", tetrahedron, self.solid.nb_polyhedra());
            const PolyhedronVertices vertices = self.solid.polyhedron_vertices(tetrahedron);
            // Copied out by value, so the result stays usable after the solid changes.
            return std::array<index_t, 4>{vertices[0], vertices[1], vertices[2], vertices[3]};
          },
          py::arg("tetrahedron"), "The four vertices of one tetrahedron.")
      .def(
          "is_vertex_on_border",
          [](const SolidHandle& self, index_t vertex) {
            check_index("vertex", vertex, self.solid.nb_vertices());
            return self.solid.is_vertex_on_border(vertex);
          },
          py::arg("vertex"), "True when a border facet holds the vertex.")
      .def(
          "enable_edges", [](const SolidHandle& self) { self.solid.enable_edges(); },
          "Builds the edge store (needed by edge indices and by the cutter).")
      .def(
          "enable_facets", [](const SolidHandle& self) { self.solid.enable_facets(); },
          "Builds the facet store (needed by facet indices and by cut_along_triangle).")
      .def_property_readonly(
          "edges_enabled", [](const SolidHandle& self) { return self.solid.are_edges_enabled(); },
          "Whether the edge store is built.")
      .def_property_readonly(
          "facets_enabled",
          [](const SolidHandle& self) { return self.solid.are_facets_enabled(); },
          "Whether the facet store is built.")
      .def_property_readonly(
          "nb_edges", [](const SolidHandle& self) { return self.solid.edges().nb_edges(); },
          "Number of edges in the store (0 when disabled).")
      .def_property_readonly(
          "nb_facets", [](const SolidHandle& self) { return self.solid.facets().nb_facets(); },
          "Number of facets in the store (0 when disabled).")
      .def(
          "edge_vertices",
          [](const SolidHandle& self, index_t edge) {
            // With the store disabled the count is 0, so every index is refused here.
            check_index("edge", edge, self.solid.edges().nb_edges());
            return self.solid.edges().edge_vertices(edge);
          },
          py::arg("edge"), "The two vertices of a store edge.")
      .def(
          "facet_vertices",
          [](const SolidHandle& self, index_t facet) {
            check_index("facet", facet, self.solid.facets().nb_facets());
            const PolyhedronFacetVertices vertices = self.solid.facets().facet_vertices(facet);
            // The copy into a vector gives Python a list of its own, detached from the store.
            return std::vector<index_t>(vertices.begin(), vertices.end());
          },
          py::arg("facet"), "The three vertices of a store facet.")
      .def(
          "edge_from_vertices",
          [](const SolidHandle& self, index_t v0, index_t v1) {
            return optional_to_python(self.solid.edges().edge_from_vertices({v0, v1}));
          },
          py::arg("v0"), py::arg("v1"), "Index of the store edge (v0, v1), or None.")
      .def(
          "facet_from_vertices",
          [](const SolidHandle& self, index_t v0, index_t v1, index_t v2) {
            const std::array<index_t, 3> vertices{v0, v1, v2};
            return optional_to_python(self.solid.facets().facet_from_vertices(vertices));
          },
          py::arg("v0"), py::arg("v1"), py::arg("v2"),
          "Index of the store facet with these vertices (any order), or None.")
      .def(
          "polyhedron_facet_edge",
          [](const SolidHandle& self, index_t v0, index_t v1) -> py::object {
            // An unknown vertex raises an error, which keeps None for one meaning: both vertices
            // exist, but no tetrahedron holds them together.
            check_index("vertex", v0, self.solid.nb_vertices());
            check_index("vertex", v1, self.solid.nb_vertices());
            const auto edge = self.solid.polyhedron_facet_edge_from_vertices({v0, v1});
            // The tuple has the form that the edge arguments of the validity functions take. It
            // holds a tetrahedron index, so it must be looked up again after tetrahedra are
            // deleted or renumbered.
            return edge ? py::cast(from_edge(*edge)) : py::none();
          },
          py::arg("v0"), py::arg("v1"),
          "The (tetrahedron, facet, edge) handle running from v0 to v1 in a tetrahedron around "
          "v0, or None when no tetrahedron holds both.")
      .def(
          "polyhedron_facet",
          [](const SolidHandle& self, index_t v0, index_t v1, index_t v2) -> py::object {
            // All three are checked before the search starts, whichever of them it begins from.
            for (const index_t v : {v0, v1, v2}) {
              check_index("vertex", v, self.solid.nb_vertices());
            }
            const std::array<index_t, 3> vertices{v0, v1, v2};
            const auto facet = self.solid.polyhedron_facet_from_vertices(vertices);
            // An inner facet belongs to two tetrahedra and so has two possible handles; this
            // returns one of them.
            return facet ? py::cast(from_facet(*facet)) : py::none();
          },
          py::arg("v0"), py::arg("v1"), py::arg("v2"),
          "The (tetrahedron, facet) handle with these vertices, or None.")
      .def(
          "check_consistency",
          [](const SolidHandle& self) { return check_solid_consistency(self.solid); },
          "'' when every stored tetrahedron forms a consistent solid, else one line per problem. "
          "With a modifier attached use Modifier.check_consistency(), which skips the replaced "
          "tetrahedra.")
      .def_property_readonly(
          "memory_bytes", [](const SolidHandle& self) { return self.solid.memory_bytes(); },
          "Bytes held by the solid's arrays.")
      .def_property_readonly(
          "nb_modifiers", [](const SolidHandle& self) { return self.nb_modifiers; },
          "Modifiers currently attached to this solid.");
}

}  // namespace talvo::python
