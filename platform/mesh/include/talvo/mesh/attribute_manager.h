// The attributes of one kind of mesh element (vertices, polyhedra, facets or edges).
//
// Attributes are keyed by uuid; names are labels and may repeat (two owners may each keep their
// own "talvo_active"). The manager knows how many elements its mesh has: a new attribute starts
// with one default value per element, and the mesh grows and compacts every attribute together
// with its elements through `resize` and `compact`.
//
// Thread safety: a std::shared_mutex is taken inside the calls, exclusively to create or delete an
// attribute (or change its properties) and shared to look one up or to walk the list. It is never
// handed out, so a caller cannot deadlock itself by holding it while calling the manager. Values
// are read and written through the attribute objects without any lock. The hot paths of the mesh
// operations take no lock at all: the property tests read counters kept under the exclusive
// lock, and growth by one element touches the attributes only when their storage, which grows
// geometrically ahead of the element count, is full.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "talvo/basic/common.h"
#include "talvo/basic/exception.h"
#include "talvo/basic/uuid.h"
#include "talvo/mesh/attribute.h"
#include "talvo/mesh/export.h"

namespace talvo {

class KESMAR_MESH_EXPORT AttributeManager {
 public:
  AttributeManager();
  AttributeManager(const AttributeManager&) = delete;
  AttributeManager& operator=(const AttributeManager&) = delete;
  ~AttributeManager();

  // Creates an attribute holding `default_value` for every current element.
  // Throws KesmarBasicException when an attribute with this id exists already.
  template <typename T>
  void create_attribute(const uuid& id, std::string_view name, T default_value,
                        AttributeProperties properties = {}) {
    std::unique_lock<std::shared_mutex> lock{mutex_};
    if (find_locked(id)) {
      throw_already_exists(id);
    }
    // Sized like the other attributes, growth room included: every attribute of the manager
    // then needs the next growth at the same element count.
    register_locked(std::shared_ptr<AttributeBase>{
        new VariableAttribute<T>{id, name, std::move(default_value), properties, storage_size_}});
  }

  // nullptr when no attribute has this id.
  std::shared_ptr<AttributeBase> find_attribute_base(const uuid& id) const;

  // Throws KesmarBasicException when no attribute of type T has this id.
  template <typename T>
  std::shared_ptr<VariableAttribute<T>> find_attribute(const uuid& id) const {
    std::shared_ptr<VariableAttribute<T>> attribute =
        std::dynamic_pointer_cast<VariableAttribute<T>>(find_attribute_base(id));
    if (!attribute) {
      throw_not_found(id);
    }
    return attribute;
  }

  // Drops the manager's reference; holders of a shared_ptr keep a live, detached attribute.
  // Does nothing when no attribute has this id.
  void delete_attribute(const uuid& id);

  bool has_assignable_attributes() const;
  bool has_interpolable_attributes() const;
  // For every assignable attribute: value[to_element] = value[from_element].
  void assign_attribute_value(index_t from_element, index_t to_element);
  // For every interpolable attribute: value[to_element] = combination of the listed values.
  // A no-op when no attribute is interpolable.
  void interpolate_attribute_value(const AttributeLinearInterpolation& interpolation,
                                   index_t to_element);

  // Names in creation order (repeats included).
  std::vector<std::string> attribute_names() const;
  bool attribute_exists(const uuid& id) const;
  index_t nb_attributes() const;

  // Mesh-side hooks: the mesh owning this manager keeps its element count in step.
  index_t nb_elements() const { return nb_elements_; }
  // Grows (with default values) or shrinks every attribute to `nb_elements`. Growth is
  // geometric: the attributes' storage grows ahead of the element count, in one locked pass
  // over the attributes, so that creating elements one at a time costs no lock and no virtual
  // call per element.
  void resize(index_t nb_elements) {
    if (nb_elements < nb_elements_ || nb_elements > storage_size_) {
      resize_storage(nb_elements);
      return;
    }
    nb_elements_ = nb_elements;
  }
  // Grows every attribute's storage to hold `nb_elements` values without changing the element
  // count: growing up to there later takes no lock and allocates nothing.
  void reserve(index_t nb_elements);
  // Moves every kept value to its new index and drops the deleted ones.
  // REQUIRES: old_to_new.size() == nb_elements(); kept elements map to 0, 1, 2, ... in order,
  // deleted ones to NO_ID.
  void compact(const std::vector<index_t>& old_to_new);
  // Moves every value to its new index. REQUIRES: old_to_new is a permutation of
  // 0 .. nb_elements() - 1.
  void permute(const std::vector<index_t>& old_to_new);

 private:
  friend class AttributeBase;

  std::shared_ptr<AttributeBase> find_locked(const uuid& id) const;
  void register_locked(std::shared_ptr<AttributeBase> attribute);
  // Adds (+1) or removes (-1) the attribute's properties to the counts. REQUIRES: exclusive lock.
  void count_properties_locked(const AttributeProperties& properties, int sign);
  // AttributeBase::set_properties of an attribute that named this manager as its owner.
  void change_properties(AttributeBase& attribute, const AttributeProperties& properties);
  // Shrinks every attribute to `nb_elements`, or grows it to at least that many values.
  void resize_storage(index_t nb_elements);
  [[noreturn]] static void throw_already_exists(const uuid& id);
  [[noreturn]] static void throw_not_found(const uuid& id);

  mutable std::shared_mutex mutex_;
  std::vector<std::shared_ptr<AttributeBase>> attributes_;
  // Read without the lock: the property tests of every split would otherwise take it (and the
  // growth of an element range too). Written under the exclusive lock.
  std::atomic<index_t> nb_attributes_{0};
  std::atomic<index_t> nb_assignable_{0};
  std::atomic<index_t> nb_interpolable_{0};
  index_t nb_elements_{0};
  // Values every attribute holds: nb_elements_ plus the growth room. Values past nb_elements_
  // are default values; none is ever written (values are written for elements only), and a
  // shrink drops them, so a later growth exposes default values again.
  index_t storage_size_{0};
};

}  // namespace talvo
