/*
 * Splits a facet at a new vertex by replacing the tetrahedron on each side of it with three that
 * meet at that vertex. A driver sets the store facet first, then describes the one or two sides
 * with build_tetrahedral_info, and finally calls split. Both sides list the facet's corners from
 * the same starting vertex but in opposite directions, and the links between the sides rely on
 * that. New edges and facets are found by comparing store sizes with those saved at construction,
 * so the object must be built before anything is created.
 */
#include "operations/split_facet.h"

#include <absl/strings/str_cat.h>

#include <algorithm>
#include <any>
#include <utility>

#include "core/argument_checks.h"
#include "core/modifier_state.h"
#include "talvo/geometry/barycentric.h"
#include "talvo/modifier_solid/modifier_solid_exception.h"

namespace talvo {
namespace {

// Gives the exceptions below a location. It divides by a fixed 3, so the list must hold exactly
// three vertices.
Point<3> facet_barycenter(const TetrahedralSolid<3>& solid,
                          const absl::InlinedVector<index_t, 3>& facet_vertices) {
  Point<3> sum;
  for (const index_t vertex : facet_vertices) {
    sum += solid.point(vertex);
  }
  return sum / 3.;
}

constexpr std::string_view FIRST_INACTIVE =
    "[SplitFacet::split] Tetrahedron is inactive (already split)";
constexpr std::string_view SECOND_INACTIVE =
    "[SplitFacet::split] Adjacent tetrahedron is inactive (already split)";

// Used by the driver before it reads across the facet and again by split before it creates
// anything, so an inactive tetrahedron is reported with the same wording in both places.
void check_active(const internal::ModifierState& state, index_t tetrahedron,
                  std::string_view message) {
  if (!state.is_tetrahedron_active(tetrahedron)) {
    throw TalvoCommonModifierSolidException(state.solid().polyhedron_barycenter(tetrahedron),
                                            ExceptionType::data, std::string{message});
  }
}

}  // namespace

SplitFacet::SplitFacet(TetrahedralSolidModifier& modifier, internal::ModifierState& state,
                       absl::InlinedVector<index_t, 3> facet_vertices)
    : modifier_(modifier), state_(state), facet_vertices_(std::move(facet_vertices)) {
  const TetrahedralSolid<3>& solid = state_.solid();
  // The sizes mark where new entries will begin. With 20 edges stored and a tetrahedron on both
  // sides, the split adds edges from the new vertex to three corners and two apexes, which get
  // indices 20 to 24. When a store is disabled its size stays NO_ID, and add_edges or add_facets
  // returns at once.
  if (solid.are_edges_enabled()) {
    edges_before_ = solid.edges().nb_edges();
  }
  if (solid.are_facets_enabled()) {
    facets_before_ = solid.facets().nb_facets();
  }
}

SplitFacet::TetrahedralInfo SplitFacet::build_tetrahedral_info(
    const PolyhedronFacet& facet) const {
  const TetrahedralSolid<3>& solid = state_.solid();
  TetrahedralInfo info;
  info.tetrahedron = facet.polyhedron_id;
  info.facet = facet.facet_id;
  info.vertices = solid.polyhedron_vertices(info.tetrahedron);
  const PolyhedronFacetVertices vertices = solid.polyhedron_facet_vertices(facet);
  // Works only if the driver has set facet_ before this call; with NO_ID the comparison is
  // skipped. It makes sure that the tetrahedron's local facet is the store facet being split, for
  // the first side and for the one reached across it.
  if (facet_ != NO_ID && solid.facets().facet_from_vertices(vertices).value() != facet_) {
    throw TalvoCommonModifierSolidException(facet_barycenter(solid, facet_vertices_),
                                            ExceptionType::internal,
                                            "[SplitFacet::build_tetrahedral_info] Wrong facet found");
  }
  for (std::size_t k = 0; k < 3; ++k) {
    info.facet_vertex_positions[k] = static_cast<std::uint32_t>(
        std::find(info.vertices.begin(), info.vertices.end(), vertices[k]) -
        info.vertices.begin());
  }
  // Rotates the corners so that they start at facet_vertices_[0] without changing their direction.
  // For facet_vertices_ {7, 8, 9}, the other side may list {9, 8, 7}: the reference 7 is at index
  // 2, so the rotated order is 7, 9, 8. Create_tetrahedra and connect_side number the new
  // tetrahedra by this order.
  const index_t reference = facet_vertices_[0];
  const std::size_t rotation = vertices[2] == reference ? 2 : vertices[1] == reference ? 1 : 0;
  for (std::size_t k = 0; k < 3; ++k) {
    info.rotated_positions[k] = info.facet_vertex_positions[(rotation + k) % 3];
  }
  // Copied now because connect_side needs the old neighbours after links around the facet have
  // begun to change.
  info.adjacents = solid.polyhedron_adjacent_facets(info.tetrahedron);
  return info;
}

SplitFacetInfo SplitFacet::split(const Point<3>& point) {
  const TetrahedralSolid<3>& solid = state_.solid();
  check_active(state_, first_.tetrahedron, FIRST_INACTIVE);
  if (has_second()) {
    check_active(state_, second_.tetrahedron, SECOND_INACTIVE);
  }
  // Created only once both sides are known to be splittable: a refused split changes nothing.
  const index_t new_vertex = state_.builder().create_point(point);
  // Both sides are created before either is connected: connect_side links to other_side.created,
  // which would not be filled in yet.
  create_tetrahedra(first_, new_vertex);
  if (has_second()) {
    create_tetrahedra(second_, new_vertex);
  }
  connect_side(first_, second_);
  if (has_second()) {
    connect_side(second_, first_);
  }
  // The facet is only marked inactive, and its index stays in use: add_facets still reads its
  // vertices, and the mappings name it as the old element.
  if (facet_ != NO_ID && solid.are_facets_enabled()) {
    state_.set_facet_active(facet_, false);
  }

  SplitFacetInfo result;
  result.vertex = new_vertex;
  // Three entries per side, the first side's before the second's: 3 for a border facet and 6 for
  // an interior one.
  for (const index_t created : first_.created) {
    result.tetrahedra.emplace_back(created, first_.tetrahedron);
  }
  if (has_second()) {
    for (const index_t created : second_.created) {
      result.tetrahedra.emplace_back(created, second_.tetrahedron);
    }
  }
  result.facet_vertices = facet_vertices_;
  add_edges(result);
  add_facets(result);
  interpolate_vertex_attributes(new_vertex);
  // Runs last because it works from the finished lists, and by then the new vertex has its
  // interpolated attributes as well.
  record_replacements(result);
  return result;
}

void SplitFacet::create_tetrahedra(TetrahedralInfo& side, index_t new_vertex) {
  TetrahedralSolidBuilder<3>& builder = state_.builder();
  // Local facet i lies opposite local vertex i, so the facet's index is also the position of the
  // vertex off the facet.
  const index_t apex = side.vertices[side.facet];
  std::array<std::array<index_t, 4>, 3> tetrahedra;
  for (std::size_t k = 0; k < 3; ++k) {
    const index_t from = side.vertices[side.rotated_positions[k]];
    const index_t to = side.vertices[side.rotated_positions[(k + 1) % 3]];
    // One tetrahedron per side of the facet's triangle. With corners 7, 8, 9, apex 5 and new
    // vertex 20 this gives {20, 7, 8, 5}, {20, 8, 9, 5} and {20, 9, 7, 5}. The order fixes the
    // local facet numbers used in connect_side: 0 is an old outer facet, 1 and 2 face the two
    // siblings, and 3 is a third of the split facet.
    tetrahedra[k] = {new_vertex, from, to, apex};
  }
  const index_t first = builder.create_tetrahedra_around_vertex(tetrahedra, new_vertex);
  for (std::size_t k = 0; k < 3; ++k) {
    side.created[k] = first + static_cast<index_t>(k);
  }
}

// Called once per side with the roles swapped. It writes the links of this side's new tetrahedra
// and redirects the outer neighbours, using the saved adjacents instead of the solid's current
// ones.
void SplitFacet::connect_side(TetrahedralInfo& side, const TetrahedralInfo& other_side) {
  TetrahedralSolidBuilder<3>& builder = state_.builder();
  const std::array<index_t, 3>& c = side.created;
  for (std::size_t k = 0; k < 3; ++k) {
    // Facet 0 of created[k] (opposite the new vertex) lies on the old facet opposite the third
    // facet vertex a_(k+2).
    const std::optional<PolyhedronFacet>& neighbour =
        side.adjacents[side.rotated_positions[(k + 2) % 3]];
    if (!neighbour) {
      continue;
    }
    // The two tetrahedra can share another facet besides the split one. That neighbour is being
    // replaced too, so the link must go to the matching new tetrahedron and not to the old index.
    // has_second() is tested first because other_side describes no tetrahedron when the facet is
    // on the border.
    if (has_second() && neighbour->polyhedron_id == other_side.tetrahedron) {
      builder.set_polyhedron_adjacent({c[k], 0}, other_side.created[2 - k]);
      builder.set_polyhedron_adjacent({other_side.created[2 - k], 0}, c[k]);
    } else {
      builder.set_polyhedron_adjacent({c[k], 0}, neighbour->polyhedron_id);
      // This neighbour stays in the mesh and still points to the old tetrahedron, so its side of
      // the link has to be changed as well.
      builder.set_polyhedron_adjacent(*neighbour, c[k]);
    }
  }
  // Facet 1 of c[k] is opposite a_k and shared with the next tetrahedron, facet 2 is opposite
  // a_(k+1) and shared with the previous one, both counted modulo 3. For example, c[0] and c[1]
  // share the facet through the new vertex, a_1 and the apex: number 1 in c[0], number 2 in c[1].
  builder.set_polyhedron_adjacent({c[0], 1}, c[1]);
  builder.set_polyhedron_adjacent({c[0], 2}, c[2]);
  builder.set_polyhedron_adjacent({c[1], 1}, c[2]);
  builder.set_polyhedron_adjacent({c[1], 2}, c[0]);
  builder.set_polyhedron_adjacent({c[2], 1}, c[0]);
  builder.set_polyhedron_adjacent({c[2], 2}, c[1]);
  if (has_second()) {
    // Across the split facet, created[k] of one side faces created[2 - k] of the other: the
    // two sides walk the facet's corners in opposite directions.
    builder.set_polyhedron_adjacent({c[0], 3}, other_side.created[2]);
    builder.set_polyhedron_adjacent({c[1], 3}, other_side.created[1]);
    builder.set_polyhedron_adjacent({c[2], 3}, other_side.created[0]);
  }
  state_.retire_tetrahedron(side.tetrahedron);
}

void SplitFacet::add_edges(SplitFacetInfo& result) const {
  if (edges_before_ == NO_ID) {
    return;
  }
  const index_t nb_edges = state_.solid().edges().nb_edges();
  // Every edge added since construction belongs to this split. None of them replaces an older
  // edge, hence NO_ID, and record_replacements has no edges to handle.
  for (index_t edge = edges_before_; edge < nb_edges; ++edge) {
    result.edges.emplace_back(edge, NO_ID);
  }
}

void SplitFacet::add_facets(SplitFacetInfo& result) const {
  if (facets_before_ == NO_ID) {
    return;
  }
  const SolidFacets<3>& facets = state_.solid().facets();
  const PolyhedronFacetVertices split_facet = facets.facet_vertices(facet_);
  // The three parts of the split facet come first and name it as their old element. They are
  // looked up by vertices because the store indices alone do not tell them apart from the inner
  // facets created at the same time.
  for (std::size_t j = 0; j < 3; ++j) {
    const std::array<index_t, 3> sub_facet{result.vertex, split_facet[j],
                                           split_facet[(j + 1) % 3]};
    result.facets.emplace_back(facets.facet_from_vertices(sub_facet).value(), facet_);
  }
  const index_t nb_facets = facets.nb_facets();
  // The range of new indices also contains the three parts listed above, so those are skipped to
  // keep each facet in the list once. What remains are the facets inside the old tetrahedra, 3 per
  // side, so an interior facet ends with 3 + 6 = 9 entries and a border facet with 6.
  for (index_t facet = facets_before_; facet < nb_facets; ++facet) {
    const bool listed = std::any_of(result.facets.begin(), result.facets.end(),
                                    [facet](const Mapping<index_t>& m) {
                                      return m.new_element == facet;
                                    });
    if (!listed) {
      result.facets.emplace_back(facet, NO_ID);
    }
  }
}

void SplitFacet::interpolate_vertex_attributes(index_t new_vertex) const {
  const TetrahedralSolid<3>& solid = state_.solid();
  AttributeManager& attributes = solid.vertex_attribute_manager();
  if (!attributes.has_interpolable_attributes()) {
    return;
  }
  const Triangle<3> triangle{solid.point(facet_vertices_[0]), solid.point(facet_vertices_[1]),
                             solid.point(facet_vertices_[2])};
  // The weights come from the new vertex's stored position, so the point must have been created.
  // At the centre of the facet each corner counts for one third. The apexes have no influence on
  // the interpolated values.
  const std::array<double, 3> weights =
      safe_triangle_barycentric_coordinates(solid.point(new_vertex), triangle);
  AttributeLinearInterpolation interpolation;
  for (std::size_t k = 0; k < 3; ++k) {
    interpolation.indices.push_back(facet_vertices_[k]);
    interpolation.lambdas.push_back(weights[k]);
  }
  attributes.interpolate_attribute_value(interpolation, new_vertex);
}

void SplitFacet::record_replacements(const SplitFacetInfo& result) {
  const TetrahedralSolid<3>& solid = state_.solid();
  AttributeManager& polyhedron_attributes = solid.polyhedron_attribute_manager();
  // Values are copied for all new tetrahedra before the first one is reported to the modifier.
  // There is no NO_ID test here, unlike for facets, because each entry of this list replaces a
  // tetrahedron.
  if (polyhedron_attributes.has_assignable_attributes()) {
    for (const Mapping<index_t>& m : result.tetrahedra) {
      polyhedron_attributes.assign_attribute_value(m.old_element, m.new_element);
    }
  }
  for (const Mapping<index_t>& m : result.tetrahedra) {
    modifier_.set_updated_tetrahedron(m);
  }
  if (!solid.are_facets_enabled()) {
    return;
  }
  AttributeManager& facet_attributes = solid.facets().facet_attribute_manager();
  if (facet_attributes.has_assignable_attributes()) {
    for (const Mapping<index_t>& m : result.facets) {
      if (m.old_element != NO_ID) {
        facet_attributes.assign_attribute_value(m.old_element, m.new_element);
      }
    }
  }
  for (const Mapping<index_t>& m : result.facets) {
    if (m.old_element != NO_ID) {
      modifier_.set_updated_facet(m);
    }
  }
}

SplitFacetInfo split_polyhedron_facet(TetrahedralSolidModifier& modifier,
                                      internal::ModifierState& state,
                                      const PolyhedronFacet& facet, const Point<3>& point) {
  const TetrahedralSolid<3>& solid = state.solid();
  internal::check_polyhedron_facet(solid, facet, "[TetrahedralSolidModifier::split_facet]");
  internal::check_point(point, "[TetrahedralSolidModifier::split_facet]");
  // Before anything is read across the facet: an inactive tetrahedron's adjacencies lead into
  // the replaced part of the mesh.
  check_active(state, facet.polyhedron_id, FIRST_INACTIVE);
  const PolyhedronFacetVertices facet_vertices = solid.polyhedron_facet_vertices(facet);
  SplitFacet split{modifier, state, facet_vertices};
  if (solid.are_facets_enabled()) {
    // Set before the sides are built, so that build_tetrahedral_info can compare each side with
    // it. Without facets it stays unset and the comparison is left out.
    split.set_facet(solid.facets().facet_from_vertices(facet_vertices).value());
  }
  split.set_first(split.build_tetrahedral_info(facet));
  // No tetrahedron across means a border facet: the second side stays unset and only one
  // tetrahedron is replaced.
  if (const std::optional<PolyhedronFacet> other = solid.polyhedron_adjacent_facet(facet)) {
    split.set_second(split.build_tetrahedral_info(*other));
  }
  return split.split(point);
}

SplitFacetInfo split_store_facet(TetrahedralSolidModifier& modifier,
                                 internal::ModifierState& state, index_t facet,
                                 const Point<3>& point) {
  const TetrahedralSolid<3>& solid = state.solid();
  internal::check_point(point, "[TetrahedralSolidModifier::split_facet]");
  const index_t nb_facets = solid.facets().nb_facets();
  if (facet >= nb_facets) {
    // Also when facets are not enabled: the store is then empty.
    throw TalvoCommonModifierSolidException(
        std::any{nullptr}, ExceptionType::data,
        absl::StrCat("[SplitFacet] Facet ", facet, " is not in the facet store (", nb_facets,
                     " facets)"));
  }
  const PolyhedronFacetVertices facet_vertices = solid.facets().facet_vertices(facet);
  SplitFacet split{modifier, state, facet_vertices};
  split.set_facet(facet);
  const std::optional<PolyhedronFacet> first = solid.polyhedron_facet_from_vertices(facet_vertices);
  // An index within the store is not enough: no tetrahedron may have the facet any more. This is
  // refused before the new vertex is created, so the mesh is left as it was.
  if (!first) {
    throw TalvoCommonModifierSolidException(
        facet_barycenter(solid, facet_vertices), ExceptionType::data,
        "[SplitFacet] Facet should correspond to one or two tetrahedra, but corresponds to no "
        "tetrahedra");
  }
  split.set_first(split.build_tetrahedral_info(*first));
  if (const std::optional<PolyhedronFacet> other = solid.polyhedron_adjacent_facet(*first)) {
    split.set_second(split.build_tetrahedral_info(*other));
  }
  return split.split(point);
}

}  // namespace talvo
