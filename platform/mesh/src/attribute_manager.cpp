/*
 * Keeps the attributes of one kind of mesh element in step with the element count, and guards the
 * attribute list with a shared mutex. Registering an attribute stores its owner, adds its flags to
 * the assignable and interpolable counts and updates the published list size; deletion undoes all
 * three. The counts are atomics, so a copy or interpolation that concerns no attribute returns
 * before taking the lock. Resizing, compacting and permuting are forwarded to the attributes in
 * turn, with the element count and the larger storage size tracked separately.
 */
#include "talvo/mesh/attribute_manager.h"

#include <absl/strings/str_cat.h>

#include <algorithm>
#include <cstddef>

namespace talvo {

AttributeBase::AttributeBase(const uuid& id, std::string_view name, AttributeProperties properties)
    : id_(id), name_(name), properties_(properties) {}

AttributeBase::~AttributeBase() = default;

// An owned attribute goes through its manager, because the manager's counts depend on these flags
// and must change with them. A detached one has no counts to maintain and is written directly.
void AttributeBase::set_properties(const AttributeProperties& properties) {
  if (AttributeManager* owner = owner_.load(std::memory_order_acquire)) {
    owner->change_properties(*this, properties);
    return;
  }
  properties_ = properties;
}

AttributeManager::AttributeManager() = default;

AttributeManager::~AttributeManager() {
  // Attributes still held elsewhere live on detached.
  for (const std::shared_ptr<AttributeBase>& attribute : attributes_) {
    // Without this, set_properties on a surviving attribute would call into a destroyed manager.
    attribute->owner_.store(nullptr, std::memory_order_release);
  }
}

// Adds the flags to the counts (sign +1) or takes them out (sign -1). The separate load and store
// lose no update only while callers hold mutex_ exclusively, as change_properties and
// delete_attribute do.
void AttributeManager::count_properties_locked(const AttributeProperties& properties, int sign) {
  const auto adjust = [sign](std::atomic<index_t>& count, bool counted) {
    if (counted) {
      // index_t is unsigned, so adding the converted -1 wraps around and lowers the count by one:
      // 3 becomes 2.
      count.store(count.load(std::memory_order_relaxed) + static_cast<index_t>(sign),
                  std::memory_order_release);
    }
  };
  adjust(nb_assignable_, properties.assignable);
  adjust(nb_interpolable_, properties.interpolable);
}

void AttributeManager::change_properties(AttributeBase& attribute,
                                         const AttributeProperties& properties) {
  std::unique_lock<std::shared_mutex> lock{mutex_};
  // Deleted meanwhile: the attribute is detached and counts for nobody.
  const bool owned = attribute.owner_.load(std::memory_order_relaxed) == this;
  // The old flags leave the counts before properties_ is overwritten, and the new ones enter
  // after. Turning assignable off thus gives -1 then +0.
  if (owned) {
    count_properties_locked(attribute.properties_, -1);
  }
  attribute.properties_ = properties;
  if (owned) {
    count_properties_locked(attribute.properties_, +1);
  }
}

// Linear search in registration order; null when no attribute has this id.
std::shared_ptr<AttributeBase> AttributeManager::find_locked(const uuid& id) const {
  for (const std::shared_ptr<AttributeBase>& attribute : attributes_) {
    if (attribute->id() == id) {
      return attribute;
    }
  }
  return nullptr;
}

// Does not look for an attribute with the same id. The owner and the counts are set before the
// push_back, which moves the pointer away.
void AttributeManager::register_locked(std::shared_ptr<AttributeBase> attribute) {
  attribute->owner_.store(this, std::memory_order_release);
  count_properties_locked(attribute->properties(), +1);
  attributes_.push_back(std::move(attribute));
  nb_attributes_.store(static_cast<index_t>(attributes_.size()), std::memory_order_release);
}

void AttributeManager::throw_already_exists(const uuid& id) {
  throw KesmarBasicException{
      nullptr, absl::StrCat("[AttributeManager::create_attribute] Attribute with id '", id.string(),
                            "' already exists")};
}

void AttributeManager::throw_not_found(const uuid& id) {
  throw KesmarBasicException{
      nullptr, absl::StrCat("[AttributeManager::find_attribute] Could not find attribute with id : "
                            " '",
                            id.string(),
                            "'. You have to create an attribute before using it. See "
                            "create_attribute method and derived classes of ReadOnlyAttribute.")};
}

// The returned pointer shares ownership, so the attribute stays usable even if it is deleted from
// the manager afterwards. Null when the id is unknown.
std::shared_ptr<AttributeBase> AttributeManager::find_attribute_base(const uuid& id) const {
  std::shared_lock<std::shared_mutex> lock{mutex_};
  return find_locked(id);
}

void AttributeManager::delete_attribute(const uuid& id) {
  std::unique_lock<std::shared_mutex> lock{mutex_};
  for (auto it = attributes_.begin(); it != attributes_.end(); ++it) {
    if ((*it)->id() == id) {
      (*it)->owner_.store(nullptr, std::memory_order_release);
      // Must precede the erase, which may release the last reference to the attribute.
      count_properties_locked((*it)->properties(), -1);
      attributes_.erase(it);
      // The erase invalidates the iterator, so the loop has to end here. An unknown id runs
      // through the loop and changes nothing.
      break;
    }
  }
  nb_attributes_.store(static_cast<index_t>(attributes_.size()), std::memory_order_release);
}

bool AttributeManager::has_assignable_attributes() const {
  return nb_assignable_.load(std::memory_order_acquire) > 0;
}

bool AttributeManager::has_interpolable_attributes() const {
  return nb_interpolable_.load(std::memory_order_acquire) > 0;
}

// Copies the value in the attributes flagged assignable and leaves the others untouched. Element
// indices are not checked here.
void AttributeManager::assign_attribute_value(index_t from_element, index_t to_element) {
  if (!has_assignable_attributes()) {
    return;
  }
  std::shared_lock<std::shared_mutex> lock{mutex_};
  for (const std::shared_ptr<AttributeBase>& attribute : attributes_) {
    if (attribute->properties().assignable) {
      attribute->copy_value(from_element, to_element);
    }
  }
}

void AttributeManager::interpolate_attribute_value(
    const AttributeLinearInterpolation& interpolation, index_t to_element) {
  if (!has_interpolable_attributes()) {
    return;
  }
  std::shared_lock<std::shared_mutex> lock{mutex_};
  for (const std::shared_ptr<AttributeBase>& attribute : attributes_) {
    if (attribute->properties().interpolable) {
      attribute->interpolate_value(interpolation, to_element);
    }
  }
}

std::vector<std::string> AttributeManager::attribute_names() const {
  std::shared_lock<std::shared_mutex> lock{mutex_};
  std::vector<std::string> names;
  names.reserve(attributes_.size());
  for (const std::shared_ptr<AttributeBase>& attribute : attributes_) {
    names.emplace_back(attribute->name());
  }
  return names;
}

bool AttributeManager::attribute_exists(const uuid& id) const {
  std::shared_lock<std::shared_mutex> lock{mutex_};
  return find_locked(id) != nullptr;
}

index_t AttributeManager::nb_attributes() const {
  return nb_attributes_.load(std::memory_order_acquire);
}

// Shrinking sets the storage to exactly nb_elements, while growing leaves spare room so that
// repeated appends seldom reallocate.
void AttributeManager::resize_storage(index_t nb_elements) {
  // Under the lock: an attribute created meanwhile reads storage_size_ for its own size.
  std::shared_lock<std::shared_mutex> lock{mutex_};
  if (nb_elements < nb_elements_) {
    storage_size_ = nb_elements;
  } else {
    // Half as much room again as there are values: amortised constant growth, and at most a
    // third of the storage unused.
    const std::size_t room = std::max<std::size_t>(storage_size_ / 2, 64);
    storage_size_ = static_cast<index_t>(std::min<std::size_t>(
        std::max<std::size_t>(nb_elements, std::size_t{storage_size_} + room), NO_ID - 1));
  }
  nb_elements_ = nb_elements;
  for (const std::shared_ptr<AttributeBase>& attribute : attributes_) {
    attribute->resize(storage_size_);
  }
}

// Enlarges the storage to exactly nb_elements without changing the element count; a smaller
// request does nothing.
void AttributeManager::reserve(index_t nb_elements) {
  std::shared_lock<std::shared_mutex> lock{mutex_};
  if (nb_elements <= storage_size_) {
    return;
  }
  storage_size_ = nb_elements;
  for (const std::shared_ptr<AttributeBase>& attribute : attributes_) {
    attribute->resize(storage_size_);
  }
}

// The kept entries give the new count: {0, NO_ID, 1} leaves 2 elements. Storage drops to that
// count too, so spare room is gone afterwards.
void AttributeManager::compact(const std::vector<index_t>& old_to_new) {
  index_t nb_kept = 0;
  for (const index_t kept : old_to_new) {
    if (kept != NO_ID) {
      ++nb_kept;
    }
  }
  std::shared_lock<std::shared_mutex> lock{mutex_};
  nb_elements_ = nb_kept;
  storage_size_ = nb_kept;
  for (const std::shared_ptr<AttributeBase>& attribute : attributes_) {
    attribute->compact(old_to_new, nb_kept);
  }
}

// Reorders values only: the element count and the storage size stay as they are.
void AttributeManager::permute(const std::vector<index_t>& old_to_new) {
  std::shared_lock<std::shared_mutex> lock{mutex_};
  for (const std::shared_ptr<AttributeBase>& attribute : attributes_) {
    attribute->permute(old_to_new);
  }
}

}  // namespace talvo
