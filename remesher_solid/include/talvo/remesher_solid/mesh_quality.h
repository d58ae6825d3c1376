// Quality figures of a tetrahedral solid, shared by the remesher, its benchmark and the tools that
// print a report before and after a run.
//
// Per tetrahedron: the smallest of its six dihedral angles, the mean ratio
// 12 (3 V)^(2/3) / (sum of squared edge lengths) and the radius ratio 3 inradius / circumradius,
// both 1 for the regular tetrahedron and towards 0 for slivers. Flat and inverted tetrahedra score their (non-positive) signed volume in both, so a
// degenerate element always reads worse than any real one.
//
// Over a solid: the worst and the mean of those, the share of tetrahedra with a dihedral angle
// below 10 degrees and, given a target edge length h, the share of edges within [0.8 h, 4/3 h].
#pragma once

#include <functional>

#include "talvo/basic/common.h"
#include "talvo/geometry/point.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/remesher_solid/export.h"

namespace talvo {

struct MeshQuality {
  index_t nb_tetrahedra{0};
  index_t nb_edges{0};
  // Degrees. The minimum over every dihedral angle of the solid.
  double min_dihedral_angle{0};
  // Degrees. The mean over the tetrahedra of each one's smallest dihedral angle.
  double mean_min_dihedral_angle{0};
  // Share (0..1) of tetrahedra with a dihedral angle below 10 degrees.
  double share_below_10_degrees{0};
  double min_mean_ratio{0};
  double mean_mean_ratio{0};
  // 3 inradius / circumradius.
  double min_radius_ratio{0};
  double mean_radius_ratio{0};
  // Share (0..1) of edges with a length in [0.8 h, 4/3 h]; 0 when no target length was given.
  double share_edges_in_band{0};
  // Mean edge length, each edge counted once.
  double mean_edge_length{0};
};

// Degrees; the signed volume for a flat or inverted tetrahedron.
TALVOCOMMON_REMESHER_SOLID_EXPORT double tetrahedron_min_dihedral_angle(
    const Tetrahedron& tetrahedron);
// The largest cosine of the tetrahedron's six dihedral angles (that of its smallest angle); 1 for
// a flat or inverted tetrahedron. Cheaper than the angle where only comparisons matter.
TALVOCOMMON_REMESHER_SOLID_EXPORT double tetrahedron_min_dihedral_cosine(
    const Tetrahedron& tetrahedron);
// 12 (3 V)^(2/3) / (sum of squared edge lengths); the signed volume for a flat or inverted one.
TALVOCOMMON_REMESHER_SOLID_EXPORT double tetrahedron_mean_ratio(const Tetrahedron& tetrahedron);
// 3 inradius / circumradius; the signed volume for a flat or inverted one.
TALVOCOMMON_REMESHER_SOLID_EXPORT double tetrahedron_radius_ratio(const Tetrahedron& tetrahedron);

// The figures over the tetrahedra for which `is_active` holds (every tetrahedron when it is
// empty), edges counted once each. `target_edge_length` <= 0 leaves share_edges_in_band at 0.
TALVOCOMMON_REMESHER_SOLID_EXPORT MeshQuality measure_mesh_quality(
    const TetrahedralSolid<3>& solid, double target_edge_length,
    const std::function<bool(index_t)>& is_active = {});

// The mean length of the solid's edges, each counted once (0 for an empty solid).
TALVOCOMMON_REMESHER_SOLID_EXPORT double mean_edge_length(const TetrahedralSolid<3>& solid);

}  // namespace talvo
