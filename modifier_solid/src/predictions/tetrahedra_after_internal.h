// The shared core of the predictions: each prediction is first described by indices only (which
// corners of which tetrahedra move, or which ring a swap fans out from), then turned into a
// record, or checked tetrahedron by tetrahedron without building one. The boolean validity tests
// take the second way, so they stop at the first rejected tetrahedron and never hold more than
// the neighbourhood's indices.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

#include <absl/container/inlined_vector.h>
#include <absl/types/span.h>

#include "talvo/basic/common.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/geometry/basic_objects.h"
#include "talvo/geometry/point.h"
#include "talvo/geometry/predicates.h"
#include "talvo/mesh/mesh_types.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/modifier_solid/one_ring.h"
#include "talvo/modifier_solid/tetrahedra_after_records.h"

namespace talvo::internal {

// Existing tetrahedra, each with one corner (its local vertex) moved to one common target. Sized
// for the tetrahedra around both vertices of an edge but not around the edge: about 40 in usual
// meshes, yet a vertex in six holds 30 or more tetrahedra, so one collapse onto a point in ten
// lists more than 48 and a few list 70.
using MovedCorners = absl::InlinedVector<PolyhedronVertex, 96>;
// One flag per entry of a star, sized for the tetrahedra around one vertex (about 20, past 40
// for a few vertices in ten thousand).
using StarFlags = absl::InlinedVector<bool, 64>;

// T(corner's tetrahedron) with the corner set to `target`.
inline Tetrahedron moved_tetrahedron(const TetrahedralSolid<3>& solid,
                                     const PolyhedronVertex& corner, const Point<3>& target) {
  Tetrahedron tetrahedron = solid.tetrahedron(corner.polyhedron_id);
  tetrahedron.set_point(corner.vertex_id, target);
  return tetrahedron;
}

inline bool is_positive(const Tetrahedron& tetrahedron) {
  return tetrahedron_volume_sign(tetrahedron) == SIDE::positive;
}

// The prediction record of the moved corners, in their order.
TetrahedraAfter tetrahedra_after_moved_corners(const TetrahedralSolid<3>& solid,
                                               const MovedCorners& corners,
                                               const Point<3>& target);

// True when every moved tetrahedron is positive; stops at the first that is not.
bool are_moved_corners_positive(const TetrahedralSolid<3>& solid, const MovedCorners& corners,
                                const Point<3>& target);

// The corner lists of the predictions, in the order of their records.
MovedCorners split_facet_corners(const TetrahedralSolid<3>& solid, const PolyhedronFacet& facet);
MovedCorners split_edge_corners(const TetrahedralSolid<3>& solid,
                                const std::array<index_t, 2>& edge,
                                absl::Span<const index_t> around);

// The tetrahedra around both vertices of an edge to collapse, walked once and shared by the
// prediction and the topological tests. The tetrahedra in both lists form the edge's shell:
// `in_both[k][i]` tells whether the tetrahedron of `around[k][i]` is also around the other
// vertex, as the other walk found it.
struct CollapseNeighbourhood {
  std::array<index_t, 2> edge;
  std::array<PolyhedraAroundVertex, 2> around;
  std::array<StarFlags, 2> in_both;
};
CollapseNeighbourhood collapse_neighbourhood(const TetrahedralSolid<3>& solid,
                                             const std::array<index_t, 2>& edge);

// `kept` is 0 (e0 stays) or 1 (e1 stays).
MovedCorners collapse_onto_vertex_corners(const CollapseNeighbourhood& neighbourhood,
                                          unsigned char kept);
MovedCorners collapse_onto_point_corners(const CollapseNeighbourhood& neighbourhood);
MovedCorners move_point_corners(const TetrahedralSolid<3>& solid, index_t vertex);
// The entries of a vertex's star whose tetrahedron is not in `shell`, in star order: what
// survives of the apex's tetrahedra when a split-collapse glues the edge's shell onto it.
MovedCorners corners_off_shell(const PolyhedraAroundVertex& star, absl::Span<const index_t> shell);
// The vertex two edges share when they share exactly one; none for opposite or equal edges.
std::optional<index_t> shared_edge_vertex(const std::array<index_t, 2>& edge0,
                                          const std::array<index_t, 2>& edge1);
// The surviving pieces of a split-split-collapse, in list order: two per tetrahedron holding
// one edge, one per tetrahedron holding both edges when they share a vertex, none when they are
// opposite. Every tetrahedron holding both edges is treated alike, wherever it stands in the
// list: `common_position` names one of them and adds nothing.
MovedCorners split_split_collapse_corners(const TetrahedralSolid<3>& solid,
                                          const std::array<index_t, 2>& edge0,
                                          const std::array<index_t, 2>& edge1,
                                          absl::Span<const index_t> polyhedra,
                                          index_t common_position);

// Whether `vertices` holds both vertices of `edge`.
template <typename Vertices>
bool holds_edge(const Vertices& vertices, const std::array<index_t, 2>& edge) {
  bool first = false;
  bool second = false;
  for (const index_t vertex : vertices) {
    first = first || vertex == edge[0];
    second = second || vertex == edge[1];
  }
  return first && second;
}

// The edge's neighbourhood as a swap towards `apex` sees it: the tetrahedra around the edge and
// its ring, rotated to start at the apex when the swap is possible.
struct SwapEdgePlan {
  std::array<index_t, 2> edge;
  absl::InlinedVector<index_t, 10> around;
  EdgeOneRing ring;
  // False when the ring has fewer than 3 vertices or lacks the apex; the ring is then unrotated.
  bool possible;
  // For an open ring, the position i of the rotated ring where (ring[i-1], ring[i]) are the two
  // border ends of the ring, which no tetrahedron joins; NO_GAP for a closed ring.
  std::size_t border_gap;
  static constexpr std::size_t NO_GAP = static_cast<std::size_t>(-1);
};

SwapEdgePlan plan_swap_edge(const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge,
                            index_t apex);

// Which consecutive ring pairs a fan covers.
enum class FanPairs {
  // Every pair, the one across the border gap of an open ring included: the swap fills it.
  all,
  // Only pairs that span a tetrahedron around the edge: a split-collapse cuts those in two and
  // creates nothing across the gap.
  around_edge,
};

// The tetrahedra fanned out from ring[0] (the apex), computed on demand: for each covered i of
// 2 .. n - 1, (apex, ring[i-1], ring[i], e1) then (e0, apex, ring[i-1], ring[i]). The apex corners
// refer to `apex_point`, which is the apex's own point for a swap.
// REQUIRES: a possible plan.
class SwapEdgeFan {
 public:
  SwapEdgeFan(const TetrahedralSolid<3>& solid, const SwapEdgePlan& plan,
              const Point<3>& apex_point, FanPairs pairs)
      : solid_(solid),
        plan_(plan),
        apex_point_(apex_point),
        skipped_(pairs == FanPairs::around_edge && plan.border_gap >= 2 &&
                         plan.border_gap < plan.ring.vertices.size()
                     ? plan.border_gap
                     : SwapEdgePlan::NO_GAP) {}

  std::size_t size() const {
    return 2 * (plan_.ring.vertices.size() - 2) - (skipped_ == SwapEdgePlan::NO_GAP ? 0 : 2);
  }

  Tetrahedron operator[](std::size_t j) const {
    const auto& ring = plan_.ring.vertices;
    std::size_t i = 2 + j / 2;
    if (i >= skipped_) {
      ++i;
    }
    const Point<3>& previous = solid_.point(ring[i - 1]);
    const Point<3>& current = solid_.point(ring[i]);
    if (j % 2 == 0) {
      return Tetrahedron{apex_point_, previous, current, solid_.point(plan_.edge[1])};
    }
    return Tetrahedron{solid_.point(plan_.edge[0]), apex_point_, previous, current};
  }

 private:
  const TetrahedralSolid<3>& solid_;
  const SwapEdgePlan& plan_;
  const Point<3>& apex_point_;
  std::size_t skipped_;
};

// The swap-edge record of a plan, with the apex corners referring to `apex_point`.
SwapEdgeTetrahedraAfter swap_edge_tetrahedra_after(const TetrahedralSolid<3>& solid,
                                                   SwapEdgePlan&& plan,
                                                   const Point<3>& apex_point, FanPairs pairs);

}  // namespace talvo::internal
