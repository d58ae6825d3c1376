// CollapseEdge: merges the two vertices w0 and w1 of an edge into one new vertex p.
//
// The tetrahedra around the edge (the shell) are flagged inactive; every other tetrahedron
// around w0 or w1 is edited in place to use p and keeps its index. The neighbours across each
// removed tetrahedron are glued to each other, as are two border facets (c, c', w0) and
// (c, c', w1) that become the same facet (c, c', p). With the stores enabled the facets and
// edges that p's facets and edges replace are reported (one new element, the sorted old ones it
// replaces) and recorded in the modifier's books; attributes are copied only where a new element
// replaces exactly one old one. The collapse itself is recorded as p replacing (w0, w1). The
// tetrahedron replacement book is not touched: edited tetrahedra keep their index and removed
// ones have no successor.
//
// A driver creates p, builds the object, calls build_tetrahedral_info with the shell, then
// collapse(p) once. The collapse checks nothing about geometry or topology: that is the job of
// the validity and topology checks, run before.
#pragma once

#include <array>
#include <optional>

#include <absl/container/inlined_vector.h>

#include "talvo/basic/common.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/geometry/point.h"
#include "talvo/mesh/mesh_types.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

namespace talvo::internal {

class CollapseEdge {
 public:
  // One tetrahedron of the shell: where w0 and w1 stand in it and the neighbours across its
  // facets opposite them, read before anything changes.
  struct TetrahedronInfo {
    index_t tetrahedron{NO_ID};
    local_index_t w0_position{NO_LID};
    local_index_t w1_position{NO_LID};
    std::optional<PolyhedronFacet> across_opposite_w0;
    std::optional<PolyhedronFacet> across_opposite_w1;
  };

  CollapseEdge(TetrahedralSolidModifier& modifier, const std::array<index_t, 2>& edge_vertices);

  // Reads the shell. Inactive tetrahedra are accepted. Throws TalvoCommonModifierSolidException
  // "[CollapseEdge::build_tetrahedral_info] Edge not found in around tetrahedron" (type 1, data:
  // the edge barycenter) when a listed tetrahedron lacks w0 or w1.
  void build_tetrahedral_info(const PolyhedraAroundEdge& around);

  // REQUIRES: build_tetrahedral_info was called; `new_vertex` is a vertex of the solid.
  CollapseEdgeInfo collapse(index_t new_vertex);

 private:
  bool in_shell(index_t tetrahedron) const;
  void glue_coincident_border_facets(const PolyhedraAroundVertex& around_w0,
                                     const PolyhedraAroundVertex& around_w1);
  void rewrite_vertex(local_index_t k, const PolyhedraAroundVertex& around, index_t new_vertex,
                      CollapseEdgeInfo& info);
  // Glues the neighbours across each shell tetrahedron and retires it; returns the neighbours.
  absl::InlinedVector<index_t, 20> glue_across_shell(CollapseEdgeInfo& info);
  void report_edges(const PolyhedraAroundVertex& around_w0, const PolyhedraAroundVertex& around_w1,
                    index_t new_vertex, CollapseEdgeInfo& info);
  // Reports the facets through p with the facets they replace and retires the replaced ones.
  void replace_facets(const PolyhedraAroundVertex& around_w0,
                      const PolyhedraAroundVertex& around_w1, index_t new_vertex,
                      CollapseEdgeInfo& info);
  void deactivate_shell_facets();

  TetrahedralSolidModifier& modifier_;
  const TetrahedralSolid<3>& solid_;
  TetrahedralSolidBuilder<3>& builder_;
  std::array<index_t, 2> edge_vertices_;
  absl::InlinedVector<TetrahedronInfo, 10> infos_;
  // The shell tetrahedra, sorted: shells are small, a scan or a binary search beats hashing.
  absl::InlinedVector<index_t, 10> around_;
};

// p is created at `point`, its vertex attributes interpolated on the segment w0-w1, and the
// shell walked from the edge's own tetrahedron.
CollapseEdgeInfo collapse_edge(TetrahedralSolidModifier& modifier, const PolyhedronFacetEdge& edge,
                               const Point<3>& point);
// The same for an edge of the edge store (REQUIRES: edges enabled); the shell is walked from
// w0's tetrahedra.
CollapseEdgeInfo collapse_edge(TetrahedralSolidModifier& modifier, index_t edge,
                               const Point<3>& point);

}  // namespace talvo::internal
