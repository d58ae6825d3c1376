// Typed per-element attributes: one value per vertex, polyhedron, facet or edge of a mesh.
//
// An attribute belongs to an AttributeManager, which grows it with default values when elements
// are created and compacts it when elements are deleted. Values live in a std::deque<T>, so
// `value()` returns a real `const T&` (also for bool) and references survive growth.
//
// Properties say which values follow the mesh operations: an *assignable* attribute copies the
// value of a parent element to a child element (AttributeManager::assign_attribute_value), an
// *interpolable* one receives a weighted combination (interpolate_attribute_value). Both are off
// by default: an attribute takes part only when its creator asks for it.
#pragma once

#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "talvo/basic/common.h"
#include "talvo/basic/uuid.h"
#include "talvo/mesh/export.h"

namespace talvo {

struct AttributeProperties {
  bool assignable{false};
  bool interpolable{false};
};

// value[to] = sum of lambdas[i] * value[indices[i]].
// REQUIRES: as many lambdas as indices.
struct AttributeLinearInterpolation {
  absl::InlinedVector<index_t, 4> indices;
  absl::InlinedVector<double, 4> lambdas;
};

class AttributeManager;

// The type-erased face of an attribute. The storage hooks are private: only the manager that owns
// the attribute resizes, copies, interpolates and compacts it.
class KESMAR_MESH_EXPORT AttributeBase {
 public:
  AttributeBase(const AttributeBase&) = delete;
  AttributeBase& operator=(const AttributeBase&) = delete;
  virtual ~AttributeBase();

  const uuid& id() const { return id_; }
  std::string_view name() const { return name_; }
  const AttributeProperties& properties() const { return properties_; }
  // Also keeps the owning manager's count of assignable and interpolable attributes in step.
  void set_properties(const AttributeProperties& properties);

 protected:
  AttributeBase(const uuid& id, std::string_view name, AttributeProperties properties);

 private:
  friend class AttributeManager;

  virtual void resize(index_t nb_elements) = 0;
  virtual void copy_value(index_t from_element, index_t to_element) = 0;
  virtual void interpolate_value(const AttributeLinearInterpolation& interpolation,
                                 index_t to_element) = 0;
  // REQUIRES: old_to_new maps kept elements to increasing new indices, deleted ones to NO_ID.
  virtual void compact(const std::vector<index_t>& old_to_new, index_t nb_kept) = 0;
  // REQUIRES: old_to_new is a permutation of the first old_to_new.size() elements.
  virtual void permute(const std::vector<index_t>& old_to_new) = 0;

  uuid id_;
  std::string name_;
  AttributeProperties properties_;
  // The manager holding the attribute; null once it was deleted from it (or the manager is gone).
  std::atomic<AttributeManager*> owner_{nullptr};
};

namespace detail {

// Types with `T + T` and `T * double` are interpolated as weighted sums (integers are rounded);
// any other type (bool, optional, strings) takes the value of the element with the largest
// weight, the only combination that means something for it.
template <typename T, typename = void>
struct is_weighted_summable : std::false_type {};
template <typename T>
struct is_weighted_summable<T, std::void_t<decltype(std::declval<T>() + std::declval<T>()),
                                           decltype(std::declval<T>() * std::declval<double>())>>
    : std::bool_constant<!std::is_same_v<T, bool>> {};

template <typename T>
T interpolate_values(const std::deque<T>& values,
                     const AttributeLinearInterpolation& interpolation) {
  if (interpolation.indices.empty()) {
    return T{};
  }
  if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
    double sum = 0;
    for (std::size_t i = 0; i < interpolation.indices.size(); ++i) {
      sum += static_cast<double>(values[interpolation.indices[i]]) * interpolation.lambdas[i];
    }
    if constexpr (std::is_integral_v<T>) {
      return static_cast<T>(std::llround(sum));
    } else {
      return static_cast<T>(sum);
    }
  } else if constexpr (is_weighted_summable<T>::value) {
    T sum = values[interpolation.indices[0]] * interpolation.lambdas[0];
    for (std::size_t i = 1; i < interpolation.indices.size(); ++i) {
      sum = sum + values[interpolation.indices[i]] * interpolation.lambdas[i];
    }
    return sum;
  } else {
    std::size_t heaviest = 0;
    for (std::size_t i = 1; i < interpolation.indices.size(); ++i) {
      if (interpolation.lambdas[i] > interpolation.lambdas[heaviest]) {
        heaviest = i;
      }
    }
    return values[interpolation.indices[heaviest]];
  }
}

}  // namespace detail

// Read access to the values of one attribute.
template <typename T>
class ReadOnlyAttribute : public AttributeBase {
 public:
  // REQUIRES: element < the number of elements of the owning manager.
  const T& value(index_t element) const { return values_[element]; }
  const T& default_value() const { return default_value_; }

 protected:
  ReadOnlyAttribute(const uuid& id, std::string_view name, T default_value,
                    AttributeProperties properties, index_t nb_elements)
      : AttributeBase(id, name, properties),
        default_value_(std::move(default_value)),
        values_(nb_elements, default_value_) {}

  T default_value_;
  std::deque<T> values_;

 private:
  // Runs of kept values at least this long move as one block when compacted.
  static constexpr std::size_t MIN_BLOCK_MOVE = 16;

  void resize(index_t nb_elements) final { values_.resize(nb_elements, default_value_); }
  void copy_value(index_t from_element, index_t to_element) final {
    values_[to_element] = T{values_[from_element]};
  }
  void interpolate_value(const AttributeLinearInterpolation& interpolation,
                         index_t to_element) final {
    values_[to_element] = detail::interpolate_values(values_, interpolation);
  }
  void compact(const std::vector<index_t>& old_to_new, index_t nb_kept) final {
    // Kept indices never exceed their old index and increase, so the kept values move forward
    // in runs of consecutive kept indices: one block move per run (deque moves go chunk by
    // chunk), the untouched prefix skipped.
    const std::size_t nb_old = std::min(old_to_new.size(), values_.size());
    const index_t* const new_index = old_to_new.data();
    std::size_t old = 0;
    while (old < nb_old && new_index[old] == old) {
      ++old;
    }
    while (old < nb_old) {
      if (new_index[old] == NO_ID) {
        ++old;
        continue;
      }
      // A run: consecutive old indices going to consecutive new ones.
      const std::size_t first = old;
      const index_t target = new_index[first];
      index_t expected = target + 1;
      for (++old; old < nb_old && new_index[old] == expected; ++old) {
        ++expected;
      }
      if (target == first) {
        continue;
      }
      const auto from = values_.begin() + static_cast<std::ptrdiff_t>(first);
      const auto to = from - static_cast<std::ptrdiff_t>(first - target);
      if (old - first >= MIN_BLOCK_MOVE) {
        std::move(from, from + static_cast<std::ptrdiff_t>(old - first), to);
      } else {
        // A short run (deletions close together): the block move's set-up costs more than
        // stepping the two iterators.
        auto read = from;
        auto write = to;
        for (std::size_t k = first; k < old; ++k, ++read, ++write) {
          *write = std::move(*read);
        }
      }
    }
    values_.resize(nb_kept, default_value_);
  }
  void permute(const std::vector<index_t>& old_to_new) final {
    // Values past the permuted range (growth room) keep their place.
    std::deque<T> permuted(values_.size(), default_value_);
    for (std::size_t old = 0; old < old_to_new.size() && old < values_.size(); ++old) {
      permuted[old_to_new[old]] = std::move(values_[old]);
    }
    for (std::size_t kept = old_to_new.size(); kept < values_.size(); ++kept) {
      permuted[kept] = std::move(values_[kept]);
    }
    values_.swap(permuted);
  }
};

// An attribute whose values callers may write. Created by AttributeManager::create_attribute.
template <typename T>
class VariableAttribute : public ReadOnlyAttribute<T> {
 public:
  // REQUIRES: element < the number of elements of the owning manager.
  void set_value(index_t element, T value) { this->values_[element] = std::move(value); }
  // Direct access to the stored value, for callers that update it in place.
  T& modifiable_value(index_t element) { return this->values_[element]; }

 private:
  friend class AttributeManager;
  VariableAttribute(const uuid& id, std::string_view name, T default_value,
                    AttributeProperties properties, index_t nb_elements)
      : ReadOnlyAttribute<T>(id, name, std::move(default_value), properties, nb_elements) {}
};

}  // namespace talvo
