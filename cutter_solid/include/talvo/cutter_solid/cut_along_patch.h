// Makes a tetrahedral solid conformal to a planar patch: after the call, the patch is a union of
// mesh facets, which the result lists. No vertex is duplicated: the solid is not opened.
//
// The patch lies in the plane of a macro triangle and is bounded by closed fronts of mesh
// vertices (front_cycle.h). The cut runs in three stages:
// 1. Find: from the front vertices, walk the tetrahedra that touch the macro triangle and queue
//    the mesh edges crossing it (no change to the mesh).
// 2. Prepare: split each crossing edge where it meets the macro triangle, so the patch passes
//    only through mesh vertices. An edge with an end within 1e-6 of the macro triangle is left
//    whole: that end already is a patch vertex.
// 3. Process: advance the fronts inwards one mesh facet at a time until every front has closed;
//    the facets passed over form the patch. When the front vertices crowd within 1e-6 of one
//    another and no apex passes the usual tests, a front vertex closing the facet is still taken
//    if the front vertices near the new facet sides lie strictly on the patch side of them.
//    Then collapse the patch edges shorter than 1e-6.
// All changes go through the caller's modifier (its virtual split_edge and collapse_edge).
//
// Fronts. The first front is the outer border of the patch and may run either way around; the
// fronts after it are holes in the patch and must run the other way (seen along the same
// normal), so that the patch lies on the same side of every front edge. A front whose size is
// below 3 is ignored. Separate patches need separate calls.
//
// Failures. Arguments are checked before anything changes (TalvoCommonCutterSolidException,
// type data): at least one front; every vertex of a front of 3 or more vertices a live vertex
// within 1e-6 of the macro triangle, consecutive ones joined by a mesh edge; the holes' turning
// sense; the solid's facet and edge stores enabled. Once the mesh has been changed, every
// failure ends in a CutPatchException that carries what was changed so far (finalised: the
// short edges collapsed, the lists composed), the refused splits and, in `reason`, what stopped
// the cut. The splits and collapses made before a failure stay in the mesh.
//
// cut_along_triangle is a convenience built on top: it cuts the three sides of a triangle of
// mesh vertices with cut_along_path, then the triangle itself as a patch.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "talvo/basic/common.h"
#include "talvo/basic/mapping.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/cutter_solid/cut_along_path.h"
#include "talvo/cutter_solid/cutter_solid_exception.h"
#include "talvo/cutter_solid/export.h"
#include "talvo/cutter_solid/front_cycle.h"
#include "talvo/geometry/basic_objects.h"
#include "talvo/geometry/point.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

namespace talvo {

// Source lists name elements that existed before the call (NO_ID: no predecessor); each is
// sorted and free of repeats.
struct CutAlongPatchInfo {
  // Every vertex taken as the apex of a patch facet, in first-use order, as (v, {v}); the final
  // collapses update the entries.
  std::vector<MultiMapping<index_t>> vertices;
  // The facets that form the patch: (facet now, {facet when it was taken}).
  std::vector<MultiMapping<index_t>> patch_facets;
  // Facets created or replaced by the splits and collapses and still active.
  std::vector<MultiMapping<index_t>> facets;
  // Edges created or replaced by the splits and collapses.
  std::vector<MultiMapping<index_t>> edges;
  // (tetrahedron, source tetrahedron) for the tetrahedra created by the splits and still active.
  std::vector<Mapping<index_t>> tetrahedra;
  // Patch edges still shorter than 1e-6 because their collapse was refused.
  std::vector<index_t> degenerate_edges;
};

// A crossing edge whose split was refused: the split point and the edge.
struct CutPatchEdgeFailure {
  Point<3> point;
  PolyhedronFacetEdge edge;
};

// Message "Invalid cut to do in cut_along_patch", type internal, no data.
class TALVOCOMMON_CUTTER_SOLID_EXPORT CutPatchException : public TalvoCommonCutterSolidException {
 public:
  CutPatchException();
  ~CutPatchException() noexcept override;

  // True when no facet was found to advance a front.
  bool front_stuck{false};
  // The crossing edges still refused when the prepare stage gave up.
  std::vector<CutPatchEdgeFailure> edge_split_failures;
  // The vertices created by the prepare stage, in creation order.
  std::vector<index_t> split_vertices;
  // The result as finalised when the cut stopped.
  CutAlongPatchInfo info;
  // What stopped the cut: the message of the failure met ("Refused edge splits", "Front stuck",
  // or the message of an error raised once the mesh had changed).
  std::string reason;
};

// REQUIRES: see the header comment; `cycles` are consumed.
TALVOCOMMON_CUTTER_SOLID_EXPORT CutAlongPatchInfo cut_along_patch(const TetrahedralSolid<3>& solid,
                                                                  TetrahedralSolidModifier& modifier,
                                                                  std::vector<FrontCycle> cycles,
                                                                  const Triangle<3>& triangle);

// The records of a triangle cut: one per side (v0 to v1, v1 to v2, v2 to v0), then the patch.
struct CutAlongTriangleInfo {
  std::array<CutAlongPathInfo, 3> sides;
  CutAlongPatchInfo patch;
};

// Cuts the triangle (v0, v1, v2) of mesh vertices into the solid: each side with cut_along_path,
// then the triangle as a patch whose single front is the chain of the three sides. The side
// records are returned as they stood when their cut ended: the later cuts may have replaced
// some of their elements (follow them with the modifier's updated_* queries). Throws what
// cut_along_path and cut_along_patch throw; a side that fails stops the call before the patch
// is cut. Throws TalvoCommonCutterSolidException (type data) before anything changes when a
// corner is not a vertex of the solid or the triangle is degenerate.
TALVOCOMMON_CUTTER_SOLID_EXPORT CutAlongTriangleInfo cut_along_triangle(
    const TetrahedralSolid<3>& solid, TetrahedralSolidModifier& modifier, index_t v0, index_t v1,
    index_t v2);

}  // namespace talvo
