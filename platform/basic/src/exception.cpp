/*
 * Builds exceptions that carry a type, project, library and arbitrary payload beside the
 * runtime_error message.
 */
#include "talvo/basic/exception.h"

#include <utility>

namespace talvo {

// An empty payload is replaced by one holding nullptr, so data_ has a value once construction
// ends.
KesmarException::KesmarException(std::any data, ExceptionType type, std::string project,
                                 std::string library, std::string message)
    : std::runtime_error(std::move(message)),
      type_(type),
      project_(std::move(project)),
      library_(std::move(library)),
      data_(data.has_value() ? std::move(data) : std::any{nullptr}) {}

KesmarException::~KesmarException() noexcept = default;

KesmarBasicException::KesmarBasicException(std::any data, std::string message)
    : KesmarException(std::move(data), ExceptionType::data, "Kesmar", "Basic", std::move(message)) {}

KesmarBasicException::~KesmarBasicException() noexcept = default;

}  // namespace talvo
