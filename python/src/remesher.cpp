// The remesher and the quality report.
#include "modifier.h"
#include "talvo/remesher_solid/mesh_quality.h"
#include "talvo/remesher_solid/remesh.h"

namespace talvo::python {

// Each result class is registered before the function that returns it, so the generated signature
// can name it. Both functions work on the handle's own mesh: measure_quality only measures it, and
// may do so under a modifier, while remesh rewrites it and so refuses one.
void bind_remesher(py::module_& module) {
  py::class_<MeshQuality>(module, "MeshQuality", "Quality figures of a solid (angles in degrees).")
      .def_readonly("nb_tetrahedra", &MeshQuality::nb_tetrahedra)
      .def_readonly("nb_edges", &MeshQuality::nb_edges)
      .def_readonly("min_dihedral_angle", &MeshQuality::min_dihedral_angle)
      .def_readonly("mean_min_dihedral_angle", &MeshQuality::mean_min_dihedral_angle)
      .def_readonly("share_below_10_degrees", &MeshQuality::share_below_10_degrees)
      .def_readonly("min_mean_ratio", &MeshQuality::min_mean_ratio)
      .def_readonly("mean_mean_ratio", &MeshQuality::mean_mean_ratio)
      .def_readonly("share_edges_in_band", &MeshQuality::share_edges_in_band)
      .def_readonly("mean_edge_length", &MeshQuality::mean_edge_length);
  module.def(
      "measure_quality",
      [](const SolidPtr& solid, double target_edge_length, const ModifierHandle* modifier) {
        // The pointers are compared, not the contents: a modifier on another solid with equal
        // arrays is refused too, since its active flags are indexed by that other solid's
        // tetrahedra.
        if (modifier != nullptr && modifier->solid != solid) {
          throw py::value_error("the modifier is not attached to this solid");
        }
        // Stays empty without a modifier, which stands for no filter. With one, the replaced
        // tetrahedra are still stored and would otherwise count in the figures.
        std::function<bool(index_t)> active;
        if (modifier != nullptr) {
          // The filter holds a plain pointer, which is enough because the Python argument keeps
          // the modifier alive until this call returns.
          active = [modifier](index_t t) { return modifier->modifier.is_tetrahedron_active(t); };
        }
        return measure_mesh_quality(solid->solid, target_edge_length, active);
      },
      py::arg("solid"), py::arg("target_edge_length") = 0.0, py::arg("modifier") = py::none(),
      "Dihedral angles, mean ratios and edge lengths over the solid (the modifier's active "
      "tetrahedra when given); share_edges_in_band needs a target edge length.");

  // The pass is exposed through its name, so its own type needs no binding.
  py::class_<RemeshPassStatistics>(module, "RemeshPassStatistics", "What one remesh pass did.")
      .def_readonly("iteration", &RemeshPassStatistics::iteration)
      .def_property_readonly(
          "pass_name",
          [](const RemeshPassStatistics& pass) { return remesh_pass_name(pass.pass); },
          "'split', 'collapse', 'flip' or 'smooth'.")
      .def_readonly("candidates", &RemeshPassStatistics::candidates)
      .def_readonly("applied", &RemeshPassStatistics::applied)
      .def_readonly("refused_by_constraints", &RemeshPassStatistics::refused_by_constraints)
      .def_readonly("refused_by_validity", &RemeshPassStatistics::refused_by_validity)
      .def_readonly("refused_by_quality", &RemeshPassStatistics::refused_by_quality)
      .def_readonly("seconds", &RemeshPassStatistics::seconds);
  py::class_<RemeshStatistics>(module, "RemeshStatistics", "What a remesh run did.")
      .def_readonly("passes", &RemeshStatistics::passes)
      .def_readonly("input_min_dihedral_angle", &RemeshStatistics::input_min_dihedral_angle)
      .def_readonly("feature_edges", &RemeshStatistics::feature_edges)
      .def_readonly("feature_vertices", &RemeshStatistics::feature_vertices)
      .def_readonly("seconds", &RemeshStatistics::seconds);
  module.def(
      "remesh",
      [](const SolidPtr& solid, double target_edge_length, index_t iterations,
         double feature_angle, bool split, bool collapse, bool flip, bool smooth) {
        // The run does not keep indices, so the active flags of an attached modifier would then
        // refer to the wrong tetrahedra. The count falls when the ModifierHandle is destroyed: a
        // modifier that Python still references is enough to be refused here.
        if (solid->nb_modifiers > 0) {
          throw py::value_error("remesh: a modifier is still attached to this solid");
        }
        // Each field set here comes from a Python argument, so the defaults a Python caller gets
        // are the py::arg values below (3 iterations, 30 degrees, all four passes on), whatever
        // RemeshOptions itself starts with.
        RemeshOptions options;
        options.target_edge_length = target_edge_length;
        options.iterations = iterations;
        options.feature_angle = feature_angle;
        options.split = split;
        options.collapse = collapse;
        options.flip = flip;
        options.smooth = smooth;
        // The GIL stays held: another Python thread could otherwise change the solid mid-run.
        return remesh(solid->solid, solid->builder, options);
      },
      py::arg("solid"), py::arg("target_edge_length"), py::arg("iterations") = 3,
      py::arg("feature_angle") = 30.0, py::arg("split") = true, py::arg("collapse") = true,
      py::arg("flip") = true, py::arg("smooth") = true,
      R"doc(Isotropic remeshing in place towards edge length `target_edge_length`: splits,
collapses, flips and smoothing that never lower the smallest dihedral angle below the input's;
the border keeps its shape and feature edges (normals differing by more than feature_angle
degrees) stay. Indices are not kept. Refused while a modifier is attached.
Returns RemeshStatistics.)doc");
}

}  // namespace talvo::python
