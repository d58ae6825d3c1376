// Cut along a path: makes a tetrahedral solid conformal to a segment, so that after the call the
// polyline of the cut path is a chain of mesh edges. The solid is never opened: no vertex is
// duplicated.
//
// The path is a list of GeometricSolidPath crossings (determine_cuts.h) from a begin vertex to an
// end vertex. Every facet crossing becomes a new vertex by a facet split, every edge crossing a
// new vertex by an edge split (each split checked first with is_split_facet_valid /
// is_split_edge_valid), and the edges these splits leave degenerate (both ends at one location,
// Point::inexact_equal) are collapsed when is_collapse_edge_valid accepts. Every change goes
// through the virtual operations of the given modifier, so a derived modifier's overrides take
// part. The result tells, for every element the cut produced or touched, the elements it came
// from (sources composed back to the elements that existed before the cut, sorted, no repeats).
//
// Before anything changes, the call checks its arguments and throws
// TalvoCommonCutterSolidException (type 0) when: the path is empty; the solid's edge store is not
// enabled; the modifier is not the one built on `solid`; a crossing names a vertex or a
// tetrahedron the solid does not have, or is of no known kind; the first or the last crossing is
// not a vertex. A crossing that names the same mesh element as the one before it is dropped (the
// earlier one is kept), so `vertices` and the failure positions count the remaining crossings.
//
// A refused split does not stop the cut: the other splits are made, and at the end a
// CutPathException carries the refused splits, the pairs of consecutive path vertices left with no
// edge between them, and the partial result. Changes made before a failure stay in the mesh (the
// modifier records them as usual). A refused collapse is not an error: the edges that stayed
// degenerate are listed in `degenerate_edges`.
#pragma once

#include <array>
#include <vector>

#include <absl/container/inlined_vector.h>
#include <absl/types/span.h>

#include "talvo/basic/common.h"
#include "talvo/basic/mapping.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/cutter_solid/cutter_solid_exception.h"
#include "talvo/cutter_solid/determine_cuts.h"
#include "talvo/cutter_solid/export.h"
#include "talvo/geometry/point.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

namespace talvo {

// A mesh edge the cut runs along.
struct CutPathEdge {
  index_t edge{NO_ID};
  // The edges it came from: itself when the cut found it in place between two vertex crossings,
  // NO_ID when an operation of the cut created it from nothing.
  absl::InlinedVector<index_t, 1> sources;
  // The cut runs from the edge's vertex 0 to its vertex 1.
  bool same_orientation{false};
};

struct CutAlongPathInfo {
  // One entry per crossing kept, in path order: the vertex there now and its sources, (v, {v})
  // for a vertex crossing, (new vertex, {NO_ID}) for a split, (NO_ID, {NO_ID}) for a refused split.
  // Collapses rename the vertices they merged; a collapse that makes the path visit one vertex
  // twice removes the loop in between.
  std::vector<MultiMapping<index_t>> vertices;
  // The edges the cut runs along, in the order they were first recorded.
  std::vector<CutPathEdge> path_edges;
  // Every other edge created or replaced by the cut's operations, with its sources.
  std::vector<MultiMapping<index_t>> edges;
  // Facets created or replaced by the cut and still active (empty unless facets are enabled).
  std::vector<MultiMapping<index_t>> facets;
  // (tetrahedron, source tetrahedron) for the tetrahedra the cut created that are still active.
  std::vector<Mapping<index_t>> tetrahedra;
  // Edges of the cut whose two vertices still coincide; filled only when a collapse was refused.
  std::vector<index_t> degenerate_edges;
};

// A facet crossing whose split was refused.
struct CutFacetFailure {
  index_t path{NO_ID};  // position in CutAlongPathInfo::vertices
  Point<3> point;
  // The facet that was tested; the crossing's own facet when no facet with its vertices is left.
  PolyhedronFacet facet;
};

// An edge crossing whose split was refused.
struct CutEdgeFailure {
  index_t path{NO_ID};  // position in CutAlongPathInfo::vertices
  Point<3> point;
  // The edge that was tested; the crossing's own edge when no edge with its vertices is left.
  PolyhedronFacetEdge edge;
};

// "Invalid cut to do in cut_along_path", type 1, no data.
class TALVOCOMMON_CUTTER_SOLID_EXPORT CutPathException : public TalvoCommonCutterSolidException {
 public:
  CutPathException();
  CutPathException(const CutPathException&) = default;
  CutPathException& operator=(const CutPathException&) = default;
  ~CutPathException() noexcept override;

  std::vector<CutFacetFailure> facet_split_failures;
  std::vector<CutEdgeFailure> edge_split_failures;
  // Consecutive path vertices with no mesh edge between them.
  std::vector<std::array<index_t, 2>> missing_edges;
  // The result as it stood at the end of the cut.
  CutAlongPathInfo info;
};

// Cuts along the given crossings. Throws as described above.
TALVOCOMMON_CUTTER_SOLID_EXPORT CutAlongPathInfo cut_along_path(
    const TetrahedralSolid<3>& solid, TetrahedralSolidModifier& modifier,
    absl::Span<const GeometricSolidPath> paths);

// Cuts along the segment from vertex `begin` to vertex `end`: SolidPathFinder walks it,
// determine_cuts computes and snaps the cut points, then the overload above cuts. When the walk
// finds no path (the segment leaves the solid, for instance), the standard
// std::bad_optional_access is thrown and nothing changes; callers may rely on that. Throws
// TalvoCommonCutterSolidException (type 0) "[cut_along_path] Given vertex does not exist" when
// begin or end is not a vertex of `solid`, and the checks above, before anything changes.
TALVOCOMMON_CUTTER_SOLID_EXPORT CutAlongPathInfo cut_along_path(const TetrahedralSolid<3>& solid,
                                                                TetrahedralSolidModifier& modifier,
                                                                index_t begin, index_t end);

}  // namespace talvo
