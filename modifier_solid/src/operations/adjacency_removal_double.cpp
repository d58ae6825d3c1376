/*
 * Removes two tetrahedra glued through both facets around an edge and joins what lay on either
 * side of them. Construction reads the pair and its outer neighbours and throws on an unsuitable
 * edge, so a refusal comes before any change. The removal then works from that saved description,
 * because the adjacencies it started from are altered as it goes.
 */
#include <algorithm>
#include <array>
#include <optional>

#include "operations/adjacency_removal_common.h"
#include "operations/adjacency_removal_operations.h"
#include "core/modifier_state.h"
#include "talvo/modifier_solid/modifier_solid_exception.h"

namespace talvo::internal {
namespace {

// Two tetrahedra on the same four vertices glued through both facets around an edge (e0, e1).
class DoRemoveDoubleAdjacency {
 public:
  DoRemoveDoubleAdjacency(ModifierState& state, const PolyhedronFacetEdge& edge)
      : state_(state), solid_(state.solid()), builder_(state.builder()) {
    build_tetrahedra_info(edge);
  }

  std::array<index_t, 2> remove() {
    state_.retire_tetrahedron(pair_.tetrahedra[0]);
    state_.retire_tetrahedron(pair_.tetrahedra[1]);
    if (solid_.are_facets_enabled()) {
      deactivate_shared_facets();
    }
    // The first outer facet holding a vertex takes over its association; later ones skip it, since
    // it no longer points into the pair. This must precede the disassociation below: run after it,
    // the loop would find nothing to move.
    for (const std::array<std::optional<PolyhedronFacet>, 2>* side :
         {&outer_first_, &outer_second_}) {
      for (const std::optional<PolyhedronFacet>& facet : *side) {
        if (facet) {
          associate_through(solid_, builder_, pair_, *facet);
        }
      }
    }
    disassociate_left_in_pair(solid_, builder_, pair_);
    for (std::size_t k = 0; k < 2; ++k) {
      close_gap(state_, outer_first_[k], outer_second_[k], {pair_.tetrahedra[0], locals_first_[k]});
    }
    return pair_.tetrahedra;
  }

 private:
  void build_tetrahedra_info(const PolyhedronFacetEdge& edge) {
    edge_vertices_ = solid_.polyhedron_facet_edge_vertices(edge);
    const index_t first = edge.polyhedron_facet.polyhedron_id;
    locals_first_ = solid_.edge_vertices_in_polyhedron(first, edge_vertices_).value();
    // The two facets of the first tetrahedron around the edge are those opposite its two other
    // vertices, taken in increasing local order.
    std::array<local_index_t, 2> around_edge{};
    // With e0 and e1 at locals 0 and 2, this collects 1 and 3. A facet is numbered by the vertex
    // it leaves out, so facets 1 and 3 both hold the edge.
    std::size_t nb_found = 0;
    for (local_index_t local = 0; local < 4; ++local) {
      if (local != locals_first_[0] && local != locals_first_[1]) {
        around_edge[nb_found++] = local;
      }
    }
    const std::optional<PolyhedronFacet> across0 =
        solid_.polyhedron_adjacent_facet({first, around_edge[0]});
    const std::optional<PolyhedronFacet> across1 =
        solid_.polyhedron_adjacent_facet({first, around_edge[1]});
    // Neighbours 7 and 7 pass; 7 and 9, or a border on one side, are refused. Two shared facets
    // around the edge cover all four vertices, so no separate vertex comparison is needed.
    if (!across0 || !across1 || across0->polyhedron_id != across1->polyhedron_id) {
      throw TalvoCommonModifierSolidException(
          solid_.edge_barycenter(edge_vertices_), ExceptionType::data,
          "[DoRemoveDoubleAdjacency::build_tetrahedra_info] Given edge does not bear double "
          "adjacency");
    }
    const index_t second = across0->polyhedron_id;
    pair_.tetrahedra = {{first, second}};
    // Looked up by the same global vertices, so k means the same edge end in both tetrahedra even
    // when e0 is local 0 in one and 3 in the other.
    const std::array<local_index_t, 2> locals_second =
        solid_.edge_vertices_in_polyhedron(second, edge_vertices_).value();
    for (std::size_t k = 0; k < 2; ++k) {
      outer_first_[k] = pair_.outside(solid_.polyhedron_adjacent_facet({first, locals_first_[k]}));
      outer_second_[k] =
          pair_.outside(solid_.polyhedron_adjacent_facet({second, locals_second[k]}));
    }
  }

  // Handles the facets (e0, e1, v) for the two other vertices v. Either tetrahedron could supply
  // them, as both have the same four.
  void deactivate_shared_facets() {
    const SolidFacets<3>& facets = solid_.facets();
    for (const index_t vertex : solid_.polyhedron_vertices(pair_.tetrahedra[0])) {
      if (vertex == edge_vertices_[0] || vertex == edge_vertices_[1]) {
        continue;
      }
      const std::array<index_t, 3> around_edge{{edge_vertices_[0], edge_vertices_[1], vertex}};
      state_.set_facet_active(facets.facet_from_vertices(around_edge).value(), false);
    }
  }

  ModifierState& state_;
  const TetrahedralSolid<3>& solid_;
  TetrahedralSolidBuilder<3>& builder_;
  std::array<index_t, 2> edge_vertices_{{NO_ID, NO_ID}};
  RemovedPair pair_{{{NO_ID, NO_ID}}};
  // Local indices of e0 and e1 in the first tetrahedron.
  std::array<local_index_t, 2> locals_first_{{NO_LID, NO_LID}};
  // The outer facets across the facets opposite e0 and e1, of each tetrahedron of the pair.
  std::array<std::optional<PolyhedronFacet>, 2> outer_first_;
  std::array<std::optional<PolyhedronFacet>, 2> outer_second_;
};

}  // namespace

std::array<index_t, 2> remove_double_adjacency(TetrahedralSolidModifier& modifier,
                                               const PolyhedronFacetEdge& edge) {
  return DoRemoveDoubleAdjacency{ModifierStateAccess::state(modifier), edge}.remove();
}

}  // namespace talvo::internal
