// Base of every exception of the TalvoCommon family; the derived classes name the project and
// the library.
#pragma once

#include <any>
#include <string>

#include "talvo/basic/exception.h"
#include "talvo/modifier_common/export.h"

namespace talvo {

class TALVOCOMMON_MODIFIER_COMMON_EXPORT TalvoCommonException : public KesmarException {
 public:
  ~TalvoCommonException() noexcept override;

 protected:
  TalvoCommonException(std::any data, ExceptionType type, std::string project,
                       std::string library, std::string message);
};

}  // namespace talvo
