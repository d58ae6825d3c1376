// The rounds of a remesh by parts, whoever remeshes the parts: threads of this process, or the
// ranks of a distributed run.
#pragma once

#include <functional>
#include <vector>

#include "talvo/parallel_remesher_solid/export.h"
#include "talvo/parallel_remesher_solid/parallel_remesh.h"
#include "talvo/parallel_remesher_solid/solid_partition.h"

namespace talvo::internal {

// One round's parts, as the soup's tetrahedra of each part, and what they share.
struct RoundParts {
  const TetrahedralSoup& soup;
  const std::vector<std::vector<index_t>>& members;
  // The position of each soup tetrahedron within its part's members.
  const std::vector<index_t>& local_tetrahedron;
  const PartInterface& interface;
};

// Remeshes every part of a round; the result is in part order.
using PartsRemesher =
    std::function<std::vector<RemeshedPart>(const RoundParts& parts, const RemeshOptions& options)>;

// Throws as remesh (parallel_remesh.h) does for bad options.
TALVOCOMMON_PARALLEL_REMESHER_SOLID_EXPORT void check_parallel_options(const TetrahedralSolid<3>& solid,
                            const ParallelRemeshOptions& options);

// Calls `work(i)` for i in [0, count) on up to nb_threads threads (the calling one among them),
// each taking the next i when it is done; rethrows the first failure by index.
TALVOCOMMON_PARALLEL_REMESHER_SOLID_EXPORT void run_on_threads(index_t count, index_t nb_threads, const std::function<void(index_t)>& work);

// The rounds on `solid`, each part remeshed by `remesh_parts`.
TALVOCOMMON_PARALLEL_REMESHER_SOLID_EXPORT ParallelRemeshStatistics run_rounds(TetrahedralSolid<3>& solid,
                                    TetrahedralSolidBuilder<3>& builder,
                                    const ParallelRemeshOptions& options, index_t nb_parts,
                                    const PartsRemesher& remesh_parts);

}  // namespace talvo::internal
