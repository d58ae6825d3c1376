// The find stage of a patch cut and the forward side of its fronts.
#include <optional>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "cut_along_patch_internal.h"
#include "talvo/cutter_solid/cutter_solid_exception.h"
#include "talvo/geometry/predicates.h"

namespace talvo::internal {
namespace {

// The point projected along `axis`, keeping the cyclic coordinate pair.
std::array<double, 2> projected(const Point<3>& point, local_index_t axis) {
  // Axis 1 gives the coordinates (2, 0) and not (0, 2). The cyclic order keeps the sense of
  // rotation the same whichever axis is dropped.
  return {point.value((axis + 1) % 3), point.value((axis + 2) % 3)};
}

// Dropping the largest component, whatever its sign, keeps the projected triangle from collapsing:
// (0.2, -0.9, 0.4) gives axis 1. On a tie the lower axis wins.
local_index_t dominant_axis(const Vector<3>& normal) {
  local_index_t axis = 0;
  for (local_index_t i = 1; i < 3; ++i) {
    if (std::fabs(normal.value(i)) > std::fabs(normal.value(axis))) {
      axis = i;
    }
  }
  return axis;
}

}  // namespace

// Sets the projection axis and the backward side in the shared state, judging by the first front
// alone. That front must exist and the macro triangle must have a normal, as value() throws
// without one.
void FindAndCutAlongPatch::get_forward_sign() {
  const Vector<3> normal = state_.macro.normal().value();
  state_.axis = dominant_axis(normal);
  const FrontCycle& front = state_.fronts.front();
  // The lowest projected corner of a polygon is convex: its turn tells how the front runs.
  std::optional<std::array<double, 2>> lowest;
  std::array<index_t, 3> corner{NO_ID, NO_ID, NO_ID};
  const index_t size = front.size();
  for (index_t step = 0; step < size; ++step) {
    const index_t position = (front.current() + step) % size;
    const index_t vertex = front.vertex_at_position(position);
    const std::array<double, 2> point = projected(state_.point(vertex), state_.axis);
    // Arrays compare by first coordinate, then by second. For the projected square (0,0), (1,0),
    // (1,1), (0,1) the lowest is (0,0), with neighbours (0,1) and (1,0).
    if (!lowest || point <= *lowest) {
      lowest = point;
      // Adding size before subtracting 1 keeps the unsigned index from wrapping below zero at
      // position 0.
      corner = {front.vertex_at_position((position + size - 1) % size), vertex,
                front.vertex_at_position((position + 1) % size)};
    }
  }
  if (!lowest) {
    throw TalvoCommonCutterSolidException{
        state_.macro_barycenter(), ExceptionType::data,
        "[FindAndCutAlongPatch::get_forward_sign] Did not find the smallest X-Y point. This is a "
        "bug."};
  }
  const SIDE corner_side = triangle_area_sign(
      Triangle<3>{state_.point(corner[0]), state_.point(corner[1]), state_.point(corner[2])},
      state_.axis);
  if (corner_side == SIDE::zero) {
    throw TalvoCommonCutterSolidException{
        state_.macro_barycenter(), ExceptionType::data,
        "[FindAndCutAlongPatch::get_forward_sign] Smallest X-Y point is (exactly) aligned with "
        "previous and next vertices (flat angle). Not managed and probably a bug."};
  }
  // The convex corner turns towards the inside of the front, so the opposite sign is the backward
  // side.
  state_.backward_side = corner_side == SIDE::positive ? SIDE::negative : SIDE::positive;
}

// Spreads from the front vertices through the tetrahedra around each reached vertex and collects
// the edges that cross the macro triangle. Each edge is listed once, in the order found.
std::deque<CrossingEdge> FindAndCutAlongPatch::find_crossing_edges() const {
  const TetrahedralSolid<3>& solid = state_.solid;
  absl::flat_hash_set<index_t> front_vertices;
  std::vector<index_t> to_visit;
  for (const FrontCycle& front : state_.fronts) {
    for (const index_t vertex : front.vertices()) {
      front_vertices.insert(vertex);
      to_visit.push_back(vertex);
    }
  }
  // Front vertices count as visited from the start, as they are already on the stack.
  absl::flat_hash_set<index_t> visited(front_vertices);
  absl::flat_hash_set<VertexPair> queued;
  std::deque<CrossingEdge> crossing;
  const auto visit = [&](index_t vertex) {
    if (visited.insert(vertex).second) {
      to_visit.push_back(vertex);
    }
  };
  while (!to_visit.empty()) {
    const index_t vertex = to_visit.back();
    to_visit.pop_back();
    for (const PolyhedronVertex& around : solid.polyhedra_around_vertex(vertex)) {
      const PolyhedronFacet facet{around.polyhedron_id, around.vertex_id};
      const PolyhedronFacetVertices corners = solid.polyhedron_facet_vertices(facet);
      for (local_index_t e = 0; e < 3; ++e) {
        const index_t a = corners[e];
        const index_t b = corners[(e + 1) % 3];
        // Edges touching a front are left out even if they meet the triangle, since they already
        // end on the cut's border.
        if (front_vertices.contains(a) || front_vertices.contains(b)) {
          continue;
        }
        const auto [on_edge, on_triangle] = segment_triangle_intersection_detection(
            Segment<3>{state_.point(a), state_.point(b)}, state_.macro);
        if (on_triangle == POSITION::outside || on_triangle == POSITION::parallel) {
          continue;
        }
        // The edge only touches the triangle at an end, so there is nothing to split, but the walk
        // goes on from that vertex.
        if (on_edge == POSITION::vertex0) {
          visit(a);
        } else if (on_edge == POSITION::vertex1) {
          visit(b);
        } else if (on_edge == POSITION::inside) {
          // The sorted pair makes (4, 9) and (9, 4) the same edge, which neighbouring tetrahedra
          // may present in either direction.
          if (queued.insert(sorted_pair(a, b)).second) {
            crossing.push_back({{facet, e}, {a, b}, {}});
          }
          // Both ends are visited, because further crossing edges can lie around either one.
          visit(a);
          visit(b);
        }
      }
    }
  }
  return crossing;
}

}  // namespace talvo::internal
