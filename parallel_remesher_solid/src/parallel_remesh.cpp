/*
 * Remeshes a tetrahedral solid by parts on several threads, in rounds. remesh checks the options
 * and hands run_rounds a callback that remeshes the parts of a round; run_rounds copies the solid
 * into a soup, and each Round replaces that soup by the glued result of its parts. Part borders
 * stay frozen within a round, and the flags of those vertices go into the next partition, which
 * can then place its borders elsewhere. The solid is written once, after the last round, so an
 * exception in a round leaves it as it was.
 */
#include "talvo/parallel_remesher_solid/parallel_remesh.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <thread>
#include <utility>

#include <absl/strings/str_cat.h>

#include "rounds.h"
#include "talvo/parallel_remesher_solid/parallel_remesher_solid_exception.h"
#include "talvo/parallel_remesher_solid/solid_partition.h"
#include "talvo/remesher_solid/mesh_quality.h"

namespace talvo {
namespace internal {
namespace {

using Clock = std::chrono::steady_clock;

// Splits of interface edges may spoil a region down to this worst mean ratio, as the remesher's
// own splits may.
constexpr double SPLIT_TOLERANCE = 0.4;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// One round: cut, settle, remesh the parts, glue.
class Round {
 public:
  Round(TetrahedralSoup& soup, const ParallelRemeshOptions& options,
        ParallelRemeshRoundStatistics& statistics)
      : soup_(soup), options_(options), statistics_(statistics) {}

  // Returns the flags, in the glued soup, of the vertices this round froze.
  std::vector<bool> run(std::vector<index_t> part, index_t nb_parts, double worst_dihedral_cosine,
                        const PartsRemesher& remesh_parts) {
    Clock::time_point start = Clock::now();
    statistics_.nb_parts = nb_parts;
    // Interface edges are frozen while the parts are remeshed, so the long ones must be split now.
    // With a target length of 3 an edge is split above 4, and its halves are longer than 2. The
    // splits append tetrahedra to the soup and their entries to part.
    statistics_.interface_splits = split_long_interface_edges(
        soup_, part, 4.0 / 3.0 * options_.remesh.target_edge_length, worst_dihedral_cosine,
        SPLIT_TOLERANCE);
    // Found after the splits, which add vertices and change the facets and edges between parts.
    const PartInterface interface = find_part_interface(soup_, part);
    statistics_.interface_facets = static_cast<index_t>(interface.facets.size());
    statistics_.interface_edges = static_cast<index_t>(interface.edges.size());
    statistics_.interface_vertices = static_cast<index_t>(
        std::count(interface.vertices.begin(), interface.vertices.end(), true));
    if (options_.record_interfaces) {
      for (index_t v = 0; v < soup_.points.size(); ++v) {
        if (interface.vertices[v]) {
          statistics_.interface_points.push_back(soup_.points[v]);
        }
      }
    }
    // Part nb_parts, when there is one, holds the tetrahedra kept as they are.
    std::vector<std::vector<index_t>> members(nb_parts + 1);
    std::vector<index_t> local_tetrahedron(part.size());
    // members[part[t]][local_tetrahedron[t]] is t again: parts 0, 1, 0 give the members {0, 2} and
    // {1}, and the positions 0, 0, 1.
    for (index_t t = 0; t < part.size(); ++t) {
      local_tetrahedron[t] = static_cast<index_t>(members[part[t]].size());
      members[part[t]].push_back(t);
    }
    // Taken out of members so that remesh_parts sees nb_parts lists and no more; the positions of
    // the kept tetrahedra stay valid, as the list keeps its order.
    const std::vector<index_t> kept = std::move(members.back());
    members.pop_back();
    statistics_.kept_tetrahedra = static_cast<index_t>(kept.size());
    statistics_.split_seconds = seconds_since(start);

    start = Clock::now();
    std::vector<RemeshedPart> remeshed =
        remesh_parts(RoundParts{soup_, members, local_tetrahedron, interface}, options_.remesh);
    statistics_.remesh_seconds = seconds_since(start);

    start = Clock::now();
    // Without this part the kept tetrahedra would be lost in the glued soup. It goes last, so that
    // remeshed[p] still matches members[p] below.
    if (!kept.empty()) {
      remeshed.push_back(unchanged_part(soup_, kept, local_tetrahedron, interface.vertices));
    }
    std::vector<bool> frozen;
    soup_ = glue_parts(soup_.points, interface.vertices, remeshed, frozen);
    statistics_.stitch_seconds = seconds_since(start);
    for (index_t p = 0; p < nb_parts; ++p) {
      const RemeshedPart& result = remeshed[p];
      statistics_.part_seconds.push_back(result.seconds);
      statistics_.part_tetrahedra.push_back(static_cast<index_t>(members[p].size()));
      statistics_.parts_remeshed_without_flips +=
          result.outcome == PartOutcome::remeshed_without_flips ? 1 : 0;
      statistics_.parts_remeshed_without_splits +=
          result.outcome == PartOutcome::remeshed_without_splits ? 1 : 0;
      statistics_.parts_kept += result.outcome == PartOutcome::kept ? 1 : 0;
      statistics_.failed_part_remeshes += result.failed_remeshes;
      statistics_.unreachable_edges += result.unreachable_edges;
    }
    return frozen;
  }

 private:
  TetrahedralSoup& soup_;
  const ParallelRemeshOptions& options_;
  ParallelRemeshRoundStatistics& statistics_;
};

}  // namespace

void check_parallel_options(const TetrahedralSolid<3>& solid,
                            const ParallelRemeshOptions& options) {
  if (options.nb_threads == 0) {
    throw TalvoCommonParallelRemesherSolidException(
        options.nb_threads, ExceptionType::data, "[remesh] Thread count must be positive, got 0");
  }
  // Written as a negation so that NaN is refused as well.
  if (!(options.remesh.target_edge_length > 0)) {
    throw TalvoCommonParallelRemesherSolidException(
        options.remesh.target_edge_length, ExceptionType::data,
        absl::StrCat("[remesh] Target edge length must be positive, got ",
                     options.remesh.target_edge_length));
  }
  // The parts are solids of their own, without the caller's attributes or indices.
  if (options.remesh.sizing_attribute || !options.remesh.immuable_vertices.empty() ||
      !options.remesh.immuable_edges.empty()) {
    throw TalvoCommonParallelRemesherSolidException(
        0, ExceptionType::data,
        "[remesh] A sizing attribute and immuable vertices or edges are not supported by parts");
  }
  if (solid.nb_polyhedra() == 0) {
    throw TalvoCommonParallelRemesherSolidException(0, ExceptionType::data,
                                                    "[remesh] The solid holds no tetrahedron");
  }
  const index_t nb_parts = options.nb_parts == 0 ? options.nb_threads : options.nb_parts;
  // With nb_parts at 0, 8 threads and a solid of 5 tetrahedra are refused here, as the threads
  // then give the number of parts.
  if (nb_parts > solid.nb_polyhedra()) {
    throw TalvoCommonParallelRemesherSolidException(
        nb_parts, ExceptionType::data,
        absl::StrCat("[remesh] Number of parts exceeds the number of tetrahedra: ", nb_parts,
                     " > ", solid.nb_polyhedra()));
  }
}

// Workers draw indices from one atomic counter until it reaches count. A failure does not stop the
// others: the remaining indices still run, and the failure is rethrown after the threads are
// joined.
void run_on_threads(index_t count, index_t nb_threads, const std::function<void(index_t)>& work) {
  std::vector<std::exception_ptr> failures(count);
  std::atomic<index_t> next{0};
  const auto worker = [&]() {
    for (index_t i = next++; i < count; i = next++) {
      try {
        work(i);
      } catch (...) {
        // An exception leaving a thread would end the program. Each index has its own slot, so no
        // lock is needed.
        failures[i] = std::current_exception();
      }
    }
  };
  std::vector<std::thread> threads;
  // Starts at 1 because the calling thread works too: 4 threads for 3 items start 2 more. With a
  // count of 0 none is started.
  for (index_t i = 1; i < std::min(nb_threads, count); ++i) {
    threads.emplace_back(worker);
  }
  worker();
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (const std::exception_ptr& failure : failures) {
    if (failure) {
      std::rethrow_exception(failure);
    }
  }
}

ParallelRemeshStatistics run_rounds(TetrahedralSolid<3>& solid,
                                    TetrahedralSolidBuilder<3>& builder,
                                    const ParallelRemeshOptions& options, index_t nb_parts,
                                    const PartsRemesher& remesh_parts) {
  const Clock::time_point start = Clock::now();
  ParallelRemeshStatistics statistics;
  TetrahedralSoup soup = soup_from_solid(solid);
  // The smallest angle has the largest cosine, so the search for the worst starts at -1, the
  // lowest cosine, and takes maxima.
  double worst_dihedral_cosine = -1;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    worst_dihedral_cosine =
        std::max(worst_dihedral_cosine, tetrahedron_min_dihedral_cosine(solid.tetrahedron(t)));
  }
  // The clamp keeps rounding above 1 from giving NaN; a cosine of 0.5 gives 60 degrees.
  statistics.input_min_dihedral_angle =
      std::acos(std::min(1.0, worst_dihedral_cosine)) * 180.0 / M_PI;
  // One part has no interface to move, so further rounds would bring no new borders.
  const index_t nb_rounds = nb_parts == 1 ? 1 : std::max<index_t>(options.rounds, 1);
  std::vector<bool> frozen;
  for (index_t r = 0; r < nb_rounds; ++r) {
    ParallelRemeshRoundStatistics& round_statistics = statistics.rounds.emplace_back();
    const Clock::time_point partition_start = Clock::now();
    std::vector<bool> active;
    if (r > 0 && options.band_layers > 0) {
      active = tetrahedra_near_vertices(soup, frozen, options.band_layers);
      // partition_tetrahedra throws when there are more parts than active tetrahedra, so a band
      // too small, such as 6 tetrahedra for 8 parts, gives way to the whole soup: an empty vector
      // means that all are active.
      if (static_cast<index_t>(std::count(active.begin(), active.end(), true)) < nb_parts) {
        active.clear();
      }
    }
    // The seed changes with the round, and facets touching a vertex frozen in the last round weigh
    // interface_weight in the cut.
    std::vector<index_t> part = partition_tetrahedra(soup, active, nb_parts, r + 1, frozen,
                                                     options.interface_weight);
    round_statistics.partition_seconds = seconds_since(partition_start);
    Round round{soup, options, round_statistics};
    // The flags index the soup as glued by this round, which is the one the next round partitions.
    frozen = round.run(std::move(part), nb_parts, worst_dihedral_cosine, remesh_parts);
  }
  const Clock::time_point write_start = Clock::now();
  write_soup_to_solid(soup, solid, builder);
  statistics.write_seconds = seconds_since(write_start);
  statistics.seconds = seconds_since(start);
  return statistics;
}

}  // namespace internal

ParallelRemeshStatistics remesh(TetrahedralSolid<3>& solid, TetrahedralSolidBuilder<3>& builder,
                                const ParallelRemeshOptions& options) {
  internal::check_parallel_options(solid, options);
  const index_t nb_parts = options.nb_parts == 0 ? options.nb_threads : options.nb_parts;
  // Each part is extracted and remeshed by the thread that takes it: the result does not depend
  // on which thread that is.
  const auto on_threads = [&options](const internal::RoundParts& parts,
                                     const RemeshOptions& remesh_options) {
    // Sized in advance so that each thread writes to the slot of its own part without a lock.
    std::vector<RemeshedPart> remeshed(parts.members.size());
    internal::run_on_threads(
        static_cast<index_t>(parts.members.size()), options.nb_threads, [&](index_t p) {
          const PartMesh part = extract_part(parts.soup, parts.members[p],
                                             parts.local_tetrahedron, parts.interface);
          remeshed[p] = remesh_part(part, remesh_options);
        });
    return remeshed;
  };
  return internal::run_rounds(solid, builder, options, nb_parts, on_threads);
}

}  // namespace talvo
