/*
 * Tells whether a point coincides, up to `inexact_equal`, with a vertex of a polyhedron, a facet
 * or a facet edge, so that an insertion can reuse that vertex instead of splitting. The three
 * overloads scan the vertices in local order and stop at the first match, with no search for the
 * nearest. The index returned is local to the element passed in, so the caller has to map it back
 * through that same element.
 */
#include "talvo/modifier_solid/snapping_detection.h"

#include <array>

namespace talvo {
namespace detail {

template <index_t dimension>
std::optional<local_index_t> snapping_detection(const SolidMesh<dimension>& mesh,
                                                index_t polyhedron, const Point<dimension>& point) {
  const local_index_t nb_vertices = mesh.nb_polyhedron_vertices(polyhedron);
  for (local_index_t local = 0; local < nb_vertices; ++local) {
    if (point.inexact_equal(mesh.point(mesh.polyhedron_vertex({polyhedron, local})))) {
      return local;
    }
  }
  return std::nullopt;
}

template <index_t dimension>
std::optional<local_index_t> snapping_detection(const SolidMesh<dimension>& mesh,
                                                const PolyhedronFacet& facet,
                                                const Point<dimension>& point) {
  // The count is read from the mesh, so the scan assumes no particular facet shape.
  const local_index_t nb_vertices = mesh.nb_polyhedron_facet_vertices(facet);
  for (local_index_t local = 0; local < nb_vertices; ++local) {
    if (point.inexact_equal(mesh.point(mesh.polyhedron_facet_vertex({facet, local})))) {
      return local;
    }
  }
  return std::nullopt;
}

template <index_t dimension>
std::optional<local_index_t> snapping_detection(const SolidMesh<dimension>& mesh,
                                                const PolyhedronFacetEdge& edge,
                                                const Point<dimension>& point) {
  // A result of 0 or 1 is a position in this array, not a vertex number of the polyhedron or of
  // the facet.
  const std::array<index_t, 2> vertices = mesh.polyhedron_facet_edge_vertices(edge);
  for (local_index_t local = 0; local < 2; ++local) {
    if (point.inexact_equal(mesh.point(vertices[local]))) {
      return local;
    }
  }
  return std::nullopt;
}

// The template bodies are visible only in this source file, so other translation units can link
// only against the instantiations listed here, all in dimension 3.
template TALVOCOMMON_MODIFIER_SOLID_EXPORT std::optional<local_index_t> snapping_detection<3>(
    const SolidMesh<3>&, index_t, const Point<3>&);
template TALVOCOMMON_MODIFIER_SOLID_EXPORT std::optional<local_index_t> snapping_detection<3>(
    const SolidMesh<3>&, const PolyhedronFacet&, const Point<3>&);
template TALVOCOMMON_MODIFIER_SOLID_EXPORT std::optional<local_index_t> snapping_detection<3>(
    const SolidMesh<3>&, const PolyhedronFacetEdge&, const Point<3>&);

}  // namespace detail
}  // namespace talvo
