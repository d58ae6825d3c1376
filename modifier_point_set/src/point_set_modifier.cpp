#include "talvo/modifier_point_set/point_set_modifier.h"

#include <absl/strings/str_cat.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "talvo/basic/checks.h"
#include "talvo/basic/uuid.h"
#include "talvo/mesh/attribute.h"
#include "talvo/mesh/attribute_manager.h"
#include "talvo/modifier_common/talvo_common_exception.h"

namespace talvo {
namespace {

constexpr std::string_view kActiveAttributeName = "talvo_active";

// The refusal of a bad vertex index: project "TalvoCommon", library "ModifierPointSet", type 0.
class PointSetArgumentException : public TalvoCommonException {
 public:
  explicit PointSetArgumentException(std::string message)
      : TalvoCommonException(nullptr, ExceptionType::data, "TalvoCommon", "ModifierPointSet",
                             std::move(message)) {}
};

void check_vertex(index_t vertex, index_t nb_vertices, const char* call) {
  if (vertex >= nb_vertices) {
    throw PointSetArgumentException(absl::StrCat(
        call, " Vertex ", vertex == NO_ID ? std::string{"NO_ID"} : absl::StrCat(vertex),
        " is not a vertex of the point set (", nb_vertices, " vertices)"));
  }
}

}  // namespace

template <index_t dimension>
class TALVOCOMMON_MODIFIER_POINT_SET_NO_EXPORT PointSetModifier<dimension>::Impl {
 public:
  Impl(const PointSet<dimension>& point_set, PointSetBuilder<dimension>& builder)
      : point_set_(point_set), builder_(builder) {
    AttributeManager& manager = point_set_.vertex_attribute_manager();
    manager.create_attribute<bool>(active_id_, kActiveAttributeName, true, AttributeProperties{});
    try {
      // Found back by id, never by name: another modifier's "talvo_active" may sit beside it.
      active_ = manager.find_attribute<bool>(active_id_);
    } catch (...) {
      manager.delete_attribute(active_id_);
      throw;
    }
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() { point_set_.vertex_attribute_manager().delete_attribute(active_id_); }

  void inactive_point(index_t vertex) {
    // Always checked: a write past the end would grow the flags of points that do not exist.
    check_vertex(vertex, point_set_.nb_vertices(), "[PointSetModifier::inactive_point]");
    active_->set_value(vertex, false);
  }
  bool is_point_active(index_t vertex) const {
    if constexpr (HOT_QUERY_CHECKS) {
      check_vertex(vertex, point_set_.nb_vertices(), "[PointSetModifier::is_point_active]");
    }
    return active_->value(vertex);
  }

  std::vector<index_t> clean(PointSetModifier<dimension>& modifier) {
    const index_t nb_vertices = point_set_.nb_vertices();
    std::vector<bool> to_delete(nb_vertices, false);
    for (index_t vertex = 0; vertex < nb_vertices; ++vertex) {
      to_delete[vertex] = !active_->value(vertex);
    }
    modifier.clean_vertices_modifier();
    // The deletion compacts every vertex attribute, ours included: the survivors are all active.
    return builder_.delete_vertices(to_delete);
  }

  const PointSet<dimension>& point_set() const { return point_set_; }
  PointSetBuilder<dimension>& builder() { return builder_; }

 private:
  const PointSet<dimension>& point_set_;
  PointSetBuilder<dimension>& builder_;
  uuid active_id_;
  std::shared_ptr<VariableAttribute<bool>> active_;
};

template <index_t dimension>
PointSetModifier<dimension>::PointSetModifier(const PointSet<dimension>& point_set,
                                              PointSetBuilder<dimension>& builder)
    : VerticesModifier(), impl_(std::make_unique<Impl>(point_set, builder)) {}

template <index_t dimension>
PointSetModifier<dimension>::PointSetModifier(PointSetModifier&& other) noexcept
    : VerticesModifier(std::move(other)), impl_(std::move(other.impl_)) {}

template <index_t dimension>
PointSetModifier<dimension>& PointSetModifier<dimension>::operator=(
    PointSetModifier&& other) noexcept {
  if (this == &other) {
    return *this;
  }
  // Clean before taking the other's records: the clean resets this modifier's vertex records,
  // which must be our own ones, and the marked points must not outlive the flags that mark them.
  const PointSet<dimension>* cleaned_set = nullptr;
  bool removed_points = false;
  if (impl_) {
    const std::vector<index_t> old_to_new = impl_->clean(*this);
    cleaned_set = &impl_->point_set();
    removed_points = std::find(old_to_new.begin(), old_to_new.end(), NO_ID) != old_to_new.end();
    impl_.reset();
  }
  VerticesModifier::operator=(std::move(other));
  impl_ = std::move(other.impl_);
  // When that clean removed points from the set the taken state works on, the taken records
  // name vertices in a numbering that is gone: they are dropped as by a clean, and the stamp
  // tells the caller that indices taken before are invalid. The flags, an attribute, followed.
  if (impl_ && removed_points && &impl_->point_set() == cleaned_set) {
    clean_vertices_modifier();
  }
  return *this;
}

template <index_t dimension>
PointSetModifier<dimension>::~PointSetModifier() {
  if (impl_) {
    impl_->clean(*this);
  }
}

template <index_t dimension>
void PointSetModifier<dimension>::inactive_point(index_t vertex) {
  impl_->inactive_point(vertex);
}

template <index_t dimension>
bool PointSetModifier<dimension>::is_point_active(index_t vertex) const {
  return impl_->is_point_active(vertex);
}

template <index_t dimension>
std::vector<index_t> PointSetModifier<dimension>::clean() {
  return impl_->clean(*this);
}

template <index_t dimension>
index_t PointSetModifier<dimension>::clean_stamp() const {
  return vertices_clean_stamp();
}

template <index_t dimension>
const PointSet<dimension>& PointSetModifier<dimension>::point_set() const {
  return impl_->point_set();
}

template <index_t dimension>
PointSetBuilder<dimension>& PointSetModifier<dimension>::builder() {
  return impl_->builder();
}

template class PointSetModifier<2>;
template class PointSetModifier<3>;

}  // namespace talvo
