// The platform's exception base. Every family exception records, in this order: the message
// (what() returns it unchanged), a one-byte type code, the project and library names, a data
// value (std::any holding nullptr when the thrower gives none) and one 64-bit field that starts
// at zero. Exceptions are copyable: callers build them first and throw them at the end.
#pragma once

#include <any>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "talvo/basic/export.h"

namespace talvo {

enum class ExceptionType : std::uint8_t {
  data = 0,      // the input breaks the operation's contract
  internal = 1,  // the operation reached a state it does not handle
};

class KESMAR_BASIC_EXPORT KesmarException : public std::runtime_error {
 public:
  KesmarException(std::any data, ExceptionType type, std::string project, std::string library,
                  std::string message);
  KesmarException(const KesmarException&) = default;
  KesmarException& operator=(const KesmarException&) = default;
  ~KesmarException() noexcept override;

  ExceptionType type() const { return type_; }
  const std::string& project() const { return project_; }
  const std::string& library() const { return library_; }
  const std::any& data() const { return data_; }
  std::uint64_t extra() const { return extra_; }

 private:
  ExceptionType type_;
  std::string project_;
  std::string library_;
  std::any data_;
  std::uint64_t extra_{0};
};

// Thrown by the platform's own code (attribute lookups): type 0, project "Kesmar", library "Basic".
class KESMAR_BASIC_EXPORT KesmarBasicException : public KesmarException {
 public:
  KesmarBasicException(std::any data, std::string message);
  ~KesmarBasicException() noexcept override;
};

}  // namespace talvo
