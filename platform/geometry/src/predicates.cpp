// Exact signs and positions, built only from the exact orientation signs and exact coordinate
// comparisons.
#include "talvo/geometry/predicates.h"

#include <array>
#include <cmath>

#include "talvo/basic/tetrahedron_conventions.h"

namespace talvo {
namespace {

int orient(const Point<3>& a, const Point<3>& b, const Point<3>& c, const Point<3>& d) {
  return detail::orient3d(a.values().data(), b.values().data(), c.values().data(),
                          d.values().data());
}

int orient(const Point<2>& a, const Point<2>& b, const Point<2>& c) {
  return detail::orient2d(a.value(0), a.value(1), b.value(0), b.value(1), c.value(0), c.value(1));
}

// Orientation of the projections of three 3D points along `axis`, keeping the cyclic pair
// ((axis + 1) % 3, (axis + 2) % 3): its sign is the sign of the normal's `axis` component.
int orient_projected(const Point<3>& a, const Point<3>& b, const Point<3>& c, local_index_t axis) {
  const local_index_t u = (axis + 1) % 3;
  const local_index_t v = (axis + 2) % 3;
  return detail::orient2d(a.value(u), a.value(v), b.value(u), b.value(v), c.value(u), c.value(v));
}

POSITION vertex_position(local_index_t v) {
  return static_cast<POSITION>(static_cast<std::uint32_t>(POSITION::vertex0) + v);
}

POSITION triangle_edge_position(local_index_t e) {
  return static_cast<POSITION>(static_cast<std::uint32_t>(POSITION::edge0) + e);
}

// Tetrahedron edge (v0, v1) in the enumeration (0,1), (0,2), (0,3), (1,2), (1,3), (2,3).
POSITION tetrahedron_edge_position(local_index_t v0, local_index_t v1) {
  if (v0 > v1) std::swap(v0, v1);
  const local_index_t index = v0 == 0 ? v1 - 1 : (v0 == 1 ? v1 + 1 : 5);
  return static_cast<POSITION>(static_cast<std::uint32_t>(POSITION::edge01) + index);
}

POSITION tetrahedron_facet_position(local_index_t f) {
  return static_cast<POSITION>(static_cast<std::uint32_t>(POSITION::facet0) + f);
}

// Given the three edge signs of a point against a non-degenerate triangle, already multiplied
// by the triangle's orientation (s_e is the side of edge e = (v_e, v_{e+1})).
POSITION position_from_edge_signs(int s0, int s1, int s2) {
  if (s0 < 0 || s1 < 0 || s2 < 0) return POSITION::outside;
  const bool z0 = s0 == 0;
  const bool z1 = s1 == 0;
  const bool z2 = s2 == 0;
  if (z0 && z2) return POSITION::vertex0;
  if (z0 && z1) return POSITION::vertex1;
  if (z1 && z2) return POSITION::vertex2;
  if (z0) return POSITION::edge0;
  if (z1) return POSITION::edge1;
  if (z2) return POSITION::edge2;
  return POSITION::inside;
}

// Position of a point known to be collinear with the segment's line (or of a zero-length
// segment): exact comparisons of the coordinates.
template <index_t D>
POSITION collinear_point_segment_position(const Point<D>& point, const Point<D>& a,
                                          const Point<D>& b) {
  if (point == a) return POSITION::vertex0;
  if (point == b) return POSITION::vertex1;
  if (a == b) return POSITION::outside;
  for (local_index_t i = 0; i < D; ++i) {
    const double lo = std::fmin(a.value(i), b.value(i));
    const double hi = std::fmax(a.value(i), b.value(i));
    if (point.value(i) < lo || point.value(i) > hi) return POSITION::outside;
  }
  return POSITION::inside;
}

bool are_collinear(const Point<3>& a, const Point<3>& b, const Point<3>& c) {
  return orient_projected(a, b, c, 0) == 0 && orient_projected(a, b, c, 1) == 0 &&
         orient_projected(a, b, c, 2) == 0;
}

bool are_collinear(const Point<2>& a, const Point<2>& b, const Point<2>& c) {
  return orient(a, b, c) == 0;
}

template <index_t D>
POSITION point_segment_position_impl(const Point<D>& point, const Point<D>& a,
                                     const Point<D>& b) {
  if (!are_collinear(a, b, point)) return POSITION::outside;
  return collinear_point_segment_position(point, a, b);
}

// A point against a degenerate (collinear or collapsed) triangle it is coplanar with: on it
// only when on one of its edges.
template <index_t D>
POSITION degenerate_triangle_position(const Point<D>& point,
                                      const std::array<const Point<D>*, 3>& v) {
  for (local_index_t i = 0; i < 3; ++i) {
    if (point == *v[i]) return vertex_position(i);
  }
  for (local_index_t e = 0; e < 3; ++e) {
    if (point_segment_position_impl(point, *v[e], *v[(e + 1) % 3]) == POSITION::inside) {
      return triangle_edge_position(e);
    }
  }
  return POSITION::outside;
}

// Position of a point known to be exactly coplanar with the triangle.
POSITION coplanar_point_triangle_position(const Point<3>& point, const Triangle<3>& triangle) {
  const Point<3>& v0 = triangle.vertex(0);
  const Point<3>& v1 = triangle.vertex(1);
  const Point<3>& v2 = triangle.vertex(2);
  // Try the projection axes by decreasing floating-point normal component; each projection is
  // tested exactly, so a wrong guess only costs another try.
  const Vector<3> normal = Vector<3>{v0, v1}.cross(Vector<3>{v0, v2});
  std::array<local_index_t, 3> axes{{0, 1, 2}};
  const auto magnitude = [&normal](local_index_t i) { return std::fabs(normal.value(i)); };
  if (magnitude(axes[1]) > magnitude(axes[0])) std::swap(axes[0], axes[1]);
  if (magnitude(axes[2]) > magnitude(axes[1])) std::swap(axes[1], axes[2]);
  if (magnitude(axes[1]) > magnitude(axes[0])) std::swap(axes[0], axes[1]);
  for (const local_index_t axis : axes) {
    const int orientation = orient_projected(v0, v1, v2, axis);
    if (orientation == 0) continue;
    return position_from_edge_signs(orientation * orient_projected(v0, v1, point, axis),
                                    orientation * orient_projected(v1, v2, point, axis),
                                    orientation * orient_projected(v2, v0, point, axis));
  }
  return degenerate_triangle_position<3>(point, {{&v0, &v1, &v2}});
}

// Maps a position on facet f of a tetrahedron to the tetrahedron's element.
POSITION facet_to_tetrahedron_position(local_index_t f, POSITION on_facet) {
  const auto& facet = TETRAHEDRON_FACET_VERTICES[f];
  switch (on_facet) {
    case POSITION::inside:
      return tetrahedron_facet_position(f);
    case POSITION::vertex0:
    case POSITION::vertex1:
    case POSITION::vertex2:
      return vertex_position(facet[detail::position_to_index(on_facet)]);
    case POSITION::edge0:
    case POSITION::edge1:
    case POSITION::edge2: {
      const local_index_t e = detail::position_to_index(on_facet);
      return tetrahedron_edge_position(facet[e], facet[(e + 1) % 3]);
    }
    default:
      return POSITION::outside;
  }
}

// 0 for outside, then facet, edge, vertex: the lower-dimensional element wins.
int tetrahedron_position_rank(POSITION position) {
  const auto value = static_cast<std::uint32_t>(position);
  if (position == POSITION::outside) return 0;
  if (value >= static_cast<std::uint32_t>(POSITION::facet0)) return 1;
  if (value >= static_cast<std::uint32_t>(POSITION::edge01)) return 2;
  return 3;
}

POSITION flat_tetrahedron_position(const Point<3>& point, const Tetrahedron& tetrahedron) {
  POSITION best = POSITION::outside;
  for (local_index_t f = 0; f < 4; ++f) {
    const auto& facet = TETRAHEDRON_FACET_VERTICES[f];
    const Triangle<3> triangle{tetrahedron.vertex(facet[0]), tetrahedron.vertex(facet[1]),
                               tetrahedron.vertex(facet[2])};
    const POSITION candidate =
        facet_to_tetrahedron_position(f, point_triangle_position(point, triangle));
    if (tetrahedron_position_rank(candidate) > tetrahedron_position_rank(best)) best = candidate;
  }
  return best;
}

}  // namespace

POSITION point_segment_position(const Point<3>& point, const Segment<3>& segment) {
  return point_segment_position_impl(point, segment.vertex(0), segment.vertex(1));
}

POSITION point_segment_position(const Point<2>& point, const Segment<2>& segment) {
  return point_segment_position_impl(point, segment.vertex(0), segment.vertex(1));
}

POSITION point_triangle_position(const Point<3>& point, const Triangle<3>& triangle) {
  if (orient(triangle.vertex(0), triangle.vertex(1), triangle.vertex(2), point) != 0) {
    return POSITION::outside;
  }
  return coplanar_point_triangle_position(point, triangle);
}

POSITION point_triangle_position(const Point<2>& point, const Triangle<2>& triangle) {
  const Point<2>& v0 = triangle.vertex(0);
  const Point<2>& v1 = triangle.vertex(1);
  const Point<2>& v2 = triangle.vertex(2);
  const int orientation = orient(v0, v1, v2);
  if (orientation == 0) return degenerate_triangle_position<2>(point, {{&v0, &v1, &v2}});
  return position_from_edge_signs(orientation * orient(v0, v1, point),
                                  orientation * orient(v1, v2, point),
                                  orientation * orient(v2, v0, point));
}

POSITION point_tetrahedron_position(const Point<3>& point, const Tetrahedron& tetrahedron) {
  const int orientation = orient(tetrahedron.vertex(0), tetrahedron.vertex(1),
                                 tetrahedron.vertex(2), tetrahedron.vertex(3));
  if (orientation == 0) return flat_tetrahedron_position(point, tetrahedron);
  // (facet f in table order, then vertex f) has the tetrahedron's orientation, so the point is
  // inside when it is on vertex f's side of every facet f.
  std::array<bool, 4> on_facet{};
  local_index_t nb_zeros = 0;
  for (local_index_t f = 0; f < 4; ++f) {
    const auto& facet = TETRAHEDRON_FACET_VERTICES[f];
    const int side = orientation * orient(tetrahedron.vertex(facet[0]),
                                          tetrahedron.vertex(facet[1]),
                                          tetrahedron.vertex(facet[2]), point);
    if (side < 0) return POSITION::outside;
    on_facet[f] = side == 0;
    nb_zeros += on_facet[f] ? 1 : 0;
  }
  if (nb_zeros == 0) return POSITION::inside;
  if (nb_zeros == 1) {
    for (local_index_t f = 0; f < 4; ++f) {
      if (on_facet[f]) return tetrahedron_facet_position(f);
    }
  }
  // On two facets: the edge of the two other vertices; on three: the remaining vertex.
  std::array<local_index_t, 2> others{};
  local_index_t nb_others = 0;
  for (local_index_t v = 0; v < 4; ++v) {
    if (!on_facet[v]) others[nb_others++] = v;
  }
  if (nb_zeros == 2) return tetrahedron_edge_position(others[0], others[1]);
  return vertex_position(others[0]);
}

std::pair<POSITION, POSITION> segment_triangle_intersection_detection(
    const Segment<3>& segment, const Triangle<3>& triangle) {
  const Point<3>& p = segment.vertex(0);
  const Point<3>& q = segment.vertex(1);
  const Point<3>& v0 = triangle.vertex(0);
  const Point<3>& v1 = triangle.vertex(1);
  const Point<3>& v2 = triangle.vertex(2);
  const int side_p = orient(v0, v1, v2, p);
  const int side_q = orient(v0, v1, v2, q);
  if (side_p == 0 && side_q == 0) return {POSITION::parallel, POSITION::parallel};
  if (side_p == side_q) return {POSITION::outside, POSITION::outside};
  // The segment's line crosses the triangle's plane at exactly one point X of the closed
  // segment (so the triangle is not degenerate). The signs of the line against the edges tell
  // where X lies: orient(p, q, v_e, v_{e+1}) is zero exactly when X is on edge e's line (the
  // line cannot be parallel to an edge of a plane it crosses).
  const int s0 = orient(p, q, v0, v1);
  const int s1 = orient(p, q, v1, v2);
  const int s2 = orient(p, q, v2, v0);
  const int reference = s0 != 0 ? s0 : (s1 != 0 ? s1 : s2);
  const POSITION on_triangle =
      position_from_edge_signs(reference * s0, reference * s1, reference * s2);
  if (on_triangle == POSITION::outside) return {POSITION::outside, POSITION::outside};
  const POSITION on_segment =
      side_p == 0 ? POSITION::vertex0 : (side_q == 0 ? POSITION::vertex1 : POSITION::inside);
  return {on_segment, on_triangle};
}

std::pair<POSITION, POSITION> segment_segment_intersection_detection(
    const Segment<2>& segment0, const Segment<2>& segment1) {
  const Point<2>& a = segment0.vertex(0);
  const Point<2>& b = segment0.vertex(1);
  const Point<2>& c = segment1.vertex(0);
  const Point<2>& d = segment1.vertex(1);
  constexpr std::pair<POSITION, POSITION> missed{POSITION::outside, POSITION::outside};
  if (a == b || c == d) {
    if (a == b && c == d) {
      return a == c ? std::pair{POSITION::vertex0, POSITION::vertex0} : missed;
    }
    if (a == b) {
      const POSITION on1 = point_segment_position_impl(a, c, d);
      return on1 == POSITION::outside ? missed : std::pair{POSITION::vertex0, on1};
    }
    const POSITION on0 = point_segment_position_impl(c, a, b);
    return on0 == POSITION::outside ? missed : std::pair{on0, POSITION::vertex0};
  }
  const int side_c = orient(a, b, c);
  const int side_d = orient(a, b, d);
  if (side_c == 0 && side_d == 0) return {POSITION::parallel, POSITION::parallel};
  if (side_c * side_d > 0) return missed;
  const int side_a = orient(c, d, a);
  const int side_b = orient(c, d, b);
  if (side_a * side_b > 0) return missed;
  // The lines are distinct and cross at one point of both closed segments.
  const POSITION on0 =
      side_a == 0 ? POSITION::vertex0 : (side_b == 0 ? POSITION::vertex1 : POSITION::inside);
  const POSITION on1 =
      side_c == 0 ? POSITION::vertex0 : (side_d == 0 ? POSITION::vertex1 : POSITION::inside);
  return {on0, on1};
}

}  // namespace talvo
