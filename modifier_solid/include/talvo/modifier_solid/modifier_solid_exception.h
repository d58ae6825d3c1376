// The exception this library throws: project "TalvoCommon", library "ModifierSolid". The message starts
// with the operation or internal class in square brackets; the data is usually the Point<3>
// that locates the problem (nullptr when there is none).
#pragma once

#include <any>
#include <string>

#include "talvo/modifier_solid/export.h"
#include "talvo/modifier_common/talvo_common_exception.h"

namespace talvo {

class TALVOCOMMON_MODIFIER_SOLID_EXPORT TalvoCommonModifierSolidException : public TalvoCommonException {
 public:
  TalvoCommonModifierSolidException(std::any data, ExceptionType type, std::string message);
  ~TalvoCommonModifierSolidException() noexcept override;
};

}  // namespace talvo
