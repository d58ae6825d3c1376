// Reading and writing the text mesh formats: a token reader that knows the line it is on, so that
// every error names the file and the line, and an output file that reports failed writes.
#pragma once

#include <absl/strings/str_cat.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "talvo/basic/common.h"
#include "talvo/basic/exception.h"
#include "talvo/mesh/mesh_formats.h"

namespace talvo::detail {

[[noreturn]] inline void throw_mesh_file_error(std::string message) {
  throw KesmarException{nullptr, ExceptionType::data, "Kesmar", "Mesh", std::move(message)};
}

inline std::string read_whole_file(std::string_view caller, std::string_view path) {
  std::ifstream file{std::string{path}, std::ios::binary};
  if (!file) {
    throw_mesh_file_error(
        absl::StrCat("[", std::string{caller}, "] Cannot open file '", std::string{path}, "'"));
  }
  std::ostringstream content;
  content << file.rdbuf();
  return std::move(content).str();
}

// Whitespace-separated tokens of a whole file. With `hash_comments`, '#' starts a comment that
// runs to the end of its line.
class TextTokens {
 public:
  TextTokens(std::string_view caller, std::string_view path, bool hash_comments)
      : caller_(caller),
        path_(path),
        content_(read_whole_file(caller, path)),
        hash_comments_(hash_comments) {}

  bool at_end() {
    skip_blanks();
    return position_ >= content_.size();
  }

  std::string_view next_token(std::string_view what) {
    skip_blanks();
    if (position_ >= content_.size()) {
      throw_mesh_file_error(absl::StrCat("[", std::string{caller_}, "] ", std::string{path_},
                                         " line ", line_, ": unexpected end of file, expected ",
                                         std::string{what}));
    }
    const std::size_t start = position_;
    while (position_ < content_.size() && !is_blank(content_[position_])) {
      ++position_;
    }
    token_line_ = line_;
    return std::string_view{content_}.substr(start, position_ - start);
  }

  long long next_integer(std::string_view what) {
    const std::string_view token = next_token(what);
    long long value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error != std::errc{} || end != token.data() + token.size()) {
      fail(absl::StrCat("cannot read ", std::string{what}, " from '", std::string{token}, "'"));
    }
    return value;
  }

  double next_double(std::string_view what) {
    const std::string_view token = next_token(what);
    double value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error != std::errc{} || end != token.data() + token.size()) {
      fail(absl::StrCat("cannot read ", std::string{what}, " from '", std::string{token}, "'"));
    }
    return value;
  }

  // A count of elements: between 0 and the largest index.
  index_t next_count(std::string_view what) {
    const long long value = next_integer(what);
    if (value < 0 || value >= static_cast<long long>(NO_ID)) {
      fail(absl::StrCat(std::string{what}, " ", value, " is out of range"));
    }
    return static_cast<index_t>(value);
  }

  // Room to reserve for `count` entries: a file cannot hold more entries than it has bytes, so a
  // forged count does not become a huge allocation.
  std::size_t reservation(index_t count) const {
    return std::min<std::size_t>(count, content_.size() / 2 + 1);
  }

  // The rest of the current line, without its end; moves to the next line.
  std::string_view rest_of_line() {
    const std::size_t start = position_;
    while (position_ < content_.size() && content_[position_] != '\n') {
      ++position_;
    }
    token_line_ = line_;
    std::string_view line = std::string_view{content_}.substr(start, position_ - start);
    if (position_ < content_.size()) {
      ++position_;
      ++line_;
    }
    return line;
  }

  // Skips tokens up to and including `end_token`.
  void skip_past(std::string_view end_token) {
    while (next_token(end_token) != end_token) {
    }
  }

  // Where binary data takes over from the text: the byte after the end of the current line
  // (blanks before it skipped).
  std::size_t end_of_line() {
    while (position_ < content_.size() &&
           (content_[position_] == ' ' || content_[position_] == '\t' ||
            content_[position_] == '\r')) {
      ++position_;
    }
    if (position_ < content_.size() && content_[position_] == '\n') {
      ++position_;
      ++line_;
    }
    return position_;
  }

  // Resumes reading text at `position`, past binary data read elsewhere; lines stay counted.
  void move_to(std::size_t position) {
    for (; position_ < position && position_ < content_.size(); ++position_) {
      line_ += content_[position_] == '\n' ? 1 : 0;
    }
  }

  const std::string& content() const { return content_; }

  // The line of the last token read.
  std::size_t line() const { return token_line_; }
  const std::string& path() const { return path_; }

  [[noreturn]] void fail(std::string_view message) const {
    throw_mesh_file_error(absl::StrCat("[", std::string{caller_}, "] ", std::string{path_},
                                       " line ", token_line_, ": ", std::string{message}));
  }

 private:
  static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

  void skip_blanks() {
    while (position_ < content_.size()) {
      const char c = content_[position_];
      if (c == '\n') {
        ++line_;
      } else if (hash_comments_ && c == '#') {
        while (position_ + 1 < content_.size() && content_[position_ + 1] != '\n') {
          ++position_;
        }
      } else if (!is_blank(c)) {
        return;
      }
      ++position_;
    }
  }

  std::string caller_;
  std::string path_;
  std::string content_;
  bool hash_comments_;
  std::size_t position_{0};
  std::size_t line_{1};
  std::size_t token_line_{1};
};

// A text output file written with full double precision; `finish` reports a failed write.
class TextOutput {
 public:
  TextOutput(std::string_view caller, std::string_view path) : caller_(caller), path_(path) {
    file_.open(path_);
    if (!file_) {
      throw_mesh_file_error(absl::StrCat("[", std::string{caller_}, "] Cannot open file '",
                                         std::string{path_}, "' for writing"));
    }
    file_.precision(17);
  }

  std::ofstream& stream() { return file_; }

  void finish() {
    file_.close();
    if (!file_) {
      throw_mesh_file_error(
          absl::StrCat("[", std::string{caller_}, "] Writing '", std::string{path_}, "' failed"));
    }
  }

 private:
  std::string caller_;
  std::string path_;
  std::ofstream file_;
};

// Checks a 1-based (or `first`-based) vertex number read from a file against the vertices known.
inline index_t checked_vertex(const TextTokens& tokens, long long number, long long first,
                              std::size_t nb_vertices) {
  const long long index = number - first;
  if (index < 0 || index >= static_cast<long long>(nb_vertices)) {
    tokens.fail(absl::StrCat("vertex ", number, " does not exist (", nb_vertices, " vertices)"));
  }
  return static_cast<index_t>(index);
}

// Writers refuse arrays whose references or vertex numbers do not fit, before opening the file.
inline void check_writable(const ReferencedMeshArrays& mesh, std::string_view caller) {
  if (mesh.tetrahedron_regions.size() != mesh.tetrahedra.size() ||
      mesh.triangle_references.size() != mesh.triangles.size()) {
    throw_mesh_file_error(
        absl::StrCat("[", std::string{caller}, "] ", mesh.tetrahedra.size(), " tetrahedra and ",
                     mesh.triangles.size(), " triangles, but ", mesh.tetrahedron_regions.size(),
                     " regions and ", mesh.triangle_references.size(), " triangle references"));
  }
  const auto check = [&](const auto& cells) {
    for (const auto& cell : cells) {
      for (const index_t vertex : cell) {
        if (vertex >= mesh.points.size()) {
          throw_mesh_file_error(absl::StrCat("[", std::string{caller},
                                             "] an element refers to vertex ", vertex, " of ",
                                             mesh.points.size()));
        }
      }
    }
  };
  check(mesh.tetrahedra);
  check(mesh.triangles);
}

}  // namespace talvo::detail
