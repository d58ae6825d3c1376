// The prepare stage of a patch cut: every crossing edge is split where it meets the macro
// triangle, so that the patch passes only through mesh vertices.
#include <deque>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "cut_along_patch_internal.h"
#include "patch_cut_loops.h"
#include "patch_split_point.h"
#include "talvo/geometry/distances.h"
#include "talvo/geometry/intersections.h"
#include "talvo/modifier_common/save_tetrahedra.h"
#include "talvo/modifier_solid/validity.h"

namespace talvo::internal {
namespace {

// Rewrites one-to-one mappings as mappings with a list of sources, each holding a single source
// here: old 4, new 9 becomes {9, {4}}. The facet and edge lists of the cut need that form.
template <typename Mappings>
void append_multi(std::vector<MultiMapping<index_t>>& target, const Mappings& mappings) {
  for (const Mapping<index_t>& mapping : mappings) {
    target.push_back({mapping.new_element, {mapping.old_element}});
  }
}

}  // namespace

// Appends the mappings of one split as they are, without composing them. An element created by one
// split and replaced by a later one therefore appears in both records until the lists are composed
// at the end of the cut.
void CutAlongFacet::record_split(const SplitEdgeInfo& split) {
  CutAlongPatchInfo& info = state_.info();
  state_.exception.split_vertices.push_back(split.vertex);
  info.tetrahedra.insert(info.tetrahedra.end(), split.first_tetrahedra.begin(),
                         split.first_tetrahedra.end());
  info.tetrahedra.insert(info.tetrahedra.end(), split.second_tetrahedra.begin(),
                         split.second_tetrahedra.end());
  append_multi(info.facets, split.first_facets);
  append_multi(info.facets, split.second_facets);
  append_multi(info.facets, split.middle_facets);
  append_multi(info.edges, split.first_edges);
  append_multi(info.edges, split.second_edges);
  append_multi(info.edges, split.middle_edges);
}

// The mesh changes only at the last step: the settled, refused and throwing exits all come before
// split_edge. The edge must be named through an active tetrahedron, which process_prepare ensures
// before calling.
CutAlongFacet::Outcome CutAlongFacet::prepare(const PolyhedronFacetEdge& edge,
                                              Point<3>& refused_point) {
  const TetrahedralSolid<3>& solid = state_.solid;
  const std::array<index_t, 2> vertices = solid.polyhedron_facet_edge_vertices(edge);
  const Segment<3> segment{state_.point(vertices[0]), state_.point(vertices[1])};
  const PatchSplitPoint split_point = patch_split_point(
      segment_triangle_intersection(segment, state_.macro), segment, state_.macro);
  switch (split_point.kind) {
    case PatchSplitPoint::Kind::skip:
      return Outcome::settled;
    case PatchSplitPoint::Kind::incorrect:
      throw PatchCutStop{"Intersection of a crossing edge could not be computed"};
    case PatchSplitPoint::Kind::parallel_outside: {
      const index_t tetrahedron = edge.polyhedron_facet.polyhedron_id;
      detail::save_tetrahedra(solid, {&tetrahedron, 1}, "");
      throw PatchCutStop{"Crossing edge parallel to the patch but off it"};
    }
    case PatchSplitPoint::Kind::split:
      break;
  }
  const Point<3>& point = split_point.point;
  // The plane is met at an end of the edge, so a split would put a new vertex on an existing one
  // and create an edge of no length.
  if (point.inexact_equal(segment.vertex(0)) || point.inexact_equal(segment.vertex(1))) {
    return Outcome::settled;
  }
  if (!is_split_edge_valid(solid, edge, point)) {
    refused_point = point;
    return Outcome::refused;
  }
  record_split(state_.modifier.split_edge(edge, point));
  return Outcome::split;
}

// Each attempt ends as progress, dropped or refused, and only refused crossings are tried again,
// since splits made in between change the tetrahedra around them.
void CutAlongPatch::process_prepare(std::deque<CrossingEdge> queue) {
  const TetrahedralSolid<3>& solid = state_.solid;
  absl::flat_hash_set<index_t> front_vertices;
  for (const FrontCycle& front : state_.fronts) {
    front_vertices.insert(front.vertices().begin(), front.vertices().end());
  }
  // A vertex within the tolerance of the macro triangle already is a patch vertex (the process
  // stage takes it as one): splitting its edges would only add vertices a hair away from it,
  // joined to it by sliver facets tilted out of the plane.
  const auto on_patch = [&](index_t vertex) {
    return point_triangle_distance(state_.point(vertex), state_.macro) <= GLOBAL_EPSILON;
  };
  CutAlongFacet cutter{state_};
  // Keyed by sorted pair, so {7, 3} and {3, 7} share one entry.
  absl::flat_hash_set<VertexPair> settled;
  const auto try_split = [&](CrossingEdge& crossing) {
    const auto [a, b] = crossing.vertices;
    if (!state_.modifier.is_tetrahedron_active(crossing.edge.polyhedron_facet.polyhedron_id)) {
      // An earlier split replaced its tetrahedron: the edge lives on in another one.
      const std::optional<PolyhedronFacetEdge> current =
          solid.polyhedron_facet_edge_from_vertices({a, b});
      if (!current) {
        return Attempt::dropped;
      }
      // Written back into the crossing because prepare, and the failure record if the split stays
      // refused, both use this handle.
      crossing.edge = *current;
    }
    // An edge with an end on a front or on the patch already meets it at a mesh vertex. The
    // lookups come first, so the distance is computed only when they find nothing.
    if (settled.contains(sorted_pair(a, b)) || front_vertices.contains(a) ||
        front_vertices.contains(b) || on_patch(a) || on_patch(b)) {
      return Attempt::dropped;
    }
    switch (cutter.prepare(crossing.edge, crossing.refused_point)) {
      case CutAlongFacet::Outcome::split:
        settled.insert(sorted_pair(a, b));
        return Attempt::progress;
      case CutAlongFacet::Outcome::settled:
        settled.insert(sorted_pair(a, b));
        return Attempt::dropped;
      // Not added to the settled pairs, otherwise the next attempt would be dropped instead of
      // retried.
      case CutAlongFacet::Outcome::refused:
        break;
    }
    return Attempt::refused;
  };
  const std::deque<CrossingEdge> refused = retry_until_no_progress(std::move(queue), try_split);
  // The splits that succeeded stay in the mesh and in the records; only the leftovers are listed
  // as failures, each with its last refused point.
  if (!refused.empty()) {
    for (const CrossingEdge& crossing : refused) {
      state_.exception.edge_split_failures.push_back({crossing.refused_point, crossing.edge});
    }
    throw PatchCutStop{"Refused edge splits"};
  }
}

}  // namespace talvo::internal
