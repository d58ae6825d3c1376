/*
 * Predicts operations that split an edge or facet, or two edges, and collapse the new vertex at
 * once, without touching the solid. For a single edge or facet the record has a swap part, with
 * tetrahedra created and removed, and a list of tetrahedra that keep their place but have the apex
 * moved. That list stays empty when the apex keeps its position. The two-edge form gathers the
 * tetrahedra around both edges, then lists the corners of the surviving pieces and builds a plain
 * record from them.
 */
#include <algorithm>
#include <utility>

#include "core/argument_checks.h"
#include "talvo/modifier_solid/tetrahedra_after.h"
#include "predictions/tetrahedra_after_internal.h"

namespace talvo {
namespace {

// The modified entries of a record: T(t) with the corner set to `point`, origin t.
void fill_modified(const TetrahedralSolid<3>& solid, const internal::MovedCorners& corners,
                   const Point<3>& point, absl::FixedArray<ModifiedTetrahedron>& modified) {
  // `modified` must already have at least corners.size() entries, as nothing here resizes it; the
  // callers build the record with that very count.
  for (std::size_t i = 0; i < corners.size(); ++i) {
    modified[i] = ModifiedTetrahedron{internal::moved_tetrahedron(solid, corners[i], point),
                                      corners[i].polyhedron_id};
  }
}

SwapTetrahedraAfter split_collapse_facet_swap_part(const TetrahedralSolid<3>& solid,
                                                   const PolyhedronFacet& facet,
                                                   const Point<3>& target) {
  const std::optional<PolyhedronFacet> adjacent = solid.polyhedron_adjacent_facet(facet);
  if (!adjacent) {
    // On the border the single tetrahedron is cut in three, and all three pieces hold both the new
    // vertex and the apex, so the collapse removes them. Nothing is created and one tetrahedron is
    // removed.
    SwapTetrahedraAfter after{0, 1};
    after.removed_tetrahedra[0] = facet.polyhedron_id;
    return after;
  }
  // The adjacent facet's local number is also that of the vertex opposite to it, which gives the
  // far apex.
  const Point<3>& opposite_apex =
      solid.point(solid.polyhedron_vertex({adjacent->polyhedron_id, adjacent->facet_id}));
  const auto facet_vertices = solid.polyhedron_facet_vertices(facet);
  SwapTetrahedraAfter after{3, 2};
  // The pieces on the far side survive, with the new vertex brought to `target`. For facet
  // vertices (a, b, c), far apex d and target p they are (a, b, d, p), (b, c, d, p) and (c, a, d,
  // p); the modulo closes the loop at k = 2.
  for (std::size_t k = 0; k < 3; ++k) {
    after.tetrahedra[k] = Tetrahedron{solid.point(facet_vertices[k]),
                                      solid.point(facet_vertices[(k + 1) % 3]), opposite_apex,
                                      target};
  }
  after.removed_tetrahedra[0] = facet.polyhedron_id;
  after.removed_tetrahedra[1] = adjacent->polyhedron_id;
  return after;
}

}  // namespace

namespace internal {

MovedCorners corners_off_shell(const PolyhedraAroundVertex& star, absl::Span<const index_t> shell) {
  MovedCorners corners;
  // The entries keep the apex's local vertex in their tetrahedron, so the result can be used
  // directly as corners to move.
  for (const PolyhedronVertex& entry : star) {
    if (std::find(shell.begin(), shell.end(), entry.polyhedron_id) == shell.end()) {
      corners.push_back(entry);
    }
  }
  return corners;
}

std::optional<index_t> shared_edge_vertex(const std::array<index_t, 2>& edge0,
                                          const std::array<index_t, 2>& edge1) {
  const bool first = edge0[0] == edge1[0] || edge0[0] == edge1[1];
  const bool second = edge0[1] == edge1[0] || edge0[1] == edge1[1];
  // Edges (3, 7) and (7, 9) give first = false and second = true, hence 7. Opposite edges make
  // both false and equal edges make both true, so one comparison rules out the two cases without a
  // single shared vertex.
  if (first == second) {
    return std::nullopt;
  }
  return first ? edge0[0] : edge0[1];
}

// A tetrahedron holding one of the edges is cut in two by its split and both halves survive
// the collapse. One holding both edges is cut by both splits, and the pieces that get both new
// vertices vanish in the collapse: for opposite edges that is all four of them; for edges that
// share a vertex s, the half that lost s to the first split is not cut again (it no longer
// holds the second edge) and survives as the tetrahedron with s moved to the point.
MovedCorners split_split_collapse_corners(const TetrahedralSolid<3>& solid,
                                          const std::array<index_t, 2>& edge0,
                                          const std::array<index_t, 2>& edge1,
                                          absl::Span<const index_t> polyhedra,
                                          index_t /*common_position*/) {
  const std::optional<index_t> shared = shared_edge_vertex(edge0, edge1);
  MovedCorners corners;
  // `polyhedra` must list tetrahedra that hold at least one of the edges. One holding neither
  // would be treated as holding edge1, and the `value()` below would throw.
  for (const index_t tetrahedron : polyhedra) {
    const auto vertices = solid.polyhedron_vertices(tetrahedron);
    const bool holds0 = holds_edge(vertices, edge0);
    const bool holds1 = holds_edge(vertices, edge1);
    if (holds0 && holds1) {
      // For edges (s, a) and (s, b) in a tetrahedron (s, a, b, c), the survivor is (p, a, b, c),
      // where p is the target. Without a shared vertex the tetrahedron adds nothing.
      if (shared) {
        corners.emplace_back(tetrahedron, solid.vertex_in_polyhedron(tetrahedron, *shared).value());
      }
      continue;
    }
    const std::array<index_t, 2>& split = holds0 ? edge0 : edge1;
    // The second end is moved first, the reverse of split_edge_corners, so the two records cannot
    // be matched entry by entry.
    corners.emplace_back(tetrahedron, solid.vertex_in_polyhedron(tetrahedron, split[1]).value());
    corners.emplace_back(tetrahedron, solid.vertex_in_polyhedron(tetrahedron, split[0]).value());
  }
  return corners;
}

}  // namespace internal

// The split-collapse keeps the halves of the tetrahedra around the edge that do not hold the
// apex. They are the swap's fan, except across the border gap of an open ring: the swap fills
// the gap, the split-collapse creates nothing there.
SplitCollapseEdgeTetrahedraAfter tetrahedra_after_split_collapse_edge(
    const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge, index_t apex) {
  internal::check_polyhedron_facet_edge(solid, edge, "[tetrahedra_after_split_collapse_edge]");
  internal::check_vertex(solid, apex, "[tetrahedra_after_split_collapse_edge]");
  // In a closed ring of 5, two of the five tetrahedra around the edge hold the apex and vanish;
  // the other three give 2 * (5 - 2) = 6 halves. An open ring of 5 with the apex inside has four
  // tetrahedra and gives 4 halves. The apex stays where it is, so its other tetrahedra keep their
  // shape and the modified count is 0.
  return SplitCollapseEdgeTetrahedraAfter{
      internal::swap_edge_tetrahedra_after(solid, internal::plan_swap_edge(solid, edge, apex),
                                           solid.point(apex), internal::FanPairs::around_edge),
      0};
}

SplitCollapseEdgeTetrahedraAfter tetrahedra_after_split_collapse_edge(
    const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge, index_t apex,
    const Point<3>& point) {
  internal::check_polyhedron_facet_edge(solid, edge, "[tetrahedra_after_split_collapse_edge]");
  internal::check_vertex(solid, apex, "[tetrahedra_after_split_collapse_edge]");
  internal::check_point(point, "[tetrahedra_after_split_collapse_edge]");
  internal::SwapEdgePlan plan = internal::plan_swap_edge(solid, edge, apex);
  // This has to be computed before `plan` is moved from below, because it reads plan.around. The
  // tetrahedra around the edge are left out since the swap part already accounts for them; the
  // rest of the apex's star follows the apex to `point`.
  const internal::MovedCorners corners =
      internal::corners_off_shell(solid.polyhedra_around_vertex(apex), plan.around);
  // The fan's apex corners refer to `point` itself, so the caller must keep that point alive while
  // it reads the record.
  SplitCollapseEdgeTetrahedraAfter after{
      internal::swap_edge_tetrahedra_after(solid, std::move(plan), point,
                                           internal::FanPairs::around_edge),
      corners.size()};
  fill_modified(solid, corners, point, after.modified_tetrahedra);
  return after;
}

SplitCollapseTetrahedraAfter tetrahedra_after_split_collapse_facet(
    const TetrahedralSolid<3>& solid, const PolyhedronFacet& facet) {
  internal::check_polyhedron_facet(solid, facet, "[tetrahedra_after_split_collapse_facet]");
  // The apex is the vertex opposite the facet in the tetrahedron named by `facet`. Giving the same
  // inner facet from its other side therefore selects the other apex and a different result.
  const Point<3>& apex = solid.point(solid.polyhedron_vertex({facet.polyhedron_id, facet.facet_id}));
  return SplitCollapseTetrahedraAfter{split_collapse_facet_swap_part(solid, facet, apex), 0};
}

SplitCollapseTetrahedraAfter tetrahedra_after_split_collapse_facet(
    const TetrahedralSolid<3>& solid, const PolyhedronFacet& facet, const Point<3>& point) {
  internal::check_polyhedron_facet(solid, facet, "[tetrahedra_after_split_collapse_facet]");
  internal::check_point(point, "[tetrahedra_after_split_collapse_facet]");
  const index_t apex = solid.polyhedron_vertex({facet.polyhedron_id, facet.facet_id});
  internal::MovedCorners corners;
  for (const PolyhedronVertex& entry : solid.polyhedra_around_vertex(apex)) {
    // One comparison is enough where the edge version needs a whole shell: the facet's own
    // tetrahedron is the one removed on the apex's side, and the removed neighbour lies across the
    // facet from the apex.
    if (entry.polyhedron_id != facet.polyhedron_id) {
      corners.push_back(entry);
    }
  }
  // The same `point` goes to the swap part and to the modified tetrahedra, so both parts of the
  // record agree on where the apex ends up.
  SplitCollapseTetrahedraAfter after{split_collapse_facet_swap_part(solid, facet, point),
                                     corners.size()};
  fill_modified(solid, corners, point, after.modified_tetrahedra);
  return after;
}

namespace detail {

SplitSplitCollapsePolyhedra split_split_collapse_polyhedra(const TetrahedralSolid<3>& solid,
                                                           const PolyhedronFacetEdge& edge0,
                                                           const PolyhedronFacetEdge& edge1) {
  internal::check_polyhedron_facet_edge(solid, edge0, "[split_split_collapse_polyhedra]");
  internal::check_polyhedron_facet_edge(solid, edge1, "[split_split_collapse_polyhedra]");
  const PolyhedraAroundEdge around0 = solid.polyhedra_around_edge(edge0);
  // The position starts at 0 and stays there when the edges have no tetrahedron in common, so 0
  // alone does not show that entry 0 is shared.
  SplitSplitCollapsePolyhedra result{{around0.begin(), around0.end()}, 0};
  const std::size_t nb_around_edge0 = result.polyhedra.size();
  for (const index_t tetrahedron : solid.polyhedra_around_edge(edge1)) {
    // The search covers just the tetrahedra of edge0. With (4, 8, 9) around edge0 and (9, 2, 5)
    // around edge1, 9 is found at position 2 and the list becomes (4, 8, 9, 2, 5). Iterators are
    // taken afresh for each tetrahedron because push_back may reallocate.
    const auto listed = std::find(result.polyhedra.begin(),
                                  result.polyhedra.begin() + nb_around_edge0, tetrahedron);
    if (listed != result.polyhedra.begin() + nb_around_edge0) {
      // With several common tetrahedra, the last one met around edge1 sets the position.
      result.common_position = static_cast<index_t>(listed - result.polyhedra.begin());
    } else {
      result.polyhedra.push_back(tetrahedron);
    }
  }
  return result;
}

TetrahedraAfter tetrahedra_after_split_split_collapse(
    const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge0,
    const PolyhedronFacetEdge& edge1, const Point<3>& point, absl::Span<const index_t> polyhedra,
    index_t common_position) {
  internal::check_polyhedron_facet_edge(solid, edge0, "[tetrahedra_after_split_split_collapse]");
  internal::check_polyhedron_facet_edge(solid, edge1, "[tetrahedra_after_split_split_collapse]");
  internal::check_point(point, "[tetrahedra_after_split_split_collapse]");
  // The list is used as given, in its own order, so it must come from the same two edges; the
  // matching helper above produces it. `common_position` is passed on but has no effect on the
  // result.
  return internal::tetrahedra_after_moved_corners(
      solid,
      internal::split_split_collapse_corners(solid, solid.polyhedron_facet_edge_vertices(edge0),
                                             solid.polyhedron_facet_edge_vertices(edge1),
                                             polyhedra, common_position),
      point);
}

}  // namespace detail

TetrahedraAfter tetrahedra_after_split_split_collapse(const TetrahedralSolid<3>& solid,
                                                      const PolyhedronFacetEdge& edge0,
                                                      const PolyhedronFacetEdge& edge1,
                                                      const Point<3>& point) {
  // The two functions called below check the edges again under their own names; checking here
  // first makes a bad argument be reported under this one.
  internal::check_polyhedron_facet_edge(solid, edge0, "[tetrahedra_after_split_split_collapse]");
  internal::check_polyhedron_facet_edge(solid, edge1, "[tetrahedra_after_split_split_collapse]");
  internal::check_point(point, "[tetrahedra_after_split_split_collapse]");
  const detail::SplitSplitCollapsePolyhedra touched =
      detail::split_split_collapse_polyhedra(solid, edge0, edge1);
  return detail::tetrahedra_after_split_split_collapse(solid, edge0, edge1, point,
                                                       touched.polyhedra, touched.common_position);
}

}  // namespace talvo
