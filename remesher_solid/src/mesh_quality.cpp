/*
 * Rates the shape of single tetrahedra and sums up a whole solid's shape quality and edge lengths.
 * The single-tetrahedron functions each pick a result from one shared measurement. The solid-wide
 * report sweeps the tetrahedra once for angles and ratios, then sweeps a deduplicated edge list
 * for lengths. An optional predicate restricts both sweeps to the same tetrahedra, and an empty
 * one accepts them all.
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
#include "tetrahedron_measures.h"

namespace talvo {
namespace {

constexpr double DEGREES_PER_RADIAN = 180.0 / 3.14159265358979323846;

// Sorted vertex pairs of the active tetrahedra's edges, each edge once.
std::vector<std::array<index_t, 2>> unique_edges(const TetrahedralSolid<3>& solid,
                                                 const std::function<bool(index_t)>& is_active) {
  std::vector<std::array<index_t, 2>> edges;
  edges.reserve(static_cast<std::size_t>(solid.nb_polyhedra()) * 6);
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    if (is_active && !is_active(t)) {
      continue;
    }
    for (const auto& ends : TETRAHEDRON_EDGE_VERTICES) {
      std::array<index_t, 2> edge{solid.polyhedron_vertex(PolyhedronVertex{t, ends[0]}),
                                  solid.polyhedron_vertex(PolyhedronVertex{t, ends[1]})};
      // Ordering the ends gives tetrahedra that share an edge the same pair, so the duplicates can
      // be recognised.
      if (edge[0] > edge[1]) {
        std::swap(edge[0], edge[1]);
      }
      edges.push_back(edge);
    }
  }
  // std::unique removes only adjacent duplicates, so the sort has to come first.
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  return edges;
}

}  // namespace

double tetrahedron_min_dihedral_cosine(const Tetrahedron& tetrahedron) {
  return internal::measure_tetrahedron(tetrahedron, false).min_dihedral_cosine;
}

// For a positive volume the result is in degrees: a cosine of 0.5 gives 60. A flat or inverted
// tetrahedron returns its volume instead, which is zero or negative and therefore ranks below
// every valid angle.
double tetrahedron_min_dihedral_angle(const Tetrahedron& tetrahedron) {
  const internal::TetrahedronMeasures measures = internal::measure_tetrahedron(tetrahedron, false);
  if (measures.volume <= 0) {
    return measures.volume;
  }
  return std::acos(measures.min_dihedral_cosine) * DEGREES_PER_RADIAN;
}

double tetrahedron_mean_ratio(const Tetrahedron& tetrahedron) {
  return internal::measure_tetrahedron(tetrahedron, false).mean_ratio;
}

double tetrahedron_radius_ratio(const Tetrahedron& tetrahedron) {
  // The flag is true here because radius_ratio is read; the functions that do not need it pass
  // false.
  return internal::measure_tetrahedron(tetrahedron, true).radius_ratio;
}

MeshQuality measure_mesh_quality(const TetrahedralSolid<3>& solid, double target_edge_length,
                                 const std::function<bool(index_t)>& is_active) {
  MeshQuality quality;
  // The minima start at infinity so that the first tetrahedron measured replaces them.
  quality.min_dihedral_angle = std::numeric_limits<double>::infinity();
  quality.min_mean_ratio = std::numeric_limits<double>::infinity();
  quality.min_radius_ratio = std::numeric_limits<double>::infinity();
  index_t below_10 = 0;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    if (is_active && !is_active(t)) {
      continue;
    }
    const internal::TetrahedronMeasures measures =
        internal::measure_tetrahedron(solid.tetrahedron(t), true);
    // Follows the same rule as tetrahedron_min_dihedral_angle, but reuses this measurement so that
    // each tetrahedron is measured once for all three metrics.
    const double angle = measures.volume <= 0
                             ? measures.volume
                             : std::acos(measures.min_dihedral_cosine) * DEGREES_PER_RADIAN;
    const double ratio = measures.mean_ratio;
    ++quality.nb_tetrahedra;
    quality.min_dihedral_angle = std::min(quality.min_dihedral_angle, angle);
    quality.mean_min_dihedral_angle += angle;
    below_10 += angle < 10 ? 1 : 0;
    quality.min_mean_ratio = std::min(quality.min_mean_ratio, ratio);
    quality.mean_mean_ratio += ratio;
    const double radius_ratio = measures.radius_ratio;
    quality.min_radius_ratio = std::min(quality.min_radius_ratio, radius_ratio);
    quality.mean_radius_ratio += radius_ratio;
  }
  // Returning a fresh object keeps the infinite minima from reaching the caller and avoids
  // dividing by zero. Past this point the edge list cannot be empty either, as each counted
  // tetrahedron adds its edges.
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
    // Both limits are inclusive: a target of 3 accepts lengths from 2.4 to 4. A target of 0 or
    // less counts no edge, leaving the share at 0.
    in_band += target_edge_length > 0 && length >= 0.8 * target_edge_length &&
                       length <= 4.0 / 3.0 * target_edge_length
                   ? 1
                   : 0;
  }
  quality.mean_edge_length = total_length / static_cast<double>(edges.size());
  quality.share_edges_in_band = static_cast<double>(in_band) / static_cast<double>(edges.size());
  return quality;
}

// The target of 0 only switches off the band count; the full report still runs, shape measures
// included. A solid without tetrahedra yields the default value of the field.
double mean_edge_length(const TetrahedralSolid<3>& solid) {
  return measure_mesh_quality(solid, 0).mean_edge_length;
}

}  // namespace talvo
