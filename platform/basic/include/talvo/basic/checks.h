// Checks of the hot queries whose contract reads "not checked" (the active flag of a
// tetrahedron, the point of a vertex, the vertices of a polyhedron): they stay unchecked in
// normal builds, where a comparison in every inner loop of the walks and predicates would cost,
// and are checked in builds configured with the TALVO_CHECKS option (on in the sanitizer
// preset), where a bad index then throws instead of reading past the end of a store.
#pragma once

#include <string_view>

#include "talvo/basic/common.h"
#include "talvo/basic/export.h"

namespace talvo {

#ifdef TALVO_CHECKS
inline constexpr bool HOT_QUERY_CHECKS = true;
#else
inline constexpr bool HOT_QUERY_CHECKS = false;
#endif

// Throws KesmarBasicException "[<query>] Index <index> is out of range (<size> elements)".
[[noreturn]] KESMAR_BASIC_EXPORT void throw_hot_query_out_of_range(std::string_view query,
                                                                   index_t index, index_t size);

}  // namespace talvo
