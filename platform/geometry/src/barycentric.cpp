/*
 * Computes barycentric weights that are finite, non-negative and sum to one up to rounding, even
 * for a degenerate element or a point outside it. Each element is first tried at its full
 * dimension and then falls back to a simpler one: a tetrahedron to its largest facet, a triangle
 * to its longest edge, a collapsed edge to uniform weights. Weights found on a facet or edge are
 * copied into the slots of the parent's vertices, and the other slots stay zero. The functions
 * share no mutable state.
 */
#include "talvo/geometry/barycentric.h"

#include <algorithm>
#include <cmath>

#include "talvo/basic/tetrahedron_conventions.h"

namespace talvo {
namespace {

// Below this length a segment is a point, and an element collapsed to a point.
constexpr double DEGENERATE_LENGTH = 1e-12;
// Relative measure under which a triangle or a tetrahedron is degenerate.
constexpr double DEGENERATE_RATIO = 1e-12;

// Clamps negative weights to 0 and renormalises; false when that is impossible.
template <std::size_t N>
bool clamp_and_normalize(std::array<double, N>& weights) {
  // Works in place: {1.2, -0.2, 0} is clamped to {1.2, 0, 0} and divided by 1.2 to give {1, 0, 0}.
  // On failure the array may be partly clamped, so the caller must discard it.
  double sum = 0.0;
  for (double& w : weights) {
    if (!std::isfinite(w)) return false;
    w = std::max(w, 0.0);
    sum += w;
  }
  if (!(sum > 0.0) || !std::isfinite(sum)) return false;
  for (double& w : weights) w /= sum;
  return true;
}

template <std::size_t N>
std::array<double, N> uniform() {
  std::array<double, N> weights;
  weights.fill(1.0 / static_cast<double>(N));
  return weights;
}

std::array<double, 2> segment_coordinates(const Point<3>& point, const Point<3>& a,
                                          const Point<3>& b) {
  const Vector<3> ab{a, b};
  const double length2 = ab.length2();
  // The negated comparison also sends a NaN length to the uniform weights, which a plain <= would
  // let through.
  if (!(std::sqrt(length2) > DEGENERATE_LENGTH)) return uniform<2>();
  // Parameter of the projection on ab: with a = (0, 0, 0), b = (4, 0, 0) and point (1, 3, 0), t is
  // 4 / 16 = 0.25 and the weights are {0.75, 0.25}.
  const double t = Vector<3>{a, point}.dot(ab) / length2;
  // Must come before the clamp, which would pass a NaN on to both weights.
  if (!std::isfinite(t)) return uniform<2>();
  const double clamped = std::clamp(t, 0.0, 1.0);
  return {{1.0 - clamped, clamped}};
}

// Weights on the longest of the given edges (the others 0), or uniform when all collapse.
template <std::size_t N, std::size_t E>
std::array<double, N> longest_edge_coordinates(
    const Point<3>& point, const std::array<const Point<3>*, N>& vertices,
    const std::array<std::array<local_index_t, 2>, E>& edges) {
  double longest = 0.0;
  std::size_t best = 0;
  for (std::size_t e = 0; e < E; ++e) {
    const double length = Vector<3>{*vertices[edges[e][0]], *vertices[edges[e][1]]}.length();
    // The strict comparison keeps the first of several equally long edges, so the choice is
    // repeatable, and a NaN length is never selected.
    if (length > longest) {
      longest = length;
      best = e;
    }
  }
  if (!(longest > DEGENERATE_LENGTH)) return uniform<N>();
  const auto on_edge =
      segment_coordinates(point, *vertices[edges[best][0]], *vertices[edges[best][1]]);
  std::array<double, N> weights{};
  // Edge entries are vertex slots: for edge {2, 0}, the first weight goes to slot 2 and the second
  // to slot 0.
  weights[edges[best][0]] = on_edge[0];
  weights[edges[best][1]] = on_edge[1];
  return weights;
}

constexpr std::array<std::array<local_index_t, 2>, 3> TRIANGLE_EDGES{{{{0, 1}}, {{1, 2}}, {{2, 0}}}};

double longest_edge_length(const Triangle<3>& triangle) {
  double longest = 0.0;
  for (const auto& edge : TRIANGLE_EDGES) {
    longest = std::max(
        longest, Vector<3>{triangle.vertex(edge[0]), triangle.vertex(edge[1])}.length());
  }
  return longest;
}

bool is_degenerate(const Triangle<3>& triangle) {
  const double longest = longest_edge_length(triangle);
  const double doubled_area = Vector<3>{triangle.vertex(0), triangle.vertex(1)}
                                  .cross(Vector<3>{triangle.vertex(0), triangle.vertex(2)})
                                  .length();
  // Doubled area is compared with the squared longest edge, so apart from the absolute length test
  // the result depends on shape and not on size. With a longest edge of 10 the doubled area must
  // exceed 1e-10.
  return !(longest > DEGENERATE_LENGTH) ||
         !(doubled_area > DEGENERATE_RATIO * longest * longest);
}

}  // namespace

std::array<double, 2> safe_segment_barycentric_coordinates(const Point<3>& point,
                                                           const Segment<3>& segment) {
  return segment_coordinates(point, segment.vertex(0), segment.vertex(1));
}

std::array<double, 3> safe_triangle_barycentric_coordinates(const Point<3>& point,
                                                            const Triangle<3>& triangle) {
  const Point<3>& a = triangle.vertex(0);
  const Point<3>& b = triangle.vertex(1);
  const Point<3>& c = triangle.vertex(2);
  if (!is_degenerate(triangle)) {
    // Signed sub-areas against the normal: the coordinates of the point's projection.
    const Vector<3> normal = Vector<3>{a, b}.cross(Vector<3>{a, c});
    const double normal2 = normal.length2();
    // Each weight uses the edge opposite its vertex. For (0, 0, 0), (1, 0, 0), (0, 1, 0) and point
    // (0.25, 0.25, 5) the weights are 0.5, 0.25 and 0.25; the height 5 drops out in the dot
    // product with the normal.
    std::array<double, 3> weights{
        {Vector<3>{b, c}.cross(Vector<3>{b, point}).dot(normal) / normal2,
         Vector<3>{c, a}.cross(Vector<3>{c, point}).dot(normal) / normal2,
         Vector<3>{a, b}.cross(Vector<3>{a, point}).dot(normal) / normal2}};
    if (clamp_and_normalize(weights)) return weights;
  }
  return longest_edge_coordinates<3>(point, {{&a, &b, &c}}, TRIANGLE_EDGES);
}

std::array<double, 4> safe_tetrahedron_barycentric_coordinates(const Point<3>& point,
                                                               const Tetrahedron& tetrahedron) {
  const std::array<const Point<3>*, 4> v{{&tetrahedron.vertex(0), &tetrahedron.vertex(1),
                                          &tetrahedron.vertex(2), &tetrahedron.vertex(3)}};
  double longest = 0.0;
  for (const auto& edge : TETRAHEDRON_EDGE_VERTICES) {
    longest = std::max(longest, Vector<3>{*v[edge[0]], *v[edge[1]]}.length());
  }
  if (!(longest > DEGENERATE_LENGTH)) return uniform<4>();

  // The factor six cancels in the ratios below, and so does the sign, so both orientations of a
  // tetrahedron give the same weights.
  const auto six_volume = [](const Point<3>& p0, const Point<3>& p1, const Point<3>& p2,
                             const Point<3>& p3) {
    return Vector<3>{p0, p1}.cross(Vector<3>{p0, p2}).dot(Vector<3>{p0, p3});
  };
  const double volume = six_volume(*v[0], *v[1], *v[2], *v[3]);
  if (std::fabs(volume) > DEGENERATE_RATIO * longest * longest * longest) {
    // Weight i replaces vertex i by the point and keeps the argument order; changing that order
    // would flip the sign of the ratio.
    std::array<double, 4> weights{{six_volume(point, *v[1], *v[2], *v[3]) / volume,
                                   six_volume(*v[0], point, *v[2], *v[3]) / volume,
                                   six_volume(*v[0], *v[1], point, *v[3]) / volume,
                                   six_volume(*v[0], *v[1], *v[2], point) / volume}};
    if (clamp_and_normalize(weights)) return weights;
  }

  // Flat: the largest facet if it is a proper triangle, otherwise the longest edge.
  double largest = -1.0;
  local_index_t best = 0;
  for (local_index_t f = 0; f < 4; ++f) {
    const auto& facet = TETRAHEDRON_FACET_VERTICES[f];
    const double doubled_area =
        Vector<3>{*v[facet[0]], *v[facet[1]]}.cross(Vector<3>{*v[facet[0]], *v[facet[2]]}).length();
    // Since largest starts at -1, facet 0 is accepted even with zero area.
    if (doubled_area > largest) {
      largest = doubled_area;
      best = f;
    }
  }
  const auto& facet = TETRAHEDRON_FACET_VERTICES[best];
  const Triangle<3> triangle{*v[facet[0]], *v[facet[1]], *v[facet[2]]};
  if (!is_degenerate(triangle)) {
    const auto on_facet = safe_triangle_barycentric_coordinates(point, triangle);
    std::array<double, 4> weights{};
    // facet[i] maps the triangle's local vertex i back to its tetrahedron slot; the vertex
    // opposite the facet keeps weight 0.
    for (local_index_t i = 0; i < 3; ++i) weights[facet[i]] = on_facet[i];
    return weights;
  }
  return longest_edge_coordinates<4>(point, v, TETRAHEDRON_EDGE_VERTICES);
}

}  // namespace talvo
