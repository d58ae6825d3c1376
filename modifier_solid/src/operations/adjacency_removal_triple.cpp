#include <algorithm>
#include <array>
#include <optional>

#include "operations/adjacency_removal_common.h"
#include "operations/adjacency_removal_operations.h"
#include "core/modifier_state.h"
#include "talvo/modifier_solid/modifier_solid_exception.h"

namespace talvo::internal {
namespace {

// A vertex v enclosed by exactly two tetrahedra on the same four vertices, which then touch
// through the three facets around v.
class DoRemoveTripleAdjacency {
 public:
  DoRemoveTripleAdjacency(ModifierState& state, TetrahedralSolidModifier& modifier,
                          const PolyhedronVertex& vertex)
      : state_(state),
        modifier_(modifier),
        solid_(state.solid()),
        builder_(state.builder()),
        vertex_(vertex),
        removed_vertex_(solid_.polyhedron_vertex(vertex)) {
    build_tetrahedra_info();
  }

  std::array<index_t, 2> remove() {
    state_.retire_tetrahedron(pair_.tetrahedra[0]);
    state_.retire_tetrahedron(pair_.tetrahedra[1]);
    if (solid_.are_facets_enabled()) {
      deactivate_facets_around_vertex();
    }
    builder_.disassociate_polyhedron_vertex_to_vertex(removed_vertex_);
    if (outer_[0]) {
      associate_through(solid_, builder_, pair_, *outer_[0]);
    } else if (outer_[1]) {
      associate_through(solid_, builder_, pair_, *outer_[1]);
    }
    disassociate_left_in_pair(solid_, builder_, pair_);
    close_gap(state_, outer_[0], outer_[1], {pair_.tetrahedra[0], opposite_[0]});
    modifier_.set_updated_vertex(MultiMapping<index_t>{NO_ID, {removed_vertex_}});
    return pair_.tetrahedra;
  }

 private:
  // Only two tetrahedra on the same vertices enclose the vertex: with any other pair a facet
  // through it lies on the border, and the facets opposite it would not match.
  void build_tetrahedra_info() {
    const PolyhedraAroundVertex around = solid_.polyhedra_around_vertex(vertex_);
    if (around.size() != 2 || !same_vertices(around[0].polyhedron_id, around[1].polyhedron_id)) {
      throw TalvoCommonModifierSolidException(
          solid_.point(removed_vertex_), ExceptionType::data,
          "[DoRemoveTripleAdjacency::build_tetrahedra_info] Given edge does not bear triple "
          "adjacency");
    }
    for (std::size_t k = 0; k < 2; ++k) {
      pair_.tetrahedra[k] = around[k].polyhedron_id;
      opposite_[k] = around[k].vertex_id;
      outer_[k] = pair_.outside(
          solid_.polyhedron_adjacent_facet({around[k].polyhedron_id, around[k].vertex_id}));
    }
  }

  bool same_vertices(index_t first, index_t second) const {
    PolyhedronVertices a = solid_.polyhedron_vertices(first);
    PolyhedronVertices b = solid_.polyhedron_vertices(second);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
  }

  void deactivate_facets_around_vertex() {
    const SolidFacets<3>& facets = solid_.facets();
    for (local_index_t f = 0; f < 4; ++f) {
      if (f == vertex_.vertex_id) {
        continue;
      }
      state_.set_facet_active(
          facets.facet_from_vertices(solid_.polyhedron_facet_vertices({vertex_.polyhedron_id, f}))
              .value(),
          false);
    }
  }

  ModifierState& state_;
  TetrahedralSolidModifier& modifier_;
  const TetrahedralSolid<3>& solid_;
  TetrahedralSolidBuilder<3>& builder_;
  PolyhedronVertex vertex_;
  index_t removed_vertex_;
  RemovedPair pair_{{{NO_ID, NO_ID}}};
  // Local index of the vertex in each tetrahedron of the pair: the facet opposite it.
  std::array<local_index_t, 2> opposite_{{NO_LID, NO_LID}};
  std::array<std::optional<PolyhedronFacet>, 2> outer_;
};

}  // namespace

std::array<index_t, 2> remove_triple_adjacency(TetrahedralSolidModifier& modifier,
                                               const PolyhedronVertex& vertex) {
  return DoRemoveTripleAdjacency{ModifierStateAccess::state(modifier), modifier, vertex}.remove();
}

}  // namespace talvo::internal
