// The private state of a TetrahedralSolidModifier, shared with the library's worker classes
// (the splits, and the later operations that drive them the same way).
//
// It holds the solid and its builder, the "talvo_active" flags of the polyhedra and, once
// needed, of the facets, and the opposite-pair table of the edge operations. It does not own
// the bookkeeping of replacements: that lives in the modifier's bases.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "talvo/basic/common.h"
#include "talvo/basic/uuid.h"
#include "talvo/mesh/attribute.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

namespace talvo::internal {

// Maps an edge of a tetrahedron, as the two local indices of its vertices in increasing order,
// to the two other local indices. Rows are chosen so that (edge, others) is an odd permutation
// of (0, 1, 2, 3). A perfect-hash table: local indices are below 4, so the key is its own slot.
class OppositePairTable {
 public:
  using LocalPair = std::pair<std::uint32_t, std::uint32_t>;

  // REQUIRES: key.first < key.second < 4.
  void insert(const LocalPair& key, const LocalPair& others) {
    rows_[slot(key)] = others;
  }
  // REQUIRES: the row of `key` was inserted.
  const LocalPair& at(const LocalPair& key) const { return rows_[slot(key)]; }

 private:
  static std::size_t slot(const LocalPair& key) { return 4 * key.first + key.second; }

  std::array<LocalPair, 16> rows_{};
};

class ModifierState {
 public:
  ModifierState(const TetrahedralSolid<3>& solid, TetrahedralSolidBuilder<3>& builder);
  ModifierState(const ModifierState&) = delete;
  ModifierState& operator=(const ModifierState&) = delete;
  ~ModifierState();

  const TetrahedralSolid<3>& solid() const { return solid_; }
  TetrahedralSolidBuilder<3>& builder() const { return builder_; }
  const OppositePairTable& opposite_pairs() const { return opposite_pairs_; }

  bool is_tetrahedron_active(index_t tetrahedron) const {
    return polyhedron_active_->value(tetrahedron);
  }
  // Flags the tetrahedron inactive and drops the around-vertex lists of its four vertices, the
  // closing step of every operation that replaces a tetrahedron.
  void retire_tetrahedron(index_t tetrahedron);
  void deactivate_tetrahedron(index_t tetrahedron) {
    bool& active = polyhedron_active_->modifiable_value(tetrahedron);
    if (active) {
      active = false;
      deactivated_.push_back(tetrahedron);
    }
  }
  // One flag per tetrahedron of the solid, true for the inactive ones: what the clean deletes.
  // Read off the tetrahedra deactivated since the last call when they still account for every
  // inactive flag, otherwise from all the flags; forgets that list.
  std::vector<bool> take_inactive_tetrahedra();

  // Facet flags are created from the active tetrahedra on first use when facets were enabled
  // after construction. Throw when facets are not enabled.
  bool is_facet_active(index_t facet);
  void set_facet_active(index_t facet, bool active);

  // Removes the "talvo_active" attributes from their managers (the facet one only if it was
  // created). Called once, when the owning modifier lets the state go.
  void remove_attributes();

 private:
  VariableAttribute<bool>& facet_flags();

  const TetrahedralSolid<3>& solid_;
  TetrahedralSolidBuilder<3>& builder_;
  uuid polyhedron_active_id_;
  std::shared_ptr<VariableAttribute<bool>> polyhedron_active_;
  // Each tetrahedron whose flag this state turned false, at its index then, in that order.
  std::vector<index_t> deactivated_;
  uuid facet_active_id_;
  std::shared_ptr<VariableAttribute<bool>> facet_active_;
  OppositePairTable opposite_pairs_;
};

// The one door from the library's worker classes into a modifier's state.
struct ModifierStateAccess {
  static ModifierState& state(TetrahedralSolidModifier& modifier) { return *modifier.state_; }
  static const ModifierState& state(const TetrahedralSolidModifier& modifier) {
    return *modifier.state_;
  }
};

}  // namespace talvo::internal
