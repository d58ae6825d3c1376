// A random 128-bit identifier. A default-constructed uuid is fresh (random); copies compare equal.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>

#include "talvo/basic/export.h"

namespace talvo {

class KESMAR_BASIC_EXPORT uuid {
 public:
  // Generates a fresh random identifier (thread-safe).
  uuid();

  // Canonical lowercase 8-4-4-4-12 hexadecimal text.
  std::string string() const;

  friend bool operator==(const uuid& a, const uuid& b) { return a.ab_ == b.ab_ && a.cd_ == b.cd_; }
  friend bool operator!=(const uuid& a, const uuid& b) { return !(a == b); }
  friend bool operator<(const uuid& a, const uuid& b) {
    return std::tie(a.ab_, a.cd_) < std::tie(b.ab_, b.cd_);
  }
  template <typename H>
  friend H AbslHashValue(H h, const uuid& id) {
    return H::combine(std::move(h), id.ab_, id.cd_);
  }

 private:
  std::uint64_t ab_;
  std::uint64_t cd_;
};

}  // namespace talvo
