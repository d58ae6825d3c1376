/*
 * Builds the exception this library throws, passing data, type and message to TalvoCommonException
 * under the fixed labels "TalvoCommon" and "ModifierSolid".
 */
#include "talvo/modifier_solid/modifier_solid_exception.h"

#include <utility>

namespace talvo {

TalvoCommonModifierSolidException::TalvoCommonModifierSolidException(std::any data, ExceptionType type, std::string message)
    : TalvoCommonException(std::move(data), type, "TalvoCommon", "ModifierSolid", std::move(message)) {}

TalvoCommonModifierSolidException::~TalvoCommonModifierSolidException() noexcept = default;

}  // namespace talvo
