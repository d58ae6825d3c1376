// Library registration. One registry of singletons lives in this shared object, keyed by type:
// every library of the family registers its `Library` object there, so initialising one library
// initialises its dependencies exactly once per process, whichever shared object asks.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string_view>
#include <typeinfo>

#include "talvo/basic/export.h"

namespace talvo {

class KESMAR_BASIC_EXPORT Singleton {
 public:
  virtual ~Singleton();

  // The registry lock. Callers hold it around `instance` and `set_instance`, which do not lock.
  static std::mutex& lock();
  // The registered object of that type, or nullptr.
  static Singleton* instance(const std::type_info& type);
  // Registers `object` for `type`; the registry owns it for the life of the process.
  static void set_instance(const std::type_info& type, std::unique_ptr<Singleton> object);

 protected:
  Singleton() = default;
};

class KESMAR_BASIC_EXPORT Library : public Singleton {
 public:
  ~Library() override;

  // Runs `do_initialize` once per process. The registry lock is not held meanwhile: a library's
  // initialisation takes it again to register its own dependencies.
  void call_initialize(std::string_view name);
  bool is_initialized() const;

  // Registers an L object if none exists, then initialises it under `name`. The registry lock
  // is released before initialising: L's own initialisation registers its dependencies the
  // same way.
  template <typename L>
  static void initialize(std::string_view name) {
    L* library = nullptr;
    {
      std::lock_guard<std::mutex> guard{Singleton::lock()};
      library = dynamic_cast<L*>(Singleton::instance(typeid(L)));
      if (library == nullptr) {
        auto created = std::make_unique<L>();
        library = created.get();
        Singleton::set_instance(typeid(L), std::move(created));
      }
    }
    library->call_initialize(name);
  }

 protected:
  Library();

 private:
  virtual void do_initialize() = 0;

  std::once_flag once_;
  std::atomic<bool> initialized_{false};
};

}  // namespace talvo
