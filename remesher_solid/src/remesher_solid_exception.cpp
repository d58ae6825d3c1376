/*
 * Builds the remesher's exception by handing its data, type and message to the common base along
 * with two fixed names, "TalvoCommon" and "RemesherSolid".
 */
#include "talvo/remesher_solid/remesher_solid_exception.h"

#include <utility>

namespace talvo {

TalvoCommonRemesherSolidException::TalvoCommonRemesherSolidException(std::any data,
                                                                     ExceptionType type,
                                                                     std::string message)
    : TalvoCommonException(std::move(data), type, "TalvoCommon", "RemesherSolid",
                           std::move(message)) {}

TalvoCommonRemesherSolidException::~TalvoCommonRemesherSolidException() noexcept = default;

}  // namespace talvo
