// Byte messages between ranks of any length: the length first, then the bytes in pieces that
// MPI's int counts can carry (a part of a large mesh outgrows 2^31 bytes).
#pragma once

#include <mpi.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace talvo::internal {

// The largest piece sent at once: 1 GiB, well within an int count.
inline constexpr std::size_t MAX_MESSAGE_PIECE = std::size_t{1} << 30;

inline void send_bytes(const std::vector<char>& bytes, int rank, int tag, MPI_Comm communicator,
                       std::size_t piece = MAX_MESSAGE_PIECE) {
  const std::uint64_t size = bytes.size();
  MPI_Send(&size, 1, MPI_UINT64_T, rank, tag, communicator);
  // Messages from one rank with one tag arrive in the order they were sent.
  for (std::size_t offset = 0; offset < bytes.size(); offset += piece) {
    const std::size_t count = std::min(piece, bytes.size() - offset);
    MPI_Send(bytes.data() + offset, static_cast<int>(count), MPI_BYTE, rank, tag, communicator);
  }
}

inline std::vector<char> receive_bytes(int rank, int tag, MPI_Comm communicator,
                                       std::size_t piece = MAX_MESSAGE_PIECE) {
  std::uint64_t size = 0;
  MPI_Recv(&size, 1, MPI_UINT64_T, rank, tag, communicator, MPI_STATUS_IGNORE);
  std::vector<char> bytes(static_cast<std::size_t>(size));
  for (std::size_t offset = 0; offset < bytes.size(); offset += piece) {
    const std::size_t count = std::min(piece, bytes.size() - offset);
    MPI_Recv(bytes.data() + offset, static_cast<int>(count), MPI_BYTE, rank, tag, communicator,
             MPI_STATUS_IGNORE);
  }
  return bytes;
}

}  // namespace talvo::internal
