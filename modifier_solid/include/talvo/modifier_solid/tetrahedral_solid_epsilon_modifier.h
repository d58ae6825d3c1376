// TetrahedralSolidEpsilonModifier: point insertion that snaps to an existing vertex.
//
// Splitting a tetrahedron, a facet or an edge at a point that coincides with one of the
// element's vertices creates tetrahedra of no volume. Each insertion here first looks for such a
// vertex and, when it finds one, returns it and changes nothing; only otherwise does it split,
// through the modifier's virtual operations (so a derived modifier's splits are the ones used).
//
// Coincidence:
// - in a tetrahedron or on a facet: the platform's `Point::inexact_equal` (every coordinate
//   within 1e-6, inclusive), the test of detail::snapping_detection;
// - on an edge: the Euclidean distance strictly below 1e-6. The two tests differ: a point
//   (9e-7, 9e-7, 0) away from a vertex coincides with it on a facet, not on an edge.
// The first coinciding vertex in local order wins (on an edge: the edge store's first vertex,
// the smaller index).
//
// A snapped result names the existing vertex in `vertex` and leaves every list empty; a snapped
// SplitEdgeInfo keeps `edge_vertices` at (NO_ID, NO_ID), since nothing was split. Once the element
// is known (the facet-edge form first looks its edge up), a snapped insertion cannot fail; the
// splits report their own failures.
//
// It adds no state to TetrahedralSolidModifier: lifetime, cleaning destructor and move rules are
// the base's.
#pragma once

#include <optional>

#include "talvo/basic/common.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/geometry/point.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"
#include "talvo/modifier_solid/export.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

namespace talvo {

class TALVOCOMMON_MODIFIER_SOLID_EXPORT TetrahedralSolidEpsilonModifier
    : public TetrahedralSolidModifier {
 public:
  TetrahedralSolidEpsilonModifier(const TetrahedralSolid<3>& solid,
                                  TetrahedralSolidBuilder<3>& builder);
  TetrahedralSolidEpsilonModifier(TetrahedralSolidEpsilonModifier&& other) noexcept;
  TetrahedralSolidEpsilonModifier& operator=(TetrahedralSolidEpsilonModifier&& other) noexcept;
  ~TetrahedralSolidEpsilonModifier() override;

  // The vertex of `tetrahedron` that coincides with `point`, or split_tetrahedron.
  SplitInfo insert_point_in_tetrahedron(index_t tetrahedron, const Point<3>& point);

  // The vertex of `facet` that coincides with `point`, or the flat part of split_facet (its
  // facet-vertex list is dropped).
  SplitInfo insert_point_on_facet(const PolyhedronFacet& facet, const Point<3>& point);

  // The vertex of the edge that lies closer than 1e-6 to `point`, or split_edge (index form).
  // REQUIRES: edges enabled and edge < solid().edges().nb_edges().
  SplitEdgeInfo insert_point_on_edge(index_t edge, const Point<3>& point);

  // The same for the solid edge with the facet edge's two vertices; std::bad_optional_access
  // when there is none (for instance when edges are not enabled).
  SplitEdgeInfo insert_point_on_edge(const PolyhedronFacetEdge& edge, const Point<3>& point);

  // Locates `point` from `start_tetrahedron` (find_containing_tetrahedron.h: a tetrahedron near
  // the point, possibly replaced since) and inserts it on the element of the containing
  // tetrahedron it lies on by the exact position test: inside, on a facet or on an edge, each
  // with the snapping above; a point at a vertex gives that vertex. No value, and nothing
  // changed, when the point lies outside the solid. An edge split records the edge halves in
  // the SplitInfo's flattened form.
  // REQUIRES: the edge store is enabled (a point on an edge is inserted through it).
  // Throws TalvoCommonModifierSolidException (type 0) when the start tetrahedron is out of
  // range, the point is not finite or the edge store is not enabled.
  std::optional<SplitInfo> insert_point(const Point<3>& point, index_t start_tetrahedron);
};

}  // namespace talvo
