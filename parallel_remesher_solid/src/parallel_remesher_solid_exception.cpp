/*
 * Adds the fixed project and library names to the base exception, so throw sites pass only data,
 * type and message.
 */
#include "talvo/parallel_remesher_solid/parallel_remesher_solid_exception.h"

#include <utility>

namespace talvo {

// The by-value data and message are moved on, which spares a second copy here.
TalvoCommonParallelRemesherSolidException::TalvoCommonParallelRemesherSolidException(
    std::any data, ExceptionType type, std::string message)
    : TalvoCommonException(std::move(data), type, "TalvoCommon", "ParallelRemesherSolid",
                           std::move(message)) {}

TalvoCommonParallelRemesherSolidException::~TalvoCommonParallelRemesherSolidException() noexcept =
    default;

}  // namespace talvo
