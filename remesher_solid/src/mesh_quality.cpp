/*
 * Scores single tetrahedra by shape and gathers those scores, with edge length figures, into one
 * report for a solid. Each score first checks the signed volume and returns early when it is not
 * positive, so the divisions and normals that follow only see real elements. The report makes one
 * sweep over the active tetrahedra for the shape figures, then builds a list of their distinct
 * edges for the lengths. Nothing is cached between calls.
 */
#include "talvo/remesher_solid/mesh_quality.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "talvo/basic/tetrahedron_conventions.h"
#include "talvo/geometry/basic_objects.h"
#include "talvo/geometry/measures.h"

namespace talvo {
namespace {

constexpr double DEGREES_PER_RADIAN = 180.0 / 3.14159265358979323846;

using Coordinates = std::array<double, 3>;

Coordinates difference(const Point<3>& to, const Point<3>& from) {
  return {to.value(0) - from.value(0), to.value(1) - from.value(1), to.value(2) - from.value(2)};
}

Coordinates cross(const Coordinates& a, const Coordinates& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double dot(const Coordinates& a, const Coordinates& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Unit normal of the facet opposite `apex`, pointing away from it.
Coordinates outward_unit_normal(const Tetrahedron& tetrahedron, local_index_t apex) {
  const auto& corners = TETRAHEDRON_FACET_VERTICES[apex];
  const Point<3>& a = tetrahedron.vertex(corners[0]);
  Coordinates normal =
      cross(difference(tetrahedron.vertex(corners[1]), a), difference(tetrahedron.vertex(corners[2]), a));
  const double length = std::sqrt(dot(normal, normal));
  // The corner order of the facet table is not relied on: a normal leaning towards the apex gets a
  // factor of -1. The length is not zero because the caller has already turned away tetrahedra
  // without positive volume.
  const double side = dot(normal, difference(tetrahedron.vertex(apex), a)) > 0 ? -1.0 : 1.0;
  for (double& value : normal) {
    value *= side / length;
  }
  return normal;
}

// Sorted vertex pairs of the active tetrahedra's edges, each edge once.
std::vector<std::array<index_t, 2>> unique_edges(const TetrahedralSolid<3>& solid,
                                                 const std::function<bool(index_t)>& is_active) {
  std::vector<std::array<index_t, 2>> edges;
  // Six edges per tetrahedron is the upper bound before duplicates go, so the vector does not
  // reallocate. The cast comes before the product so that it is computed in size_t.
  edges.reserve(static_cast<std::size_t>(solid.nb_polyhedra()) * 6);
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    if (is_active && !is_active(t)) {
      continue;
    }
    for (const auto& ends : TETRAHEDRON_EDGE_VERTICES) {
      std::array<index_t, 2> edge{solid.polyhedron_vertex(PolyhedronVertex{t, ends[0]}),
                                  solid.polyhedron_vertex(PolyhedronVertex{t, ends[1]})};
      if (edge[0] > edge[1]) {
        std::swap(edge[0], edge[1]);
      }
      edges.push_back(edge);
    }
  }
  // std::unique only drops neighbouring equals, so the sort must come first. Edges shared by
  // several tetrahedra match because their ends were put in increasing order above.
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  return edges;
}

}  // namespace

double tetrahedron_min_dihedral_cosine(const Tetrahedron& tetrahedron) {
  if (tetrahedron_volume(tetrahedron) <= 0) {
    // A cosine of 1 stands for an angle of 0 degrees, the worst value a comparison can meet.
    return 1;
  }
  std::array<Coordinates, 4> normals;
  for (local_index_t f = 0; f < 4; ++f) {
    normals[f] = outward_unit_normal(tetrahedron, f);
  }
  // The dihedral angle between two facets is pi minus the angle of their outward normals: the
  // smallest angle has the largest -n_k . n_l.
  double largest_cosine = -1;
  for (local_index_t k = 0; k < 4; ++k) {
    for (local_index_t l = k + 1; l < 4; ++l) {
      // In a regular tetrahedron each pair of outward normals has a dot product of -1/3, giving a
      // cosine of 1/3 and an angle of about 70.5 degrees.
      largest_cosine = std::max(largest_cosine, -dot(normals[k], normals[l]));
    }
  }
  // Round-off can push the value slightly past 1, for which acos would return NaN.
  return std::clamp(largest_cosine, -1.0, 1.0);
}

double tetrahedron_min_dihedral_angle(const Tetrahedron& tetrahedron) {
  const double volume = tetrahedron_volume(tetrahedron);
  if (volume <= 0) {
    return volume;
  }
  return std::acos(tetrahedron_min_dihedral_cosine(tetrahedron)) * DEGREES_PER_RADIAN;
}

double tetrahedron_mean_ratio(const Tetrahedron& tetrahedron) {
  const double volume = tetrahedron_volume(tetrahedron);
  if (volume <= 0) {
    return volume;
  }
  double squared_lengths = 0;
  for (const auto& ends : TETRAHEDRON_EDGE_VERTICES) {
    const Coordinates edge = difference(tetrahedron.vertex(ends[1]), tetrahedron.vertex(ends[0]));
    squared_lengths += dot(edge, edge);
  }
  // The cube root of 9 V^2 equals (3 V)^(2/3). For a regular tetrahedron of edge 1, V^2 is 1/72,
  // the root is 0.5 and the squared lengths add up to 6, so the result is 12 * 0.5 / 6 = 1.
  return 12.0 * std::cbrt(9.0 * volume * volume) / squared_lengths;
}

double tetrahedron_radius_ratio(const Tetrahedron& tetrahedron) {
  const double volume = tetrahedron_volume(tetrahedron);
  if (volume <= 0) {
    return volume;
  }
  const Point<3>& origin = tetrahedron.vertex(0);
  const Coordinates a = difference(tetrahedron.vertex(1), origin);
  const Coordinates b = difference(tetrahedron.vertex(2), origin);
  const Coordinates c = difference(tetrahedron.vertex(3), origin);
  // The circumcentre, from the first vertex: (|a|^2 b x c + |b|^2 c x a + |c|^2 a x b) / (12 V).
  const Coordinates bc = cross(b, c);
  const Coordinates ca = cross(c, a);
  const Coordinates ab = cross(a, b);
  Coordinates centre{0, 0, 0};
  for (local_index_t i = 0; i < 3; ++i) {
    centre[i] = dot(a, a) * bc[i] + dot(b, b) * ca[i] + dot(c, c) * ab[i];
  }
  // The division by 12 V left out of the sum is applied once here, to its length. For the corner
  // tetrahedron with unit edges along the three axes the sum is (1, 1, 1) and 12 V is 2, so the
  // circumradius is about 0.866.
  const double circumradius = std::sqrt(dot(centre, centre)) / (12.0 * volume);
  // The inradius: 3 V over the facets' total area (each facet's area is half a cross product).
  const Coordinates far = cross(difference(tetrahedron.vertex(2), tetrahedron.vertex(1)),
                                difference(tetrahedron.vertex(3), tetrahedron.vertex(1)));
  const double area = 0.5 * (std::sqrt(dot(bc, bc)) + std::sqrt(dot(ca, ca)) +
                             std::sqrt(dot(ab, ab)) + std::sqrt(dot(far, far)));
  // For that same corner tetrahedron the area is about 2.366 and the inradius 0.211, which gives a
  // ratio of about 0.73.
  return 3.0 * (3.0 * volume / area) / circumradius;
}

MeshQuality measure_mesh_quality(const TetrahedralSolid<3>& solid, double target_edge_length,
                                 const std::function<bool(index_t)>& is_active) {
  MeshQuality quality;
  // Starting at infinity lets the first measured tetrahedron set each minimum.
  quality.min_dihedral_angle = std::numeric_limits<double>::infinity();
  quality.min_mean_ratio = std::numeric_limits<double>::infinity();
  quality.min_radius_ratio = std::numeric_limits<double>::infinity();
  index_t below_10 = 0;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    if (is_active && !is_active(t)) {
      continue;
    }
    const Tetrahedron tetrahedron = solid.tetrahedron(t);
    const double angle = tetrahedron_min_dihedral_angle(tetrahedron);
    const double ratio = tetrahedron_mean_ratio(tetrahedron);
    ++quality.nb_tetrahedra;
    quality.min_dihedral_angle = std::min(quality.min_dihedral_angle, angle);
    quality.mean_min_dihedral_angle += angle;
    // Flat and inverted tetrahedra count here too, as their angle is a volume of at most 0.
    below_10 += angle < 10 ? 1 : 0;
    quality.min_mean_ratio = std::min(quality.min_mean_ratio, ratio);
    quality.mean_mean_ratio += ratio;
    const double radius_ratio = tetrahedron_radius_ratio(tetrahedron);
    quality.min_radius_ratio = std::min(quality.min_radius_ratio, radius_ratio);
    quality.mean_radius_ratio += radius_ratio;
  }
  // With nothing measured the minima are still infinite and the means would divide by zero, so a
  // fresh all-zero result is returned. Past this point there is at least one edge as well.
  if (quality.nb_tetrahedra == 0) {
    return MeshQuality{};
  }
  quality.mean_min_dihedral_angle /= quality.nb_tetrahedra;
  quality.mean_mean_ratio /= quality.nb_tetrahedra;
  quality.mean_radius_ratio /= quality.nb_tetrahedra;
  quality.share_below_10_degrees = static_cast<double>(below_10) / quality.nb_tetrahedra;

  const std::vector<std::array<index_t, 2>> edges = unique_edges(solid, is_active);
  quality.nb_edges = static_cast<index_t>(edges.size());
  index_t in_band = 0;
  double total_length = 0;
  for (const auto& edge : edges) {
    const double length = solid.edge_length(edge);
    total_length += length;
    // Both bounds are inclusive: for h = 3 the band runs from about 2.4 to 4. Without a positive
    // target no edge counts and the share stays 0.
    in_band += target_edge_length > 0 && length >= 0.8 * target_edge_length &&
                       length <= 4.0 / 3.0 * target_edge_length
                   ? 1
                   : 0;
  }
  quality.mean_edge_length = total_length / static_cast<double>(edges.size());
  quality.share_edges_in_band = static_cast<double>(in_band) / static_cast<double>(edges.size());
  return quality;
}

double mean_edge_length(const TetrahedralSolid<3>& solid) {
  // A target of 0 switches the band off. The shape scores are still computed and dropped, so this
  // costs as much as a full report.
  return measure_mesh_quality(solid, 0).mean_edge_length;
}

}  // namespace talvo
