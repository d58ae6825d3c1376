// Opt-in diagnostic output of tetrahedra, for a developer debugging an edit.
//
// The libraries call `detail::save_tetrahedra` where a dump of the tetrahedra involved helps to
// understand a failure. By default it writes nothing: the libraries never touch files on their
// own. A developer enables it by naming a directory with `detail::set_diagnostics_directory`;
// each call then writes the listed tetrahedra as a legacy VTK unstructured grid
// "<name>.vtk" ("tetrahedra.vtk" when the name is empty) in that directory, adding "_1", "_2", ...
// to the name when the file exists already, so that repeated dumps do not overwrite each other.
// The setting is process-wide and may be changed from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <absl/types/span.h>

#include "talvo/basic/common.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/modifier_common/export.h"

namespace talvo {
namespace detail {

// Enables the output into `directory` (which must exist); an empty path disables it again.
TALVOCOMMON_MODIFIER_COMMON_EXPORT void set_diagnostics_directory(std::string_view directory);
// The enabled directory, nothing when the output is off.
TALVOCOMMON_MODIFIER_COMMON_EXPORT std::optional<std::string> diagnostics_directory();

// Writes `tetrahedra` of `solid` when the output is enabled; does nothing otherwise. Returns the
// path written, nothing when the output is off. Throws the mesh layer's exception when the file
// cannot be written.
TALVOCOMMON_MODIFIER_COMMON_EXPORT std::optional<std::string> save_tetrahedra(
    const TetrahedralSolid<3>& solid, absl::Span<const index_t> tetrahedra, std::string_view name);

}  // namespace detail
}  // namespace talvo
