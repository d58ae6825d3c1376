/*
 * Defines the exception type, which hands its data, type, names and message on to KesmarException,
 * and the library object registered as "ModifierCommon".
 */
#include "talvo/modifier_common/modifier_common_library.h"

#include "talvo/modifier_common/talvo_common_exception.h"

namespace talvo {

TalvoCommonException::TalvoCommonException(std::any data, ExceptionType type,
                                           std::string project, std::string library,
                                           std::string message)
    : KesmarException(std::move(data), type, std::move(project), std::move(library),
                      std::move(message)) {}

TalvoCommonException::~TalvoCommonException() noexcept = default;

TalvoCommonModifierCommonLibrary::TalvoCommonModifierCommonLibrary() = default;
TalvoCommonModifierCommonLibrary::~TalvoCommonModifierCommonLibrary() = default;

void TalvoCommonModifierCommonLibrary::initialize() {
  // TalvoCommonModifierPointSetLibrary::do_initialize passes this same type and name to
  // Library::initialize, so a change to the name has to be made in both places.
  Library::initialize<TalvoCommonModifierCommonLibrary>("ModifierCommon");
}

// The platform layers need no initialisation of their own.
void TalvoCommonModifierCommonLibrary::do_initialize() {}

}  // namespace talvo
