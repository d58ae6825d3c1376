// Names of the side-by-side benchmarks: "<operation>/<mesh>/<variant>", where the variant is
// our library with the facet and edge stores off or on, CGAL's counterpart, or the plain
// index-array baseline. The summary table pairs the variants of one operation on one mesh by
// these names, so a CGAL counterpart is registered under the name of our operation, and the
// name of the CGAL function it stands for is kept here for the table.
#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace talvo::bench {

inline const char* const STORES_OFF_VARIANT = "stores_off";
inline const char* const STORES_ON_VARIANT = "stores_on";
inline const char* const CGAL_VARIANT = "cgal";
inline const char* const BASELINE_VARIANT = "index_arrays";

// Point searches per location benchmark run (the query lists are cycled).
inline constexpr std::size_t LOCATION_ITERATIONS = 4 * 4096;

inline std::string benchmark_name(const std::string& operation, const std::string& mesh,
                                  const std::string& variant) {
  return operation + "/" + mesh + "/" + variant;
}

inline std::map<std::string, std::string>& counterpart_names() {
  static std::map<std::string, std::string> names;
  return names;
}

inline void set_counterpart(const std::string& operation, const std::string& counterpart) {
  counterpart_names()[operation] = counterpart;
}

}  // namespace talvo::bench
