/*
 * Builds the error messages for arguments that failed a check and throws them as data errors. The
 * callers decide that an argument is wrong; these functions go through one helper that raises the
 * exception, and they never return. Each message starts with the name of the call, and a position
 * is attached where one is at hand.
 */
#include "core/argument_checks.h"

#include <absl/strings/str_cat.h>

#include <any>
#include <string>

#include "talvo/modifier_solid/modifier_solid_exception.h"

namespace talvo::internal {
namespace {

// NO_ID is what an unset handle holds: named as such, it tells the caller what went wrong.
std::string index_text(index_t index) {
  return index == NO_ID ? std::string{"NO_ID"} : absl::StrCat(index);
}

// The data is a position when there is one. Otherwise callers pass nullptr, so the std::any holds
// a null pointer rather than being empty.
[[noreturn]] void throw_data_error(std::any data, std::string message) {
  throw TalvoCommonModifierSolidException(std::move(data), ExceptionType::data, std::move(message));
}

}  // namespace

void throw_tetrahedron_out_of_range(const TetrahedralSolid<3>& solid, index_t tetrahedron,
                                    absl::string_view call) {
  throw_data_error(nullptr, absl::StrCat(call, " Tetrahedron ", index_text(tetrahedron),
                                         " is not a tetrahedron of the solid (",
                                         solid.nb_polyhedra(), " tetrahedra)"));
}

void throw_vertex_out_of_range(const TetrahedralSolid<3>& solid, index_t vertex,
                               absl::string_view call) {
  throw_data_error(
      nullptr, absl::StrCat(call, " Vertex ", index_text(vertex), " is not a vertex of the solid (",
                            solid.nb_vertices(), " vertices)"));
}

// The end is exclusive: with 4, the message says 0 to 3. It must be at least 1, or the unsigned
// subtraction wraps around.
void throw_local_index_out_of_range(absl::string_view what, unsigned value, unsigned end,
                                    index_t tetrahedron, absl::string_view call) {
  throw_data_error(nullptr, absl::StrCat(call, " Tetrahedron ", tetrahedron, " has no ", what, " ",
                                         value, " (0 to ", end - 1, ")"));
}

// The index must already be known to be in range, because the barycenter is read from the mesh.
void throw_inactive_tetrahedron(const TetrahedralSolid<3>& solid, index_t tetrahedron,
                                absl::string_view call) {
  throw_data_error(solid.polyhedron_barycenter(tetrahedron),
                   absl::StrCat(call, " Tetrahedron ", tetrahedron,
                                " is inactive (already replaced by an operation)"));
}

void throw_store_index_out_of_range(absl::string_view store, index_t index, index_t size,
                                    bool enabled, absl::string_view call) {
  // Tested first, since for a disabled store the size would say nothing useful about the cause.
  if (!enabled) {
    throw_data_error(nullptr, absl::StrCat(call, " The ", store, " store is not enabled: ", store,
                                           " ", index_text(index), " cannot be used"));
  }
  // The store name is expected to be "edge" or "facet"; it picks the first word and also forms the
  // plural.
  throw_data_error(nullptr,
                   absl::StrCat(call, " ", store == "edge" ? "Edge " : "Facet ", index_text(index),
                                " is not in the ", store, " store (", size, " ", store, "s)"));
}

// The coordinates are printed so that the reader can see which one is infinite or NaN.
void throw_point_not_finite(const Point<3>& point, absl::string_view call) {
  throw_data_error(point, absl::StrCat(call, " Point (", point.value(0), ", ", point.value(1), ", ",
                                       point.value(2), ") is not finite"));
}

void throw_kept_out_of_range(unsigned kept, absl::string_view call) {
  throw_data_error(nullptr, absl::StrCat(call, " Kept edge vertex ", kept, " is neither 0 nor 1"));
}

}  // namespace talvo::internal
