/*
 * Walks through the tetrahedra along the straight segment between two vertices and lists the
 * facets, edges and vertices it crosses. find_path starts at the begin vertex, takes the first
 * crossing on a surrounding facet and hands the list to find_next_paths, which extends it until
 * the end vertex is reached or the walk fails. From a facet the walk steps into the tetrahedron on
 * the other side. From an edge or vertex it searches all tetrahedra around that element and uses
 * the previous crossing to avoid turning back. The segment refers to points of the solid, which
 * must therefore outlive the finder.
 */
#include "talvo/cutter_solid/solid_path_finder.h"

#include <any>

#include <absl/strings/str_cat.h>

#include "talvo/basic/tetrahedron_conventions.h"
#include "talvo/cutter_solid/cutter_solid_exception.h"
#include "talvo/geometry/predicates.h"

namespace talvo {
namespace {

// A crossing the walk can continue from. `parallel` (the segment runs in the facet's plane) has
// no kind a walk could continue from, so it is a miss like `outside`.
bool is_crossing(POSITION triangle_position) {
  return triangle_position != POSITION::outside && triangle_position != POSITION::parallel;
}

}  // namespace

namespace {

// Checked before the segment refers to the two points.
const Point<3>& vertex_point(const TetrahedralSolid<3>& solid, index_t vertex) {
  if (vertex >= solid.nb_vertices()) {
    throw TalvoCommonCutterSolidException(
        {}, ExceptionType::data,
        absl::StrCat("[SolidPathFinder] Given vertex ", vertex, " does not exist"));
  }
  return solid.point(vertex);
}

}  // namespace

SolidPathFinder::SolidPathFinder(const TetrahedralSolid<3>& solid, index_t begin, index_t end)
    : solid_(solid),
      begin_(begin),
      end_(end),
      segment_(vertex_point(solid, begin), vertex_point(solid, end)) {}

// The list starts with the begin vertex and, on success, finishes with the end vertex; equal
// vertices give a single entry. A walk that gets stuck or meets a border facet gives nullopt, and
// its partial list is dropped.
std::optional<std::vector<SolidPath>> SolidPathFinder::find_path() const {
  std::vector<SolidPath> paths{SolidPath{begin_}};
  if (begin_ == end_) {
    return paths;
  }
  const PolyhedraAroundVertex around = solid_.polyhedra_around_vertex(begin_);
  for (const PolyhedronVertex& polyhedron_vertex : around) {
    for (local_index_t v = 0; v < 4; ++v) {
      // When a mesh edge already joins the two vertices, the path is just that pair and no
      // geometric test is needed.
      if (v != polyhedron_vertex.vertex_id &&
          solid_.polyhedron_vertex({polyhedron_vertex.polyhedron_id, v}) == end_) {
        paths.emplace_back(end_);
        return paths;
      }
    }
  }
  if (around.empty()) {
    throw TalvoCommonCutterSolidException(
        std::any{solid_.point(begin_)}, ExceptionType::data,
        "[SolidPathFinder::between_two_points] No tetrahedron around begin vertex");
  }
  std::optional<SolidPath> first = first_crossing_around(around);
  if (!first) {
    return std::nullopt;
  }
  paths.push_back(*first);
  // The walk needs two entries, a previous and a current one; here they are the begin vertex and
  // the first crossing.
  if (!find_next_paths(paths)) {
    return std::nullopt;
  }
  return paths;
}

// Unlike find_path, this gives nullopt rather than throwing when no tetrahedron surrounds the
// begin vertex.
std::optional<SolidPath> SolidPathFinder::find_first_path() const { return find_next_path(begin_); }

std::optional<SolidPath> SolidPathFinder::find_next_path(index_t vertex) const {
  return first_crossing_around(solid_.polyhedra_around_vertex(vertex));
}

// Only the facet opposite the vertex is tested in each tetrahedron, since the other three contain
// the vertex and would be hit at the vertex itself. The first hit in the order of `around` wins.
// The whole segment is tested, so from a vertex in its middle the hit may lie on either side.
std::optional<SolidPath> SolidPathFinder::first_crossing_around(
    const PolyhedraAroundVertex& around) const {
  for (const PolyhedronVertex& polyhedron_vertex : around) {
    std::optional<SolidPath> crossing =
        find_path_intersection_with_facet(opposite_facet(polyhedron_vertex));
    if (crossing) {
      return crossing;
    }
  }
  return std::nullopt;
}

// `facet` is the one the walk entered by, seen from the tetrahedron to cross. The result is a
// facet of that same tetrahedron, so the next step must go to its adjacent facet first.
std::optional<SolidPath> SolidPathFinder::find_next_facet(const PolyhedronFacet& facet) const {
  // The tetrahedron's vertices are read once for its three other facets.
  const PolyhedronVertices vertices = solid_.polyhedron_vertices(facet.polyhedron_id);
  for (local_index_t f = 0; f < 4; ++f) {
    // Skipping the entry facet keeps the walk from going back: entering by facet 1 tests 0, 2 and
    // 3.
    if (f == facet.facet_id) {
      continue;
    }
    // The corners must be in facet-local order, because SolidPath uses the position found on this
    // triangle as an index into the facet's vertices.
    const std::array<local_index_t, 3>& corners = TETRAHEDRON_FACET_VERTICES[f];
    const Triangle<3> triangle{solid_.point(vertices[corners[0]]),
                               solid_.point(vertices[corners[1]]),
                               solid_.point(vertices[corners[2]])};
    const POSITION position = segment_triangle_intersection_detection(segment_, triangle).second;
    if (is_crossing(position)) {
      return SolidPath{solid_, {facet.polyhedron_id, f}, position};
    }
  }
  return std::nullopt;
}

std::optional<SolidPath> SolidPathFinder::find_path_intersection_with_facet(
    const PolyhedronFacet& facet) const {
  const POSITION position =
      segment_triangle_intersection_detection(segment_, facet_triangle(facet)).second;
  if (!is_crossing(position)) {
    return std::nullopt;
  }
  return SolidPath{solid_, facet, position};
}

// Extends `paths` in place and returns true once the end vertex is its last entry. At least two
// entries are required, as the one before last is read before the loop.
bool SolidPathFinder::find_next_paths(std::vector<SolidPath>& paths) const {
  const auto leaves_solid = [this](const SolidPath& path) {
    return path.is_facet() && solid_.is_polyhedron_facet_on_border(path.facet);
  };
  // The first crossing can already be on the border, and the loop relies on every facet it sees
  // having a neighbour.
  if (leaves_solid(paths.back())) {
    return false;
  }
  // Each step crosses at least one tetrahedron or vertex, so a walk on a valid mesh ends well
  // before this; on inverted or flat tetrahedra the exact tests may send it back and forth.
  const std::size_t max_steps =
      static_cast<std::size_t>(solid_.nb_polyhedra()) + solid_.nb_vertices();
  // One pair of copies for the whole walk, overwritten at each step: allocating them per step
  // would cost two heap allocations per crossing.
  PreviousPaths previous_paths{std::make_unique<SolidPath>(paths[paths.size() - 2]),
                               std::make_unique<SolidPath>(paths.back())};
  // The bound is inclusive: 6 tetrahedra and 8 vertices allow 15 rounds.
  for (std::size_t step = 0; step <= max_steps; ++step) {
    std::optional<SolidPath> next;
    if (paths.back().is_facet()) {
      // The stop test and the step both go through the facet's other side: match it once.
      // An inner facet here: border facets ended the walk above.
      const PolyhedronFacet across = solid_.polyhedron_adjacent_facet(paths.back().facet).value();
      // The tetrahedron behind the facet has the end vertex as its remaining corner, so the walk
      // finishes inside it.
      if (solid_.polyhedron_vertex(opposite_vertex(across)) == end_) {
        paths.emplace_back(end_);
        return true;
      }
      next = find_next_facet(across);
    } else {
      if (stop_propagation(paths.back())) {
        if (paths.back().vertex != end_) {
          paths.emplace_back(end_);
        }
        return true;
      }
      *previous_paths.previous = paths[paths.size() - 2];
      *previous_paths.current = paths.back();
      // Facet steps do not update the two copies, so they must be refreshed just before this call.
      next = next_intersection(previous_paths);
    }
    if (!next) {
      return false;
    }
    paths.push_back(*next);
    if (leaves_solid(paths.back())) {
      return false;
    }
  }
  // Running out of steps counts as a failed walk.
  return false;
}

// Continues from whichever kind of element the current crossing is. A border facet gives nullopt
// here, and `previous` matters only for vertices and edges, as a facet step excludes its entry
// facet by itself.
std::optional<SolidPath> SolidPathFinder::next_intersection(const PreviousPaths& paths) const {
  const SolidPath& current = *paths.current;
  if (current.is_facet()) {
    const std::optional<PolyhedronFacet> across = solid_.polyhedron_adjacent_facet(current.facet);
    if (!across) {
      return std::nullopt;
    }
    return find_next_facet(*across);
  }
  if (current.is_vertex()) {
    return next_from_vertex(current.vertex, *paths.previous);
  }
  if (current.is_edge()) {
    return next_from_edge(current, *paths.previous);
  }
  return std::nullopt;
}

// The facet the walk came through can also be opposite this vertex, and the segment still crosses
// it. Comparing with `previous` rejects it even when it is found from its other tetrahedron.
std::optional<SolidPath> SolidPathFinder::next_from_vertex(index_t vertex,
                                                           const SolidPath& previous) const {
  for (const PolyhedronVertex& polyhedron_vertex : solid_.polyhedra_around_vertex(vertex)) {
    const PolyhedronFacet facet = opposite_facet(polyhedron_vertex);
    std::optional<SolidPath> candidate = find_path_intersection_with_facet(facet);
    if (candidate && !candidate->are_same_paths(solid_, previous)) {
      return candidate;
    }
  }
  return std::nullopt;
}

std::optional<SolidPath> SolidPathFinder::next_from_edge(const SolidPath& edge,
                                                         const SolidPath& previous) const {
  // The edge is turned into its two mesh vertices because the search covers all tetrahedra around
  // it, not just the one holding `edge.facet`.
  const std::array<index_t, 2> vertices =
      solid_.polyhedron_facet_edge_vertices({edge.facet, edge.get_edge_index()});
  for (const index_t polyhedron : solid_.polyhedra_around_edge(vertices)) {
    for (const PolyhedronFacet& facet : solid_.opposite_edge_incident_facets(polyhedron, vertices)) {
      std::optional<SolidPath> candidate = find_path_intersection_with_facet(facet);
      if (candidate && !candidate->are_same_paths(solid_, previous)) {
        return candidate;
      }
    }
  }
  return std::nullopt;
}

// A facet stops the walk when the vertex beyond it is the end vertex, so it must not be on the
// border. An edge never does: the walk has to continue to a vertex or facet first.
bool SolidPathFinder::stop_propagation(const SolidPath& path) const {
  if (path.is_vertex()) {
    return path.vertex == end_;
  }
  if (path.is_edge()) {
    return false;
  }
  return solid_.polyhedron_vertex(adjacent_opposite_vertex(path.facet)) == end_;
}

Triangle<3> SolidPathFinder::facet_triangle(const PolyhedronFacet& facet) const {
  // The facet's vertices in facet-local order, as polyhedron_facet_vertex reads them.
  return solid_.triangle(facet);
}

// Facet i of a tetrahedron is the one facing its vertex i, so the local index carries over
// unchanged: vertex 2 gives facet 2. opposite_vertex is the inverse.
PolyhedronFacet SolidPathFinder::opposite_facet(const PolyhedronVertex& vertex) const {
  return {vertex.polyhedron_id, vertex.vertex_id};
}

PolyhedronVertex SolidPathFinder::opposite_vertex(const PolyhedronFacet& facet) const {
  return {facet.polyhedron_id, facet.facet_id};
}

// Requires an inner facet; on a border facet value() throws std::bad_optional_access.
PolyhedronVertex SolidPathFinder::adjacent_opposite_vertex(const PolyhedronFacet& facet) const {
  return opposite_vertex(solid_.polyhedron_adjacent_facet(facet).value());
}

}  // namespace talvo
