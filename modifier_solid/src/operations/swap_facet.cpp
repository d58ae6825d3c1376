#include "operations/swap_facet.h"

#include <any>
#include <array>
#include <optional>

#include "core/modifier_state.h"
#include "talvo/modifier_solid/modifier_solid_exception.h"

namespace talvo::internal {
namespace {

// One side of the swapped facet: the facet seen from its tetrahedron, the apex opposite it and,
// for each facet vertex f_k (in the order of the swapped facet), the local index of f_k and the
// outer neighbour across the facet opposite f_k.
struct FacetSide {
  PolyhedronFacet facet;
  index_t apex{NO_ID};
  std::array<local_index_t, 3> local_of_facet_vertex{{NO_LID, NO_LID, NO_LID}};
  std::array<std::optional<PolyhedronFacet>, 3> outer;
};

class SwapFacet {
 public:
  // Reads both sides before anything changes; throws when the facet is on the border.
  SwapFacet(ModifierState& state, const PolyhedronFacet& facet)
      : state_(state), solid_(state.solid()), builder_(state.builder()) {
    // All neighbours of the first side at once: the second side is one of them.
    const std::array<std::optional<PolyhedronFacet>, 4> first_adjacents =
        solid_.polyhedron_adjacent_facets(facet.polyhedron_id);
    const std::optional<PolyhedronFacet>& adjacent = first_adjacents[facet.facet_id];
    if (!adjacent) {
      throw TalvoCommonModifierSolidException(
          solid_.polyhedron_facet_barycenter(facet), ExceptionType::data,
          "[SwapFacet] Facet should have an adjacent tetrahedron");
    }
    facet_vertices_ = solid_.polyhedron_facet_vertices(facet);
    first_ = read_side(facet, first_adjacents);
    second_ = read_side(*adjacent, solid_.polyhedron_adjacent_facets(adjacent->polyhedron_id));
  }

  SwapFacetInfo swap() {
    create_tetrahedra();
    glue_outer_neighbours();
    glue_inner_facets();
    retire_old_tetrahedra();
    if (solid_.are_facets_enabled()) {
      update_facet_flags();
    }
    return report();
  }

 private:
  // `adjacents`: the adjacent facets of the side's tetrahedron.
  FacetSide read_side(const PolyhedronFacet& facet,
                      const std::array<std::optional<PolyhedronFacet>, 4>& adjacents) const {
    FacetSide side;
    side.facet = facet;
    side.apex = solid_.polyhedron_vertex({facet.polyhedron_id, facet.facet_id});
    for (std::size_t k = 0; k < 3; ++k) {
      const local_index_t local =
          solid_.vertex_in_polyhedron(facet.polyhedron_id, facet_vertices_[k]).value();
      side.local_of_facet_vertex[k] = local;
      side.outer[k] = adjacents[local];
    }
    return side;
  }

  void create_tetrahedra() {
    std::array<std::array<index_t, 4>, 3> tetrahedra;
    for (std::size_t k = 0; k < 3; ++k) {
      tetrahedra[k] = {second_.apex, first_.apex, facet_vertices_[(k + 1) % 3],
                       facet_vertices_[(k + 2) % 3]};
    }
    const index_t first = builder_.create_tetrahedra(tetrahedra);
    for (std::size_t k = 0; k < 3; ++k) {
      created_[k] = first + static_cast<index_t>(k);
    }
    // The new tetrahedra fill the two old ones: they inherit the first side's attributes (a
    // region, say), which the second side shares wherever the swapped facet was no interface.
    AttributeManager& attributes = solid_.polyhedron_attribute_manager();
    if (attributes.has_assignable_attributes()) {
      for (const index_t created : created_) {
        attributes.assign_attribute_value(first_.facet.polyhedron_id, created);
      }
    }
  }

  // Facet 0 of created_[k] continues the first side's facet opposite f_k and facet 1 the second
  // side's. A neighbour that is the other side itself (the two tetrahedra share more than the
  // swapped facet) is not glued: it disappears with the swap.
  void glue_outer_neighbours() {
    for (std::size_t k = 0; k < 3; ++k) {
      glue(first_.outer[k], {created_[k], 0}, second_.facet.polyhedron_id);
      glue(second_.outer[k], {created_[k], 1}, first_.facet.polyhedron_id);
    }
  }

  void glue(const std::optional<PolyhedronFacet>& outer, const PolyhedronFacet& created_facet,
            index_t other_side) {
    if (!outer || outer->polyhedron_id == other_side) {
      return;
    }
    builder_.set_polyhedron_adjacent(created_facet, outer->polyhedron_id);
    builder_.set_polyhedron_adjacent(*outer, created_facet.polyhedron_id);
  }

  // The three new tetrahedra turn around a2-a1: facet 2 of each faces the next one, facet 3 the
  // previous one.
  void glue_inner_facets() {
    for (std::size_t k = 0; k < 3; ++k) {
      builder_.set_polyhedron_adjacent({created_[k], 2}, created_[(k + 1) % 3]);
      builder_.set_polyhedron_adjacent({created_[k], 3}, created_[(k + 2) % 3]);
    }
  }

  void retire_old_tetrahedra() {
    state_.retire_tetrahedron(first_.facet.polyhedron_id);
    state_.retire_tetrahedron(second_.facet.polyhedron_id);
  }

  // The swapped facet is gone. The inner facets (a1, a2, f_k) may be stored already, flagged
  // inactive by an earlier edge swap that removed the edge a1-a2: they belong to the solid again.
  void update_facet_flags() {
    const SolidFacets<3>& facets = solid_.facets();
    state_.set_facet_active(facets.facet_from_vertices(facet_vertices_).value(), false);
    for (std::size_t k = 0; k < 3; ++k) {
      const std::array<index_t, 3> inner{{first_.apex, second_.apex, facet_vertices_[k]}};
      state_.set_facet_active(facets.facet_from_vertices(inner).value(), true);
    }
  }

  SwapFacetInfo report() const {
    SwapFacetInfo info;
    info.removed_tetrahedra = {{first_.facet.polyhedron_id, second_.facet.polyhedron_id}};
    info.new_tetrahedra = created_;
    for (std::size_t k = 0; k < 3; ++k) {
      info.facet_pairs[2 * k] = {{created_[k], 0},
                                 {first_.facet.polyhedron_id, first_.local_of_facet_vertex[k]}};
      info.facet_pairs[2 * k + 1] = {
          {created_[k], 1}, {second_.facet.polyhedron_id, second_.local_of_facet_vertex[k]}};
      info.new_facets[2 * k] = {created_[k], 2};
      info.new_facets[2 * k + 1] = {created_[k], 3};
    }
    info.facet = first_.facet;
    info.adjacent_facet = second_.facet;
    info.apexes = {{first_.apex, second_.apex}};
    info.facet_vertices = facet_vertices_;
    return info;
  }

  ModifierState& state_;
  const TetrahedralSolid<3>& solid_;
  TetrahedralSolidBuilder<3>& builder_;
  PolyhedronFacetVertices facet_vertices_;
  FacetSide first_;
  FacetSide second_;
  std::array<index_t, 3> created_{{NO_ID, NO_ID, NO_ID}};
};

}  // namespace

SwapFacetInfo swap_facet(TetrahedralSolidModifier& modifier, const PolyhedronFacet& facet) {
  return SwapFacet{ModifierStateAccess::state(modifier), facet}.swap();
}

}  // namespace talvo::internal
