/*
 * Runs topological operations on a tetrahedral solid while keeping its constraints in step with
 * the mesh. An operation first checks its handles, then reads the vertices it will need, lets the
 * mesh modifier change the solid, and finally records or drops constraints. That order matters
 * because the change replaces tetrahedra, after which the handles passed in no longer describe the
 * old edge or facet. Constraints name vertices rather than handles, so they outlive those
 * tetrahedra. The results are cut down to the new vertex and the tetrahedra a caller has to look
 * at again.
 */
#include "talvo/modifier_solid/tetrahedral_solid_constraint_modifier.h"

#include <absl/container/inlined_vector.h>
#include <absl/strings/str_cat.h>

#include <utility>

#include "core/argument_checks.h"
#include "talvo/modifier_solid/modifier_solid_exception.h"
#include "talvo/modifier_solid/one_ring.h"

namespace talvo {

// Owns the mesh with its modifier and the constraints side by side, so that one operation can
// update both. The split-collapse bodies live here because two public overloads share each of
// them.
class TetrahedralSolidConstraintModifier::Impl {
 public:
  Impl(ModifiableObject<TetrahedralSolid<3>>&& modifiable_solid_in, Constraints&& constraints_in)
      : modifiable_solid(std::move(modifiable_solid_in)), constraints(std::move(constraints_in)) {}

  const TetrahedralSolid<3>& solid() const { return modifiable_solid.mesh(); }
  TetrahedralSolidModifier& modifier() { return modifiable_solid.modifier(); }

  // Drops the forbidden entries naming `vertex`, which is about to disappear (or just did).
  void filter_forbidden(index_t vertex) {
    // Edges and facets are stored separately, so both have to be filtered; an entry left behind
    // would keep naming a vertex that is gone.
    constraints.forbidden_edges.filter(vertex, modifier());
    constraints.forbidden_facets.filter(vertex, modifier());
  }

  // Both split_collapse_edge overloads: the edge becomes forbidden when a T-shape motivates it.
  ConstraintOperationInfo split_collapse_edge(const PolyhedronFacetEdge& edge, index_t apex,
                                              const Point<3>& point,
                                              const std::optional<SolidEdgeTShape>& tshape);
  // Both split_collapse_facet overloads: the facet becomes forbidden when a T-shape motivates it.
  ConstraintOperationInfo split_collapse_facet(const PolyhedronFacet& facet, const Point<3>& point,
                                               const std::optional<PolyhedronVertex>& vertex);

  ModifiableObject<TetrahedralSolid<3>> modifiable_solid;
  // Forbidden edges and facets are added as plain vertex indices, while filtering them and asking
  // about immuable vertices also takes the modifier, which knows how vertices were replaced.
  Constraints constraints;
};

namespace {

// The new tetrahedron of every (new, old) entry, in order.
template <typename Mappings>
void append_new_elements(const Mappings& mappings, std::vector<index_t>& elements) {
  for (const auto& mapping : mappings) {
    elements.push_back(mapping.new_element);
  }
}

// Takes the info as an rvalue so that the tetrahedron list is moved out rather than copied; the
// info must not be used afterwards.
ConstraintOperationInfo reduced(TetrahedralSolidModifier::SplitCollapseInfo&& info) {
  return ConstraintOperationInfo{info.vertex, std::move(info.modified_tetrahedra)};
}

// A split reports (new, old) pairs; only the new tetrahedra are kept, in the order of the pairs.
ConstraintOperationInfo reduced(const TetrahedralSolidModifier::SplitFacetInfo& info) {
  ConstraintOperationInfo result{info.vertex, {}};
  result.tetrahedra.reserve(info.tetrahedra.size());
  append_new_elements(info.tetrahedra, result.tetrahedra);
  return result;
}

// The ring vertices f of the border edge on the border such that (e0, e1, f) is no facet of the
// solid, or a border one: where the swap may change the border.
std::vector<index_t> border_ring_vertices(const TetrahedralSolid<3>& solid,
                                          const PolyhedronFacetEdge& edge,
                                          const std::array<index_t, 2>& vertices) {
  // Needs the edge as it is before the swap, so this must run while its tetrahedra are still in
  // place.
  const absl::InlinedVector<index_t, 10> around = solid.polyhedra_around_edge(edge);
  std::vector<index_t> border_vertices;
  for (const index_t ring_vertex : internal::unordered_one_ring_vertices(solid, vertices, around)) {
    if (!solid.is_vertex_on_border(ring_vertex)) {
      continue;
    }
    const std::array<index_t, 3> triangle{{vertices[0], vertices[1], ring_vertex}};
    const std::optional<PolyhedronFacet> facet = solid.polyhedron_facet_from_vertices(triangle);
    // The two ends of the fan around a border edge qualify through their border facets. A ring
    // vertex between them that merely touches the border elsewhere is skipped, because its facet
    // with the edge lies inside the solid.
    if (!facet || solid.is_polyhedron_facet_on_border(*facet)) {
      border_vertices.push_back(ring_vertex);
    }
  }
  return border_vertices;
}

// The oriented vertices must be the edge's two vertices: the collapse filters and keeps by them.
void check_collapse(const TetrahedralSolidModifier& modifier, const PolyhedronFacetEdge& edge,
                    const ConstraintModifier::OrientedEdgeVertices& oriented) {
  constexpr absl::string_view CALL = "[TetrahedralSolidConstraintModifier::collapse_edge]";
  internal::check_active_polyhedron_facet_edge(modifier, edge, CALL);
  const std::array<index_t, 2> vertices = modifier.solid().polyhedron_facet_edge_vertices(edge);
  // Either direction is accepted: for an edge (9, 5), both from 5 to 9 and from 9 to 5 pass, and
  // the direction then decides which vertex is kept in place.
  const bool same = (oriented.from == vertices[0] && oriented.to == vertices[1]) ||
                    (oriented.from == vertices[1] && oriented.to == vertices[0]);
  if (!same) {
    // The barycenter travels with the exception to show where in the solid the call went wrong.
    throw TalvoCommonModifierSolidException(
        modifier.solid().edge_barycenter(vertices), ExceptionType::data,
        absl::StrCat(CALL, " Oriented vertices (", oriented.from, ", ", oriented.to,
                     ") are not the vertices of edge (", vertices[0], ", ", vertices[1], ")"));
  }
}

}  // namespace

ConstraintOperationInfo TetrahedralSolidConstraintModifier::Impl::split_collapse_edge(
    const PolyhedronFacetEdge& edge, index_t apex, const Point<3>& point,
    const std::optional<SolidEdgeTShape>& tshape) {
  internal::check_active_polyhedron_facet_edge(modifier(), edge, "[TetrahedralSolidConstraintModifier::split_collapse_edge]");
  // Read before the split replaces the edge's tetrahedron.
  const std::array<index_t, 2> vertices = solid().polyhedron_facet_edge_vertices(edge);
  // The edge check above must come first, and the constraint below comes after: if the modifier
  // throws, no edge has been forbidden for an operation that did not happen.
  ConstraintOperationInfo result = reduced(modifier().split_collapse_edge(edge, apex, point));
  if (tshape) {
    // The edge was just removed to flatten a T-shape. Forbidding its vertex pair lets the
    // predicates refuse an operation that would create it again.
    constraints.forbidden_edges.add(vertices);
  }
  return result;
}

ConstraintOperationInfo TetrahedralSolidConstraintModifier::Impl::split_collapse_facet(
    const PolyhedronFacet& facet, const Point<3>& point,
    const std::optional<PolyhedronVertex>& vertex) {
  internal::check_active_polyhedron_facet(modifier(), facet, "[TetrahedralSolidConstraintModifier::split_collapse_facet]");
  // Read before the split, since the facet handle points into a tetrahedron that the operation
  // replaces. The three vertices are what the forbidden set needs.
  const PolyhedronFacetVertices vertices = solid().polyhedron_facet_vertices(facet);
  ConstraintOperationInfo result = reduced(modifier().split_collapse_facet(facet, point));
  if (vertex) {
    // Without a motivating vertex the facet stays free to reappear, so plain remeshing adds no
    // constraint.
    constraints.forbidden_facets.add(vertices);
  }
  return result;
}

TetrahedralSolidConstraintModifier::TetrahedralSolidConstraintModifier(
    ModifiableObject<TetrahedralSolid<3>> modifiable_solid, Constraints constraints)
    : impl_(std::make_unique<Impl>(std::move(modifiable_solid), std::move(constraints))) {}

// Defaulted here, where Impl is complete. A moved-from object has no Impl left, and since the
// methods use it without testing, such an object may only be assigned to or destroyed.
TetrahedralSolidConstraintModifier::TetrahedralSolidConstraintModifier(
    TetrahedralSolidConstraintModifier&& other) noexcept = default;

TetrahedralSolidConstraintModifier& TetrahedralSolidConstraintModifier::operator=(
    TetrahedralSolidConstraintModifier&& other) noexcept = default;

// Has to be defined after Impl: destroying the owned pointer needs the complete type.
TetrahedralSolidConstraintModifier::~TetrahedralSolidConstraintModifier() = default;

// Gives direct access to the mesh and its modifier. Operations run through this reference do not
// update the forbidden edges and facets the way the methods below do.
ModifiableObject<TetrahedralSolid<3>>& TetrahedralSolidConstraintModifier::modifiable_solid() {
  return impl_->modifiable_solid;
}

const ModifiableObject<TetrahedralSolid<3>>& TetrahedralSolidConstraintModifier::modifiable_solid()
    const {
  return impl_->modifiable_solid;
}

// The reference is live: a change made through it applies to the next operation or predicate that
// reads these constraints.
TetrahedralSolidConstraintModifier::Constraints& TetrahedralSolidConstraintModifier::constraints() {
  return impl_->constraints;
}

const TetrahedralSolidConstraintModifier::Constraints&
TetrahedralSolidConstraintModifier::constraints() const {
  return impl_->constraints;
}

// Merges in two steps: the base class handles the common part, then the forbidden facets, which
// belong to solids, are added here.
void TetrahedralSolidConstraintModifier::Constraints::add_constraints(const Constraints& other) {
  CommonConstraints::add_constraints(other);
  forbidden_facets.add(other.forbidden_facets);
}

// Collapses the edge onto oriented.to. With from 5 and to 9, the merged vertex takes the position
// of 9, entries naming 5 are dropped, and those naming 9 are kept.
ConstraintCollapseInfo TetrahedralSolidConstraintModifier::collapse_edge(
    const PolyhedronFacetEdge& edge, const OrientedEdgeVertices& oriented) {
  check_collapse(impl_->modifier(), edge, oriented);
  // Must follow the check: with wrong vertices, entries of an unrelated vertex would be lost
  // before the error is raised.
  impl_->filter_forbidden(oriented.from);
  TetrahedralSolidModifier& modifier = impl_->modifier();
  const TetrahedralSolid<3>& solid = impl_->solid();
  // A copy: the target must not depend on the mesh storage the collapse appends to.
  const Point<3> target = solid.point(oriented.to);
  TetrahedralSolidModifier::CollapseEdgeInfo collapse = modifier.collapse_edge(edge, target);
  const index_t vertex = collapse.vertex.new_element;
  // A tetrahedron that held both old vertices without being around the edge now holds the new
  // vertex twice; its degenerate edge is collapsed away as well.
  const std::array<index_t, 2> degenerate{{vertex, vertex}};
  // Two conditions are needed: the edge has to be found in the edge store, and a tetrahedron must
  // still hold it, since an edge that no tetrahedron uses leaves nothing to collapse.
  if (const std::optional<index_t> degenerate_edge = solid.edges().edge_from_vertices(degenerate);
      degenerate_edge && solid.polyhedron_around_edge(degenerate)) {
    const Point<3> position = solid.point(vertex);
    modifier.collapse_edge(*degenerate_edge, position);
  }
  ConstraintCollapseInfo result;
  result.vertex = vertex;
  // The old vertices merged into the new one are reported so that the caller can carry over what
  // it keeps per vertex.
  result.old_vertices.assign(collapse.vertex.old_elements.begin(),
                             collapse.vertex.old_elements.end());
  result.tetrahedra = std::move(collapse.modified_tetrahedra);
  return result;
}

ConstraintOperationInfo TetrahedralSolidConstraintModifier::split_edge(
    const PolyhedronFacetEdge& edge, const Point<3>& point) {
  internal::check_active_polyhedron_facet_edge(impl_->modifier(), edge, "[TetrahedralSolidConstraintModifier::split_edge]");
  const TetrahedralSolidModifier::SplitEdgeInfo split = impl_->modifier().split_edge(edge, point);
  ConstraintOperationInfo result{split.vertex, {}};
  result.tetrahedra.reserve(split.first_tetrahedra.size() + split.second_tetrahedra.size());
  // The first halves come before the second halves. With three entries in each list, positions 0
  // to 2 are the first ones and 3 to 5 the second ones.
  append_new_elements(split.first_tetrahedra, result.tetrahedra);
  append_new_elements(split.second_tetrahedra, result.tetrahedra);
  return result;
}

// Narrow view of do_swap_edge: it performs the full swap with its constraint update, then keeps
// only the new tetrahedra.
std::vector<index_t> TetrahedralSolidConstraintModifier::swap_edge(
    const PolyhedronFacetEdge& edge, index_t apex, const std::optional<SolidEdgeTShape>& tshape) {
  return do_swap_edge(edge, apex, tshape).new_tetrahedra;
}

ConstraintOperationInfo TetrahedralSolidConstraintModifier::split_facet(
    const PolyhedronFacet& facet, const Point<3>& point) {
  internal::check_active_polyhedron_facet(impl_->modifier(), facet, "[TetrahedralSolidConstraintModifier::split_facet]");
  return reduced(impl_->modifier().split_facet(facet, point));
}

std::vector<std::array<index_t, 3>> TetrahedralSolidConstraintModifier::swap_facet(
    const PolyhedronFacet& facet, const std::optional<PolyhedronVertex>& vertex) {
  internal::check_active_polyhedron_facet(impl_->modifier(), facet, "[TetrahedralSolidConstraintModifier::swap_facet]");
  // Taken before the swap, which removes this facet.
  const PolyhedronFacetVertices vertices = impl_->solid().polyhedron_facet_vertices(facet);
  const TetrahedralSolidModifier::SwapFacetInfo swap = impl_->modifier().swap_facet(facet);
  if (vertex) {
    impl_->constraints.forbidden_facets.add(vertices);
  }
  // The braces build a vector with a single entry, the array of the three tetrahedra that replace
  // the two old ones.
  return {swap.new_tetrahedra};
}

ConstraintOperationInfo TetrahedralSolidConstraintModifier::split_collapse_edge(
    const PolyhedronFacetEdge& edge, index_t apex, const std::optional<SolidEdgeTShape>& tshape) {
  // The apex is checked here because its position is read on the next line; the edge is checked in
  // the shared body.
  internal::check_vertex(impl_->solid(), apex, "[TetrahedralSolidConstraintModifier::split_collapse_edge]");
  const Point<3> apex_position = impl_->solid().point(apex);
  return impl_->split_collapse_edge(edge, apex, apex_position, tshape);
}

// Same operation with a position chosen by the caller, so the apex may move instead of staying
// where it is.
ConstraintOperationInfo TetrahedralSolidConstraintModifier::split_collapse_edge(
    const PolyhedronFacetEdge& edge, index_t apex, const Point<3>& point,
    const std::optional<SolidEdgeTShape>& tshape) {
  return impl_->split_collapse_edge(edge, apex, point, tshape);
}

ConstraintOperationInfo TetrahedralSolidConstraintModifier::split_collapse_facet(
    const PolyhedronFacet& facet, const std::optional<PolyhedronVertex>& vertex) {
  // Checked before the shared body does so again, because finding the apex already reads the
  // facet's tetrahedron.
  internal::check_active_polyhedron_facet(impl_->modifier(), facet, "[TetrahedralSolidConstraintModifier::split_collapse_facet]");
  const TetrahedralSolid<3>& solid = impl_->solid();
  // The apex is the vertex opposite the facet, so its index in the tetrahedron is the facet's own.
  // Passing its current position leaves it in place.
  const Point<3> apex_position =
      solid.point(solid.polyhedron_vertex({facet.polyhedron_id, facet.facet_id}));
  return impl_->split_collapse_facet(facet, apex_position, vertex);
}

ConstraintOperationInfo TetrahedralSolidConstraintModifier::split_collapse_facet(
    const PolyhedronFacet& facet, const Point<3>& point,
    const std::optional<PolyhedronVertex>& vertex) {
  return impl_->split_collapse_facet(facet, point, vertex);
}

ConstraintOperationInfo TetrahedralSolidConstraintModifier::split_split_collapse(
    const PolyhedronFacetEdge& edge0, const PolyhedronFacetEdge& edge1, const Point<3>& point) {
  internal::check_active_polyhedron_facet_edge(impl_->modifier(), edge0, "[TetrahedralSolidConstraintModifier::split_split_collapse]");
  internal::check_active_polyhedron_facet_edge(impl_->modifier(), edge1, "[TetrahedralSolidConstraintModifier::split_split_collapse]");
  const TetrahedralSolid<3>& solid = impl_->solid();
  // Both vertex pairs are read before the call, which changes the tetrahedra that the two handles
  // point into.
  const std::array<index_t, 2> vertices0 = solid.polyhedron_facet_edge_vertices(edge0);
  const std::array<index_t, 2> vertices1 = solid.polyhedron_facet_edge_vertices(edge1);
  ConstraintOperationInfo result =
      reduced(impl_->modifier().split_split_collapse(edge0, edge1, point));
  // Unlike the other split-collapses, this takes no T-shape argument and forbids both edges every
  // time.
  impl_->constraints.forbidden_edges.add(vertices0);
  impl_->constraints.forbidden_edges.add(vertices1);
  return result;
}

// The vertex is removed for good unless it is immuable, in which case it is put back.
ConstraintRemovalInfo TetrahedralSolidConstraintModifier::remove_triple_adjacency(
    const PolyhedronVertex& vertex) {
  return do_remove_triple_adjacency(vertex, false);
}

ConstraintRemovalInfo TetrahedralSolidConstraintModifier::remove_double_adjacency(
    const PolyhedronFacetEdge& edge) {
  internal::check_active_polyhedron_facet_edge(impl_->modifier(), edge, "[TetrahedralSolidConstraintModifier::remove_double_adjacency]");
  // The handle is of no use once the tetrahedra are removed, so the edge's vertices are saved
  // first.
  const std::array<index_t, 2> vertices = impl_->solid().polyhedron_facet_edge_vertices(edge);
  impl_->modifier().remove_double_adjacency(edge);
  impl_->constraints.forbidden_edges.add(vertices);
  // Empty on purpose: no vertex is put back and no tetrahedron is created, so there is nothing to
  // report.
  return {};
}

// Full form of the swap, returning everything the modifier reports plus the ring vertices where
// the border may change. Its checks name swap_edge, the public entry point.
ConstraintSwapEdgeInfo TetrahedralSolidConstraintModifier::do_swap_edge(
    const PolyhedronFacetEdge& edge, index_t apex, const std::optional<SolidEdgeTShape>& tshape) {
  internal::check_active_polyhedron_facet_edge(impl_->modifier(), edge, "[TetrahedralSolidConstraintModifier::swap_edge]");
  const TetrahedralSolid<3>& solid = impl_->solid();
  const std::array<index_t, 2> vertices = solid.polyhedron_facet_edge_vertices(edge);
  ConstraintSwapEdgeInfo result;
  // For an edge inside the solid the list stays empty. It has to be filled before the swap, which
  // takes away the tetrahedra around the edge.
  if (solid.is_edge_on_border(vertices)) {
    result.border_vertices = border_ring_vertices(solid, edge, vertices);
  }
  TetrahedralSolidModifier::SwapEdgeInfo swap = impl_->modifier().swap_edge(edge, apex);
  if (tshape) {
    impl_->constraints.forbidden_edges.add(vertices);
  }
  // The lists are moved out of the swap info, which is not read again after these lines.
  result.removed_tetrahedra = std::move(swap.removed_tetrahedra);
  result.new_tetrahedra = std::move(swap.new_tetrahedra);
  result.facet_pairs = std::move(swap.facet_pairs);
  result.new_facets = std::move(swap.new_facets);
  result.removed_polyhedron_vertices = std::move(swap.removed_polyhedron_vertices);
  result.edge_vertices = swap.edge_vertices;
  return result;
}

// Removes the tetrahedron holding the vertex and, when the vertex must survive, puts it back by
// splitting the facet that was opposite it. Setting keep_vertex forces this even for a vertex that
// is not immuable.
ConstraintRemovalInfo TetrahedralSolidConstraintModifier::do_remove_triple_adjacency(
    const PolyhedronVertex& vertex, bool keep_vertex) {
  internal::check_active_polyhedron_vertex(impl_->modifier(), vertex, "[TetrahedralSolidConstraintModifier::remove_triple_adjacency]");
  const TetrahedralSolid<3>& solid = impl_->solid();
  TetrahedralSolidModifier& modifier = impl_->modifier();
  // Facet k is opposite vertex k, so the local index of the vertex gives the facet that the
  // removal leaves behind.
  const PolyhedronFacetVertices opposite_facet =
      solid.polyhedron_facet_vertices({vertex.polyhedron_id, vertex.vertex_id});
  const index_t removed = solid.polyhedron_vertex(vertex);
  // Asked before the removal: once removed, the vertex stands for nothing, and the immuable set
  // (which follows vertices through the modifier) no longer recognises it.
  const bool put_back =
      keep_vertex || impl_->constraints.immuable_vertices.is_immuable(removed, modifier);
  modifier.remove_triple_adjacency(vertex);
  if (!put_back) {
    impl_->filter_forbidden(removed);
    return {};
  }
  // The split below replaces this facet by smaller ones around the new vertex; the entry lets the
  // predicates refuse to bring the whole facet back.
  impl_->constraints.forbidden_facets.add(opposite_facet);
  // Looked up by its vertices because the old tetrahedron is gone and the facet is now held from
  // the other side. If no tetrahedron holds it, value() throws.
  const PolyhedronFacet facet = solid.polyhedron_facet_from_vertices(opposite_facet).value();
  // Relies on the mesh keeping the point of a removed vertex. It is copied before the split adds a
  // new one.
  const Point<3> position = solid.point(removed);
  const TetrahedralSolidModifier::SplitFacetInfo split = modifier.split_facet(facet, position);
  // The split creates a vertex with a new index. Mapping it to the removed one lets the immuable
  // set recognise it; without this the vertex would come back unprotected.
  modifier.set_updated_vertex(MultiMapping<index_t>{split.vertex, {removed}});
  ConstraintRemovalInfo result{split.vertex, {}};
  result.tetrahedra.reserve(split.tetrahedra.size());
  append_new_elements(split.tetrahedra, result.tetrahedra);
  return result;
}

}  // namespace talvo
