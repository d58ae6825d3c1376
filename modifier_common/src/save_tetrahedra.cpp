/*
 * Writes chosen tetrahedra of a solid to a VTK file for diagnosis, but only while a directory is
 * set. That directory is one process-wide setting behind a mutex; each save reads it, picks an
 * unused file name and returns the path written.
 */
#include "talvo/modifier_common/save_tetrahedra.h"

#include <filesystem>
#include <mutex>
#include <utility>

#include <absl/strings/str_cat.h>

#include "talvo/mesh/mesh_io.h"

namespace talvo {
namespace detail {
namespace {

struct DiagnosticsSetting {
  std::mutex mutex;
  std::optional<std::string> directory;
};

DiagnosticsSetting& diagnostics_setting() {
  // Built on the first call, so it is ready even when used during static initialisation of another
  // source file.
  static DiagnosticsSetting setting;
  return setting;
}

// "<name>.vtk", or "<name>_<k>.vtk" with the first k that names no existing file.
std::string free_file_path(const std::filesystem::path& directory, std::string_view name) {
  const std::string stem = name.empty() ? std::string("tetrahedra") : std::string(name);
  std::filesystem::path path = directory / absl::StrCat(stem, ".vtk");
  // If a.vtk and a_1.vtk exist, the result is a_2.vtk, so earlier dumps are kept.
  for (unsigned suffix = 1; std::filesystem::exists(path); ++suffix) {
    path = directory / absl::StrCat(stem, "_", suffix, ".vtk");
  }
  return path.string();
}

}  // namespace

void set_diagnostics_directory(std::string_view directory) {
  DiagnosticsSetting& setting = diagnostics_setting();
  std::lock_guard<std::mutex> lock{setting.mutex};
  // An empty directory switches saving off.
  if (directory.empty()) {
    setting.directory.reset();
  } else {
    setting.directory = std::string(directory);
  }
}

std::optional<std::string> diagnostics_directory() {
  DiagnosticsSetting& setting = diagnostics_setting();
  std::lock_guard<std::mutex> lock{setting.mutex};
  // The copy is made while the lock is held, so callers can use it after another thread changes
  // the setting.
  return setting.directory;
}

std::optional<std::string> save_tetrahedra(const TetrahedralSolid<3>& solid,
                                           absl::Span<const index_t> tetrahedra,
                                           std::string_view name) {
  const std::optional<std::string> directory = diagnostics_directory();
  if (!directory) {
    return std::nullopt;
  }
  std::string path = free_file_path(*directory, name);
  write_vtk_solid(solid, tetrahedra, path);
  return path;
}

}  // namespace detail
}  // namespace talvo
