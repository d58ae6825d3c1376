// From a combinatorial walk to a geometric cut: for every crossing of a path (solid_path.h), the
// point where the cut passes, snapped to a mesh vertex when it lies too close to one
// (detail::snapping_detection); consecutive crossings of the same mesh element are merged and
// loops are removed (A B C B D becomes A B D).
//
// A facet crossing within 1e-9 of one of its facet's edges (a segment through the edge, up to
// the rounding of earlier cut points) becomes that edge's crossing, at the nearest point of the
// edge, and is snapped like one; the facet crossings around the same edge then merge.
//
// Two variants: the cut follows the segment from the path's first vertex to its last, or it lies
// in a given plane (the path then holds no facet crossing).
//
// A path that starts and ends on the same element (A B C A) is returned without any loop removal,
// even of loops found before its end: a closed caller path is kept as given.
#pragma once

#include <vector>

#include <absl/types/span.h>

#include "talvo/cutter_solid/export.h"
#include "talvo/cutter_solid/solid_path.h"
#include "talvo/geometry/basic_objects.h"
#include "talvo/geometry/point.h"
#include "talvo/mesh/tetrahedral_solid.h"

namespace talvo {

struct GeometricSolidPath {
  // The crossing after snapping: a plain vertex crossing when the point was snapped.
  SolidPath path;
  // The vertex's point for vertex crossings, the computed intersection otherwise.
  Point<3> point;
};

// REQUIRES: `paths` is not empty, its first and last crossings have a vertex.
TALVOCOMMON_CUTTER_SOLID_EXPORT std::vector<GeometricSolidPath> determine_cuts(
    const TetrahedralSolid<3>& solid, absl::Span<const SolidPath> paths);

// REQUIRES: `paths` is not empty and holds no facet crossing (one throws, type 0).
TALVOCOMMON_CUTTER_SOLID_EXPORT std::vector<GeometricSolidPath> determine_cuts(
    const TetrahedralSolid<3>& solid, const Plane& plane, absl::Span<const SolidPath> paths);

}  // namespace talvo
