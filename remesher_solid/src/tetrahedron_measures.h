// The per-tetrahedron quality measures computed together from one set of edge vectors and facet
// normals: the remesher's quality model evaluates several of them for every tetrahedron it
// predicts, and the report's functions share the same arithmetic so that both agree to the bit.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

#include "talvo/geometry/basic_objects.h"

namespace talvo::internal {

struct TetrahedronMeasures {
  // Signed volume.
  double volume{0};
  // The largest cosine of the six dihedral angles; 1 for a flat or inverted tetrahedron.
  double min_dihedral_cosine{1};
  // 12 (3 V)^(2/3) / (sum of squared edge lengths); the signed volume when flat or inverted.
  double mean_ratio{0};
  // 3 inradius / circumradius (only when asked); the signed volume when flat or inverted.
  double radius_ratio{0};
};

namespace measures_detail {

using Coordinates = std::array<double, 3>;

inline Coordinates difference(const Point<3>& to, const Point<3>& from) {
  return {to.value(0) - from.value(0), to.value(1) - from.value(1), to.value(2) - from.value(2)};
}
inline Coordinates cross(const Coordinates& a, const Coordinates& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double dot(const Coordinates& a, const Coordinates& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

}  // namespace measures_detail

inline TetrahedronMeasures measure_tetrahedron(const Tetrahedron& tetrahedron,
                                               bool with_radius_ratio) {
  using namespace measures_detail;
  const Point<3>& p0 = tetrahedron.vertex(0);
  const Point<3>& p1 = tetrahedron.vertex(1);
  const Point<3>& p2 = tetrahedron.vertex(2);
  const Point<3>& p3 = tetrahedron.vertex(3);
  const Coordinates a = difference(p1, p0);
  const Coordinates b = difference(p2, p0);
  const Coordinates c = difference(p3, p0);
  const Coordinates bc = cross(b, c);
  TetrahedronMeasures measures;
  measures.volume = dot(a, bc) / 6.0;
  if (!(measures.volume > 0)) {
    measures.mean_ratio = measures.volume;
    measures.radius_ratio = measures.volume;
    return measures;
  }
  const Coordinates d = difference(p2, p1);
  const Coordinates e = difference(p3, p1);
  const Coordinates f = difference(p3, p2);
  // Facet normals pointing away from the opposite vertex (for a positive tetrahedron), twice
  // the facet's area long: opposite p0, p1, p2, p3.
  const std::array<Coordinates, 4> normals{cross(d, e), cross(c, b), cross(a, c), cross(b, a)};
  std::array<double, 4> lengths;
  std::array<double, 4> inverse_lengths;
  for (std::size_t k = 0; k < 4; ++k) {
    lengths[k] = std::sqrt(dot(normals[k], normals[k]));
    inverse_lengths[k] = 1.0 / lengths[k];
  }
  // The dihedral angle between two facets is pi minus the angle of their outward normals: the
  // smallest angle has the largest -n_k . n_l.
  double largest_cosine = -1;
  for (std::size_t k = 0; k < 4; ++k) {
    for (std::size_t l = k + 1; l < 4; ++l) {
      largest_cosine = std::max(largest_cosine, -dot(normals[k], normals[l]) *
                                                    (inverse_lengths[k] * inverse_lengths[l]));
    }
  }
  measures.min_dihedral_cosine = std::clamp(largest_cosine, -1.0, 1.0);
  const double aa = dot(a, a);
  const double bb = dot(b, b);
  const double cc = dot(c, c);
  const double squared_lengths = aa + bb + cc + dot(d, d) + dot(e, e) + dot(f, f);
  measures.mean_ratio =
      12.0 * std::cbrt(9.0 * measures.volume * measures.volume) / squared_lengths;
  if (with_radius_ratio) {
    // The circumcentre, from p0: (|a|^2 b x c + |b|^2 c x a + |c|^2 a x b) / (12 V); the
    // inradius: 3 V over the facets' total area.
    // c x a and a x b are the opposites of the normals away from p2 and p3.
    Coordinates centre;
    for (std::size_t i = 0; i < 3; ++i) {
      centre[i] = aa * bc[i] - bb * normals[2][i] - cc * normals[3][i];
    }
    const double circumradius = std::sqrt(dot(centre, centre)) / (12.0 * measures.volume);
    const double area = 0.5 * (lengths[0] + lengths[1] + lengths[2] + lengths[3]);
    measures.radius_ratio = 3.0 * (3.0 * measures.volume / area) / circumradius;
  }
  return measures;
}

// Whether the tetrahedron's mean ratio is surely at most `bar` (> 0), or its volume not positive,
// without the cube root: 12 (3 V)^(2/3) / S <= bar  <=>  15552 V^2 <= (bar S)^3. A hair of margin
// leaves the cases at the bar to the exact measure.
inline bool mean_ratio_surely_at_most(const Tetrahedron& tetrahedron, double bar) {
  using namespace measures_detail;
  const Point<3>& p0 = tetrahedron.vertex(0);
  const Coordinates a = difference(tetrahedron.vertex(1), p0);
  const Coordinates b = difference(tetrahedron.vertex(2), p0);
  const Coordinates c = difference(tetrahedron.vertex(3), p0);
  const double volume = dot(a, cross(b, c)) / 6.0;
  if (!(volume > 0)) {
    return true;
  }
  const Coordinates d = difference(tetrahedron.vertex(2), tetrahedron.vertex(1));
  const Coordinates e = difference(tetrahedron.vertex(3), tetrahedron.vertex(1));
  const Coordinates f = difference(tetrahedron.vertex(3), tetrahedron.vertex(2));
  const double squared_lengths =
      dot(a, a) + dot(b, b) + dot(c, c) + dot(d, d) + dot(e, e) + dot(f, f);
  const double scaled = bar * squared_lengths;
  return 15552.0 * volume * volume <= scaled * scaled * scaled * (1 - 1e-12);
}

}  // namespace talvo::internal
