// The binary data arrays of VTK XML files: their base64 text, the header before each array's
// data (its size, or the blocks of zlib-compressed data), and the numbers of each scalar type.
// Every error names the file and the byte offset of the array's data in it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvo::detail {

// How a file stores its binary arrays (attributes of its <VTKFile> tag).
struct VtuBinaryLayout {
  bool swapped{false};     // the file's byte order is not the host's
  int header_bytes{4};     // UInt32 or UInt64 headers
  bool compressed{false};  // vtkZLibDataCompressor
};

struct VtkScalarType {
  std::size_t size;
  bool is_float;
  bool is_signed;
};

// The type of a DataArray's `type` attribute ("Int8" ... "Float64"); none when unknown.
std::optional<VtkScalarType> vtk_scalar_type(std::string_view name);

// Appends the bytes of base64 `text` to `bytes`. Padding may end a quantum in the middle of the
// text: writers encode an array's header and its data apart, and the bytes are then their
// concatenation. Returns the offset in `text` of the first character that is no base64, or npos.
std::size_t decode_base64(std::string_view text, std::string& bytes);

// Where the array's bytes come from, for the messages: the file and the offset in it.
struct VtuArrayOrigin {
  std::string_view caller;
  std::string_view path;
  std::size_t offset;
};

// The uncompressed data of one array from its bytes (header first). Decompressed sizes are those
// the header declares, refused beyond what zlib can make of the compressed bytes.
std::string unpack_vtu_array(std::string_view bytes, const VtuBinaryLayout& layout,
                             const VtuArrayOrigin& origin);

// The values of an array's uncompressed data. Integers are exact; a real value in an array read
// as integers must be a whole number.
std::vector<double> vtu_real_values(const std::string& data, const VtkScalarType& type,
                                    bool swapped, const VtuArrayOrigin& origin);
std::vector<long long> vtu_integer_values(const std::string& data, const VtkScalarType& type,
                                          bool swapped, const VtuArrayOrigin& origin);

// Appends one array to `appended` as the writer stores it: a UInt64 header (number of blocks,
// block size, size of the last partial block or 0, compressed size of each block), then its
// blocks of 32 KiB deflated one by one.
void append_compressed_vtu_array(const std::string& raw, std::string& appended);

}  // namespace talvo::detail
