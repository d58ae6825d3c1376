// The driver of a patch cut: argument checks, the process stage that advances the fronts one
// mesh facet at a time, and the finalisation that every outcome goes through.
#include "talvo/cutter_solid/cut_along_patch.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include <absl/strings/str_cat.h>

#include "cut_along_patch_internal.h"
#include "mapping_composition.h"
#include "patch_cut_loops.h"
#include "talvo/geometry/distances.h"
#include "talvo/geometry/measures.h"
#include "talvo/geometry/predicates.h"
#include "talvo/modifier_common/vertex_mappings.h"
#include "talvo/modifier_solid/validity.h"

namespace talvo {

CutPatchException::CutPatchException()
    : TalvoCommonCutterSolidException(nullptr, ExceptionType::internal,
                                      "Invalid cut to do in cut_along_patch") {}

CutPatchException::~CutPatchException() noexcept = default;

namespace internal {
namespace {

TalvoCommonCutterSolidException data_error(const PatchCutState& state, std::string message) {
  return {state.macro_barycenter(), ExceptionType::data, std::move(message)};
}

// Twice the area over the longest side: the height of the triangle.
bool is_flat(const Triangle<3>& triangle) {
  // The height is measured over the longest side because that is the smallest height of the
  // triangle. Corners (0,0), (4,0), (1,3) have area 6 and longest side about 4.24, so the height
  // is about 2.83. A zero longest side is tested first: it would otherwise give 0/0, a NaN that
  // compares false and lets a triangle shrunk to a point pass as not flat.
  double longest = 0;
  for (local_index_t i = 0; i < 3; ++i) {
    longest = std::max(longest,
                       point_point_distance(triangle.vertex(i), triangle.vertex((i + 1) % 3)));
  }
  return longest == 0 || 2 * triangle_area(triangle) / longest <= GLOBAL_EPSILON;
}

// Signed area of the front projected along `axis` (positive when it turns counter-clockwise).
double projected_area(const PatchCutState& state, const FrontCycle& front) {
  // The two kept axes follow `axis` cyclically (axis 1 keeps 2 then 0), so the turning sense is
  // the same whichever axis is dropped. With axis 2, the square (0,0), (1,0), (1,1), (0,1) sums 0
  // + 1 + 1 + 0 = 2 and gives area 1; run backwards it gives -1.
  const local_index_t u = (state.axis + 1) % 3;
  const local_index_t v = (state.axis + 2) % 3;
  double twice_area = 0;
  const absl::Span<const index_t> vertices = front.vertices();
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const Point<3>& p = state.point(vertices[i]);
    const Point<3>& q = state.point(vertices[(i + 1) % vertices.size()]);
    twice_area += p.value(u) * q.value(v) - q.value(u) * p.value(v);
  }
  return twice_area / 2;
}

}  // namespace

// Checks the arguments while the mesh is still untouched; run() calls it outside its try block, so
// these errors reach the caller as thrown, without finalise().
void FindAndCutAlongPatchImpl::validate() const {
  const TetrahedralSolid<3>& solid = state_.solid;
  if (state_.fronts.empty()) {
    throw data_error(state_,
                     "[FindAndCutAlongPatchImpl] Given boundary edges do not define a patch with "
                     "an inside");
  }
  if (!solid.are_facets_enabled() || !solid.are_edges_enabled()) {
    throw data_error(state_,
                     "[FindAndCutAlongPatchImpl] The solid's facets and edges must be enabled");
  }
  for (std::size_t f = 0; f < state_.fronts.size(); ++f) {
    const absl::Span<const index_t> vertices = state_.fronts[f].vertices();
    // A front this short bounds nothing and is not an error: advance_front() drops it when its
    // turn comes.
    if (vertices.size() < 3) {
      continue;
    }
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      const index_t vertex = vertices[i];
      // The range test must stay first, since it keeps an out-of-range index away from the
      // isolation test and from the point lookup below.
      if (vertex >= solid.nb_vertices() || solid.is_vertex_isolated(vertex)) {
        throw data_error(state_, absl::StrCat("[FindAndCutAlongPatchImpl] Front ", f,
                                              " holds vertex ", vertex,
                                              ", which is not a vertex of the solid"));
      }
      // The distance is to the triangle itself, not to its plane, so a vertex in the plane but
      // beyond the triangle's sides is refused too.
      if (point_triangle_distance(state_.point(vertex), state_.macro) > GLOBAL_EPSILON) {
        throw data_error(state_, absl::StrCat("[FindAndCutAlongPatchImpl] Front ", f,
                                              " holds vertex ", vertex,
                                              ", which is off the MacroTriangle"));
      }
    }
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      const index_t a = vertices[i];
      const index_t b = vertices[(i + 1) % vertices.size()];
      // The front has to run along mesh edges, closing edge included, because choose_apex() finds
      // its candidates in the tetrahedra around a front edge.
      if (!solid.polyhedron_around_edge({a, b})) {
        throw data_error(state_, absl::StrCat("[FindAndCutAlongPatchImpl] Front ", f,
                                              " joins vertices ", a, " and ", b,
                                              ", which no mesh edge joins"));
      }
    }
  }
}

// REQUIRES: get_forward_sign() has run, since the test reads backward_side. Front 0 is taken as
// the outer front, and each later one with at least 3 vertices as a hole.
void FindAndCutAlongPatchImpl::validate_hole_orientations() const {
  // The lowest corner of the outer front gave the backward side; a hole's signed area must have
  // that sign, so the patch lies forward of every front edge.
  const SIDE outer_side =
      state_.backward_side == SIDE::negative ? SIDE::positive : SIDE::negative;
  for (std::size_t f = 1; f < state_.fronts.size(); ++f) {
    if (state_.fronts[f].size() < 3) {
      continue;
    }
    const double area = projected_area(state_, state_.fronts[f]);
    // A zero area is refused whichever side is the outer one. With a negative backward side the
    // outer sign is positive: a hole of area -2 passes, while 0 and 2 throw.
    const bool runs_like_outer = outer_side == SIDE::positive ? area >= 0 : area <= 0;
    if (runs_like_outer) {
      throw data_error(state_, absl::StrCat("[FindAndCutAlongPatchImpl] Front ", f,
                                            " runs the same way as the outer front: a hole "
                                            "must run the other way"));
    }
  }
}

// A guard that throws instead of answering. The counts are those kept by perform_one_cut(), under
// sorted pairs so that both directions of an edge share one entry. A count of 0 or 1 leaves room
// for one more facet; 2 stops the cut, as another facet would make three on one edge. run()
// catches both exceptions and reports them with the work done so far.
void FindAndCutAlongPatchImpl::edge_already_has_two_facets(index_t x, index_t y) const {
  const auto found = patch_facets_on_edge_.find(sorted_pair(x, y));
  const index_t count = found == patch_facets_on_edge_.end() ? 0 : found->second;
  if (count > 2) {
    throw TalvoCommonCutterSolidException{
        state_.macro_barycenter(), ExceptionType::internal,
        "[FindAndCutAlongPatchImpl::edge_already_has_two_facets] More than two facets found "
        "around edge "};
  }
  if (count == 2) {
    throw PatchCutStop{"A front edge already has two patch facets"};
  }
}

// Picks the third vertex of the next patch facet on the front edge x-y. The passes run from most
// to least wanted: a facet that closes onto the front with clear chords, a new vertex on the
// forward side, a flat facet onto the front, a flat facet to a new vertex, then the exact test for
// crowded fronts. The first pass that finds something decides, so reordering them changes the
// patch. No result makes advance_front() report a stuck front.
std::optional<index_t> FindAndCutAlongPatchImpl::choose_apex(const FrontCycle& front, index_t x,
                                                             index_t y) const {
  const TetrahedralSolid<3>& solid = state_.solid;
  absl::InlinedVector<index_t, 20> apexes;
  // Tetrahedra that share a facet on x-y both list its third vertex, so an apex can occur twice.
  // That is harmless: the passes either take the first match or keep the first of equal areas.
  for (const index_t tetrahedron : solid.polyhedra_around_edge({x, y})) {
    const index_t before = static_cast<index_t>(apexes.size());
    for (const index_t vertex : solid.polyhedron_vertices(tetrahedron)) {
      if (vertex != x && vertex != y) {
        apexes.push_back(vertex);
      }
    }
    // A tetrahedron on the edge has exactly two vertices besides x and y; another count means that
    // it does not hold both ends.
    if (apexes.size() != before + 2) {
      throw TalvoCommonCutterSolidException{nullptr, ExceptionType::internal,
                                            "[get_opposite_edge_vertices] Problem"};
    }
  }
  if (apexes.empty()) {
    throw TalvoCommonCutterSolidException{
        state_.macro_barycenter(), ExceptionType::internal,
        absl::StrCat("[FindAndCutAlongPatchImpl] No mesh edge joins front vertices ", x, " and ",
                     y)};
  }
  const Point<3>& px = state_.point(x);
  const Point<3>& py = state_.point(y);
  const auto is_forward = [&](index_t u) {
    // A zero sign counts as forward. The flat passes further down do without this test, so they
    // can still take an apex that lies slightly on the backward side but within the tolerance of
    // the edge's line.
    return triangle_area_sign(Triangle<3>{px, py, state_.point(u)}, state_.axis) !=
           state_.backward_side;
  };
  const auto on_macro = [&](index_t u) {
    return point_triangle_distance(state_.point(u), state_.macro) <= GLOBAL_EPSILON;
  };
  const auto is_flat_apex = [&](index_t u) {
    return is_flat(Triangle<3>{px, py, state_.point(u)});
  };
  const auto is_free_facet = [&](index_t u) {
    // The three vertices must bound a mesh facet that the patch does not hold yet; otherwise the
    // facet just laid on the other side of x-y could be chosen again. Passes over vertices outside
    // patch_vertices need no such test, because every facet added to the patch has its three
    // vertices in that set.
    const std::optional<index_t> facet = solid.facets().facet_from_vertices({x, y, u});
    return facet && !patch_facet_set_.contains(*facet);
  };
  // No front vertex strictly between `from` and `to` (positions along the front) lies on the
  // chord between them: the new facet side would run along the front.
  const auto chord_is_clear = [&](index_t from, index_t to) {
    // The walk leaves out both ends and wraps around: with 5 vertices, from 4 to 2 tests positions
    // 0 and 1. When `to` directly follows `from` nothing is tested, as the chord is then a front
    // edge itself.
    const index_t size = front.size();
    const Segment<3> chord{state_.point(front.vertex_at_position(from)),
                           state_.point(front.vertex_at_position(to))};
    for (index_t position = (from + 1) % size; position != to; position = (position + 1) % size) {
      if (point_segment_distance(state_.point(front.vertex_at_position(position)), chord) <=
          GLOBAL_EPSILON) {
        return false;
      }
    }
    return true;
  };
  const index_t x_position = front.current();
  const index_t y_position = (x_position + 1) % front.size();

  // Among the apexes in the front that `accepts`, the one whose facet has the largest area.
  const auto largest_closing_apex = [&](auto&& accepts) -> std::optional<index_t> {
    std::optional<index_t> best;
    // Starting below zero lets a facet of zero area win when it is the sole candidate.
    double best_area = -1;
    for (const index_t u : apexes) {
      if (!state_.patch_vertices.contains(u)) {
        continue;
      }
      const std::optional<index_t> u_position = front.position_in_cycle(u);
      if (!u_position || !is_free_facet(u) || !is_forward(u) || !accepts(u, *u_position)) {
        continue;
      }
      const double area = triangle_area(Triangle<3>{state_.point(u), px, py});
      if (area > best_area) {
        best = u;
        best_area = area;
      }
    }
    return best;
  };

  // Both loops left by the cut are tested, from y to the apex and from the apex to x, since each
  // gets one of the new facet's sides as its closing edge.
  if (const std::optional<index_t> closing =
          largest_closing_apex([&](index_t, index_t u_position) {
            return chord_is_clear(y_position, u_position) &&
                   chord_is_clear(u_position, x_position);
          })) {
    return closing;
  }
  for (const index_t u : apexes) {
    if (!state_.patch_vertices.contains(u) && on_macro(u) && is_forward(u)) {
      return u;
    }
  }
  for (const index_t u : apexes) {
    if (state_.patch_vertices.contains(u) && front.is_in_cycle(u) && is_free_facet(u) &&
        on_macro(u) && is_flat_apex(u)) {
      return u;
    }
  }
  for (const index_t u : apexes) {
    if (!state_.patch_vertices.contains(u) && on_macro(u) && is_flat_apex(u)) {
      return u;
    }
  }
  // Last resort, for fronts whose vertices crowd within the tolerance of one another (a split
  // point a hair from a side vertex, side vertices a few tolerances apart, split points packed
  // around a vertex just beyond the tolerance off the plane): the chord test then finds a
  // neighbour of the apex on the chord and refuses the only facet the mesh offers. That facet
  // is sound when every front vertex near its new sides lies strictly on the patch side of
  // them, an exact test: the loops the cut leaves then keep their turning sense there.
  const auto passed_vertices_inside = [&](index_t from, index_t to, const Point<3>& start,
                                          const Point<3>& end) {
    const Segment<3> chord{start, end};
    const index_t size = front.size();
    for (index_t position = (from + 1) % size; position != to; position = (position + 1) % size) {
      const Point<3>& passed = state_.point(front.vertex_at_position(position));
      // A vertex farther away than the tolerance is not one that made the chord test fail, so it
      // does not count against the facet.
      if (point_segment_distance(passed, chord) > GLOBAL_EPSILON) {
        continue;
      }
      const SIDE side = triangle_area_sign(Triangle<3>{start, end, passed}, state_.axis);
      if (side == SIDE::zero || side == state_.backward_side) {
        return false;
      }
    }
    return true;
  };
  return largest_closing_apex([&](index_t u, index_t u_position) {
    // The loop from y to u closes with the side u -> y, the one from u to x with x -> u.
    const Point<3>& pu = state_.point(u);
    return on_macro(u) && passed_vertices_inside(y_position, u_position, pu, py) &&
           passed_vertices_inside(u_position, x_position, px, pu);
  });
}

// Called once w stands between x and y in the last front. If another front runs w, x, a, b, this
// one becomes x, a, b, w, y; if it runs y, w, c, d, this one becomes x, w, c, d, y. The edge
// shared with the other front disappears from the boundary, because it then has patch on both
// sides. A front that shares w but neither x nor y stays separate.
void FindAndCutAlongPatchImpl::merge_touched_fronts(index_t x, index_t y, index_t w) {
  FrontCycle& front = state_.fronts.back();
  // Another front through w becomes part of this one where the new facet joins them: its
  // vertices between the shared one and w, in its own order (both fronts run with the patch on
  // the same side, so the merged front keeps that side).
  for (std::size_t g = 0; g + 1 < state_.fronts.size();) {
    FrontCycle& other = state_.fronts[g];
    const std::optional<index_t> w_position = other.position_in_cycle(w);
    const std::optional<index_t> x_position = other.position_in_cycle(x);
    const std::optional<index_t> y_position = other.position_in_cycle(y);
    if (other.id() == front.id() || !w_position || (!x_position && !y_position)) {
      ++g;
      continue;
    }
    const index_t size = other.size();
    if (x_position) {
      // The other front ran w -> x: x continues along it up to w.
      for (index_t p = (*x_position + 1) % size; p != *w_position; p = (p + 1) % size) {
        front.insert_before(w, other.vertex_at_position(p));
      }
    } else {
      // The other front ran y -> w: w continues along it up to y.
      for (index_t p = (*w_position + 1) % size; p != *y_position; p = (p + 1) % size) {
        front.insert_before(y, other.vertex_at_position(p));
      }
    }
    state_.fronts.erase(state_.fronts.begin() + static_cast<std::ptrdiff_t>(g));
  }
}

// Records the facet x, y, w in the patch and moves the last front over it. The mesh itself is not
// changed here. REQUIRES: x and y are the current edge of the last front, and the three vertices
// bound a mesh facet.
void FindAndCutAlongPatchImpl::perform_one_cut(index_t x, index_t y, const SolidPatch& patch_point) {
  if (!patch_point.is_vertex()) {
    throw TalvoCommonCutterSolidException{
        nullptr, ExceptionType::internal,
        "[perform_one_cut] Should not perform edge cut at process step"};
  }
  const index_t w = patch_point.vertex;
  // A vertex can be the apex of several facets, but its identity mapping is recorded once.
  if (apex_entries_.insert(w).second) {
    state_.info().vertices.push_back({w, {w}});
  }
  state_.patch_vertices.insert(w);
  // Without such a facet value() throws std::bad_optional_access, which run() turns into a
  // reported stop.
  const index_t facet = state_.solid.facets().facet_from_vertices({x, y, w}).value();
  state_.patch_facets.push_back(facet);
  patch_facet_set_.insert(facet);
  for (const VertexPair& side : {sorted_pair(x, y), sorted_pair(y, w), sorted_pair(w, x)}) {
    ++patch_facets_on_edge_[side];
  }

  FrontCycle& front = state_.fronts.back();
  // This case comes first because in a front of three vertices w is the neighbour on both sides;
  // the facet fills the front completely and nothing is left to advance.
  if (front.size() == 3 && front.is_in_cycle(w)) {
    state_.fronts.pop_back();
  } else if (w == front.previous()) {
    // The facet covers the corner at x: front p, x, y, q with w = p becomes p, y, q. The next case
    // is its mirror and cuts off y, so w = q gives p, x, q.
    front.remove_vertex(x);
  } else if (w == front.next()) {
    front.remove_vertex(y);
  } else if (front.is_in_cycle(w)) {
    // The front now passes through w twice and is separated there. Front x, y, a, w, b becomes x,
    // w, y, a, w, b, which falls into the loops w, y, a and w, b, x.
    front.insert_after(x, w);
    FrontCycle loop = front.split_cycle(w);
    // Adding a front may move the others in memory, so `front` must not be used after this.
    state_.fronts.push_back(std::move(loop));
  } else {
    front.insert_after(x, w);
    merge_touched_fronts(x, y, w);
  }
}

// Does one step on the last front: drops it, splits it or adds one facet. Returns false just when
// no apex is found. Drops and splits also count towards the cap in process().
bool FindAndCutAlongPatchImpl::advance_front() {
  FrontCycle& front = state_.fronts.back();
  if (front.size() < 3) {
    state_.fronts.pop_back();
    return true;
  }
  // Splitting has to precede the apex search, which works with a single position per vertex. The
  // two parts are then handled by later steps.
  if (const std::optional<index_t> tie = front.tie_vertex()) {
    FrontCycle loop = front.split_cycle(*tie);
    state_.fronts.push_back(std::move(loop));
    return true;
  }
  // choose_apex() tells new vertices from known ones by this set, so the current front must be in
  // it before the search.
  for (const index_t vertex : front.vertices()) {
    state_.patch_vertices.insert(vertex);
  }
  const index_t x = front.vertex0();
  const index_t y = front.vertex1();
  edge_already_has_two_facets(x, y);
  const std::optional<index_t> apex = choose_apex(front, x, y);
  if (!apex) {
    return false;
  }
  perform_one_cut(x, y, SolidPatch{*apex});
  return true;
}

// Treats the fronts as a stack: the last one is advanced until it is gone, including the loops
// split from it, before an earlier one is taken up.
void FindAndCutAlongPatchImpl::process() {
  std::size_t total = 0;
  for (const FrontCycle& front : state_.fronts) {
    total += front.size();
  }
  // The cap is fixed from the sizes at the start: an outer front of 6 vertices and a hole of 4
  // allow 1000 steps, however the fronts grow later.
  const std::size_t limit = 100 * total;
  const auto too_many_steps = [&] {
    const Point<3> barycenter = state_.macro_barycenter();
    return TalvoCommonCutterSolidException{
        barycenter, ExceptionType::internal,
        absl::StrCat("[FindAndCutAlongPatchImpl::process] Too many steps while cutting along "
                     "patch. (",
                     barycenter.string(), ")")};
  };
  const bool closed = run_within_steps(
      limit, [&] { return state_.fronts.empty(); },
      [&] {
        if (!advance_front()) {
          // The flag passes through run() into the exception's front_stuck and tells this stop
          // apart from the others.
          throw PatchCutStop{"Front stuck", true};
        }
      });
  if (!closed) {
    throw too_many_steps();
  }
}

// Collapses the edges shorter than the tolerance on the active facets the cut created. Runs after
// a stopped cut as well, since finalise() calls it for both outcomes.
void FindAndCutAlongPatchImpl::collapse_short_edges() {
  const TetrahedralSolid<3>& solid = state_.solid;
  TetrahedralSolidModifier& modifier = state_.modifier;
  CutAlongPatchInfo& info = state_.info();
  std::deque<VertexPair> queue;
  absl::flat_hash_set<VertexPair> queued;
  for (const MultiMapping<index_t>& facet : info.facets) {
    if (facet.new_element == NO_ID || !modifier.is_facet_active(facet.new_element)) {
      continue;
    }
    const PolyhedronFacetVertices vertices = solid.facets().facet_vertices(facet.new_element);
    for (local_index_t e = 0; e < 3; ++e) {
      // Edges are queued as sorted vertex pairs, so an edge seen from two facets as 3-7 and 7-3 is
      // queued once. Vertices are stored rather than an edge id because a collapse replaces
      // elements, and current_edge() can follow vertices through it.
      const VertexPair pair = sorted_pair(vertices[e], vertices[(e + 1) % 3]);
      if (solid.edge_length(pair) < GLOBAL_EPSILON && queued.insert(pair).second) {
        queue.push_back(pair);
      }
    }
  }
  const auto current_edge = [&](const VertexPair& pair) -> std::optional<index_t> {
    const std::optional<index_t> a = modifier.updated_vertex(pair[0]);
    const std::optional<index_t> b = modifier.updated_vertex(pair[1]);
    // Earlier collapses may have merged the two ends or removed the edge. If 3 and 7 have become
    // 12, the pair 3-7 has no edge left, while 7-9 is looked up as 12-9.
    if (!a || !b || *a == *b || !solid.polyhedron_around_edge({*a, *b})) {
      return std::nullopt;
    }
    return solid.edges().edge_from_vertices({*a, *b});
  };
  // Refused pairs go round again while others collapse: a collapse may make another possible.
  const auto try_collapse = [&](const VertexPair& pair) {
    const std::optional<index_t> edge = current_edge(pair);
    if (!edge) {
      return Attempt::dropped;
    }
    const std::array<index_t, 2> ends = solid.edges().edge_vertices(*edge);
    std::optional<index_t> kept;
    // The collapse goes to one of the two existing ends, the first if valid, so no new position is
    // introduced and the other end is the one that moves.
    if (is_collapse_edge_valid(solid, *edge, static_cast<unsigned char>(0))) {
      kept = ends[0];
    } else if (is_collapse_edge_valid(solid, *edge, static_cast<unsigned char>(1))) {
      kept = ends[1];
    } else {
      return Attempt::refused;
    }
    // Copied before the collapse changes the solid.
    const Point<3> target = solid.point(*kept);
    const CollapseEdgeInfo collapse = modifier.collapse_edge(*edge, target);
    update_vertex_mappings(info.vertices, collapse.vertex);
    info.facets.insert(info.facets.end(), collapse.facets.begin(), collapse.facets.end());
    info.edges.insert(info.edges.end(), collapse.edges.begin(), collapse.edges.end());
    return Attempt::progress;
  };
  for (const VertexPair& pair : retry_until_no_progress(std::move(queue), try_collapse)) {
    // Looked up again because a collapse made after the refusal may have renumbered the ends or
    // removed the edge; what remains is reported instead of failing the cut.
    if (const std::optional<index_t> edge = current_edge(pair)) {
      info.degenerate_edges.push_back(*edge);
    }
  }
}

void FindAndCutAlongPatchImpl::finalise() {
  const TetrahedralSolid<3>& solid = state_.solid;
  TetrahedralSolidModifier& modifier = state_.modifier;
  // Must come first: it adds mappings and deactivates elements, and everything below relies on
  // both.
  collapse_short_edges();
  CutAlongPatchInfo& info = state_.info();
  compose_mappings(info.vertices);
  compose_mappings(info.edges);
  compose_mappings(info.facets);
  // Filtering comes after composing because the chains pass through inactive elements. With 5
  // replaced by 12 and 12 by 20, dropping 12 first would lose the link from 20 back to 5.
  info.facets.erase(std::remove_if(info.facets.begin(), info.facets.end(),
                                   [&](const MultiMapping<index_t>& facet) {
                                     return facet.new_element == NO_ID ||
                                            !modifier.is_facet_active(facet.new_element);
                                   }),
                    info.facets.end());
  compose_mappings(info.tetrahedra);
  info.tetrahedra.erase(std::remove_if(info.tetrahedra.begin(), info.tetrahedra.end(),
                                       [&](const Mapping<index_t>& tetrahedron) {
                                         return !modifier.is_tetrahedron_active(
                                             tetrahedron.new_element);
                                       }),
                        info.tetrahedra.end());
  for (const index_t facet : state_.patch_facets) {
    if (modifier.is_facet_active(facet)) {
      info.patch_facets.push_back({facet, {facet}});
      continue;
    }
    std::array<index_t, 3> vertices{};
    bool mapped = true;
    // The vertices of an inactive facet are still read here, so the solid must not be cleaned
    // before this loop.
    const PolyhedronFacetVertices old_vertices = solid.facets().facet_vertices(facet);
    for (local_index_t i = 0; i < 3; ++i) {
      const std::optional<index_t> vertex = modifier.updated_vertex(old_vertices[i]);
      mapped = mapped && vertex.has_value();
      // NO_ID only fills the slot: the facet is skipped below before the lookup when a vertex has
      // no successor.
      vertices[i] = vertex.value_or(NO_ID);
    }
    if (!mapped) {
      continue;
    }
    // A facet that the collapses replaced is found again by its updated vertices and keeps its old
    // id as origin; when the lookup finds none, it is left out of the result.
    if (const std::optional<index_t> now = solid.facets().facet_from_vertices(vertices)) {
      info.patch_facets.push_back({*now, {facet}});
    }
  }
}

// The order is fixed: validate() makes the front vertices fit to use, the forward sign is needed
// by the hole test, and the crossing edges are gathered before the first change.
CutAlongPatchInfo FindAndCutAlongPatchImpl::run() {
  validate();
  FindAndCutAlongPatch finder{state_};
  finder.get_forward_sign();
  validate_hole_orientations();
  std::deque<CrossingEdge> crossing = finder.find_crossing_edges();
  // From here on the mesh changes: whatever stops the cut is reported with what was done.
  std::optional<PatchCutStop> stop;
  try {
    CutAlongPatch{state_}.process_prepare(std::move(crossing));
    process();
  } catch (PatchCutStop& reason) {
    // Stops and library errors end up in the same form, with the text kept as the reason. An
    // exception of another type leaves run() at once, without finalise().
    stop = std::move(reason);
  } catch (const TalvoCommonCutterSolidException& error) {
    stop = PatchCutStop{error.what()};
  } catch (const std::bad_optional_access& error) {
    stop = PatchCutStop{error.what()};
  }
  // Stands outside the try block, so that a stopped cut gets its mappings composed too; an error
  // raised in here goes straight to the caller.
  finalise();
  if (stop) {
    state_.exception.front_stuck = stop->front_stuck;
    state_.exception.reason = std::move(stop->reason);
    // The exception is moved out of the state, so this object serves a single run.
    throw std::move(state_.exception);
  }
  return state_.info();
}

}  // namespace internal

CutAlongPatchInfo cut_along_patch(const TetrahedralSolid<3>& solid,
                                  TetrahedralSolidModifier& modifier,
                                  std::vector<FrontCycle> cycles, const Triangle<3>& triangle) {
  return internal::FindAndCutAlongPatchImpl{solid, modifier, std::move(cycles), triangle}.run();
}

}  // namespace talvo
