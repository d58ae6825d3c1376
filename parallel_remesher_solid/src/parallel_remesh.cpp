#include "talvo/parallel_remesher_solid/parallel_remesh.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <memory>
#include <thread>
#include <utility>

#include <absl/strings/str_cat.h>

#include "talvo/parallel_remesher_solid/parallel_remesher_solid_exception.h"
#include "talvo/parallel_remesher_solid/solid_partition.h"
#include "talvo/remesher_solid/mesh_quality.h"

namespace talvo {
namespace {

using Clock = std::chrono::steady_clock;

// Splits of interface edges may spoil a region down to this worst mean ratio, as the remesher's
// own splits may.
constexpr double SPLIT_TOLERANCE = 0.4;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void check_options(const TetrahedralSolid<3>& solid, const ParallelRemeshOptions& options) {
  if (options.nb_threads == 0) {
    throw TalvoCommonParallelRemesherSolidException(
        options.nb_threads, ExceptionType::data, "[remesh] Thread count must be positive, got 0");
  }
  if (!(options.remesh.target_edge_length > 0)) {
    throw TalvoCommonParallelRemesherSolidException(
        options.remesh.target_edge_length, ExceptionType::data,
        absl::StrCat("[remesh] Target edge length must be positive, got ",
                     options.remesh.target_edge_length));
  }
  if (solid.nb_polyhedra() == 0) {
    throw TalvoCommonParallelRemesherSolidException(0, ExceptionType::data,
                                                    "[remesh] The solid holds no tetrahedron");
  }
  const index_t nb_parts = options.nb_parts == 0 ? options.nb_threads : options.nb_parts;
  if (nb_parts > solid.nb_polyhedra()) {
    throw TalvoCommonParallelRemesherSolidException(
        nb_parts, ExceptionType::data,
        absl::StrCat("[remesh] Number of parts exceeds the number of tetrahedra: ", nb_parts,
                     " > ", solid.nb_polyhedra()));
  }
}

// How a part came out of its round.
enum class PartOutcome { remeshed, remeshed_without_flips, remeshed_without_splits, kept };

// One part after its remesh, with the global index of each of its interface vertices.
struct RemeshedPart {
  std::unique_ptr<TetrahedralSolid<3>> solid;
  std::vector<index_t> global_interface;
  PartOutcome outcome{PartOutcome::kept};
  index_t failed_remeshes{0};
  double seconds{0};
  std::exception_ptr failure;
};

// Remeshes the parts of one round apart, on the threads, and glues them back.
class Round {
 public:
  Round(TetrahedralSoup& soup, const ParallelRemeshOptions& options,
        ParallelRemeshRoundStatistics& statistics)
      : soup_(soup), options_(options), statistics_(statistics) {}

  // Returns the flags, in the glued soup, of the vertices this round froze.
  std::vector<bool> run(std::vector<index_t> part, index_t nb_parts,
                        double worst_dihedral_cosine) {
    Clock::time_point start = Clock::now();
    statistics_.nb_parts = nb_parts;
    const InterfaceSettling settling = settle_interface(
        soup_, part, 4.0 / 3.0 * options_.remesh.target_edge_length, worst_dihedral_cosine,
        SPLIT_TOLERANCE);
    statistics_.interface_splits = settling.splits;
    statistics_.moved_tetrahedra = settling.moved_tetrahedra;
    statistics_.nudged_vertices = settling.nudged_vertices;
    interface_ = find_part_interface(soup_, part);
    statistics_.interface_facets = static_cast<index_t>(interface_.facets.size());
    statistics_.interface_vertices =
        static_cast<index_t>(std::count(interface_.vertices.begin(), interface_.vertices.end(), true));
    members_.assign(nb_parts, {});
    for (index_t t = 0; t < part.size(); ++t) {
      members_[part[t]].push_back(t);
    }
    statistics_.split_seconds = seconds_since(start);

    start = Clock::now();
    remeshed_.clear();
    remeshed_.resize(nb_parts);
    remesh_parts();
    statistics_.remesh_seconds = seconds_since(start);
    for (const RemeshedPart& remeshed : remeshed_) {
      if (remeshed.failure) {
        std::rethrow_exception(remeshed.failure);
      }
    }

    start = Clock::now();
    std::vector<bool> frozen = stitch();
    statistics_.stitch_seconds = seconds_since(start);
    for (index_t p = 0; p < nb_parts; ++p) {
      statistics_.part_seconds.push_back(remeshed_[p].seconds);
      statistics_.part_tetrahedra.push_back(static_cast<index_t>(members_[p].size()));
      statistics_.parts_remeshed_without_flips +=
          remeshed_[p].outcome == PartOutcome::remeshed_without_flips ? 1 : 0;
      statistics_.failed_part_remeshes += remeshed_[p].failed_remeshes;
      statistics_.parts_remeshed_without_splits +=
          remeshed_[p].outcome == PartOutcome::remeshed_without_splits ? 1 : 0;
      statistics_.parts_kept += remeshed_[p].outcome == PartOutcome::kept ? 1 : 0;
    }
    return frozen;
  }

 private:
  // Thread i owns parts i, i + n, i + 2n...: each part is remeshed by one thread from its own
  // copy, so the result does not depend on which thread finishes first.
  void remesh_parts() {
    const index_t nb_threads = std::min<index_t>(options_.nb_threads,
                                                 static_cast<index_t>(members_.size()));
    const auto work = [this, nb_threads](index_t first) {
      for (index_t p = first; p < members_.size(); p += nb_threads) {
        try {
          remesh_part(p);
        } catch (...) {
          remeshed_[p].failure = std::current_exception();
        }
      }
    };
    std::vector<std::thread> threads;
    for (index_t i = 1; i < nb_threads; ++i) {
      threads.emplace_back(work, i);
    }
    work(0);
    for (std::thread& thread : threads) {
      thread.join();
    }
  }

  // The part remeshed with every pass; if its interface changed, without flips (which swap an
  // interface edge between two facets in one plane, no feature for the remesh); then without
  // splits either; if it changed still, or the remesh failed each time, the part as it was.
  void remesh_part(index_t p) {
    const Clock::time_point start = Clock::now();
    RemeshedPart& remeshed = remeshed_[p];
    if (members_[p].empty()) {
      return;
    }
    RemeshOptions remesh_options = options_.remesh;
    remesh_options.feature_angle = 0;
    remesh_options.progress = {};
    for (const PartOutcome outcome :
         {PartOutcome::remeshed, PartOutcome::remeshed_without_flips,
          PartOutcome::remeshed_without_splits, PartOutcome::kept}) {
      SolidPart part = extract_part(soup_, members_[p], interface_);
      if (outcome != PartOutcome::kept) {
        remesh_options.flip = remesh_options.flip && outcome == PartOutcome::remeshed;
        remesh_options.split =
            remesh_options.split && outcome != PartOutcome::remeshed_without_splits;
        try {
          TetrahedralSolidBuilder<3> builder{*part.solid};
          remesh(*part.solid, builder, remesh_options);
        } catch (const std::exception&) {
          // The remesh does not follow every part (see the statistics): the next way is tried.
          ++remeshed.failed_remeshes;
          continue;
        }
      }
      remeshed.global_interface = match_interface(part, soup_, *part.solid);
      if (!remeshed.global_interface.empty()) {
        remeshed.solid = std::move(part.solid);
        remeshed.outcome = outcome;
        break;
      }
    }
    if (!remeshed.solid) {
      throw TalvoCommonParallelRemesherSolidException(
          p, ExceptionType::internal,
          absl::StrCat("[remesh] The interface of part ", p, " was not found in the part itself"));
    }
    remeshed.seconds = seconds_since(start);
  }

  // The glued soup: the interface vertices first, in their global order, then the other vertices
  // of each part in part order. Returns the flags of the interface vertices in it.
  std::vector<bool> stitch() {
    TetrahedralSoup glued;
    std::vector<index_t> glued_index(soup_.points.size(), NO_ID);
    for (index_t v = 0; v < soup_.points.size(); ++v) {
      if (interface_.vertices[v]) {
        glued_index[v] = static_cast<index_t>(glued.points.size());
        glued.points.push_back(soup_.points[v]);
      }
    }
    const index_t nb_frozen = static_cast<index_t>(glued.points.size());
    for (const RemeshedPart& remeshed : remeshed_) {
      if (!remeshed.solid) {
        continue;
      }
      const TetrahedralSolid<3>& solid = *remeshed.solid;
      std::vector<index_t> local_to_glued(solid.nb_vertices());
      for (index_t v = 0; v < solid.nb_vertices(); ++v) {
        const index_t global = remeshed.global_interface[v];
        if (global != NO_ID) {
          local_to_glued[v] = glued_index[global];
        } else {
          local_to_glued[v] = static_cast<index_t>(glued.points.size());
          glued.points.push_back(solid.point(v));
        }
      }
      for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
        const auto vertices = solid.polyhedron_vertices(t);
        glued.tetrahedra.push_back({local_to_glued[vertices[0]], local_to_glued[vertices[1]],
                                    local_to_glued[vertices[2]], local_to_glued[vertices[3]]});
      }
    }
    soup_ = std::move(glued);
    std::vector<bool> frozen(soup_.points.size(), false);
    std::fill(frozen.begin(), frozen.begin() + nb_frozen, true);
    return frozen;
  }

  TetrahedralSoup& soup_;
  const ParallelRemeshOptions& options_;
  ParallelRemeshRoundStatistics& statistics_;
  PartInterface interface_;
  std::vector<std::vector<index_t>> members_;
  std::vector<RemeshedPart> remeshed_;
};

}  // namespace

ParallelRemeshStatistics remesh(TetrahedralSolid<3>& solid, TetrahedralSolidBuilder<3>& builder,
                                const ParallelRemeshOptions& options) {
  check_options(solid, options);
  const Clock::time_point start = Clock::now();
  ParallelRemeshStatistics statistics;
  TetrahedralSoup soup = soup_from_solid(solid);
  double worst_dihedral_cosine = -1;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    worst_dihedral_cosine =
        std::max(worst_dihedral_cosine, tetrahedron_min_dihedral_cosine(solid.tetrahedron(t)));
  }
  statistics.input_min_dihedral_angle = measure_mesh_quality(solid, 0).min_dihedral_angle;
  const index_t nb_parts = options.nb_parts == 0 ? options.nb_threads : options.nb_parts;
  const index_t nb_rounds = nb_parts == 1 ? 1 : std::max<index_t>(options.rounds, 1);
  std::vector<bool> frozen;
  for (index_t r = 0; r < nb_rounds; ++r) {
    ParallelRemeshRoundStatistics& round_statistics = statistics.rounds.emplace_back();
    const Clock::time_point partition_start = Clock::now();
    std::vector<index_t> part =
        partition_tetrahedra(soup, nb_parts, r + 1, frozen, options.interface_weight);
    round_statistics.partition_seconds = seconds_since(partition_start);
    Round round{soup, options, round_statistics};
    frozen = round.run(std::move(part), nb_parts, worst_dihedral_cosine);
  }
  write_soup_to_solid(soup, solid, builder);
  statistics.seconds = seconds_since(start);
  return statistics;
}

}  // namespace talvo
