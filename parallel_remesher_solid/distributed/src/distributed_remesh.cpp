/*
 * Runs the remeshing rounds on rank 0 and lends it the other ranks as workers. Rank 0 extracts a
 * round's parts, turns them into bytes, sends them out, remeshes its own share and reads the
 * replies back in part order, while the other ranks loop over commands until told to stop. Both
 * sides must follow one protocol: a command with the options and a part count, then that many
 * parts, then a single reply. The bytes carry no type or field names, so each write function and
 * its read function must list the same fields in the same order.
 */
#include "talvo/distributed_remesher_solid/distributed_remesh.h"

#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <type_traits>
#include <vector>

#include <absl/strings/str_cat.h>

#include "byte_messages.h"
#include "rounds.h"
#include "talvo/parallel_remesher_solid/parallel_remesher_solid_exception.h"
#include "talvo/parallel_remesher_solid/solid_partition.h"

namespace talvo {
namespace {

// Message tags: a command (a round's parts follow, or the end), a part, a remeshed part.
constexpr int COMMAND_TAG = 1;
constexpr int PART_TAG = 2;
constexpr int RESULT_TAG = 3;

// A round command is followed by the options and the number of parts to expect; a stop command
// carries nothing more.
enum class Command : std::int32_t { round, stop };

// Plain bytes, written and read in the same order. Both sides run the same build, so values go
// as they are in memory.
class ByteWriter {
 public:
  template <typename T>
  void value(const T& value) {
    // Refuses types such as strings or vectors, whose own bytes would not include their contents.
    static_assert(std::is_trivially_copyable_v<T>);
    const auto* bytes = reinterpret_cast<const char*>(&value);
    bytes_.insert(bytes_.end(), bytes, bytes + sizeof(T));
  }
  template <typename T>
  void values(const std::vector<T>& values) {
    static_assert(std::is_trivially_copyable_v<T>);
    // The count is in elements, not bytes, and has a fixed 64-bit width: three chars take 8 + 3 =
    // 11 bytes in the message.
    value(static_cast<std::uint64_t>(values.size()));
    if (!values.empty()) {
      const auto* bytes = reinterpret_cast<const char*>(values.data());
      bytes_.insert(bytes_.end(), bytes, bytes + values.size() * sizeof(T));
    }
  }
  // Each point goes as its three coordinates after a 64-bit count, so two points take 8 + 2 * 24 =
  // 56 bytes. The reader rebuilds each point from an array of three doubles.
  void points(const std::vector<Point<3>>& points) {
    value(static_cast<std::uint64_t>(points.size()));
    for (const Point<3>& point : points) {
      value(point.values());
    }
  }
  void text(const std::string& text) { values(std::vector<char>(text.begin(), text.end())); }
  // Not const, so that a finished reply can be moved out instead of copied.
  std::vector<char>& bytes() { return bytes_; }

 private:
  std::vector<char> bytes_;
};

// Walks a received buffer from front to back. The caller picks the type of each read, and it must
// be the one written at that place: a wrong type shifts everything after it.
class ByteReader {
 public:
  explicit ByteReader(const std::vector<char>& bytes) : bytes_(bytes) {}
  template <typename T>
  T value() {
    T value;
    take(&value, sizeof(T));
    return value;
  }
  template <typename T>
  std::vector<T> values() {
    std::vector<T> values(value<std::uint64_t>());
    take(values.data(), values.size() * sizeof(T));
    return values;
  }
  std::vector<Point<3>> points() {
    std::vector<Point<3>> points;
    const auto nb_points = value<std::uint64_t>();
    points.reserve(nb_points);
    for (std::uint64_t i = 0; i < nb_points; ++i) {
      points.emplace_back(value<std::array<double, 3>>());
    }
    return points;
  }
  std::string text() {
    const std::vector<char> chars = values<char>();
    return {chars.begin(), chars.end()};
  }

 private:
  void take(void* to, std::size_t size) {
    // With 10 bytes received and 8 already read, asking for 4 more gives 12 > 10 and throws before
    // anything is copied.
    if (offset_ + size > bytes_.size()) {
      throw TalvoCommonParallelRemesherSolidException(
          0, ExceptionType::internal, "[remesh_distributed] A message ended early");
    }
    // An empty vector may give a null pointer, which memcpy does not accept even for zero bytes.
    if (size > 0) {
      std::memcpy(to, bytes_.data() + offset_, size);
    }
    offset_ += size;
  }
  // A reference, not a copy: the buffer must outlive the reader, which is why callers keep the
  // received bytes in a named variable.
  const std::vector<char>& bytes_;
  std::size_t offset_{0};
};

// What a part's remesh needs of the options (the parallel remesher refuses the others).
void write_options(ByteWriter& writer, const RemeshOptions& options) {
  writer.value(options.target_edge_length);
  writer.value(options.mode);
  writer.value(options.iterations);
  writer.value(options.feature_angle);
  // The reader takes these flags back by position, so a new flag needs the same index and array
  // size there.
  writer.value(std::array<bool, 6>{options.split, options.collapse, options.flip, options.smooth,
                                   options.split_features, options.remove_slivers});
  writer.value(options.sliver_angle);
}

// Starts from default options: a field that is not sent keeps its default on the receiving rank,
// whatever rank 0 was given.
RemeshOptions read_options(ByteReader& reader) {
  RemeshOptions options;
  options.target_edge_length = reader.value<double>();
  options.mode = reader.value<RemeshMode>();
  options.iterations = reader.value<index_t>();
  options.feature_angle = reader.value<double>();
  const auto flags = reader.value<std::array<bool, 6>>();
  options.split = flags[0];
  options.collapse = flags[1];
  options.flip = flags[2];
  options.smooth = flags[3];
  options.split_features = flags[4];
  options.remove_slivers = flags[5];
  options.sliver_angle = reader.value<double>();
  return options;
}

void write_part(ByteWriter& writer, const PartMesh& part) {
  writer.points(part.points);
  writer.values(part.global_vertices);
  writer.values(part.tetrahedra);
  writer.values(part.adjacents);
  writer.values(part.interface_vertices);
  writer.values(part.interface_edges);
  writer.values(part.interface_facets);
}

// Local variables fix the reading order here; keep it in step with write_part when a field is
// added.
PartMesh read_part(ByteReader& reader) {
  PartMesh part;
  part.points = reader.points();
  part.global_vertices = reader.values<index_t>();
  part.tetrahedra = reader.values<std::array<index_t, 4>>();
  part.adjacents = reader.values<std::array<index_t, 4>>();
  part.interface_vertices = reader.values<index_t>();
  part.interface_edges = reader.values<std::array<index_t, 2>>();
  part.interface_facets = reader.values<std::array<index_t, 3>>();
  return part;
}

void write_result(ByteWriter& writer, const RemeshedPart& part) {
  writer.points(part.points);
  writer.values(part.global_vertices);
  writer.values(part.tetrahedra);
  writer.values(part.adjacents);
  writer.value(part.outcome);
  writer.value(part.failed_remeshes);
  writer.value(part.unreachable_edges);
  writer.value(part.seconds);
}

RemeshedPart read_result(ByteReader& reader) {
  RemeshedPart part;
  part.points = reader.points();
  part.global_vertices = reader.values<index_t>();
  part.tetrahedra = reader.values<std::array<index_t, 4>>();
  part.adjacents = reader.values<std::array<index_t, 4>>();
  part.outcome = reader.value<PartOutcome>();
  part.failed_remeshes = reader.value<index_t>();
  part.unreachable_edges = reader.value<index_t>();
  part.seconds = reader.value<double>();
  return part;
}

// A rank's reply for its parts: a failure message (empty when none), then the remeshed parts.
std::vector<char> remesh_parts_to_reply(const std::vector<PartMesh>& parts,
                                        const RemeshOptions& options, index_t nb_threads) {
  // One slot per part, so threads write without a lock and the reply keeps the order of the parts
  // whatever order they finish in.
  std::vector<RemeshedPart> remeshed(parts.size());
  std::string failure;
  try {
    internal::run_on_threads(static_cast<index_t>(parts.size()), nb_threads,
                             [&](index_t p) { remeshed[p] = remesh_part(parts[p], options); });
  } catch (const std::exception& error) {
    // An exception cannot cross ranks, so it travels as text. The reply is sent all the same,
    // since rank 0 waits for one from each rank.
    failure = error.what();
  }
  ByteWriter writer;
  writer.text(failure);
  // After a failure the reply holds the message alone, without the parts that did succeed.
  if (failure.empty()) {
    for (const RemeshedPart& part : remeshed) {
      write_result(writer, part);
    }
  }
  return std::move(writer.bytes());
}

// The other ranks: a round's parts in, remeshed parts out, until rank 0 says stop.
void serve(index_t nb_threads, MPI_Comm communicator) {
  for (;;) {
    const std::vector<char> command_bytes = internal::receive_bytes(0, COMMAND_TAG, communicator);
    ByteReader command{command_bytes};
    if (command.value<Command>() == Command::stop) {
      return;
    }
    const RemeshOptions options = read_options(command);
    // May be zero when there are fewer parts than ranks: with 2 parts on 4 ranks, ranks 2 and 3
    // receive none but still reply, with an empty failure text.
    const auto nb_parts = command.value<std::uint64_t>();
    std::vector<PartMesh> parts;
    for (std::uint64_t i = 0; i < nb_parts; ++i) {
      const std::vector<char> part_bytes = internal::receive_bytes(0, PART_TAG, communicator);
      ByteReader reader{part_bytes};
      parts.push_back(read_part(reader));
    }
    internal::send_bytes(remesh_parts_to_reply(parts, options, nb_threads), 0, RESULT_TAG,
                         communicator);
  }
}

// Rank 0's side of a round: part p goes to rank p % nb_ranks; rank 0 remeshes its own parts
// while the others work, then collects theirs.
class PartScatterer {
 public:
  PartScatterer(index_t nb_threads, int nb_ranks, MPI_Comm communicator)
      : nb_threads_(nb_threads), nb_ranks_(nb_ranks), communicator_(communicator) {}

  std::vector<RemeshedPart> operator()(const internal::RoundParts& parts,
                                       const RemeshOptions& options) const {
    const index_t nb_parts = static_cast<index_t>(parts.members.size());
    std::vector<PartMesh> extracted(nb_parts);
    internal::run_on_threads(nb_parts, nb_threads_, [&](index_t p) {
      extracted[p] = extract_part(parts.soup, parts.members[p], parts.local_tetrahedron,
                                  parts.interface);
    });
    std::vector<std::vector<PartMesh>> by_rank(nb_ranks_);
    for (index_t p = 0; p < nb_parts; ++p) {
      // With 5 parts on 2 ranks, rank 0 gets parts 0, 2, 4 and rank 1 gets 1, 3. The reading loop
      // below relies on this order within each rank.
      by_rank[p % nb_ranks_].push_back(std::move(extracted[p]));
    }
    for (int rank = 1; rank < nb_ranks_; ++rank) {
      ByteWriter command;
      command.value(Command::round);
      write_options(command, options);
      command.value(static_cast<std::uint64_t>(by_rank[rank].size()));
      internal::send_bytes(command.bytes(), rank, COMMAND_TAG, communicator_);
      for (const PartMesh& part : by_rank[rank]) {
        ByteWriter writer;
        write_part(writer, part);
        internal::send_bytes(writer.bytes(), rank, PART_TAG, communicator_);
      }
      // The parts are sent, so their memory is released before rank 0 starts its own remeshing.
      by_rank[rank].clear();
    }
    std::vector<std::vector<char>> replies(nb_ranks_);
    // Rank 0's own parts take the same byte form as the others', so one loop reads all replies and
    // handles failures alike. This comes after the sends, so that the other ranks work meanwhile.
    replies[0] = remesh_parts_to_reply(by_rank[0], options, nb_threads_);
    // Every reply is received before any is read: if the loop below throws, no result is left
    // pending and the other ranks are already waiting for their next command.
    for (int rank = 1; rank < nb_ranks_; ++rank) {
      replies[rank] = internal::receive_bytes(rank, RESULT_TAG, communicator_);
    }
    std::vector<RemeshedPart> remeshed(nb_parts);
    for (int rank = 0; rank < nb_ranks_; ++rank) {
      ByteReader reader{replies[rank]};
      const std::string failure = reader.text();
      if (!failure.empty()) {
        // Ranks are read in increasing order, so when several failed the lowest one is reported.
        throw TalvoCommonParallelRemesherSolidException(
            rank, ExceptionType::internal,
            absl::StrCat("[remesh_distributed] A part failed on rank ", rank, ": ", failure));
      }
      // Undoes the distribution: on 2 ranks, the results of rank 1 go to places 1, 3, 5 and so on.
      for (index_t p = static_cast<index_t>(rank); p < nb_parts;
           p += static_cast<index_t>(nb_ranks_)) {
        remeshed[p] = read_result(reader);
      }
    }
    return remeshed;
  }

 private:
  index_t nb_threads_;
  int nb_ranks_;
  MPI_Comm communicator_;
};

// Ends the loop in serve on each other rank; without it they would wait for a command forever.
void stop_serving(int nb_ranks, MPI_Comm communicator) {
  ByteWriter command;
  command.value(Command::stop);
  for (int rank = 1; rank < nb_ranks; ++rank) {
    internal::send_bytes(command.bytes(), rank, COMMAND_TAG, communicator);
  }
}

// Rank 0 checks the options and tells everyone the verdict, so that all ranks throw together.
std::string broadcast_refusal(const TetrahedralSolid<3>& solid,
                              const ParallelRemeshOptions& options, int rank,
                              MPI_Comm communicator) {
  std::string refusal;
  if (rank == 0) {
    try {
      internal::check_parallel_options(solid, options);
    } catch (const std::exception& error) {
      // Kept as text instead of leaving the function, because the other ranks are about to wait in
      // the broadcast.
      refusal = error.what();
    }
  }
  // The other ranks do not know the length, so it goes first and they make room for the text. An
  // empty text means the options are accepted.
  int size = static_cast<int>(refusal.size());
  MPI_Bcast(&size, 1, MPI_INT, 0, communicator);
  refusal.resize(static_cast<std::size_t>(size));
  MPI_Bcast(refusal.data(), size, MPI_CHAR, 0, communicator);
  return refusal;
}

}  // namespace

ParallelRemeshStatistics remesh_distributed(TetrahedralSolid<3>& solid,
                                            TetrahedralSolidBuilder<3>& builder,
                                            const ParallelRemeshOptions& options,
                                            MPI_Comm communicator) {
  int rank = 0;
  int nb_ranks = 1;
  MPI_Comm_rank(communicator, &rank);
  MPI_Comm_size(communicator, &nb_ranks);
  const index_t nb_parts =
      options.nb_parts == 0 ? static_cast<index_t>(nb_ranks) : options.nb_parts;
  // The check must see the actual number of parts: 0 on 4 ranks is checked, and then run, as 4.
  ParallelRemeshOptions checked = options;
  checked.nb_parts = nb_parts;
  const std::string refusal = broadcast_refusal(solid, checked, rank, communicator);
  // No rank is serving yet, so this throw needs no stop command.
  if (!refusal.empty()) {
    throw TalvoCommonParallelRemesherSolidException(0, ExceptionType::data, refusal);
  }
  // Only rank 0's options are checked, so a thread count of 0 on another rank is raised to 1 here.
  const index_t nb_threads = std::max<index_t>(options.nb_threads, 1);
  if (rank != 0) {
    serve(nb_threads, communicator);
    return {};
  }
  try {
    ParallelRemeshStatistics statistics = internal::run_rounds(
        solid, builder, checked, nb_parts, PartScatterer{nb_threads, nb_ranks, communicator});
    stop_serving(nb_ranks, communicator);
    return statistics;
  } catch (...) {
    // The other ranks must be released on failure too; they then return normally while rank 0
    // rethrows.
    stop_serving(nb_ranks, communicator);
    throw;
  }
}

}  // namespace talvo
