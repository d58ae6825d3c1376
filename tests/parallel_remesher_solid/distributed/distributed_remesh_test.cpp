// The distributed rounds under mpirun: rank 0 holds the mesh, every rank remeshes parts, and the
// glued result must be the threaded remesher's for the same number of parts, with one part per
// rank and with two, and refusals must reach every rank.
#include <mpi.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "byte_messages.h"
#include "support/mesh_fixtures.h"
#include "talvo/distributed_remesher_solid/distributed_remesh.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"
#include "talvo/parallel_remesher_solid/parallel_remesh.h"
#include "talvo/parallel_remesher_solid/parallel_remesher_solid_exception.h"
#include "talvo/parallel_remesher_solid/solid_partition.h"
#include "talvo/remesher_solid/mesh_quality.h"

namespace talvo {
namespace {

int world_rank() {
  int rank = 0;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  return rank;
}

struct DistributedCase {
  const char* mesh;
  index_t parts_per_rank;
};

class DistributedRemesh : public testing::TestWithParam<DistributedCase> {};

TEST_P(DistributedRemesh, GivesTheThreadedResultForTheSamePartCount) {
  const DistributedCase& param = GetParam();
  int nb_ranks = 1;
  MPI_Comm_size(MPI_COMM_WORLD, &nb_ranks);
  const index_t nb_parts = param.parts_per_rank * static_cast<index_t>(nb_ranks);
  // Only rank 0 reads the mesh: the parts reach the others as messages.
  TetrahedralSolid<3> solid;
  double h = 1;
  if (world_rank() == 0) {
    test::load_test_solid(param.mesh, solid);
    h = mean_edge_length(solid);
  }
  ParallelRemeshOptions options;
  options.remesh.target_edge_length = h;
  options.remesh.iterations = 2;
  options.nb_parts = nb_parts;
  options.nb_threads = 2;
  TetrahedralSolidBuilder<3> builder{solid};
  const ParallelRemeshStatistics statistics =
      remesh_distributed(solid, builder, options, MPI_COMM_WORLD);
  if (world_rank() != 0) {
    EXPECT_TRUE(statistics.rounds.empty());
    EXPECT_EQ(solid.nb_polyhedra(), 0u);
    return;
  }
  test::expect_consistent(solid);
  ASSERT_EQ(statistics.rounds.size(), 2u);
  for (const ParallelRemeshRoundStatistics& round : statistics.rounds) {
    EXPECT_EQ(round.nb_parts, nb_parts);
    EXPECT_GT(round.interface_facets, 0u);
    EXPECT_EQ(round.parts_remeshed_without_flips + round.parts_remeshed_without_splits +
                  round.parts_kept + round.failed_part_remeshes,
              0u);
    EXPECT_EQ(round.part_seconds.size(), nb_parts);
  }
  TetrahedralSolid<3> threaded;
  test::load_test_solid(param.mesh, threaded);
  const MeshQuality before = measure_mesh_quality(threaded, h);
  TetrahedralSolidBuilder<3> threaded_builder{threaded};
  options.nb_threads = 4;
  remesh(threaded, threaded_builder, options);
  const TetrahedralSoup distributed_soup = soup_from_solid(solid);
  const TetrahedralSoup threaded_soup = soup_from_solid(threaded);
  EXPECT_EQ(distributed_soup.tetrahedra, threaded_soup.tetrahedra);
  EXPECT_TRUE(distributed_soup.points == threaded_soup.points);
  const MeshQuality after = measure_mesh_quality(solid, h);
  EXPECT_GE(after.min_dihedral_angle, before.min_dihedral_angle);
  EXPECT_GT(after.share_edges_in_band, before.share_edges_in_band);
}

INSTANTIATE_TEST_SUITE_P(RealMeshes, DistributedRemesh,
                         testing::Values(DistributedCase{"cube_1e4", 1},
                                         DistributedCase{"lshape_1e4", 2}),
                         [](const testing::TestParamInfo<DistributedCase>& info) {
                           return std::string{info.param.mesh} + "_" +
                                  std::to_string(info.param.parts_per_rank) + "_per_rank";
                         });

TEST(DistributedRemesh, RefusalReachesEveryRank) {
  TetrahedralSolid<3> solid;
  if (world_rank() == 0) {
    test::build_two_tetrahedra(solid);
  }
  TetrahedralSolidBuilder<3> builder{solid};
  ParallelRemeshOptions options;
  // Zero target length on rank 0; the other ranks' options do not count.
  options.remesh.target_edge_length = world_rank() == 0 ? 0 : 1;
  EXPECT_THROW(remesh_distributed(solid, builder, options, MPI_COMM_WORLD),
               TalvoCommonParallelRemesherSolidException);
  if (world_rank() == 0) {
    EXPECT_EQ(solid.nb_polyhedra(), 2u);
  }
}

// Messages go in pieces: with pieces of 1000 bytes, rank 0 sends each other rank a message of
// 10,500 bytes (11 pieces, the last one short) and an empty one; each arrives whole, in order.
TEST(DistributedRemesh, MessagesLongerThanAPieceArriveWhole) {
  int nb_ranks = 1;
  MPI_Comm_size(MPI_COMM_WORLD, &nb_ranks);
  constexpr int TAG = 77;
  constexpr std::size_t PIECE = 1000;
  const auto pattern = [](int rank) {
    std::vector<char> bytes(10500);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<char>((i * 31 + static_cast<std::size_t>(rank)) % 251);
    }
    return bytes;
  };
  if (world_rank() == 0) {
    for (int rank = 1; rank < nb_ranks; ++rank) {
      internal::send_bytes(pattern(rank), rank, TAG, MPI_COMM_WORLD, PIECE);
      internal::send_bytes({}, rank, TAG, MPI_COMM_WORLD, PIECE);
    }
  } else {
    EXPECT_EQ(internal::receive_bytes(0, TAG, MPI_COMM_WORLD, PIECE), pattern(world_rank()));
    EXPECT_TRUE(internal::receive_bytes(0, TAG, MPI_COMM_WORLD, PIECE).empty());
  }
}

}  // namespace
}  // namespace talvo

int main(int argc, char** argv) {
  MPI_Init(&argc, &argv);
  testing::InitGoogleTest(&argc, argv);
  if (talvo::world_rank() != 0) {
    // One report is enough; the failures of every rank still count below.
    delete testing::UnitTest::GetInstance()->listeners().Release(
        testing::UnitTest::GetInstance()->listeners().default_result_printer());
  }
  int failed = RUN_ALL_TESTS();
  int any_failed = 0;
  MPI_Allreduce(&failed, &any_failed, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
  MPI_Finalize();
  return any_failed;
}
