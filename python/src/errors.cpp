// The library's exceptions as one Python exception class, talvo.Error, carrying the message,
// the type code and where it came from; a failed cut also carries what it changed.
#include <exception>

#include <absl/strings/str_cat.h>

#include "bindings.h"
#include "talvo/basic/exception.h"
#include "talvo/cutter_solid/cut_along_patch.h"
#include "talvo/cutter_solid/cut_along_path.h"

namespace talvo::python {

// Index and size are unsigned-style counts with the size itself excluded: index 4 of 4 elements
// raises "tetrahedron 4 is out of range (4)", and a size of 0 refuses every index. py::index_error
// becomes Python's IndexError, not talvo.Error.
void check_index(const char* what, index_t index, index_t size) {
  if (index >= size) {
    throw py::index_error(absl::StrCat(what, " ", index, " is out of range (", size, ")"));
  }
}

namespace {

// Created once at import and never released: the class lives as long as the interpreter.
py::handle& error_class() {
  // A plain handle has no destructor that drops a reference. A py::object here would release the
  // class at process exit, after the interpreter may already be gone.
  static py::handle error;
  return error;
}

// Needs bind_errors to have run, since it calls the class stored there. The message goes in as the
// constructor argument too, so str(error) shows it. Any type other than data is named "internal".
py::object make_error(const KesmarException& exception) {
  py::object error = error_class()(exception.what());
  error.attr("message") = std::string{exception.what()};
  error.attr("type") = static_cast<int>(exception.type());
  error.attr("type_name") = exception.type() == ExceptionType::data ? "data" : "internal";
  error.attr("project") = exception.project();
  error.attr("library") = exception.library();
  return error;
}

// PyErr_SetObject takes its own reference, so the caller's local object may go out of scope right
// after.
void raise(const py::object& error) { PyErr_SetObject(error_class().ptr(), error.ptr()); }

// The two cut exceptions are caught before KesmarException, which would otherwise match them first
// and lose their extra attributes. An exception that no clause matches leaves this function, and
// pybind11 then tries the translators registered earlier.
void translate(std::exception_ptr pending) {
  try {
    if (pending) {
      std::rethrow_exception(pending);
    }
  } catch (const CutPathException& exception) {
    py::object error = make_error(exception);
    // The cast copies the record, so the Python error stays valid once the C++ exception is
    // destroyed.
    error.attr("info") = py::cast(exception.info);
    std::vector<std::tuple<index_t, std::array<double, 3>, FacetTuple>> facets;
    for (const CutFacetFailure& failure : exception.facet_split_failures) {
      facets.emplace_back(failure.path, from_point(failure.point), from_facet(failure.facet));
    }
    std::vector<std::tuple<index_t, std::array<double, 3>, EdgeTuple>> edges;
    for (const CutEdgeFailure& failure : exception.edge_split_failures) {
      edges.emplace_back(failure.path, from_point(failure.point), from_edge(failure.edge));
    }
    error.attr("facet_split_failures") = facets;
    error.attr("edge_split_failures") = edges;
    error.attr("missing_edges") = exception.missing_edges;
    raise(error);
  } catch (const CutPatchException& exception) {
    py::object error = make_error(exception);
    error.attr("info") = py::cast(exception.info);
    error.attr("front_stuck") = exception.front_stuck;
    error.attr("reason") = exception.reason;
    error.attr("split_vertices") = exception.split_vertices;
    std::vector<std::tuple<std::array<double, 3>, EdgeTuple>> edges;
    for (const CutPatchEdgeFailure& failure : exception.edge_split_failures) {
      edges.emplace_back(from_point(failure.point), from_edge(failure.edge));
    }
    error.attr("edge_split_failures") = edges;
    raise(error);
  } catch (const KesmarException& exception) {
    raise(make_error(exception));
  }
}

}  // namespace

void bind_errors(py::module_& module) {
  // The new class derives from RuntimeError, so Python code that catches RuntimeError catches this
  // one as well. The call returns a new reference, which the static handle keeps for good.
  error_class() = py::handle(
      PyErr_NewExceptionWithDoc("talvo.Error",
                                "An error raised by the libraries. Attributes: message, type (0: "
                                "the input breaks the operation's contract, 1: the operation "
                                "reached a state it does not handle), type_name ('data' or "
                                "'internal'), project, library; a failed cut also carries 'info' "
                                "(what it changed) and its refused splits.",
                                PyExc_RuntimeError, nullptr));
  // A null result means that Python has already set an error; error_already_set picks it up and
  // passes it on to the import.
  if (!error_class()) {
    throw py::error_already_set();
  }
  module.attr("Error") = error_class();
  // Registered last, when the class that translate instantiates exists.
  py::register_exception_translator(&translate);
}

}  // namespace talvo::python
