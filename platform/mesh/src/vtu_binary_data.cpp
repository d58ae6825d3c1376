/*
 * Turns the bytes of a VTK XML data array into numbers, and packs raw arrays for writing. Base64
 * arrays go through decode_base64 first; unpack_vtu_array then strips the header and inflates any
 * zlib blocks, and the value readers convert what remains one scalar at a time. Unpacking swaps
 * header fields only, so the data keeps the file's byte order and the swapped flag has to be given
 * again when the values are read. Malformed arrays throw through fail_at, while decode_base64 and
 * vtk_scalar_type report failure in their return value.
 */
#include "vtu_binary_data.h"

#include <absl/strings/str_cat.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "binary_files.h"
#include "text_files.h"

namespace talvo::detail {
namespace {

// zlib cannot expand data by more than about 1032 times: a block declaring more is forged.
constexpr std::size_t max_inflation = 1032;

[[noreturn]] void fail_at(const VtuArrayOrigin& origin, std::size_t position,
                          const std::string& message) {
  throw_mesh_file_error(absl::StrCat("[", std::string{origin.caller}, "] ",
                                     std::string{origin.path}, " byte ", position, ": ", message));
}

// A scalar as a double, or exactly as an integer when it is one.
struct Scalar {
  double real;
  long long integer;
  bool is_integer;
};

// Floats fill only `real`. Integers fill both fields, so that convert can take the integer without
// passing through a double, which holds every whole number only up to 2^53.
Scalar read_scalar(ByteCursor& cursor, const VtkScalarType& type) {
  constexpr std::string_view what = "a value";
  if (type.is_float) {
    return {type.size == 4 ? cursor.read<float>(what) : cursor.read<double>(what), 0, false};
  }
  long long value = 0;
  switch (type.size) {
    case 1:
      value = type.is_signed ? cursor.read<std::int8_t>(what) : cursor.read<std::uint8_t>(what);
      break;
    case 2:
      value = type.is_signed ? cursor.read<std::int16_t>(what) : cursor.read<std::uint16_t>(what);
      break;
    case 4:
      value = type.is_signed ? cursor.read<std::int32_t>(what) : cursor.read<std::uint32_t>(what);
      break;
    // vtk_scalar_type gives integer sizes of 1, 2, 4 and 8, so 8 is what is left here.
    default:
      value = type.is_signed ? cursor.read<std::int64_t>(what) : cursor.read_unsigned(8, what);
  }
  return {static_cast<double>(value), value, true};
}

template <typename T>
T convert(const Scalar& scalar, const VtuArrayOrigin& origin) {
  if constexpr (std::is_floating_point_v<T>) {
    return scalar.is_integer ? static_cast<T>(scalar.integer) : static_cast<T>(scalar.real);
  } else {
    if (scalar.is_integer) {
      return scalar.integer;
    }
    // The comparison is negated so that NaN, for which it is false, is refused too. The bound lies
    // under 2^63 (about 9.22e18), which keeps the cast below defined. For example 3.0 passes,
    // while 2.5 fails because its floor is 2.
    if (!(std::abs(scalar.real) < 9e18) || scalar.real != std::floor(scalar.real)) {
      fail_at(origin, origin.offset, absl::StrCat("value ", scalar.real, " is no whole number"));
    }
    return static_cast<long long>(scalar.real);
  }
}

template <typename T>
std::vector<T> values_of(const std::string& data, const VtkScalarType& type, bool swapped,
                         const VtuArrayOrigin& origin) {
  // A remainder would leave the loop below with a partial last value: 10 bytes of a 4-byte type
  // leave 2 and are refused. Empty data passes and gives an empty vector.
  if (data.size() % type.size != 0) {
    fail_at(origin, origin.offset,
            absl::StrCat(data.size(), " bytes of data are no whole number of values of ", type.size,
                         " bytes"));
  }
  ByteCursor cursor{origin.caller, origin.path, data};
  cursor.set_swapped(swapped);
  std::vector<T> values;
  values.reserve(data.size() / type.size);
  while (cursor.remaining() > 0) {
    values.push_back(convert<T>(read_scalar(cursor, type), origin));
  }
  return values;
}

}  // namespace

// Gathers 6 bits per character in `quantum` and emits three bytes at each fourth one: TWFu gives
// 19, 22, 5 and 46, packed into 5071214, whose bytes are 77, 97 and 110. On a bad character the
// bytes already decoded stay in `bytes`, so the caller must compare the result with npos before
// using them.
std::size_t decode_base64(std::string_view text, std::string& bytes) {
  const auto value_of = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  bytes.reserve(text.size() / 4 * 3 + 3);
  std::uint32_t quantum = 0;
  int nb_sextets = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      continue;
    }
    // TQ== gives the sextets 19 and 16, so `quantum` is 1232 and 1232 >> 4 is 77. The second =
    // then finds no sextet pending and is passed over. One pending sextet has too few bits for a
    // byte and is an error.
    if (c == '=') {
      // Padding closes the quantum: 2 sextets give one byte, 3 give two.
      if (nb_sextets == 2) {
        bytes.push_back(static_cast<char>(quantum >> 4));
      } else if (nb_sextets == 3) {
        bytes.push_back(static_cast<char>(quantum >> 10));
        bytes.push_back(static_cast<char>(quantum >> 2));
      } else if (nb_sextets != 0) {
        return i;
      }
      quantum = 0;
      nb_sextets = 0;
      continue;
    }
    const int value = value_of(c);
    if (value < 0) {
      return i;
    }
    quantum = (quantum << 6) | static_cast<std::uint32_t>(value);
    if (++nb_sextets == 4) {
      bytes.push_back(static_cast<char>(quantum >> 16));
      bytes.push_back(static_cast<char>(quantum >> 8));
      bytes.push_back(static_cast<char>(quantum));
      quantum = 0;
      nb_sextets = 0;
    }
  }
  // The text ended on a lone sextet; its size is returned as the error offset, which stays
  // distinct from npos.
  if (nb_sextets == 1) {
    return text.size();
  }
  // Missing padding at the end of the text is accepted, and the tail is flushed as = would have
  // done.
  if (nb_sextets == 2) {
    bytes.push_back(static_cast<char>(quantum >> 4));
  } else if (nb_sextets == 3) {
    bytes.push_back(static_cast<char>(quantum >> 10));
    bytes.push_back(static_cast<char>(quantum >> 2));
  }
  return std::string_view::npos;
}

std::optional<VtkScalarType> vtk_scalar_type(std::string_view name) {
  static const std::pair<std::string_view, VtkScalarType> types[] = {
      {"Int8", {1, false, true}},    {"UInt8", {1, false, false}},  {"Int16", {2, false, true}},
      {"UInt16", {2, false, false}}, {"Int32", {4, false, true}},   {"UInt32", {4, false, false}},
      {"Int64", {8, false, true}},   {"UInt64", {8, false, false}}, {"Float32", {4, true, true}},
      {"Float64", {8, true, true}}};
  for (const auto& [type_name, type] : types) {
    if (type_name == name) {
      return type;
    }
  }
  return std::nullopt;
}

std::string unpack_vtu_array(std::string_view block, const VtuBinaryLayout& layout,
                             const VtuArrayOrigin& origin) {
  const std::size_t where = origin.offset;
  ByteCursor cursor{origin.caller, origin.path, block};
  cursor.set_swapped(layout.swapped);
  // Checks the length before each read, so that a truncated header is reported at the field where
  // the bytes run out.
  const auto header_value = [&](std::string_view what) -> std::size_t {
    if (cursor.remaining() < static_cast<std::size_t>(layout.header_bytes)) {
      fail_at(origin, where + cursor.position(),
              absl::StrCat("the data array ends before its header's ", std::string{what}));
    }
    return layout.header_bytes == 8 ? cursor.read<std::uint64_t>(what)
                                    : cursor.read<std::uint32_t>(what);
  };
  if (!layout.compressed) {
    const std::size_t size = header_value("size");
    if (size > cursor.remaining()) {
      fail_at(origin, where,
              absl::StrCat("the header gives ", size, " bytes of data, only ", cursor.remaining(),
                           " follow"));
    }
    // Bytes after the declared size are ignored.
    return std::string{block.substr(cursor.position(), size)};
  }
  const std::size_t nb_blocks = header_value("number of blocks");
  const std::size_t block_size = header_value("block size");
  const std::size_t last_size = header_value("last block size");
  // Dividing the bytes left by the field width avoids an overflowing product and bounds the vector
  // allocated below: 80 bytes left with 8-byte fields allow at most 10 blocks.
  if (nb_blocks > cursor.remaining() / layout.header_bytes || last_size > block_size) {
    fail_at(origin, where,
            absl::StrCat("compression header of ", nb_blocks, " blocks of ", block_size,
                         " bytes (last ", last_size, ") does not fit the data"));
  }
  std::vector<std::size_t> compressed_sizes(nb_blocks);
  std::size_t total_compressed = 0;
  for (std::size_t& size : compressed_sizes) {
    size = header_value("compressed block size");
    total_compressed += size;
    // Tested for each block, so that one huge size cannot wrap the sum round to a small total that
    // passes the check after the loop.
    if (size > block.size()) {
      fail_at(origin, where,
              absl::StrCat("compressed block of ", size, " bytes in an array of ", block.size()));
    }
  }
  if (total_compressed > cursor.remaining()) {
    fail_at(origin, where,
            absl::StrCat("the header gives ", total_compressed, " compressed bytes, only ",
                         cursor.remaining(), " follow"));
  }
  std::string data;
  std::size_t input = cursor.position();
  for (std::size_t b = 0; b < nb_blocks; ++b) {
    // A last size of 0 means that the last block is full. With blocks of 32768, 70000 bytes give 3
    // blocks and a last size of 4464, while 65536 bytes give 2 blocks and 0.
    const std::size_t expected = b + 1 == nb_blocks && last_size != 0 ? last_size : block_size;
    // Must precede the resize, so that a false size cannot force a large allocation: 100
    // compressed bytes may declare at most 103264.
    if (expected > max_inflation * compressed_sizes[b] + 64) {
      fail_at(origin, where + input,
              absl::StrCat("block ", b, " declares ", expected, " bytes from ", compressed_sizes[b],
                           " compressed ones"));
    }
    const std::size_t start = data.size();
    data.resize(start + expected);
    // In: the room available. Out: the bytes written. A block that inflates to less still returns
    // Z_OK, hence the second test below.
    uLongf produced = static_cast<uLongf>(expected);
    const int status = uncompress(reinterpret_cast<Bytef*>(&data[start]), &produced,
                                  reinterpret_cast<const Bytef*>(block.data() + input),
                                  static_cast<uLong>(compressed_sizes[b]));
    if (status != Z_OK || produced != expected) {
      fail_at(origin, where + input,
              absl::StrCat("block ", b, " does not inflate to the ", expected,
                           " bytes its header gives"));
    }
    input += compressed_sizes[b];
  }
  return data;
}

std::vector<double> vtu_real_values(const std::string& data, const VtkScalarType& type,
                                    bool swapped, const VtuArrayOrigin& origin) {
  return values_of<double>(data, type, swapped, origin);
}

std::vector<long long> vtu_integer_values(const std::string& data, const VtkScalarType& type,
                                          bool swapped, const VtuArrayOrigin& origin) {
  return values_of<long long>(data, type, swapped, origin);
}

// The header is written in the host's byte order, so unpack_vtu_array reads the result back with
// swapped false, header_bytes 8 and compressed true.
void append_compressed_vtu_array(const std::string& raw, std::string& appended) {
  constexpr std::size_t block_size = 32768;
  // Rounds up. Empty input gives 0 blocks and a header of three fields, which unpacks to an empty
  // string.
  const std::size_t nb_blocks = (raw.size() + block_size - 1) / block_size;
  std::vector<std::uint64_t> header{nb_blocks, block_size, raw.size() % block_size};
  std::string blocks;
  std::vector<Bytef> deflated;
  for (std::size_t b = 0; b < nb_blocks; ++b) {
    const std::size_t size = std::min(block_size, raw.size() - b * block_size);
    // compressBound gives the worst-case size, so the buffer has room even for data that does not
    // shrink; compress2 then replaces `length` with the size used.
    uLongf length = compressBound(static_cast<uLong>(size));
    deflated.resize(length);
    if (compress2(deflated.data(), &length,
                  reinterpret_cast<const Bytef*>(raw.data() + b * block_size),
                  static_cast<uLong>(size), Z_DEFAULT_COMPRESSION) != Z_OK) {
      throw_mesh_file_error("[write_vtu_mesh] zlib could not compress a data array");
    }
    header.push_back(length);
    blocks.append(reinterpret_cast<const char*>(deflated.data()), length);
  }
  // The compressed sizes are known only after deflating, so the blocks were gathered apart and
  // follow the header here.
  appended.append(reinterpret_cast<const char*>(header.data()),
                  header.size() * sizeof(std::uint64_t));
  appended += blocks;
}

}  // namespace talvo::detail
