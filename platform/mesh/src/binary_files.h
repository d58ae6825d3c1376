// Reading and writing the binary mesh formats: a cursor over a file's bytes that reads numbers of
// either byte order and names the file and the byte offset in every error, and an output buffer
// of native numbers written in one go.
#pragma once

#include <absl/strings/str_cat.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "text_files.h"

namespace talvo::detail {

inline bool host_is_little_endian() {
  const std::uint16_t one = 1;
  unsigned char first = 0;
  std::memcpy(&first, &one, 1);
  return first == 1;
}

class ByteCursor {
 public:
  ByteCursor(std::string_view caller, std::string_view path, std::string_view content,
             std::size_t position = 0)
      : caller_(caller), path_(path), content_(content), position_(position) {}

  void set_swapped(bool swapped) { swapped_ = swapped; }
  bool swapped() const { return swapped_; }
  std::size_t position() const { return position_; }
  std::size_t remaining() const { return content_.size() - position_; }
  std::string_view content() const { return content_; }

  template <typename T>
  T read(std::string_view what) {
    static_assert(std::is_arithmetic_v<T>);
    require(sizeof(T), what);
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, content_.data() + position_, sizeof(T));
    if (swapped_) {
      for (std::size_t i = 0; i < sizeof(T) / 2; ++i) {
        std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
      }
    }
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    position_ += sizeof(T);
    return value;
  }

  // A signed integer stored on 4 or 8 bytes.
  long long read_integer(int bytes, std::string_view what) {
    return bytes == 8 ? static_cast<long long>(read<std::int64_t>(what))
                      : static_cast<long long>(read<std::int32_t>(what));
  }

  // An unsigned integer stored on 4 or 8 bytes, refused beyond the largest signed value.
  long long read_unsigned(int bytes, std::string_view what) {
    const std::size_t at = position_;
    const std::uint64_t value = bytes == 8 ? read<std::uint64_t>(what) : read<std::uint32_t>(what);
    if (value > static_cast<std::uint64_t>(INT64_MAX)) {
      fail_at(at, absl::StrCat(std::string{what}, " ", value, " is out of range"));
    }
    return static_cast<long long>(value);
  }

  double read_real(int bytes, std::string_view what) {
    return bytes == 4 ? static_cast<double>(read<float>(what)) : read<double>(what);
  }

  // A count of entries of at least `bytes_per_entry` bytes each: refused when the rest of the
  // file cannot hold them, so a forged count never sizes an allocation or a loop.
  index_t checked_count(long long count, std::size_t bytes_per_entry, std::string_view what) const {
    if (count < 0 || count >= static_cast<long long>(NO_ID) ||
        static_cast<unsigned long long>(count) > remaining() / bytes_per_entry) {
      fail(absl::StrCat(std::string{what}, " ", count, " does not fit in the ", remaining(),
                        " bytes left"));
    }
    return static_cast<index_t>(count);
  }

  void skip(std::size_t bytes, std::string_view what) {
    require(bytes, what);
    position_ += bytes;
  }

  void seek(std::size_t position, std::string_view what) {
    if (position > content_.size()) {
      fail(absl::StrCat(std::string{what}, " ", position, " is beyond the end of the file (",
                        content_.size(), " bytes)"));
    }
    position_ = position;
  }

  [[noreturn]] void fail(std::string_view message) const { fail_at(position_, message); }

  [[noreturn]] void fail_at(std::size_t position, std::string_view message) const {
    throw_mesh_file_error(absl::StrCat("[", caller_, "] ", path_, " byte ", position, ": ",
                                       std::string{message}));
  }

 private:
  void require(std::size_t bytes, std::string_view what) const {
    if (bytes > remaining()) {
      fail(absl::StrCat("unexpected end of file, expected ", std::string{what}));
    }
  }

  std::string caller_;
  std::string path_;
  std::string_view content_;
  std::size_t position_;
  bool swapped_{false};
};

// Native numbers and text appended to one buffer, written when the file is complete.
class BinaryBuffer {
 public:
  template <typename T>
  void put(T value) {
    static_assert(std::is_arithmetic_v<T>);
    bytes_.append(reinterpret_cast<const char*>(&value), sizeof(T));
  }
  void put_text(std::string_view text) { bytes_.append(text); }
  // Overwrites the number put at `position` (a size or an offset known only later).
  template <typename T>
  void patch(std::size_t position, T value) {
    std::memcpy(&bytes_[position], &value, sizeof(T));
  }
  std::size_t size() const { return bytes_.size(); }
  std::string& bytes() { return bytes_; }

 private:
  std::string bytes_;
};

inline void write_whole_file(std::string_view caller, std::string_view path,
                             const std::string& bytes) {
  std::ofstream file{std::string{path}, std::ios::binary};
  if (!file) {
    throw_mesh_file_error(absl::StrCat("[", std::string{caller}, "] Cannot open file '",
                                       std::string{path}, "' for writing"));
  }
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) {
    throw_mesh_file_error(
        absl::StrCat("[", std::string{caller}, "] Writing '", std::string{path}, "' failed"));
  }
}

}  // namespace talvo::detail
