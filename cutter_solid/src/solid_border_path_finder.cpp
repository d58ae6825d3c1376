// Border paths: the walk along the border surface of a solid following the line where a
// triangle's plane cuts it, from a begin vertex to one of a set of end vertices.
//
// A border path is a sequence of crossings, each a mesh vertex or a point strictly inside a
// border edge, all lying on the triangle (within 1e-6). From a vertex the walk looks at every
// border facet around it; from an edge crossing it looks at the border facets through that edge.
// The next crossing depends only on the last two, so the walk is a deterministic machine on
// (previous, current) pairs: once a pair comes back the walk repeats forever, and the start is
// abandoned there.

#include <array>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <absl/container/inlined_vector.h>
#include <absl/types/span.h>

#include "talvo/cutter_solid/cutter_solid_exception.h"
#include "talvo/cutter_solid/solid_path_finder.h"
#include "talvo/geometry/distances.h"
#include "talvo/geometry/predicates.h"

namespace talvo {
namespace {

// Distance under which a point counts as lying on the triangle.
constexpr double ON_TRIANGLE_DISTANCE = 1e-6;

bool contains(absl::Span<const index_t> vertices, index_t vertex) {
  for (const index_t v : vertices) {
    if (v == vertex) {
      return true;
    }
  }
  return false;
}

// What identifies a border crossing in the mesh: a vertex as (vertex, NO_ID), an edge crossing
// as its two vertices in increasing order. Two border crossings have the same key exactly when
// are_same_paths holds (border crossings are never facet crossings).
using CrossingKey = std::array<index_t, 2>;

// The vertices a walk may not step back onto after `previous`: its vertex, or the two vertices
// of its crossed edge.
using ExcludedVertices = absl::InlinedVector<index_t, 2>;

}  // namespace

class SolidBorderPathFinder::Impl {
 public:
  Impl(const TetrahedralSolid<3>& solid, index_t begin, absl::Span<const index_t> end_vertices,
       const Triangle<3>& triangle)
      : solid_(solid),
        begin_(begin),
        end_vertices_(end_vertices.begin(), end_vertices.end()),
        triangle_(triangle) {
    check_arguments();
  }

  std::vector<std::vector<SolidPath>> find_paths() const {
    std::vector<std::vector<SolidPath>> result;
    for (const SolidPath& start : starts()) {
      std::vector<SolidPath> path{SolidPath{begin_}, start};
      if (!extend(path)) {
        continue;
      }
      const index_t closing = path.back().vertex;
      result.push_back(std::move(path));
      // A path back to the begin vertex closes the loop: nothing later can do better.
      if (closing == begin_) {
        break;
      }
    }
    return result;
  }

 private:
  // The checks run in this order; an out-of-range vertex is not on the border.
  void check_arguments() const {
    if (!is_on_border(begin_)) {
      throw TalvoCommonCutterSolidException(
          begin_ < solid_.nb_vertices() ? std::any{solid_.point(begin_)} : std::any{},
          ExceptionType::data,
          "[SolidBorderPathFinder::SolidBorderPathFinder] Given begin vertex is not on border");
    }
    bool any_end_on_border = false;
    for (const index_t end : end_vertices_) {
      any_end_on_border = any_end_on_border || is_on_border(end);
    }
    if (!any_end_on_border) {
      throw TalvoCommonCutterSolidException(
          {}, ExceptionType::data,
          "[SolidBorderPathFinder::SolidBorderPathFinder] Given end vertex is not on border");
    }
    if (!triangle_.normal()) {
      throw TalvoCommonCutterSolidException(
          triangle_.barycenter(), ExceptionType::data,
          "[SolidBorderPathFinder::SolidBorderPathFinder] Given triangle has no normal");
    }
  }

  bool is_on_border(index_t vertex) const {
    return vertex < solid_.nb_vertices() && solid_.is_vertex_on_border(vertex);
  }

  bool is_end_vertex(index_t vertex) const { return contains(end_vertices_, vertex); }

  // Exactly coplanar and inside, or within the distance tolerance.
  bool is_on_triangle(index_t vertex) const {
    const Point<3>& point = solid_.point(vertex);
    return point_triangle_position(point, triangle_) != POSITION::outside ||
           point_triangle_distance(point, triangle_) <= ON_TRIANGLE_DISTANCE;
  }

  POSITION segment_position(index_t v0, index_t v1) const {
    const Segment<3> segment{solid_.point(v0), solid_.point(v1)};
    return segment_triangle_intersection_detection(segment, triangle_).first;
  }

  // Every border crossing of a facet around the begin vertex, in walk order, repeats included.
  std::vector<SolidPath> starts() const {
    std::vector<SolidPath> result;
    const std::array<index_t, 1> from{begin_};
    for (const PolyhedronVertex& around : solid_.polyhedra_around_vertex(begin_)) {
      for (local_index_t f = 0; f < 4; ++f) {
        if (std::optional<SolidPath> crossing =
                next_border_crossing({around.polyhedron_id, f}, from, {})) {
          result.push_back(*crossing);
        }
      }
    }
    return result;
  }

  // Extends [begin, start] until it ends on an end vertex (true) or the start is abandoned:
  // no way on, or the walk has started to repeat itself.
  bool extend(std::vector<SolidPath>& path) const {
    RepetitionGuard guard{solid_};
    guard.add_first(path[0]);
    guard.add(path);
    while (true) {
      const SolidPath& current = path.back();
      if (current.is_vertex() && is_end_vertex(current.vertex)) {
        return true;
      }
      const SolidPath previous = path[path.size() - 2];
      std::optional<SolidPath> next =
          current.is_vertex() ? next_from_vertex(current, previous)
                              : next_from_edge(current, previous);
      if (!next) {
        return false;
      }
      path.push_back(*next);
      if (guard.add(path)) {
        return false;
      }
    }
  }

  // The crossing after a vertex: a vertex on the triangle wins at once; otherwise an edge
  // crossing that does not lead back onto `previous`, or the first one found.
  std::optional<SolidPath> next_from_vertex(const SolidPath& current,
                                            const SolidPath& previous) const {
    const ExcludedVertices excluded = excluded_after(previous);
    const std::array<index_t, 1> from{current.vertex};
    absl::InlinedVector<SolidPath, 8> edges;
    for (const PolyhedronVertex& around : solid_.polyhedra_around_vertex(current.vertex)) {
      for (local_index_t f = 0; f < 4; ++f) {
        std::optional<SolidPath> crossing =
            next_border_crossing({around.polyhedron_id, f}, from, excluded);
        if (!crossing || crossing->are_same_paths(solid_, previous) || is_among(*crossing, edges)) {
          continue;
        }
        if (crossing->is_vertex()) {
          return crossing;
        }
        edges.push_back(*crossing);
      }
    }
    if (edges.empty()) {
      return std::nullopt;
    }
    for (const SolidPath& edge : edges) {
      const std::array<index_t, 2> vertices = edge_vertices(edge);
      if (!contains(excluded, vertices[0]) && !contains(excluded, vertices[1])) {
        return edge;
      }
    }
    return edges.front();
  }

  // The crossing after an edge crossing: the first border crossing of another facet through
  // that edge that is not `previous`.
  std::optional<SolidPath> next_from_edge(const SolidPath& current,
                                          const SolidPath& previous) const {
    const std::array<index_t, 2> from = edge_vertices(current);
    for (const index_t polyhedron :
         solid_.polyhedra_around_edge(from, current.facet.polyhedron_id)) {
      for (local_index_t f = 0; f < 4; ++f) {
        const PolyhedronFacet facet{polyhedron, f};
        if (facet == current.facet) {
          continue;
        }
        std::optional<SolidPath> crossing = next_border_crossing(facet, from, {});
        if (crossing && !crossing->are_same_paths(solid_, previous)) {
          return crossing;
        }
      }
    }
    return std::nullopt;
  }

  ExcludedVertices excluded_after(const SolidPath& previous) const {
    if (previous.is_vertex()) {
      return {previous.vertex};
    }
    if (previous.is_edge()) {
      const std::array<index_t, 2> vertices = edge_vertices(previous);
      return {vertices[0], vertices[1]};
    }
    return {};
  }

  std::array<index_t, 2> edge_vertices(const SolidPath& edge) const {
    return solid_.polyhedron_facet_edge_vertices({edge.facet, edge.get_edge_index()});
  }

  bool is_among(const SolidPath& crossing, absl::Span<const SolidPath> crossings) const {
    for (const SolidPath& other : crossings) {
      if (crossing.are_same_paths(solid_, other)) {
        return true;
      }
    }
    return false;
  }

  // Where the triangle crosses the border facet next, coming from the `from` vertices (one
  // vertex, or the two vertices of a crossed edge) and never onto an `excluded` vertex: a facet
  // corner on the triangle, or a point strictly inside an edge opposite a `from` vertex.
  std::optional<SolidPath> next_border_crossing(const PolyhedronFacet& facet,
                                                absl::Span<const index_t> from,
                                                absl::Span<const index_t> excluded) const {
    if (!solid_.is_polyhedron_facet_on_border(facet)) {
      return std::nullopt;
    }
    const PolyhedronFacetVertices corners = solid_.polyhedron_facet_vertices(facet);
    for (const index_t v : from) {
      if (!contains(corners, v)) {
        return std::nullopt;
      }
    }
    if (lies_on_triangle(corners)) {
      return std::nullopt;
    }
    std::array<bool, 3> candidate_edges{false, false, false};
    for (local_index_t k = 0; k < 3; ++k) {
      const index_t corner = corners[k];
      if (contains(from, corner)) {
        candidate_edges[(k + 1) % 3] = true;
        continue;
      }
      if (contains(excluded, corner)) {
        continue;
      }
      if (is_end_vertex(corner)) {
        return SolidPath{corner};
      }
      if (!is_on_triangle(corner)) {
        continue;
      }
      if (from.size() == 1 && does_plane_cut_through_edge({from[0], corner}, facet)) {
        continue;
      }
      // The begin vertex is only reached again when it also ends the path (caught above).
      if (corner == begin_) {
        continue;
      }
      return SolidPath{corner};
    }
    for (local_index_t e = 0; e < 3; ++e) {
      if (!candidate_edges[e]) {
        continue;
      }
      const index_t v0 = corners[e];
      const index_t v1 = corners[(e + 1) % 3];
      if (contains(excluded, v0) && contains(excluded, v1)) {
        continue;
      }
      if (segment_position(v0, v1) == POSITION::inside) {
        return SolidPath{solid_, facet, SolidPath::EDGE_POSITION[e]};
      }
    }
    return std::nullopt;
  }

  // A border facet whose three corners are on the triangle lies in it: the walk never
  // crosses it.
  bool lies_on_triangle(const PolyhedronFacetVertices& corners) const {
    for (const index_t corner : corners) {
      if (point_triangle_distance(solid_.point(corner), triangle_) > ON_TRIANGLE_DISTANCE) {
        return false;
      }
    }
    return true;
  }

  // Whether the plane passes through the solid on more than one side of this edge, which lies
  // on the triangle: then the edge runs through the cut, not along the border. Each tetrahedron
  // around the edge whose opposite edge the triangle crosses strictly counts once; a crossing
  // at a vertex of an opposite edge is seen from the two tetrahedra sharing it, so it counts
  // half.
  bool does_plane_cut_through_edge(const std::array<index_t, 2>& edge,
                                   const PolyhedronFacet& facet) const {
    index_t inside_count = 0;
    index_t corner_count = 0;
    for (const index_t polyhedron : solid_.polyhedra_around_edge(edge, facet.polyhedron_id)) {
      const std::array<index_t, 2> opposite = solid_.opposite_edge_vertices(polyhedron, edge);
      const POSITION position = segment_position(opposite[0], opposite[1]);
      if (position == POSITION::inside) {
        ++inside_count;
      } else if (position == POSITION::vertex0 || position == POSITION::vertex1) {
        ++corner_count;
      }
    }
    return inside_count + corner_count / 2 > 1;
  }

  // Tells when a path under construction has started to go round: the last crossing closes a
  // cycle that the crossings before it repeat, or the last two crossings already followed each
  // other earlier (from there on the walk can only repeat itself).
  class RepetitionGuard {
   public:
    explicit RepetitionGuard(const TetrahedralSolid<3>& solid) : solid_(solid) {}

    void add_first(const SolidPath& first) { last_index_[key(first)] = 0; }

    // Records path.back() (path holds at least two crossings); true when the walk repeats.
    bool add(absl::Span<const SolidPath> path) {
      const index_t last = static_cast<index_t>(path.size() - 1);
      const CrossingKey last_key = key(path[last]);
      const CrossingKey before_key = key(path[last - 1]);
      const bool repeated_pair = !pairs_.insert({before_key, last_key}).second;
      const auto earlier = last_index_.find(last_key);
      const bool cycle = earlier != last_index_.end() && closes_cycle(path, earlier->second);
      last_index_[last_key] = last;
      return repeated_pair || cycle;
    }

   private:
    // The last crossing equals the one at `k`, in the second half of the path: a cycle when
    // the gap is one step or when the crossings before both agree over the gap.
    bool closes_cycle(absl::Span<const SolidPath> path, index_t k) const {
      const index_t last = static_cast<index_t>(path.size() - 1);
      if (2 * k < last) {
        return false;
      }
      const index_t gap = last - k;
      for (index_t j = 1; j < gap; ++j) {
        if (key(path[k - j]) != key(path[last - j])) {
          return false;
        }
      }
      return true;
    }

    CrossingKey key(const SolidPath& crossing) const {
      if (crossing.is_vertex()) {
        return {crossing.vertex, NO_ID};
      }
      std::array<index_t, 2> vertices =
          solid_.polyhedron_facet_edge_vertices({crossing.facet, crossing.get_edge_index()});
      if (vertices[1] < vertices[0]) {
        std::swap(vertices[0], vertices[1]);
      }
      return vertices;
    }

    const TetrahedralSolid<3>& solid_;
    absl::flat_hash_map<CrossingKey, index_t> last_index_;
    absl::flat_hash_set<std::pair<CrossingKey, CrossingKey>> pairs_;
  };

  const TetrahedralSolid<3>& solid_;
  index_t begin_;
  std::vector<index_t> end_vertices_;
  OwnerTriangle<3> triangle_;
};

SolidBorderPathFinder::SolidBorderPathFinder(const TetrahedralSolid<3>& solid, index_t begin,
                                             absl::Span<const index_t> end_vertices,
                                             const Triangle<3>& triangle)
    : impl_(std::make_unique<Impl>(solid, begin, end_vertices, triangle)) {}

SolidBorderPathFinder::SolidBorderPathFinder(SolidBorderPathFinder&&) noexcept = default;
SolidBorderPathFinder& SolidBorderPathFinder::operator=(SolidBorderPathFinder&&) noexcept =
    default;
SolidBorderPathFinder::~SolidBorderPathFinder() = default;

std::vector<std::vector<SolidPath>> SolidBorderPathFinder::find_paths() const {
  return impl_ ? impl_->find_paths() : std::vector<std::vector<SolidPath>>{};
}

}  // namespace talvo
