// Isotropic remeshing of a tetrahedral solid by parts, on several threads.
//
// Each round cuts the solid into parts (a dual-graph partition of its tetrahedra), freezes what
// the parts share, remeshes the parts apart, one thread owning whole parts, and glues them back:
// the shared vertices did not move, so they match by their global index. The next round cuts
// elsewhere (the facets around the previous interface weigh more in the partition), so that the
// frozen regions of one round are remeshed in the next.
//
// Each part runs `remesh` (remesh.h) with the given options, so the parts keep its guarantees:
// no dihedral angle below the part's smallest, borders kept in their planes, features kept. To
// freeze the interface through that interface, a part's remesh treats every bent border edge as
// a feature (feature angle 0): the interface is jagged, and where the real border bends, it is
// kept too. Interface edges longer than 4/3 h, which the part remesh would split on one side
// only, are split beforehand on the whole solid at their midpoints, under the same dihedral
// floor; those it refuses, and the edges and vertices where a part would touch itself, leave the
// interface: their tetrahedra go to one part. Where two interface facets lie exactly in one plane
// the edge between them is no feature for the part's remesh, whose flips may swap it: a part
// whose interface changed is remeshed again without flips, then also without splits, and kept
// as it was if its interface still changed; the statistics count each.
//
// The result depends on the input and on the number of parts only (one per thread by default),
// not on the order in which the threads finish. The solid is rebuilt: indices are not kept.
#pragma once

#include <vector>

#include "talvo/basic/common.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"
#include "talvo/parallel_remesher_solid/export.h"
#include "talvo/remesher_solid/remesh.h"

namespace talvo {

struct ParallelRemeshOptions {
  // What each part's remesh does; its feature angle is replaced by 0 (see above). The progress
  // callback is not called (it would run on several threads at once).
  RemeshOptions remesh;
  index_t nb_threads{1};
  // 0: one part per thread.
  index_t nb_parts{0};
  // A single part needs one round only.
  index_t rounds{2};
  // Weight, in the partition, of the facets holding a vertex of the previous round's interface.
  index_t interface_weight{20};
};

struct ParallelRemeshRoundStatistics {
  index_t nb_parts{0};
  index_t interface_facets{0};
  index_t interface_vertices{0};
  index_t interface_splits{0};
  // Tetrahedra given to another part so that an edge which could not be kept frozen left the
  // interface.
  index_t moved_tetrahedra{0};
  // Inner vertices nudged off the plane of two interface facets.
  index_t nudged_vertices{0};
  // Parts whose remesh changed the interface and were remeshed again without flips, then also
  // without splits, and parts kept unchanged because that changed it too.
  index_t parts_remeshed_without_flips{0};
  index_t parts_remeshed_without_splits{0};
  index_t parts_kept{0};
  // Part remeshes that threw (counted in the fallbacks above).
  index_t failed_part_remeshes{0};
  double partition_seconds{0};
  double split_seconds{0};
  // Wall time of the parallel part: extraction, remesh and checks of every part.
  double remesh_seconds{0};
  double stitch_seconds{0};
  // Per part: its extraction, remesh and checks.
  std::vector<double> part_seconds;
  std::vector<index_t> part_tetrahedra;
};

struct ParallelRemeshStatistics {
  std::vector<ParallelRemeshRoundStatistics> rounds;
  // Degrees: the input's smallest dihedral angle, the floor of every interface split.
  double input_min_dihedral_angle{0};
  double seconds{0};
};

// Throws TalvoCommonParallelRemesherSolidException (data) when the thread count is 0, the number
// of parts exceeds the number of tetrahedra, or the remesh options are refused (see remesh.h),
// before changing anything.
TALVOCOMMON_PARALLEL_REMESHER_SOLID_EXPORT ParallelRemeshStatistics remesh(
    TetrahedralSolid<3>& solid, TetrahedralSolidBuilder<3>& builder,
    const ParallelRemeshOptions& options);

}  // namespace talvo
