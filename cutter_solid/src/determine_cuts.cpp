#include "talvo/cutter_solid/determine_cuts.h"

#include <any>
#include <cmath>
#include <utility>

#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>

#include "talvo/basic/vertex_cycle.h"
#include "talvo/cutter_solid/cutter_solid_exception.h"
#include "talvo/geometry/distances.h"
#include "talvo/geometry/intersections.h"
#include "talvo/modifier_solid/snapping_detection.h"

namespace talvo {
namespace {

constexpr double DISTANCE_TOLERANCE = 1e-6;
constexpr int MAX_BISECTION_STEPS = 100;
// A facet crossing this close to one of its facet's edges passes through that edge up to the
// rounding of the points that earlier cuts made. Farther out it is a true facet crossing: moved
// onto the edge, its vertex would leave the cut segment by up to the distance it was moved.
constexpr double ON_EDGE_ZONE = 1e-9;

using ElementKey = detail::VertexCycle<absl::InlinedVector<index_t, 3>>;

// Bisection on [low, high] for a point whose signed distance is at most the tolerance; `high`'s
// side is the one of `signed_distance(high)`. Empty after the step cap.
template <typename SignedDistance>
std::optional<Point<3>> bisect(Point<3> low, Point<3> high, const SignedDistance& signed_distance) {
  // The search needs the ends on opposite sides and tests neither end itself. With a linear
  // distance of -1 at low and 3 at high, the first middle has 1 and becomes high, and the next has
  // 0 and is returned.
  const double high_side = signed_distance(high);
  for (int step = 0; step < MAX_BISECTION_STEPS; ++step) {
    const Point<3> middle = (low + high) / 2.0;
    const double distance = signed_distance(middle);
    if (std::fabs(distance) <= DISTANCE_TOLERANCE) {
      return middle;
    }
    // If high lies exactly on the surface the product is 0, so low keeps moving towards high and
    // the search still closes in on it.
    if (distance * high_side > 0) {
      high = middle;
    } else {
      low = middle;
    }
  }
  return std::nullopt;
}

// Computes, snaps and deduplicates the cut points of a walk; the two variants differ only in
// where the cut meets an edge and a facet.
class SolidDetermineCutsImpl {
 public:
  // The solid and the paths are held by reference and view, so both must outlive this object.
  SolidDetermineCutsImpl(const TetrahedralSolid<3>& solid, absl::Span<const SolidPath> paths)
      : solid_(solid), paths_(paths) {
    result_.reserve(paths.size());
    keys_.reserve(paths.size());
  }
  virtual ~SolidDetermineCutsImpl() = default;

  // Works once per object, since the result is moved out at the end. During the walk result_ and
  // keys_ grow together, entry j of one describing entry j of the other.
  std::vector<GeometricSolidPath> determine_cuts() {
    for (const SolidPath& path : paths_) {
      GeometricSolidPath snapped = snap_path(path);
      ElementKey key = element_key(snapped.path);
      // The comparison uses the key after snapping: an edge and a facet that both snap to vertex 7
      // have the same key, and only the first is kept.
      if (!keys_.empty() && key == keys_.back()) {
        continue;
      }
      result_.push_back(std::move(snapped));
      keys_.push_back(std::move(key));
    }
    remove_loops();
    return std::move(result_);
  }

 protected:
  virtual Point<3> edge_intersection(const Segment<3>& edge) const = 0;
  virtual Point<3> facet_intersection(const Triangle<3>& facet) const = 0;

  // The cut point of the crossing before the one being snapped.
  const Point<3>& previous_point() const { return result_.back().point; }

 private:
  GeometricSolidPath snap_path(const SolidPath& path) const {
    if (path.is_facet()) {
      const Triangle<3> triangle = solid_.triangle(path.facet);
      const Point<3> point = facet_intersection(triangle);
      const std::optional<local_index_t> snapped =
          detail::snapping_detection<3>(solid_, path.facet, point);
      if (snapped) {
        return vertex_path(solid_.polyhedron_facet_vertex({path.facet, *snapped}));
      }
      // A crossing through a facet edge is that edge's crossing, at the nearest point of the
      // edge. Split as a facet, it would leave the edge whole beside a vertex a hair from it: a
      // later cut meeting the edge there (a patch through this segment) makes a twin of that
      // vertex, and the two are joined by sliver facets the patch cannot pass.
      if (const std::optional<local_index_t> edge = edge_through(triangle, point)) {
        const SolidPath edge_path{solid_, path.facet, SolidPath::EDGE_POSITION[*edge]};
        return snap_edge_path(edge_path, point_segment_closest_point(point, side(triangle, *edge)));
      }
      return {path, point};
    }
    if (path.is_edge()) {
      const PolyhedronFacetEdge edge{path.facet, path.get_edge_index()};
      const std::array<index_t, 2> vertices = solid_.polyhedron_facet_edge_vertices(edge);
      return snap_edge_path(
          path, edge_intersection({solid_.point(vertices[0]), solid_.point(vertices[1])}));
    }
    if (path.is_vertex()) {
      return {path, solid_.point(path.vertex)};
    }
    throw TalvoCommonCutterSolidException({}, ExceptionType::internal,
                                          "[SolidDetermineCutsImpl::snap_path] Missed configuration");
  }

  // The edge crossing at `point`, or the edge's vertex that the point coincides with.
  GeometricSolidPath snap_edge_path(const SolidPath& path, const Point<3>& point) const {
    const PolyhedronFacetEdge edge{path.facet, path.get_edge_index()};
    const std::optional<local_index_t> snapped = detail::snapping_detection<3>(solid_, edge, point);
    if (snapped) {
      return vertex_path(solid_.polyhedron_facet_edge_vertices(edge)[*snapped]);
    }
    return {path, point};
  }

  // The side of a facet triangle between its vertices e and e + 1 (the facet's local edge e).
  static Segment<3> side(const Triangle<3>& triangle, local_index_t e) {
    return {triangle.vertex(e), triangle.vertex((e + 1) % 3)};
  }

  // The facet-local edge nearest to `point` when it lies within ON_EDGE_ZONE of the point.
  static std::optional<local_index_t> edge_through(const Triangle<3>& triangle,
                                                   const Point<3>& point) {
    std::optional<local_index_t> nearest;
    double nearest_distance = ON_EDGE_ZONE;
    for (local_index_t e = 0; e < 3; ++e) {
      const double distance = point_segment_distance(point, side(triangle, e));
      if (distance <= nearest_distance) {
        nearest = e;
        nearest_distance = distance;
      }
    }
    return nearest;
  }

  GeometricSolidPath vertex_path(index_t vertex) const {
    return {SolidPath{vertex}, solid_.point(vertex)};
  }

  // Keys are built from mesh vertices and not from polyhedron and facet numbers, because one edge
  // or facet can be reached through several tetrahedra. The number of vertices, 1, 2 or 3,
  // separates the kinds.
  ElementKey element_key(const SolidPath& path) const {
    if (path.is_vertex()) {
      return ElementKey{{path.vertex}};
    }
    if (path.is_edge()) {
      const std::array<index_t, 2> vertices =
          solid_.polyhedron_facet_edge_vertices({path.facet, path.get_edge_index()});
      return ElementKey{{vertices[0], vertices[1]}};
    }
    const PolyhedronFacetVertices vertices = solid_.polyhedron_facet_vertices(path.facet);
    return ElementKey{{vertices[0], vertices[1], vertices[2]}};
  }

  // A B C B D becomes A B D: the entries from the first visit of an element up to its next visit
  // go. A path that closes on its first element is a loop the caller asked for and stays whole.
  void remove_loops() {
    // In A B C B D the second B is at j = 3 with its first visit at 1, so entries 1 and 2 are
    // marked and B is recorded again at 3.
    absl::flat_hash_map<ElementKey, std::size_t> first_visit;
    first_visit.reserve(keys_.size());
    std::vector<bool> removed(result_.size(), false);
    for (std::size_t j = 0; j < keys_.size(); ++j) {
      const auto [it, inserted] = first_visit.try_emplace(keys_[j], j);
      if (inserted) {
        continue;
      }
      const std::size_t first = it->second;
      // Returning here also discards the marks set so far, so a closed path keeps its inner loops
      // as well.
      if (j + 1 == keys_.size() && first == 0) {
        return;
      }
      // Keys of removed entries are forgotten too. Otherwise a later C in A B C B C would match
      // the removed C at 2 and wrongly take out the B that was kept.
      for (std::size_t k = first; k < j; ++k) {
        removed[k] = true;
        first_visit.erase(keys_[k]);
      }
      first_visit[keys_[j]] = j;
    }
    std::size_t kept = 0;
    for (std::size_t j = 0; j < result_.size(); ++j) {
      if (!removed[j]) {
        // Entries are compacted in place; kept never passes j, so no unread entry is overwritten.
        // keys_ is not compacted and no longer lines up with result_ afterwards.
        result_[kept++] = std::move(result_[j]);
      }
    }
    result_.erase(result_.begin() + static_cast<std::ptrdiff_t>(kept), result_.end());
  }

  const TetrahedralSolid<3>& solid_;
  absl::Span<const SolidPath> paths_;
  std::vector<GeometricSolidPath> result_;
  std::vector<ElementKey> keys_;
};

// The cut follows the segment between the path's first and last vertices.
class SolidDetermineCutsSegmentImpl final : public SolidDetermineCutsImpl {
 public:
  // Reads the vertex of the first and last path directly, so the caller must have checked that the
  // paths are not empty and that both ends are vertices.
  SolidDetermineCutsSegmentImpl(const TetrahedralSolid<3>& solid, absl::Span<const SolidPath> paths)
      : SolidDetermineCutsImpl(solid, paths),
        segment_(solid.point(paths.front().vertex), solid.point(paths.back().vertex)),
        degenerate_(segment_.length() <= DISTANCE_TOLERANCE) {}

 private:
  Point<3> edge_intersection(const Segment<3>& edge) const override {
    // A segment no longer than the tolerance gives no usable direction, so its start stands for
    // each cut point.
    if (degenerate_) {
      return segment_.vertex(0);
    }
    return std::get<2>(segment_segment_distance(edge, segment_));
  }

  // Tries three ways from strict to loose: the segment against the facet, the infinite line
  // against the facet's plane, and finally the previous cut point or a bisection.
  Point<3> facet_intersection(const Triangle<3>& facet) const override {
    if (degenerate_) {
      return segment_.vertex(0);
    }
    const IntersectionResult<Point<3>> crossing = segment_triangle_intersection(segment_, facet);
    if (crossing.type == INTERSECTION_TYPE::intersect && crossing.result) {
      return *crossing.result;
    }
    if (std::optional<Point<3>> point = infinite_facet_intersection(facet)) {
      return *point;
    }
    return parallel_facet_intersection(facet);
  }

  std::optional<Point<3>> infinite_facet_intersection(const Triangle<3>& facet) const {
    const std::optional<Plane> plane = facet.plane();
    if (!plane) {
      throw TalvoCommonCutterSolidException(
          std::any{facet.barycenter()}, ExceptionType::data,
          "[SolidDetermineCutsSegmentImpl::infinite_facet_intersection] Given solid facet has no "
          "plane");
    }
    const IntersectionResult<Point<3>> crossing =
        line_plane_intersection(InfiniteLine<3>{segment_}, *plane);
    // The line may miss the facet slightly through rounding: a point 5e-7 away is accepted, one
    // 2e-6 away is not. An empty result sends the caller to the last fallback, so that one also
    // handles lines that are not parallel.
    if (crossing.type != INTERSECTION_TYPE::parallel && crossing.result &&
        point_triangle_distance(*crossing.result, facet) <= DISTANCE_TOLERANCE) {
      return crossing.result;
    }
    return std::nullopt;
  }

  Point<3> parallel_facet_intersection(const Triangle<3>& facet) const {
    // A previous point always exists here, because the walk starts with a vertex, which is stored
    // before any facet is handled.
    const Point<3>& previous = previous_point();
    if (point_triangle_distance(previous, facet) < DISTANCE_TOLERANCE &&
        point_segment_distance(previous, segment_) < DISTANCE_TOLERANCE) {
      return previous;
    }
    // The search starts at the previous cut point and not at the segment's start, so it covers
    // only the part still ahead.
    std::optional<Point<3>> point =
        bisect(previous, segment_.vertex(1), [&facet](const Point<3>& candidate) {
          return point_triangle_signed_distance(candidate, facet);
        });
    if (!point) {
      throw TalvoCommonCutterSolidException(
          std::any{facet.barycenter()}, ExceptionType::internal,
          "[SolidDetermineCutsSegmentImpl::parallel_facet_intersection] Too much steps before "
          "finding result in dichotomic algorithm");
    }
    return *point;
  }

  Segment<3> segment_;
  bool degenerate_;
};

// The cut lies in a plane; the path crosses edges and vertices only.
class SolidDetermineCutsPlaneImpl final : public SolidDetermineCutsImpl {
 public:
  SolidDetermineCutsPlaneImpl(const TetrahedralSolid<3>& solid, const Plane& plane,
                              absl::Span<const SolidPath> paths)
      : SolidDetermineCutsImpl(solid, paths), plane_(plane) {}

 private:
  Point<3> edge_intersection(const Segment<3>& edge) const override {
    const IntersectionResult<Point<3>> crossing = segment_plane_intersection(edge, plane_);
    if (crossing.type == INTERSECTION_TYPE::intersect && crossing.result) {
      return *crossing.result;
    }
    // A zero-length edge has no line: it can only be treated as lying along the plane.
    if (edge.length() > 0) {
      const IntersectionResult<Point<3>> line_crossing =
          line_plane_intersection(InfiniteLine<3>{edge}, plane_);
      if (line_crossing.type != INTERSECTION_TYPE::parallel && line_crossing.result) {
        // Unlike the facet case of the segment variant, a line crossing too far from the edge is
        // an error here and does not lead to the fallback.
        if (point_segment_distance(*line_crossing.result, edge) >= DISTANCE_TOLERANCE) {
          throw TalvoCommonCutterSolidException(
              std::any{edge.barycenter()}, ExceptionType::internal,
              "[SolidDetermineCutsPlaneImpl::infinite_edge_intersection] Point found by infinite "
              "computation are too far away from the segment");
        }
        return *line_crossing.result;
      }
    }
    return parallel_edge_intersection(edge);
  }

  // Handles edges parallel to the plane and edges of zero length. The ends are tested first
  // because bisection looks only at middles; if both lie beyond the tolerance on the same side,
  // the search fails and throws.
  Point<3> parallel_edge_intersection(const Segment<3>& edge) const {
    if (std::fabs(point_plane_signed_distance(edge.vertex(0), plane_)) <= DISTANCE_TOLERANCE) {
      return edge.vertex(0);
    }
    if (std::fabs(point_plane_signed_distance(edge.vertex(1), plane_)) <= DISTANCE_TOLERANCE) {
      return edge.vertex(1);
    }
    std::optional<Point<3>> point =
        bisect(edge.vertex(0), edge.vertex(1), [this](const Point<3>& candidate) {
          return point_plane_signed_distance(candidate, plane_);
        });
    if (!point) {
      throw TalvoCommonCutterSolidException(
          std::any{edge.barycenter()}, ExceptionType::internal,
          "[SolidDetermineCutsPlaneImpl::parallel_edge_intersection] Too much steps before "
          "finding result in dichotomic algorithm");
    }
    return *point;
  }

  Point<3> facet_intersection(const Triangle<3>& /*facet*/) const override {
    throw TalvoCommonCutterSolidException(
        {}, ExceptionType::data,
        "[SolidDetermineCutsPlaneImpl::facet_intersection] Should not try to get an intersection "
        "between a Solid facet and the Plane");
  }

  // Held by reference, so the caller's plane must live as long as this object.
  const Plane& plane_;
};

void check_not_empty(absl::Span<const SolidPath> paths) {
  if (paths.empty()) {
    throw TalvoCommonCutterSolidException({}, ExceptionType::data,
                                          "[determine_cuts] Given path is empty");
  }
}

}  // namespace

std::vector<GeometricSolidPath> determine_cuts(const TetrahedralSolid<3>& solid,
                                               absl::Span<const SolidPath> paths) {
  check_not_empty(paths);
  // The cut segment runs between the two end vertices: without them there is no segment.
  if (!paths.front().is_vertex() || !paths.back().is_vertex()) {
    // This check must come before the segment variant is built, since its constructor already uses
    // both end vertices.
    throw TalvoCommonCutterSolidException(
        {}, ExceptionType::data,
        "[determine_cuts] First and last crossings of the path should be vertices");
  }
  return SolidDetermineCutsSegmentImpl{solid, paths}.determine_cuts();
}

std::vector<GeometricSolidPath> determine_cuts(const TetrahedralSolid<3>& solid,
                                               const Plane& plane,
                                               absl::Span<const SolidPath> paths) {
  // A plane walk may start and end on edges, because the plane alone defines the cut; only an
  // empty path is refused.
  check_not_empty(paths);
  return SolidDetermineCutsPlaneImpl{solid, plane, paths}.determine_cuts();
}

}  // namespace talvo
