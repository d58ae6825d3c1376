/*
 * Keeps one object per type in a process-wide registry and runs each library's initialisation
 * once.
 */
#include "talvo/basic/library.h"

#include <typeindex>

#include <absl/container/flat_hash_map.h>

namespace talvo {
namespace {

using Registry = absl::flat_hash_map<std::type_index, std::unique_ptr<Singleton>>;

// Leaked on purpose: library objects may be asked for during static destruction of other objects.
Registry& registry() {
  static Registry* objects = new Registry;
  return *objects;
}

}  // namespace

Singleton::~Singleton() = default;

// The registry functions below do not take this mutex themselves; callers sharing them between
// threads must synchronise.
std::mutex& Singleton::lock() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

Singleton* Singleton::instance(const std::type_info& type) {
  const auto it = registry().find(std::type_index(type));
  return it == registry().end() ? nullptr : it->second.get();
}

// Replacing an entry destroys the earlier object, so pointers instance() returned for it dangle.
void Singleton::set_instance(const std::type_info& type, std::unique_ptr<Singleton> object) {
  registry()[std::type_index(type)] = std::move(object);
}

Library::Library() = default;
Library::~Library() = default;

void Library::call_initialize(std::string_view /*name*/) {
  // If do_initialize() throws, the flag stays false and a later call tries again.
  std::call_once(once_, [this] {
    do_initialize();
    initialized_ = true;
  });
}

bool Library::is_initialized() const { return initialized_; }

}  // namespace talvo
