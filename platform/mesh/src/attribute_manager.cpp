#include "talvo/mesh/attribute_manager.h"

#include <absl/strings/str_cat.h>

namespace talvo {

AttributeBase::AttributeBase(const uuid& id, std::string_view name, AttributeProperties properties)
    : id_(id), name_(name), properties_(properties) {}

AttributeBase::~AttributeBase() = default;

AttributeManager::AttributeManager() = default;
AttributeManager::~AttributeManager() = default;

std::shared_ptr<AttributeBase> AttributeManager::find_locked(const uuid& id) const {
  for (const std::shared_ptr<AttributeBase>& attribute : attributes_) {
    if (attribute->id() == id) {
      return attribute;
    }
  }
  return nullptr;
}

void AttributeManager::register_locked(std::shared_ptr<AttributeBase> attribute) {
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

std::shared_ptr<AttributeBase> AttributeManager::find_attribute_base(const uuid& id) const {
  std::shared_lock<std::shared_mutex> lock{mutex_};
  return find_locked(id);
}

void AttributeManager::delete_attribute(const uuid& id) {
  std::unique_lock<std::shared_mutex> lock{mutex_};
  for (auto it = attributes_.begin(); it != attributes_.end(); ++it) {
    if ((*it)->id() == id) {
      attributes_.erase(it);
      break;
    }
  }
  nb_attributes_.store(static_cast<index_t>(attributes_.size()), std::memory_order_release);
}

bool AttributeManager::has_assignable_attributes() const {
  std::shared_lock<std::shared_mutex> lock{mutex_};
  for (const std::shared_ptr<AttributeBase>& attribute : attributes_) {
    if (attribute->properties().assignable) {
      return true;
    }
  }
  return false;
}

bool AttributeManager::has_interpolable_attributes() const {
  std::shared_lock<std::shared_mutex> lock{mutex_};
  for (const std::shared_ptr<AttributeBase>& attribute : attributes_) {
    if (attribute->properties().interpolable) {
      return true;
    }
  }
  return false;
}

void AttributeManager::assign_attribute_value(index_t from_element, index_t to_element) {
  std::shared_lock<std::shared_mutex> lock{mutex_};
  for (const std::shared_ptr<AttributeBase>& attribute : attributes_) {
    if (attribute->properties().assignable) {
      attribute->copy_value(from_element, to_element);
    }
  }
}

void AttributeManager::interpolate_attribute_value(
    const AttributeLinearInterpolation& interpolation, index_t to_element) {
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

void AttributeManager::resize(index_t nb_elements) {
  nb_elements_ = nb_elements;
  if (nb_attributes() == 0) {
    return;
  }
  std::shared_lock<std::shared_mutex> lock{mutex_};
  for (const std::shared_ptr<AttributeBase>& attribute : attributes_) {
    attribute->resize(nb_elements);
  }
}

void AttributeManager::compact(const std::vector<index_t>& old_to_new) {
  index_t nb_kept = 0;
  for (const index_t kept : old_to_new) {
    if (kept != NO_ID) {
      ++nb_kept;
    }
  }
  nb_elements_ = nb_kept;
  std::shared_lock<std::shared_mutex> lock{mutex_};
  for (const std::shared_ptr<AttributeBase>& attribute : attributes_) {
    attribute->compact(old_to_new, nb_kept);
  }
}

}  // namespace talvo
