// Isotropic remeshing of a tetrahedral solid by parts, on several threads.
//
// Each round cuts the solid into parts (a dual-graph partition of its tetrahedra), freezes what
// the parts share, remeshes the parts apart, one thread owning whole parts, and glues them back:
// the shared vertices did not move, so they match by their global index. The next round cuts
// elsewhere (the facets around the previous interface weigh more in the partition), so that the
// frozen regions of one round are remeshed in the next.
//
// Each part runs `remesh` (remesh.h) with the given options, its interface vertices and edges as
// the immuable ones and feature edges left unsplit, so the parts keep its guarantees: no
// dihedral angle below the part's smallest, borders kept in their planes, features kept (with
// the caller's feature angle). Interface edges longer than 4/3 h, which a part may not split,
// are split beforehand on the whole solid at their midpoints, under the same dihedral floor; the
// real border's feature edges are not split inside parts either. A part whose interface changed
// all the same (a few parts in a hundred on large meshes) is remeshed again without flips, then
// also without splits, and kept as it was if its interface still changed; the statistics count
// each.
//
// After the first round, only a band around the previous interface is cut and remeshed (see
// band_layers): the rest is remeshed already.
//
// The result depends on the input and on the number of parts only (one per thread by default),
// not on the order in which the threads finish. The solid is rebuilt: indices are not kept.
#pragma once

#include <vector>

#include "talvo/basic/common.h"
#include "talvo/geometry/point.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"
#include "talvo/parallel_remesher_solid/export.h"
#include "talvo/remesher_solid/remesh.h"

namespace talvo {

struct ParallelRemeshOptions {
  // What each part's remesh does. The progress callback is not called (it would run on several
  // threads at once); a sizing attribute is refused (the parts do not carry attributes).
  RemeshOptions remesh;
  index_t nb_threads{1};
  // 0: one part per thread.
  index_t nb_parts{0};
  // A single part needs one round only.
  index_t rounds{2};
  // Weight, in the partition, of the facets holding a vertex of the previous round's interface.
  index_t interface_weight{20};
  // After the first round, only the tetrahedra within this many vertex rings of the previous
  // round's interface are cut into parts and remeshed, the others are kept as they are (their
  // border with the remeshed ones is frozen like an interface); 0 remeshes everything in every
  // round.
  index_t band_layers{3};
  // Whether each round's statistics keep the points of its interface vertices (to measure the
  // quality near the interfaces afterwards).
  bool record_interfaces{false};
};

struct ParallelRemeshRoundStatistics {
  index_t nb_parts{0};
  // Tetrahedra left out of the parts and kept as they were (see band_layers).
  index_t kept_tetrahedra{0};
  index_t interface_facets{0};
  index_t interface_vertices{0};
  index_t interface_splits{0};
  index_t interface_edges{0};
  // Interface edges a part's remesh could not be given (no walk from either end reaches them).
  index_t unreachable_edges{0};
  // Parts whose remesh changed the interface and were remeshed again without flips, then also
  // without splits, and parts kept unchanged because that changed it too.
  index_t parts_remeshed_without_flips{0};
  index_t parts_remeshed_without_splits{0};
  index_t parts_kept{0};
  // Part remeshes that threw (counted in the fallbacks above).
  index_t failed_part_remeshes{0};
  double partition_seconds{0};
  // Finding the interface, splitting its long edges, listing the parts.
  double split_seconds{0};
  // Wall time of the parallel part: extraction, remesh and checks of every part (with the
  // sending and receiving when distributed).
  double remesh_seconds{0};
  double stitch_seconds{0};
  // Per part: its extraction, remesh and checks.
  std::vector<double> part_seconds;
  std::vector<index_t> part_tetrahedra;
  // When recorded (see the options): where the interface vertices of the round were.
  std::vector<Point<3>> interface_points;
};

struct ParallelRemeshStatistics {
  std::vector<ParallelRemeshRoundStatistics> rounds;
  // Degrees: the input's smallest dihedral angle, the floor of every interface split.
  double input_min_dihedral_angle{0};
  // Writing the last round's soup into the solid.
  double write_seconds{0};
  double seconds{0};
};

// Throws TalvoCommonParallelRemesherSolidException (data) when the thread count is 0, the number
// of parts exceeds the number of tetrahedra, the target length is not positive, a sizing
// attribute, immuable vertices or edges are given, or the solid is empty, before changing
// anything.
TALVOCOMMON_PARALLEL_REMESHER_SOLID_EXPORT ParallelRemeshStatistics remesh(
    TetrahedralSolid<3>& solid, TetrahedralSolidBuilder<3>& builder,
    const ParallelRemeshOptions& options);

}  // namespace talvo
