// PointSetModifier: lazy removal of points from a point set.
//
// Marking a point inactive is cheap and changes no index; `clean()` removes every inactive point
// at once and returns the old-to-new vertex indices (NO_ID for a removed point). The activity
// flags live in a boolean vertex attribute named "talvo_active" that each modifier creates under
// a fresh uuid, so two modifiers on one point set keep separate flags. Every point is active
// until marked, points created after the modifier included.
//
// Lifetime: the point set and its builder must outlive the modifier. A modifier owns only its
// attribute. Destroying a modifier that still holds its state cleans the point set (the marked
// points are removed) and then removes the attribute; so does assigning another modifier over it.
// Movable, not copyable; a moved-from modifier holds nothing, its destructor does nothing, and no
// other operation may be called on it.
//
// Threads: one thread at a time per modifier.
#pragma once

#include <memory>
#include <vector>

#include "talvo/basic/common.h"
#include "talvo/mesh/point_set.h"
#include "talvo/modifier_common/modifiable_object.h"
#include "talvo/modifier_common/vertices_modifier.h"
#include "talvo/modifier_point_set/export.h"

namespace talvo {

template <index_t dimension>
class TALVOCOMMON_MODIFIER_POINT_SET_EXPORT PointSetModifier : public VerticesModifier {
 public:
  // Adds this modifier's "talvo_active" attribute to the point set's vertices. Throws the
  // attribute manager's exception if the attribute cannot be created or found back.
  PointSetModifier(const PointSet<dimension>& point_set, PointSetBuilder<dimension>& builder);
  PointSetModifier(PointSetModifier&& other) noexcept;
  // Cleans the point set this modifier held (as the destructor does), then takes `other`'s
  // state; `other` is left without one. When that clean removed points from the set `other`
  // works on, `other`'s vertex records are dropped and the clean stamp advances, as after a
  // clean of this modifier: indices taken before the assignment are invalid.
  PointSetModifier& operator=(PointSetModifier&& other) noexcept;
  PointSetModifier(const PointSetModifier&) = delete;
  PointSetModifier& operator=(const PointSetModifier&) = delete;
  ~PointSetModifier() override;

  // Marking twice is harmless. Throws a TalvoCommonException (type 0, library
  // "ModifierPointSet") when `vertex` is not below point_set().nb_vertices(), before any change.
  void inactive_point(index_t vertex);
  // REQUIRES: vertex < point_set().nb_vertices() (checked only with TALVO_CHECKS: a hot query).
  bool is_point_active(index_t vertex) const;

  // Removes every inactive point; returns old-to-new indices (removed: NO_ID, kept: compacted in
  // increasing order). Every earlier index is invalid afterwards; the clean stamp advances even
  // when nothing was removed.
  std::vector<index_t> clean();
  index_t clean_stamp() const;

  const PointSet<dimension>& point_set() const;
  PointSetBuilder<dimension>& builder();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

template <index_t dimension>
struct ModifierOfTrait<PointSet<dimension>> {
  using type = PointSetModifier<dimension>;
};

extern template class PointSetModifier<2>;
extern template class PointSetModifier<3>;

}  // namespace talvo
