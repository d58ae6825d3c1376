// Helpers shared by the demo's passes.
#pragma once

#include <functional>
#include <iostream>
#include <string>

#include "talvo/geometry/measures.h"
#include "talvo/mesh/consistency_check.h"
#include "talvo/mesh/tetrahedral_solid.h"

namespace talvo::demo {

// Sum of the signed volumes of the tetrahedra `is_alive` accepts (all when empty).
inline double total_volume(const TetrahedralSolid<3>& solid,
                           const std::function<bool(index_t)>& is_alive = {}) {
  double volume = 0;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    if (!is_alive || is_alive(t)) {
      volume += tetrahedron_volume(solid.tetrahedron(t));
    }
  }
  return volume;
}

// Prints the checker's verdict; returns whether the solid is consistent.
inline bool report_consistency(const TetrahedralSolid<3>& solid, const std::string& when,
                               const std::function<bool(index_t)>& is_alive = {}) {
  const std::string report = check_solid_consistency(solid, is_alive);
  std::cout << "  consistency " << when << ": " << (report.empty() ? "ok" : report) << "\n";
  return report.empty();
}

}  // namespace talvo::demo
