// The parallel remesher's exception: a TalvoCommonException of the "ParallelRemesherSolid" library.
#pragma once

#include <any>
#include <string>

#include "talvo/modifier_common/talvo_common_exception.h"
#include "talvo/parallel_remesher_solid/export.h"

namespace talvo {

class TALVOCOMMON_PARALLEL_REMESHER_SOLID_EXPORT TalvoCommonParallelRemesherSolidException
    : public TalvoCommonException {
 public:
  TalvoCommonParallelRemesherSolidException(std::any data, ExceptionType type,
                                            std::string message);
  ~TalvoCommonParallelRemesherSolidException() noexcept override;
};

}  // namespace talvo
