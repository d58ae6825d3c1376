#include "talvo/remesher_solid/remesh.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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
  if (options.mode == RemeshMode::remesh && !options.sizing_attribute &&
      !(options.target_edge_length > 0)) {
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
  if (!(options.sliver_angle > 0 && options.sliver_angle < 90)) {
    throw TalvoCommonRemesherSolidException(
        options.sliver_angle, ExceptionType::data,
        absl::StrCat("[remesh] Sliver angle must lie in (0, 90) degrees, got ",
                     options.sliver_angle));
  }
  if (solid.nb_polyhedra() == 0) {
    throw TalvoCommonRemesherSolidException(0, ExceptionType::data,
                                            "[remesh] The solid holds no tetrahedron");
  }
  const auto is_used_vertex = [&](index_t vertex) {
    return vertex < solid.nb_vertices() && !solid.is_vertex_isolated(vertex);
  };
  for (const index_t vertex : options.immuable_vertices) {
    if (!is_used_vertex(vertex)) {
      throw TalvoCommonRemesherSolidException(
          vertex, ExceptionType::data,
          absl::StrCat("[remesh] Immuable vertex ", vertex,
                       " is not a vertex of a tetrahedron of the solid"));
    }
  }
  for (const std::array<index_t, 2>& edge : options.immuable_edges) {
    if (!is_used_vertex(edge[0]) || !is_used_vertex(edge[1]) || edge[0] == edge[1] ||
        !solid.polyhedron_facet_edge_from_vertices(edge)) {
      throw TalvoCommonRemesherSolidException(
          edge[0], ExceptionType::data,
          absl::StrCat("[remesh] Immuable edge (", edge[0], ", ", edge[1],
                       ") is not an edge of the solid"));
    }
  }
}

// The smallest dihedral angle (degrees) and radius ratio of the solid, without the edge sweep of
// the full quality report.
std::pair<double, double> worst_angle_and_radius_ratio(const TetrahedralSolid<3>& solid) {
  // The two minima are independent and may come from different tetrahedra: (10 degrees, 0.5) and
  // (20 degrees, 0.3) give (10, 0.3).
  std::pair<double, double> worst{std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::infinity()};
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    const Tetrahedron tetrahedron = solid.tetrahedron(t);
    worst.first = std::min(worst.first, tetrahedron_min_dihedral_angle(tetrahedron));
    worst.second = std::min(worst.second, tetrahedron_radius_ratio(tetrahedron));
  }
  return worst;
}

// The sizing attribute, checked: a double vertex attribute, positive and finite on every vertex
// of a tetrahedron.
std::shared_ptr<VariableAttribute<double>> find_sizing(const TetrahedralSolid<3>& solid,
                                                       const uuid& id) {
  // The cast gives null for a null pointer as well as for an attribute of another type, so one
  // test covers both.
  std::shared_ptr<VariableAttribute<double>> sizing =
      std::dynamic_pointer_cast<VariableAttribute<double>>(
          solid.vertex_attribute_manager().find_attribute_base(id));
  if (!sizing) {
    throw TalvoCommonRemesherSolidException(
        id, ExceptionType::data, "[remesh] The sizing is not a double vertex attribute of the solid");
  }
  for (index_t v = 0; v < solid.nb_vertices(); ++v) {
    const double size = sizing->value(v);
    // Isolated vertices may hold any value. NaN fails size > 0, and infinity fails isfinite.
    if (!solid.is_vertex_isolated(v) && !(size > 0 && std::isfinite(size))) {
      throw TalvoCommonRemesherSolidException(
          v, ExceptionType::data,
          absl::StrCat("[remesh] The sizing must be positive at every vertex, got ", size,
                       " at vertex ", v));
    }
  }
  return sizing;
}

// A region or reference attribute: an int attribute of `manager`.
std::shared_ptr<VariableAttribute<int>> find_int_attribute(const AttributeManager& manager,
                                                           const uuid& id, const char* what) {
  std::shared_ptr<VariableAttribute<int>> attribute =
      std::dynamic_pointer_cast<VariableAttribute<int>>(manager.find_attribute_base(id));
  if (!attribute) {
    throw TalvoCommonRemesherSolidException(id, ExceptionType::data,
                                            absl::StrCat("[remesh] The ", what));
  }
  return attribute;
}

std::shared_ptr<VariableAttribute<int>> find_regions(const TetrahedralSolid<3>& solid,
                                                     const RemeshOptions& options) {
  if (!options.region_attribute) {
    return nullptr;
  }
  return find_int_attribute(solid.polyhedron_attribute_manager(), *options.region_attribute,
                            "region attribute is not an int polyhedron attribute of the solid");
}

std::shared_ptr<VariableAttribute<int>> find_references(const TetrahedralSolid<3>& solid,
                                                        const RemeshOptions& options) {
  if (!options.surface_reference_attribute) {
    return nullptr;
  }
  if (!solid.are_facets_enabled()) {
    throw TalvoCommonRemesherSolidException(
        *options.surface_reference_attribute, ExceptionType::data,
        "[remesh] A surface reference attribute needs the solid's facet store, which is disabled");
  }
  return find_int_attribute(solid.facets().facet_attribute_manager(),
                            *options.surface_reference_attribute,
                            "surface reference attribute is not an int facet attribute of the solid");
}

// Gives an attribute one more property while the remesher runs (interpolable for the sizing, so
// that the vertices the operations create or move get their size; assignable for regions and
// references, so that new elements copy them); restores its properties on the way out.
class PropertyWhileRunning {
 public:
  PropertyWhileRunning(std::shared_ptr<AttributeBase> attribute, bool AttributeProperties::*property)
      : attribute_(std::move(attribute)) {
    if (attribute_) {
      saved_ = attribute_->properties();
      AttributeProperties changed = saved_;
      changed.*property = true;
      attribute_->set_properties(changed);
    }
  }
  PropertyWhileRunning(const PropertyWhileRunning&) = delete;
  PropertyWhileRunning& operator=(const PropertyWhileRunning&) = delete;
  ~PropertyWhileRunning() {
    if (attribute_) {
      attribute_->set_properties(saved_);
    }
  }

 private:
  std::shared_ptr<AttributeBase> attribute_;
  AttributeProperties saved_;
};

// Runs one pass with its own constraint modifier and quality model over the run's modifier,
// then, when the pass changed the connectivity and another pass follows, compacts the solid so
// that the next pass starts from exact edge and vertex lists. One modifier serves the whole run:
// destroying a modifier cleans the solid once more, which would double every pass's clean.
class PassRunner {
 public:
  PassRunner(TetrahedralSolid<3>& solid, TetrahedralSolidModifier& modifier,
             const RemeshOptions& options, internal::FeatureSet& features,
             const internal::KeptSurfaces& surfaces, const internal::Sizing& sizing, double floor,
             double radius_floor)
      : solid_(solid), modifier_(modifier), options_(options), features_(features),
        surfaces_(surfaces), sizing_(sizing), floor_(floor), radius_floor_(radius_floor) {}

  // `last`: no pass follows (the modifier's own final clean compacts the solid).
  RemeshPassStatistics run(index_t iteration, RemeshPassKind kind, bool last) {
    const Clock::time_point start = Clock::now();
    RemeshPassStatistics statistics;
    statistics.iteration = iteration;
    statistics.pass = kind;
    TetrahedralSolidModifier& modifier = modifier_;
    {
      TetrahedralSolidConstraintModifier::Constraints constraints;
      constraints.border_constraint = BorderConstraint::planar;
      features_.protect(constraints);
      TetrahedralSolidConstraintModifier constrained{
          ModifiableObject<TetrahedralSolid<3>>{solid_, modifier}, std::move(constraints)};
      const bool sizing = kind == RemeshPassKind::split || kind == RemeshPassKind::collapse;
      internal::RemeshQualityModel quality{
          solid_, floor_, radius_floor_, SIZING_TOLERANCE,
          sizing                          ? internal::RemeshQualityModel::Rule::sizing
          : kind == RemeshPassKind::sliver ? internal::RemeshQualityModel::Rule::dihedral_rises
                                           : internal::RemeshQualityModel::Rule::rises};
      internal::RemeshPass pass{solid_,    modifier,  constrained, quality,    features_,
                                surfaces_, sizing_,   options_,    statistics};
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
        case RemeshPassKind::sliver:
          internal::run_sliver_pass(pass);
          break;
      }
    }
    features_.follow(modifier);
    // Moves leave every list exact; so does a pass that applied nothing.
    if (kind != RemeshPassKind::smooth && statistics.applied > 0 && !last) {
      features_.renumber(modifier.clean().vertices);
    }
    statistics.seconds = seconds_since(start);
    return statistics;
  }

 private:
  TetrahedralSolid<3>& solid_;
  TetrahedralSolidModifier& modifier_;
  const RemeshOptions& options_;
  internal::FeatureSet& features_;
  const internal::KeptSurfaces& surfaces_;
  const internal::Sizing& sizing_;
  // Fixed for the whole run: later passes are held to the input's worst angle, not to the better
  // one earlier passes may have reached.
  double floor_;
  double radius_floor_;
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
    case RemeshPassKind::sliver:
      return "sliver";
  }
  // Reached only by a value outside the enumerators.
  return "unknown";
}

RemeshStatistics remesh(TetrahedralSolid<3>& solid, TetrahedralSolidBuilder<3>& builder,
                        const RemeshOptions& options) {
  check_options(solid, options);
  const bool improve = options.mode == RemeshMode::improve;
  std::shared_ptr<VariableAttribute<double>> sizing_attribute =
      options.sizing_attribute && !improve ? find_sizing(solid, *options.sizing_attribute)
                                           : nullptr;
  const std::shared_ptr<VariableAttribute<int>> regions = find_regions(solid, options);
  const std::shared_ptr<VariableAttribute<int>> references = find_references(solid, options);
  const Clock::time_point start = Clock::now();
  const PropertyWhileRunning interpolated{sizing_attribute, &AttributeProperties::interpolable};
  const PropertyWhileRunning assignable_regions{regions, &AttributeProperties::assignable};
  const PropertyWhileRunning assignable_references{references, &AttributeProperties::assignable};
  const internal::KeptSurfaces surfaces{solid, regions, references};
  // The improvement mode has no target: its only collapses, of sliver edges, are bounded by
  // the quality rule alone.
  const internal::Sizing sizing =
      sizing_attribute ? internal::Sizing{sizing_attribute}
      : improve        ? internal::Sizing{std::numeric_limits<double>::infinity()}
                       : internal::Sizing{options.target_edge_length};
  solid.enable_edges();
  RemeshStatistics statistics;
  const auto [worst_angle, worst_radius_ratio] = worst_angle_and_radius_ratio(solid);
  statistics.input_min_dihedral_angle = worst_angle;
  statistics.input_min_radius_ratio = worst_radius_ratio;
  internal::FeatureSet features = internal::FeatureSet::detect(solid, options.feature_angle);
  for (const index_t vertex : options.immuable_vertices) {
    features.add_vertex(vertex);
  }
  for (const std::array<index_t, 2>& edge : options.immuable_edges) {
    features.add_edge(edge);
  }
  surfaces.add_features(features);
  statistics.feature_edges = features.nb_edges();
  statistics.feature_vertices = features.nb_vertices();
  // The improvement mode promises no worse radius ratio either (its mean-ratio rule alone let it
  // drop on the 1e6 mesh). Remeshing raises it anyway on the real meshes, and the extra floor
  // there costs a little band and mean ratio.
  std::optional<TetrahedralSolidModifier> modifier{std::in_place, solid, builder};
  PassRunner runner{solid,
                    *modifier,
                    options,
                    features,
                    surfaces,
                    sizing,
                    worst_angle,
                    improve ? worst_radius_ratio : 0.0};
  const std::vector<std::pair<bool, RemeshPassKind>> passes =
      improve ? std::vector<std::pair<bool, RemeshPassKind>>{{options.flip, RemeshPassKind::flip},
                                                             {options.smooth, RemeshPassKind::smooth},
                                                             {options.remove_slivers,
                                                              RemeshPassKind::sliver}}
              : std::vector<std::pair<bool, RemeshPassKind>>{
                    {options.split, RemeshPassKind::split},
                    {options.collapse, RemeshPassKind::collapse},
                    {options.flip, RemeshPassKind::flip},
                    {options.smooth, RemeshPassKind::smooth}};
  std::vector<std::pair<index_t, RemeshPassKind>> schedule;
  for (index_t iteration = 0; iteration < options.iterations; ++iteration) {
    for (const auto& [enabled, kind] : passes) {
      if (enabled) {
        schedule.emplace_back(iteration, kind);
      }
    }
  }
  for (std::size_t i = 0; i < schedule.size(); ++i) {
    statistics.passes.push_back(
        runner.run(schedule[i].first, schedule[i].second, i + 1 == schedule.size()));
  }
  // The modifier's final clean compacts the solid; it is part of the run's time.
  modifier.reset();
  statistics.seconds = seconds_since(start);
  return statistics;
}

}  // namespace talvo
