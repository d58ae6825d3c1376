#include "talvo/remesher_solid/remesh.h"

#include <chrono>
#include <utility>

#include <absl/strings/str_cat.h>

#include "feature_set.h"
#include "remesh_pass.h"
#include "talvo/remesher_solid/mesh_quality.h"
#include "talvo/remesher_solid/remesher_solid_exception.h"

namespace talvo {
namespace {

using Clock = std::chrono::steady_clock;

// Splits and collapses may spoil a region down to this worst mean ratio, not further.
constexpr double SIZING_TOLERANCE = 0.4;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void check_options(const TetrahedralSolid<3>& solid, const RemeshOptions& options) {
  if (!(options.target_edge_length > 0)) {
    throw TalvoCommonRemesherSolidException(
        options.target_edge_length, ExceptionType::data,
        absl::StrCat("[remesh] Target edge length must be positive, got ",
                     options.target_edge_length));
  }
  if (!(options.feature_angle >= 0 && options.feature_angle <= 180)) {
    throw TalvoCommonRemesherSolidException(
        options.feature_angle, ExceptionType::data,
        absl::StrCat("[remesh] Feature angle must lie in [0, 180] degrees, got ",
                     options.feature_angle));
  }
  if (solid.nb_polyhedra() == 0) {
    throw TalvoCommonRemesherSolidException(0, ExceptionType::data,
                                            "[remesh] The solid holds no tetrahedron");
  }
}

// Runs one pass with its own modifiers, then compacts the solid so that the next pass starts
// from exact edge and vertex lists.
class PassRunner {
 public:
  PassRunner(TetrahedralSolid<3>& solid, TetrahedralSolidBuilder<3>& builder,
             const RemeshOptions& options, internal::FeatureSet& features, double floor)
      : solid_(solid), builder_(builder), options_(options), features_(features), floor_(floor) {}

  RemeshPassStatistics run(index_t iteration, RemeshPassKind kind) {
    const Clock::time_point start = Clock::now();
    RemeshPassStatistics statistics;
    statistics.iteration = iteration;
    statistics.pass = kind;
    TetrahedralSolidModifier modifier{solid_, builder_};
    {
      TetrahedralSolidConstraintModifier::Constraints constraints;
      constraints.border_constraint = BorderConstraint::planar;
      features_.protect(constraints);
      TetrahedralSolidConstraintModifier constrained{
          ModifiableObject<TetrahedralSolid<3>>{solid_, modifier}, std::move(constraints)};
      const bool sizing = kind == RemeshPassKind::split || kind == RemeshPassKind::collapse;
      internal::RemeshQualityModel quality{
          solid_, floor_, SIZING_TOLERANCE,
          sizing ? internal::RemeshQualityModel::Rule::sizing
                 : internal::RemeshQualityModel::Rule::rises};
      internal::RemeshPass pass{solid_,   modifier, constrained, quality,
                                features_, options_, statistics};
      switch (kind) {
        case RemeshPassKind::split:
          internal::run_split_pass(pass);
          break;
        case RemeshPassKind::collapse:
          internal::run_collapse_pass(pass);
          break;
        case RemeshPassKind::flip:
          internal::run_flip_pass(pass);
          break;
        case RemeshPassKind::smooth:
          internal::run_smooth_pass(pass);
          break;
      }
    }
    features_.follow(modifier);
    features_.renumber(modifier.clean().vertices);
    statistics.seconds = seconds_since(start);
    return statistics;
  }

 private:
  TetrahedralSolid<3>& solid_;
  TetrahedralSolidBuilder<3>& builder_;
  const RemeshOptions& options_;
  internal::FeatureSet& features_;
  double floor_;
};

}  // namespace

std::string remesh_pass_name(RemeshPassKind kind) {
  switch (kind) {
    case RemeshPassKind::split:
      return "split";
    case RemeshPassKind::collapse:
      return "collapse";
    case RemeshPassKind::flip:
      return "flip";
    case RemeshPassKind::smooth:
      return "smooth";
  }
  return "unknown";
}

RemeshStatistics remesh(TetrahedralSolid<3>& solid, TetrahedralSolidBuilder<3>& builder,
                        const RemeshOptions& options) {
  check_options(solid, options);
  const Clock::time_point start = Clock::now();
  solid.enable_edges();
  RemeshStatistics statistics;
  statistics.input_min_dihedral_angle = measure_mesh_quality(solid, 0).min_dihedral_angle;
  internal::FeatureSet features = internal::FeatureSet::detect(solid, options.feature_angle);
  statistics.feature_edges = features.nb_edges();
  statistics.feature_vertices = features.nb_vertices();
  PassRunner runner{solid, builder, options, features, statistics.input_min_dihedral_angle};
  const std::pair<bool, RemeshPassKind> passes[] = {{options.split, RemeshPassKind::split},
                                                    {options.collapse, RemeshPassKind::collapse},
                                                    {options.flip, RemeshPassKind::flip},
                                                    {options.smooth, RemeshPassKind::smooth}};
  for (index_t iteration = 0; iteration < options.iterations; ++iteration) {
    for (const auto& [enabled, kind] : passes) {
      if (enabled) {
        statistics.passes.push_back(runner.run(iteration, kind));
      }
    }
  }
  statistics.seconds = seconds_since(start);
  return statistics;
}

}  // namespace talvo
