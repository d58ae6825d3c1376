// Names of the side-by-side benchmarks: "<operation>/<mesh>/<variant>", where the variant is
// our library with the facet and edge stores off or on, CGAL's counterpart, or the plain
// index-array baseline, each warm or with cold caches. The summary table pairs the variants of one operation on one mesh by
// these names, so a CGAL counterpart is registered under the name of our operation, and the
// name of the CGAL function it stands for is kept here for the table. A mesh renumbered along a
// Morton curve is named after its input-order mesh with MORTON_SUFFIX, which pairs the two
// orders of one operation in the summary.
#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace talvo::bench {

inline const char* const STORES_OFF_VARIANT = "stores_off";
inline const char* const STORES_ON_VARIANT = "stores_on";
inline const char* const CGAL_VARIANT = "cgal";
inline const char* const BASELINE_VARIANT = "index_arrays";
// The same operations with every cache evicted before each one (operations_bench_memory.h), on
// the first COLD_ITERATIONS elements of the list.
inline const char* const STORES_OFF_COLD_VARIANT = "stores_off_cold";
inline const char* const STORES_ON_COLD_VARIANT = "stores_on_cold";
inline const char* const CGAL_COLD_VARIANT = "cgal_cold";
inline constexpr std::size_t COLD_ITERATIONS = 256;

inline const std::string MORTON_SUFFIX = "_morton";

inline bool is_morton_mesh(const std::string& name) {
  return name.size() > MORTON_SUFFIX.size() &&
         name.compare(name.size() - MORTON_SUFFIX.size(), MORTON_SUFFIX.size(), MORTON_SUFFIX) == 0;
}

inline std::string morton_mesh(const std::string& input_mesh) { return input_mesh + MORTON_SUFFIX; }

// The mesh in the order of its file.
inline std::string input_mesh(const std::string& name) {
  return is_morton_mesh(name) ? name.substr(0, name.size() - MORTON_SUFFIX.size()) : name;
}

// Point searches per location benchmark run (the query lists are cycled).
inline constexpr std::size_t LOCATION_ITERATIONS = 4 * 4096;

// The operations with a CGAL counterpart that also run with cold caches: the splits and flips.
inline bool has_cold_counterpart(const std::string& operation) {
  for (const char* name : {"split_tetrahedron", "split_facet", "split_edge", "swap_facet",
                           "swap_edge_ring3", "checked_swap_facet", "checked_swap_edge_ring3"}) {
    if (operation == name) return true;
  }
  return false;
}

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
