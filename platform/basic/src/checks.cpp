/*
 * Formats the query name, index and size into a message and throws it, printing NO_ID by name
 * because its number would mean little.
 */
#include "talvo/basic/checks.h"

#include <absl/strings/str_cat.h>

#include <string>

#include "talvo/basic/exception.h"

namespace talvo {

void throw_hot_query_out_of_range(std::string_view query, index_t index, index_t size) {
  throw KesmarBasicException(
      nullptr, absl::StrCat("[", std::string{query}, "] Index ",
                            index == NO_ID ? std::string{"NO_ID"} : absl::StrCat(index),
                            " is out of range (", size, " elements)"));
}

}  // namespace talvo
