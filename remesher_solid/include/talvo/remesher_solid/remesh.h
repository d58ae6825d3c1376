// Isotropic remeshing of a tetrahedral solid in place, towards a uniform target edge length h or
// a per-vertex sizing (a double vertex attribute: an edge's target is the mean of its ends').
//
// Each iteration runs, in this order, the passes the options enable:
// - split: edges longer than 4/3 h are split at their midpoint, longest first;
// - collapse: edges shorter than 4/5 h are collapsed, shortest first, to their midpoint when both
//   vertices are inner or lie in one border plane (an inner edge under a uniform h whose midpoint
//   fails goes to the centroid of its ends' neighbours), otherwise onto one of their vertices,
//   unless that would create an edge longer than 4/3 h; a second sweep then tries the short edges
//   around the vertices the first one merged;
// - flip: facet flips (2-3) and edge swaps, each applied when the worst tetrahedron of the
//   changed region gets better (by mean ratio, see mesh_quality.h);
// - smooth: each free vertex is moved towards the centroid of its neighbours (border vertices
//   within their plane) where the worst tetrahedron around it gets better, or where the mean of
//   their mean ratios rises while the worst stays above the lower of 0.6 and its old value.
// Every operation is applied only when the modifier's validity checks allow it (no flat or
// inverted tetrahedron, no broken topology) and when none of the tetrahedra it creates has a
// smaller dihedral angle than the input's smallest: the result's minimum dihedral angle is never
// below the input's. Splits and collapses may lower the worst mean ratio of the region they
// change, but not below 0.4 when it was above.
//
// The border keeps its shape: border vertices only move within the planes of their border facets
// (the constraint modifier's planar border rule). Feature edges (border edges whose two border
// facets' normals differ by more than the feature angle) stay edges of the border, possibly split
// into shorter ones; their vertices, corners among them, never move nor disappear. The caller's
// immuable vertices and edges (see RemeshOptions) are kept the same way, inside the solid too, and
// so is every inner facet bounded by feature edges only. Where the border is planar, volume and
// border area are kept to round-off.
//
// Inner surfaces (the interfaces between regions and the inner facets carrying a reference, see
// RemeshOptions) are frozen: their vertices never move nor disappear and their edges are feature
// edges (split only when split_features allows, at their midpoint, the halves and the new edges
// across their facets staying features), so that each surface keeps its facets' union and each
// region its volume to round-off. While the remesher runs, the region and reference attributes
// are made assignable, so that the operations copy them onto the elements they create; their
// properties are restored when it returns.
//
// The solid is changed through `builder`, compacted (cleaned) after every pass that changed its
// connectivity and once at the end, and its edge store is enabled if it was not. Indices of the
// solid's elements are not kept.
//
// The improvement mode keeps the sizing: no splits and no length-driven collapses, only flips,
// smoothing and the removal of slivers (tetrahedra with a dihedral angle below `sliver_angle`),
// each applied where the worst tetrahedron of the region it changes gets better by its smallest
// dihedral angle (flips and smoothing: by mean ratio, as in the remeshing mode). It also creates
// no tetrahedron with a radius ratio (3 inradius / circumradius) below the input's smallest.
// Vertices are kept except where a sliver removal collapses an edge.
//
// Throws TalvoCommonRemesherSolidException (type 0) when the target length is not positive (in
// the remeshing mode without a sizing attribute), the sizing attribute is not a double vertex
// attribute of the solid or holds a value that is not positive on a vertex, the feature angle is
// outside [0, 180] degrees, the sliver angle outside (0, 90) degrees, an immuable vertex is not a
// vertex of a tetrahedron, an immuable edge is not an edge of the solid, the region attribute is
// not an int polyhedron attribute of the solid, the reference attribute is not an int attribute
// of its (enabled) facet store, or the solid holds no tetrahedron.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "talvo/basic/common.h"
#include "talvo/basic/uuid.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"
#include "talvo/remesher_solid/export.h"

namespace talvo {

enum class RemeshPassKind { split, collapse, flip, smooth, sliver };

// "split", "collapse", "flip", "smooth", "sliver".
TALVOCOMMON_REMESHER_SOLID_EXPORT std::string remesh_pass_name(RemeshPassKind kind);

// Where a run stands, for a progress bar: `done` of `total` candidates of one pass.
struct RemeshProgress {
  index_t iteration{0};
  RemeshPassKind pass{RemeshPassKind::split};
  index_t done{0};
  index_t total{0};
};

enum class RemeshMode {
  // Towards the target edge length or sizing: split, collapse, flip, smooth.
  remesh,
  // Sizing kept: flip, smooth, sliver removal; neither the target length nor the sizing
  // attribute is used.
  improve,
};

struct RemeshOptions {
  // h, in the solid's length unit. Required (> 0) in the remeshing mode without a sizing
  // attribute.
  double target_edge_length{0};
  // When set, the uuid of a double vertex attribute of the solid holding h at each vertex (> 0),
  // used instead of target_edge_length. While the remesher runs the attribute is made
  // interpolable, so that split and collapse vertices get the mean of their edge's ends and moved
  // vertices the value where they move to; its properties are restored when it returns.
  std::optional<uuid> sizing_attribute;
  RemeshMode mode{RemeshMode::remesh};
  index_t iterations{3};
  // Degrees: border edges whose facets' normals differ by more are kept as features.
  double feature_angle{30};
  bool split{true};
  bool collapse{true};
  bool flip{true};
  bool smooth{true};
  // Whether feature edges (and the caller's immuable edges below) may be split into shorter
  // ones; when not, they stay exactly as they are.
  bool split_features{true};
  // The caller's own features, kept like the detected ones (indices of the solid as given):
  // vertices that never move nor disappear, and edges that stay edges, their vertices with
  // them. A frozen interface, say, is its vertices and edges.
  std::vector<index_t> immuable_vertices;
  std::vector<std::array<index_t, 2>> immuable_edges;
  // When set, the uuid of an int polyhedron attribute holding each tetrahedron's region. Every
  // facet between tetrahedra of different regions is kept as a surface (see below), and every
  // tetrahedron keeps its region: new ones take the value of the tetrahedron they came from.
  std::optional<uuid> region_attribute;
  // When set, the uuid of an int attribute of the solid's facet store (which must be enabled)
  // holding each facet's surface reference. Border edges between border facets of different
  // references are feature edges; inner facets with a non-zero reference are kept as surfaces.
  // Every border facet and kept surface facet keeps its reference: new ones take the value of
  // the facet they came from.
  std::optional<uuid> surface_reference_attribute;
  // Improvement mode: whether the sliver pass runs, and below which dihedral angle (degrees) a
  // tetrahedron counts as a sliver.
  bool remove_slivers{true};
  double sliver_angle{15};
  // Called now and then during each pass (and once at its end); may be empty.
  std::function<void(const RemeshProgress&)> progress;
};

// What one pass did. An operation tried is counted once: applied, or refused by the first test
// that stopped it.
struct RemeshPassStatistics {
  index_t iteration{0};
  RemeshPassKind pass{RemeshPassKind::split};
  // Candidates considered (edges, facets and edges, or vertices).
  index_t candidates{0};
  index_t applied{0};
  // Refused by the protections: features, corners, the planar border rule.
  index_t refused_by_constraints{0};
  // Refused by the geometric or topological validity checks.
  index_t refused_by_validity{0};
  // Refused because a created tetrahedron would be worse than the input's worst or the region
  // would lose too much (splits and collapses), because the region would not get better (flips
  // and smoothing), or because a collapse would create a long edge.
  index_t refused_by_quality{0};
  double seconds{0};
};

struct RemeshStatistics {
  std::vector<RemeshPassStatistics> passes;
  // Degrees: the smallest dihedral angle of the input, which no created tetrahedron goes below.
  double input_min_dihedral_angle{0};
  // 3 inradius / circumradius of the input's worst tetrahedron by that measure, which the
  // improvement mode creates no tetrahedron below.
  double input_min_radius_ratio{0};
  // Detected and given features together.
  index_t feature_edges{0};
  index_t feature_vertices{0};
  double seconds{0};
};

TALVOCOMMON_REMESHER_SOLID_EXPORT RemeshStatistics remesh(TetrahedralSolid<3>& solid,
                                                          TetrahedralSolidBuilder<3>& builder,
                                                          const RemeshOptions& options);

}  // namespace talvo
