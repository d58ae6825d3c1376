// Whether a library of the family has been registered and initialised in this process, for the
// tests of the library chains.
#pragma once

#include <mutex>
#include <typeinfo>

#include "talvo/basic/library.h"

namespace talvo::test {

template <typename L>
bool is_registered_and_initialized() {
  std::lock_guard<std::mutex> guard{Singleton::lock()};
  const auto* library = dynamic_cast<const Library*>(Singleton::instance(typeid(L)));
  return library != nullptr && library->is_initialized();
}

}  // namespace talvo::test
