// The remesher's exception: a TalvoCommonException of the "RemesherSolid" library.
#pragma once

#include <any>
#include <string>

#include "talvo/modifier_common/talvo_common_exception.h"
#include "talvo/remesher_solid/export.h"

namespace talvo {

class TALVOCOMMON_REMESHER_SOLID_EXPORT TalvoCommonRemesherSolidException
    : public TalvoCommonException {
 public:
  TalvoCommonRemesherSolidException(std::any data, ExceptionType type, std::string message);
  ~TalvoCommonRemesherSolidException() noexcept override;
};

}  // namespace talvo
