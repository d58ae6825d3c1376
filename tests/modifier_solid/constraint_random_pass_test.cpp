// Randomised constrained passes on the L-shaped solid (its border: axis-aligned faces and the
// reflex crease x = y = 0.5), with fixed seeds. Every candidate operation is asked to the
// constraint predicates and to the validity checks; the allowed ones are applied through the
// constraint modifier. After each one the mesh must be consistent and no constraint broken:
// - immuable vertices still exist, through the vertex mapping, at their exact position;
// - immuable edges are still edges of active tetrahedra;
// - no forbidden edge or facet exists among the active tetrahedra, and the forbidden sets still
//   hold every entry the pass expects them to (initial ones, those the operations added, minus
//   those the collapses filtered);
// - under the planar rule, the border keeps its shape: every border facet lies in one of the
//   original border planes, each plane keeps its border area, and the volume is unchanged.
#include <absl/strings/str_cat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "constraint_test_support.h"
#include "swap_and_collapse_test_support.h"
#include "talvo/geometry/distances.h"
#include "talvo/geometry/measures.h"
#include "talvo/modifier_solid/constraint_predicates.h"
#include "talvo/modifier_solid/one_ring.h"
#include "talvo/modifier_solid/tshape.h"
#include "talvo/modifier_solid/validity.h"

namespace talvo {
namespace {

using test::ConstrainedSolid;
using test::Constraints;

// Absolute distance allowed between a coordinate and its plane when later facets are matched. The
// first search for planes uses exact equality instead.
constexpr double BORDER_TOLERANCE = 1e-6;
constexpr std::array<std::array<local_index_t, 2>, 6> TETRAHEDRON_EDGES{
    {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}};

// An axis-aligned plane: the coordinate `axis` equals `value`.
using AxisPlane = std::pair<local_index_t, double>;

// Returns the first known plane that holds all vertices of the facet within the tolerance, or
// nothing. The returned value is the key stored in `known`, not the coordinate of the facet, so
// areas measured later are summed under exactly the same keys as the original ones.
std::optional<AxisPlane> axis_plane(const TetrahedralSolid<3>& solid, const PolyhedronFacet& facet,
                                    const std::map<AxisPlane, double>& known) {
  const auto vertices = solid.polyhedron_facet_vertices(facet);
  for (const auto& [plane, area] : known) {
    bool on_plane = true;
    for (const index_t v : vertices) {
      on_plane &= std::abs(solid.point(v).value(plane.first) - plane.second) <= BORDER_TOLERANCE;
    }
    if (on_plane) return plane;
  }
  return std::nullopt;
}

// Border area per axis plane over the active tetrahedra; the planes are found on the first call
// (an empty `known`) and must be among `known` afterwards.
std::map<AxisPlane, double> border_areas(const TetrahedralSolidModifier& modifier,
                                         const std::map<AxisPlane, double>& known) {
  const TetrahedralSolid<3>& solid = modifier.solid();
  std::map<AxisPlane, double> areas;
  for (const index_t t : test::active_tetrahedra(modifier)) {
    for (const PolyhedronFacet& facet : solid.polyhedron_facets_on_border(t)) {
      std::optional<AxisPlane> plane;
      // On the first call the three vertices must share a coordinate exactly. For example (0.5, 0,
      // 0), (0.5, 1, 0) and (0.5, 0, 1) differ on axes 1 and 2 but agree on axis 0, which gives
      // the plane {0, 0.5}. The loop stops at the first axis that fits.
      if (known.empty()) {
        const auto vertices = solid.polyhedron_facet_vertices(facet);
        for (local_index_t axis = 0; axis < 3 && !plane; ++axis) {
          const double value = solid.point(vertices[0]).value(axis);
          if (solid.point(vertices[1]).value(axis) == value &&
              solid.point(vertices[2]).value(axis) == value) {
            plane = AxisPlane{axis, value};
          }
        }
      } else {
        plane = axis_plane(solid, facet, known);
      }
      // The failure is not fatal, so the remaining facets are still summed. The area of this one
      // is left out of the total.
      if (!plane) {
        ADD_FAILURE() << "border facet of tetrahedron " << t << " off the original border";
        continue;
      }
      // A plane seen for the first time starts at zero through operator[], then each facet adds
      // its own area.
      areas[*plane] += triangle_area(solid.triangle(facet));
    }
  }
  return areas;
}

// What the pass protects, and the checks run after every operation.
class ConstraintWatch {
 public:
  // Must run before any operation: the draws cover all vertex and tetrahedron ids of the mesh, and
  // the volume and areas measured at the end are the references for later checks. The generator is
  // shared with the pass, so adding or removing a draw here changes the whole sequence of
  // operations for a given seed.
  ConstraintWatch(ConstrainedSolid& mesh, std::mt19937& rng) : mesh_(mesh) {
    const TetrahedralSolid<3>& solid = mesh.solid();
    Constraints& constraints = mesh.constraints();
    constraints.border_constraint = BorderConstraint::planar;
    std::uniform_int_distribution<index_t> vertex_draw{0, solid.nb_vertices() - 1};
    std::uniform_int_distribution<index_t> tetrahedron_draw{0, solid.nb_polyhedra() - 1};
    // Drawn with replacement, so the same vertex may come up twice and fewer than eight distinct
    // ones be protected. A repeated entry is just checked twice.
    for (int i = 0; i < 8; ++i) protect_vertex(vertex_draw(rng));
    for (int i = 0; i < 4; ++i) {
      const index_t t = tetrahedron_draw(rng);
      const auto& local = TETRAHEDRON_EDGES[std::uniform_int_distribution<int>{0, 5}(rng)];
      const std::array<index_t, 2> edge{
          {solid.polyhedron_vertex({t, local[0]}), solid.polyhedron_vertex({t, local[1]})}};
      // An edge can stay in place only if its ends do, so both ends become immuable too. This also
      // lets check_immuable() insist that each end still has a current vertex.
      protect_vertex(edge[0]);
      protect_vertex(edge[1]);
      constraints.immuable_edges.add(edge);
      immuable_edges_.push_back(edge);
    }
    // The edge and facets a 2-3 swap of an inner facet would create.
    for (int i = 0; i < 24; ++i) {
      const PolyhedronFacet facet{
          tetrahedron_draw(rng),
          static_cast<local_index_t>(std::uniform_int_distribution<int>{0, 3}(rng))};
      const std::optional<PolyhedronFacet> across = solid.polyhedron_adjacent_facet(facet);
      // A border facet has no tetrahedron on its other side, hence nothing to swap. Such draws are
      // skipped, so 24 is an upper limit: at most 12 edges (even i) and 12 facets (odd i).
      if (!across) continue;
      // Facet f of a tetrahedron faces its local vertex f, so a and d are the two vertices on
      // either side of the shared facet, the ends of the edge that a 2-3 swap would insert.
      const index_t a = solid.polyhedron_vertex({facet.polyhedron_id, facet.facet_id});
      const index_t d = solid.polyhedron_vertex({across->polyhedron_id, across->facet_id});
      // Forbidding an edge that is already in the mesh would make the first check fail. The test
      // serves the facet branch as well, because a facet through a and d cannot exist without the
      // edge a-d.
      if (solid.polyhedron_around_edge({a, d})) continue;
      if (i % 2 == 0) {
        forbid_edge({a, d});
      } else {
        // One of the three facets that would surround the new edge a-d, each of them holding one
        // vertex of the old shared facet.
        forbid_facet({a, d, solid.polyhedron_facet_vertices(facet)[0]});
      }
    }
    // Reference values for check_border(), taken while the mesh is untouched. The empty map makes
    // border_areas() discover the planes.
    volume_ = test::active_volume(*mesh.modifier);
    areas_ = border_areas(*mesh.modifier, {});
  }

  // Adds the entry to the real constraints and to the list the watch expects to find there. The
  // expect_ variants below fill the list alone.
  void forbid_edge(const std::array<index_t, 2>& edge) {
    mesh_.constraints().forbidden_edges.add(edge);
    forbidden_edges_.push_back(edge);
  }
  void forbid_facet(const std::array<index_t, 3>& facet) {
    mesh_.constraints().forbidden_facets.add(facet);
    forbidden_facets_.push_back(facet);
  }
  // For an entry that the constrained operation should have added to the constraints itself. It is
  // not added here, so check_forbidden() fails if the operation did not do it.
  void expect_forbidden_edge(const std::array<index_t, 2>& edge) {
    forbidden_edges_.push_back(edge);
  }
  void expect_forbidden_facet(const std::array<index_t, 3>& facet) {
    forbidden_facets_.push_back(facet);
  }
  // The entries a collapse drops with the vertex that disappears.
  void forget_vertex(index_t vertex) {
    // Call this before the collapse, while the vertex still has its own mapping. Entries keep the
    // ids they were stored with, so they are compared through the mapping too: an entry naming 12
    // is dropped when 12 has become 40 and 40 is the vertex that disappears.
    const std::optional<index_t> current = current_vertex(vertex);
    const auto names = [&](index_t v) { return v == vertex || current_vertex(v) == current; };
    const auto forget = [&](auto& entries) {
      // The lambda is generic because it serves both the pairs of the edges and the triples of the
      // facets. One matching vertex is enough to drop the whole entry.
      entries.erase(std::remove_if(entries.begin(), entries.end(),
                                   [&](const auto& entry) {
                                     return std::any_of(entry.begin(), entry.end(), names);
                                   }),
                    entries.end());
    };
    forget(forbidden_edges_);
    forget(forbidden_facets_);
  }

  // A fatal assertion in one of the helpers leaves that helper alone, so the following checks
  // still run and report their own failures.
  void check() const {
    test::expect_active_consistent(*mesh_.modifier);
    check_immuable();
    check_forbidden();
    check_border();
  }

 private:
  std::optional<index_t> current_vertex(index_t vertex) const {
    return mesh_.modifier->updated_vertex(vertex);
  }

  // The position is stored by value at this moment, which is what later checks compare against.
  void protect_vertex(index_t vertex) {
    mesh_.constraints().immuable_vertices.add(vertex);
    immuable_vertices_.emplace_back(vertex, mesh_.solid().point(vertex));
  }

  // Expects current ids, not the stored ones. An edge found around an inactive tetrahedron does
  // not count as existing.
  bool is_active_edge(const std::array<index_t, 2>& edge) const {
    const std::optional<index_t> t = mesh_.solid().polyhedron_around_edge(edge);
    return t && mesh_.modifier->is_tetrahedron_active(*t);
  }

  void check_immuable() const {
    const TetrahedralSolid<3>& solid = mesh_.solid();
    for (const auto& [vertex, position] : immuable_vertices_) {
      const std::optional<index_t> current = current_vertex(vertex);
      // Fatal because the lines below dereference `current`.
      ASSERT_TRUE(current) << "immuable vertex " << vertex << " was removed";
      // Exact comparison, without tolerance: an immuable vertex must not drift even by rounding.
      EXPECT_EQ(solid.point(*current), position) << "immuable vertex " << vertex << " moved";
      // Having a current id is not enough. The vertex must also be attached to an active
      // tetrahedron, otherwise it is no longer part of the mesh.
      const std::optional<PolyhedronVertex> around = solid.polyhedron_around_vertex(*current);
      EXPECT_TRUE(around && mesh_.modifier->is_tetrahedron_active(around->polyhedron_id))
          << "immuable vertex " << vertex << " left the mesh";
    }
    for (const auto& edge : immuable_edges_) {
      const std::optional<index_t> first = current_vertex(edge[0]);
      const std::optional<index_t> second = current_vertex(edge[1]);
      ASSERT_TRUE(first && second);
      EXPECT_TRUE(is_active_edge({*first, *second}))
          << "immuable edge " << edge[0] << "-" << edge[1] << " was removed";
    }
  }

  void check_forbidden() const {
    const TetrahedralSolid<3>& solid = mesh_.solid();
    const Constraints& constraints = mesh_.constrained.constraints();
    const TetrahedralSolidModifier& modifier = *mesh_.modifier;
    for (const auto& edge : forbidden_edges_) {
      const std::optional<index_t> first = current_vertex(edge[0]);
      const std::optional<index_t> second = current_vertex(edge[1]);
      // Entries whose vertex disappears in a collapse must have been removed by forget_vertex(),
      // otherwise this can fail.
      ASSERT_TRUE(first && second);
      // The constraint set is asked with the stored ids and the modifier, while the mesh is
      // searched with the current ids. The entry must still be recorded and the edge must be
      // absent.
      EXPECT_TRUE(constraints.forbidden_edges.is_forbidden(edge, modifier));
      EXPECT_FALSE(is_active_edge({*first, *second}))
          << "forbidden edge " << edge[0] << "-" << edge[1] << " exists";
    }
    for (const auto& facet : forbidden_facets_) {
      std::array<index_t, 3> current{};
      for (int i = 0; i < 3; ++i) {
        const std::optional<index_t> vertex = current_vertex(facet[i]);
        ASSERT_TRUE(vertex);
        current[i] = *vertex;
      }
      EXPECT_TRUE(constraints.forbidden_facets.is_forbidden(facet, modifier));
      // The facet may be missing altogether or remain on an inactive tetrahedron; both are
      // accepted.
      const std::optional<PolyhedronFacet> found = solid.polyhedron_facet_from_vertices(current);
      EXPECT_FALSE(found && modifier.is_tetrahedron_active(found->polyhedron_id))
          << "forbidden facet " << facet[0] << "-" << facet[1] << "-" << facet[2] << " exists";
    }
  }

  void check_border() const {
    EXPECT_NEAR(test::active_volume(*mesh_.modifier), volume_, 1e-9);
    const std::map<AxisPlane, double> areas = border_areas(*mesh_.modifier, areas_);
    // With known planes, border_areas() can return no key outside `areas_`, so equal sizes mean
    // equal keys. That is why at() below cannot throw, and why this assertion has to be fatal.
    ASSERT_EQ(areas.size(), areas_.size());
    for (const auto& [plane, area] : areas_) {
      EXPECT_NEAR(areas.at(plane), area, 1e-9)
          << "border area of plane " << static_cast<int>(plane.first) << " = " << plane.second;
    }
  }

  // Held by reference: the mesh must outlive the watch.
  ConstrainedSolid& mesh_;
  std::vector<std::pair<index_t, Point<3>>> immuable_vertices_;
  std::vector<std::array<index_t, 2>> immuable_edges_;
  std::vector<std::array<index_t, 2>> forbidden_edges_;
  std::vector<std::array<index_t, 3>> forbidden_facets_;
  double volume_{0};
  std::map<AxisPlane, double> areas_;
};

// The order matters. The test casts a drawn integer to this type, and that integer also indexes
// the drawing weights and the `applied` counters, so "operation=3" in a trace means swap_edge.
enum class Operation {
  split_edge,
  split_facet,
  collapse_edge,
  swap_edge,
  swap_facet,
  split_collapse_edge,
  split_collapse_facet,
  split_split_collapse,
};
// Must equal the number of enumerators above, since it sizes the counters and bounds the final
// loop over them.
constexpr int NB_OPERATIONS = 8;

// Draws candidate operations around random active tetrahedra and applies those the constraint
// predicates and the validity checks allow.
class RandomConstrainedPass {
 public:
  RandomConstrainedPass(ConstrainedSolid& mesh, ConstraintWatch& watch, std::mt19937& rng)
      : mesh_(mesh), watch_(watch), rng_(rng) {}

  // True when the candidate was applied.
  bool attempt(Operation operation) {
    // Listed again at each attempt, because an applied operation changes which tetrahedra are
    // active. The drawn one is kept in `tetrahedron_`, from which the methods below pick their
    // edge or facet.
    const std::vector<index_t> active = test::active_tetrahedra(*mesh_.modifier);
    tetrahedron_ = active[draw(active.size())];
    switch (operation) {
      case Operation::split_edge:
        return split_edge();
      case Operation::split_facet:
        return split_facet();
      case Operation::collapse_edge:
        return collapse_edge();
      case Operation::swap_edge:
        return swap_edge();
      case Operation::swap_facet:
        return swap_facet();
      case Operation::split_collapse_edge:
        return split_collapse_edge();
      case Operation::split_collapse_facet:
        return split_collapse_facet();
      case Operation::split_split_collapse:
        return split_split_collapse();
    }
    // Reached only by a value that matches none of the enumerators.
    return false;
  }

  int nb_refused_by_constraints() const { return refused_by_constraints_; }

 private:
  // The bounds are inclusive, hence size - 1. The size must not be zero, because the unsigned
  // subtraction would wrap around.
  std::size_t draw(std::size_t size) {
    return std::uniform_int_distribution<std::size_t>{0, size - 1}(rng_);
  }
  const TetrahedralSolid<3>& solid() const { return mesh_.solid(); }
  const Constraints& constraints() { return mesh_.constraints(); }

  // A random edge of the current tetrahedron, as a facet edge of it.
  PolyhedronFacetEdge random_edge() {
    // Two vertices of one tetrahedron are always joined by an edge of it, so the optional below
    // holds a value.
    const auto& local = TETRAHEDRON_EDGES[draw(6)];
    return solid()
        .polyhedron_facet_edge_from_vertices({solid().polyhedron_vertex({tetrahedron_, local[0]}),
                                              solid().polyhedron_vertex({tetrahedron_, local[1]})},
                                             tetrahedron_)
        .value();
  }
  PolyhedronFacet random_facet() { return {tetrahedron_, static_cast<local_index_t>(draw(4))}; }
  Point<3> middle(const std::array<index_t, 2>& edge) const {
    return (solid().point(edge[0]) + solid().point(edge[1])) / 2.0;
  }
  // Counts the refusals and returns the negated answer, to be used directly in a condition.
  // Callers place it before the validity checks, so a candidate that both would reject is counted
  // as refused by the constraints.
  bool refused(bool allowed) {
    if (!allowed) ++refused_by_constraints_;
    return !allowed;
  }
  bool is_immuable(const std::array<index_t, 2>& edge) {
    return constraints().immuable_edges.is_immuable(edge, *mesh_.modifier);
  }

  // Splits create no edge or facet between old vertices; only the immuable edges, which have no
  // predicate of their own, must be left whole by the caller.
  bool split_edge() {
    const PolyhedronFacetEdge edge = random_edge();
    const auto vertices = solid().polyhedron_facet_edge_vertices(edge);
    // The midpoint of a border edge stays in the planes that contain the edge, so the split keeps
    // the border shape without a separate test.
    const Point<3> point = middle(vertices);
    if (refused(!is_immuable(vertices)) || !is_split_edge_valid(solid(), edge, point)) return false;
    mesh_.constrained.split_edge(edge, point);
    return true;
  }

  bool split_facet() {
    const PolyhedronFacet facet = random_facet();
    // As with edges, the centroid of a border facet lies in its plane. No constraint is asked
    // here, so this operation never adds to the refusals.
    const Point<3> point = test::centroid(solid(), solid().polyhedron_facet_vertices(facet));
    if (!is_split_facet_valid(solid(), facet, point)) return false;
    mesh_.constrained.split_facet(facet, point);
    return true;
  }

  bool collapse_edge() {
    const PolyhedronFacetEdge edge = random_edge();
    const auto vertices = solid().polyhedron_facet_edge_vertices(edge);
    const std::uint32_t allowed =
        allowed_collapse_edge_by_constraints(mesh_.modifiable(), edge, constraints());
    // The value is a set of bits, one per direction; zero means that neither end may move onto the
    // other.
    if (refused(allowed != 0)) return false;
    // `kept` is the local index of the end that stays. It is 0 when only that direction is
    // allowed, or on one draw out of two when both are (value 3); otherwise it is 1.
    unsigned char kept = 1;
    if (allowed == COLLAPSE_E1_ONTO_E0_ALLOWED || (allowed == 3 && draw(2) == 0)) kept = 0;
    if (!is_collapse_edge_valid(solid(), edge, kept) ||
        !collapse_edge_validity(solid(), edge, kept).topology_valid) {
      return false;
    }
    const index_t from = vertices[1 - kept];
    // Done after all the checks, so that a rejected candidate drops nothing, and before the
    // collapse, while the mapping still describes the mesh as it was. With kept = 0, `from` is
    // vertices[1].
    watch_.forget_vertex(from);
    mesh_.constrained.collapse_edge(edge, {from, vertices[kept]});
    return true;
  }

  // The ring is made of the vertices of the tetrahedra around the edge, without its two ends. It
  // is not empty, as the edge comes from a tetrahedron.
  index_t random_ring_vertex(const PolyhedronFacetEdge& edge) {
    const auto ring = internal::unordered_one_ring_vertices(
        solid(), solid().polyhedron_facet_edge_vertices(edge), solid().polyhedra_around_edge(edge));
    return ring[draw(ring.size())];
  }

  bool swap_edge() {
    const PolyhedronFacetEdge edge = random_edge();
    // Read before the swap, because the tetrahedra around the edge are replaced by it and the
    // watch needs these ids afterwards.
    const auto vertices = solid().polyhedron_facet_edge_vertices(edge);
    const index_t apex = random_ring_vertex(edge);
    const std::optional<SolidEdgeTShape> tshape = edge_tshape_apex(solid(), edge);
    if (refused(is_swap_edge_allowed_by_constraints(mesh_.modifiable(), edge, apex, tshape,
                                                    constraints())) ||
        !is_swap_edge_valid(solid(), edge, apex)) {
      return false;
    }
    mesh_.constrained.swap_edge(edge, apex, tshape);
    // The old edge is expected among the forbidden ones only when a T-shape was found and passed
    // to the operation.
    if (tshape) watch_.expect_forbidden_edge(vertices);
    return true;
  }

  bool swap_facet() {
    const PolyhedronFacet facet = random_facet();
    // A border facet has a tetrahedron on one side only, so there is nothing to swap. Leaving here
    // keeps it out of the count of constraint refusals.
    if (solid().is_polyhedron_facet_on_border(facet)) return false;
    const auto corners = solid().polyhedron_facet_vertices(facet);
    const std::optional<PolyhedronVertex> vertex = facet_tshape_apex(solid(), facet);
    if (refused(is_swap_facet_allowed_by_constraints(mesh_.modifiable(), facet, vertex,
                                                     constraints())) ||
        !is_swap_facet_valid(solid(), facet)) {
      return false;
    }
    mesh_.constrained.swap_facet(facet, vertex);
    if (vertex) watch_.expect_forbidden_facet({corners[0], corners[1], corners[2]});
    return true;
  }

  // With the apex free, half of the candidates also move it onto the edge.
  bool split_collapse_edge() {
    const PolyhedronFacetEdge edge = random_edge();
    const auto vertices = solid().polyhedron_facet_edge_vertices(edge);
    const index_t apex = random_ring_vertex(edge);
    const std::optional<SolidEdgeTShape> tshape = edge_tshape_apex(solid(), edge);
    const AllowedByConstraints allowed = allowed_split_collapse_edge_by_constraints(
        mesh_.modifiable(), edge, apex, tshape, constraints());
    if (refused(allowed.is_allowed())) return false;
    // The draw takes place only if the apex is free, so the constraints also influence the random
    // sequence. For an edge from (0, 0, 0) to (1, 0, 0) and an apex at (0.3, 0.2, 0), the new
    // position is (0.3, 0, 0). If the projection falls outside the edge, the closest point is one
    // of its ends and the validity check decides.
    if (allowed.is_apex_free() && draw(2) == 0) {
      const Point<3> point = point_segment_closest_point(
          solid().point(apex), Segment<3>{solid().point(vertices[0]), solid().point(vertices[1])});
      if (!is_split_collapse_edge_valid(solid(), edge, apex, point)) return false;
      mesh_.constrained.split_collapse_edge(edge, apex, point, tshape);
    } else {
      // The apex keeps its position, so the overload without a point is used both for the check
      // and for the operation.
      if (!is_split_collapse_edge_valid(solid(), edge, apex)) return false;
      mesh_.constrained.split_collapse_edge(edge, apex, tshape);
    }
    if (tshape) watch_.expect_forbidden_edge(vertices);
    return true;
  }

  // With the apex free, half of the candidates also move it to the facet's centre.
  bool split_collapse_facet() {
    const PolyhedronFacet facet = random_facet();
    const auto corners = solid().polyhedron_facet_vertices(facet);
    const std::optional<PolyhedronVertex> vertex = facet_tshape_apex(solid(), facet);
    const AllowedByConstraints allowed = allowed_split_collapse_facet_by_constraints(
        mesh_.modifiable(), facet, vertex, constraints());
    if (refused(allowed.is_allowed())) return false;
    // When the apex is not free, or on the other half of the draws, it stays where it is.
    if (allowed.is_apex_free() && draw(2) == 0) {
      const Point<3> point = test::centroid(solid(), corners);
      if (!is_split_collapse_facet_valid(solid(), facet, point)) return false;
      mesh_.constrained.split_collapse_facet(facet, point, vertex);
    } else {
      if (!is_split_collapse_facet_valid(solid(), facet)) return false;
      mesh_.constrained.split_collapse_facet(facet, vertex);
    }
    if (vertex) watch_.expect_forbidden_facet({corners[0], corners[1], corners[2]});
    return true;
  }

  // Two opposite inner edges of the tetrahedron, split at the middle of their midpoints. The
  // operation has no predicate: border and immuable edges are the caller's to avoid.
  bool split_split_collapse() {
    // The three ways to pair opposite edges of a tetrahedron: the first two indices form one edge
    // and the last two the other. A draw of 1 gives the edges 0-2 and 1-3.
    const std::array<local_index_t, 4> pair = std::array<std::array<local_index_t, 4>, 3>{
        {{0, 1, 2, 3}, {0, 2, 1, 3}, {0, 3, 1, 2}}}[draw(3)];
    const auto vertex = [&](local_index_t l) {
      return solid().polyhedron_vertex({tetrahedron_, l});
    };
    const std::array<index_t, 2> first{{vertex(pair[0]), vertex(pair[1])}};
    const std::array<index_t, 2> second{{vertex(pair[2]), vertex(pair[3])}};
    // Immuable edges are tested first and counted as refusals, whereas a rejection for a border
    // edge is not counted.
    if (refused(!is_immuable(first) && !is_immuable(second)) || solid().is_edge_on_border(first) ||
        solid().is_edge_on_border(second)) {
      return false;
    }
    const PolyhedronFacetEdge first_edge =
        solid().polyhedron_facet_edge_from_vertices(first, tetrahedron_).value();
    const PolyhedronFacetEdge second_edge =
        solid().polyhedron_facet_edge_from_vertices(second, tetrahedron_).value();
    // The mean of the two midpoints is (a + b + c + d) / 4, the barycentre of the four vertices,
    // which lies inside the tetrahedron.
    const Point<3> point = (middle(first) + middle(second)) / 2.0;
    if (!is_split_split_collapse_valid(solid(), first_edge, second_edge, point)) return false;
    mesh_.constrained.split_split_collapse(first_edge, second_edge, point);
    // Unlike in the swaps, both old edges are expected to be forbidden in all cases, with no
    // T-shape condition.
    watch_.expect_forbidden_edge(first);
    watch_.expect_forbidden_edge(second);
    return true;
  }

  ConstrainedSolid& mesh_;
  ConstraintWatch& watch_;
  std::mt19937& rng_;
  // Set by attempt() before any of the methods that read it.
  index_t tetrahedron_{NO_ID};
  int refused_by_constraints_{0};
};

// The parameter is the seed of the generator.
class ConstrainedPassTest : public testing::TestWithParam<unsigned> {};

TEST_P(ConstrainedPassTest, LShapeKeepsEveryConstraint) {
  const unsigned seed = GetParam();
  // This single generator feeds the choice of constraints, the operations and their candidates, so
  // the seed determines the whole run.
  std::mt19937 rng{seed};
  ConstrainedSolid mesh{test::real_mesh("lshape_1e3")};
  // Built before the pass applies anything, so that its references describe the original mesh.
  ConstraintWatch watch{mesh, rng};
  RandomConstrainedPass pass{mesh, watch, rng};
  std::array<int, NB_OPERATIONS> applied{};
  // Splits succeed almost always and grow the mesh: drawn half as often as the others.
  std::discrete_distribution<int> operation_draw{{1, 1, 2, 2, 2, 2, 2, 2}};
  // Stops at the first failure, since a broken mesh would make the later steps report noise. The
  // weights add up to 14, so 400 steps give about 29 attempts for each split and 57 for each other
  // operation.
  for (int step = 0; step < 400 && !HasFailure(); ++step) {
    const int kind = operation_draw(rng);
    SCOPED_TRACE(absl::StrCat("seed=", seed, " step=", step, " operation=", kind));
    // A rejected candidate leaves the mesh as it was, so the costly checks run only after an
    // applied one.
    if (pass.attempt(static_cast<Operation>(kind))) {
      ++applied[kind];
      watch.check();
    }
  }
  // Guards against a pass that succeeds because it did nothing: each operation must have been
  // applied at least once, and below, the constraints must have refused at least one candidate.
  for (int kind = 0; kind < NB_OPERATIONS; ++kind) {
    EXPECT_GT(applied[kind], 0) << "operation " << kind << " never applied";
  }
  EXPECT_GT(pass.nb_refused_by_constraints(), 0);
  // Last, because it cleans the mesh, while the watch relies on the ids and mapping of the running
  // modifier.
  test::expect_consistent_before_and_after_clean(*mesh.modifier);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ConstrainedPassTest, testing::Values(1u, 2u, 3u));

}  // namespace
}  // namespace talvo
