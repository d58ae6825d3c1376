// The exception this library throws: project "TalvoCommon", library "CutterSolid". The message starts
// with the operation or internal class in square brackets; the data is usually the Point<3>
// that locates the problem (nullptr when there is none).
#pragma once

#include <any>
#include <string>

#include "talvo/cutter_solid/export.h"
#include "talvo/modifier_common/talvo_common_exception.h"

namespace talvo {

class TALVOCOMMON_CUTTER_SOLID_EXPORT TalvoCommonCutterSolidException : public TalvoCommonException {
 public:
  TalvoCommonCutterSolidException(std::any data, ExceptionType type, std::string message);
  ~TalvoCommonCutterSolidException() noexcept override;
};

}  // namespace talvo
