// Isotropic remeshing of a tetrahedral solid by parts over MPI ranks: the rounds of
// parallel_remesh.h, with the parts of each round sent to the ranks (one or more per rank,
// part p to rank p modulo the number of ranks) and sent back remeshed. Nothing is shared but
// the messages: rank 0 holds the solid, cuts it, scatters the parts with their interface
// (points, tetrahedra and adjacency, interface vertices, edges and facets) and glues what comes
// back; the other ranks only remesh parts, on `nb_threads` threads each.
//
// For the same solid, options and number of parts the result is the one of the threaded remesh,
// whatever the number of ranks.
#pragma once

#include <mpi.h>

#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"
#include "talvo/distributed_remesher_solid/export.h"
#include "talvo/parallel_remesher_solid/parallel_remesh.h"

namespace talvo {

// Collective over `communicator`: every rank calls it. Rank 0's solid and options are the input
// (the other ranks' solids are not touched and their options are ignored but for nb_threads);
// nb_parts 0 means one part per rank. Rank 0 gets the result and the statistics, the other ranks
// empty statistics. Throws TalvoCommonParallelRemesherSolidException on every rank when rank 0's
// options are refused (as remesh in parallel_remesh.h, before changing anything), and on rank 0
// when a part failed on some rank (the other ranks then return).
TALVOCOMMON_DISTRIBUTED_REMESHER_SOLID_EXPORT ParallelRemeshStatistics remesh_distributed(
    TetrahedralSolid<3>& solid, TetrahedralSolidBuilder<3>& builder,
    const ParallelRemeshOptions& options, MPI_Comm communicator);

}  // namespace talvo
