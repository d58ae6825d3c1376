/*
 * Builds the CutterSolid exception by forwarding data, type and message to the common base,
 * together with the fixed names "TalvoCommon" and "CutterSolid".
 */
#include "talvo/cutter_solid/cutter_solid_exception.h"

#include <utility>

namespace talvo {

TalvoCommonCutterSolidException::TalvoCommonCutterSolidException(std::any data, ExceptionType type, std::string message)
    : TalvoCommonException(std::move(data), type, "TalvoCommon", "CutterSolid", std::move(message)) {}

TalvoCommonCutterSolidException::~TalvoCommonCutterSolidException() noexcept = default;

}  // namespace talvo
