#include "core/modifier_state.h"

#include <any>

#include "talvo/modifier_solid/modifier_solid_exception.h"

namespace talvo::internal {
namespace {

constexpr char ACTIVE_ATTRIBUTE_NAME[] = "talvo_active";

// Creates the flags under `id` (default true, no property, so the builder's assignments and
// interpolations never touch them) and looks them up again by that id.
std::shared_ptr<VariableAttribute<bool>> create_active_flags(AttributeManager& manager,
                                                             const uuid& id) {
  manager.create_attribute<bool>(id, ACTIVE_ATTRIBUTE_NAME, true, AttributeProperties{});
  return manager.find_attribute<bool>(id);
}

}  // namespace

ModifierState::ModifierState(const TetrahedralSolid<3>& solid,
                             TetrahedralSolidBuilder<3>& builder)
    : solid_(solid), builder_(builder) {
  opposite_pairs_.insert({0, 1}, {3, 2});
  opposite_pairs_.insert({0, 2}, {1, 3});
  opposite_pairs_.insert({0, 3}, {2, 1});
  opposite_pairs_.insert({1, 2}, {3, 0});
  opposite_pairs_.insert({1, 3}, {0, 2});
  opposite_pairs_.insert({2, 3}, {1, 0});
  polyhedron_active_ =
      create_active_flags(solid_.polyhedron_attribute_manager(), polyhedron_active_id_);
  if (solid_.are_facets_enabled()) {
    // Existing facets read true: they all belong to the solid as it is handed over.
    facet_active_ =
        create_active_flags(solid_.facets().facet_attribute_manager(), facet_active_id_);
  }
}

ModifierState::~ModifierState() = default;

void ModifierState::retire_tetrahedron(index_t tetrahedron) {
  deactivate_tetrahedron(tetrahedron);
  for (local_index_t v = 0; v < 4; ++v) {
    builder_.reset_polyhedra_around_vertex(solid_.polyhedron_vertex({tetrahedron, v}));
  }
}

std::vector<bool> ModifierState::take_inactive_tetrahedra() {
  const VariableAttribute<bool>& active = *polyhedron_active_;
  const index_t nb_tetrahedra = solid_.nb_polyhedra();
  std::vector<bool> inactive(nb_tetrahedra);
  // Only deactivate_tetrahedron turns a flag false, and the list holds each such change: a
  // deletion or renumbering of the solid made meanwhile can only drop or move inactive flags,
  // and growth adds active ones, so there are never more inactive flags than listed entries.
  // When the listed indices are distinct and all still inactive, they are therefore exactly
  // the inactive flags, and the clean need not read the flag of every tetrahedron.
  bool listed_exactly = true;
  for (const index_t tetrahedron : deactivated_) {
    if (tetrahedron >= nb_tetrahedra || active.value(tetrahedron) || inactive[tetrahedron]) {
      listed_exactly = false;
      break;
    }
    inactive[tetrahedron] = true;
  }
  deactivated_.clear();
  if (listed_exactly) {
    return inactive;
  }
  for (index_t tetrahedron = 0; tetrahedron < nb_tetrahedra; ++tetrahedron) {
    inactive[tetrahedron] = !active.value(tetrahedron);
  }
  return inactive;
}

bool ModifierState::is_facet_active(index_t facet) { return facet_flags().value(facet); }

void ModifierState::set_facet_active(index_t facet, bool active) {
  facet_flags().set_value(facet, active);
}

VariableAttribute<bool>& ModifierState::facet_flags() {
  if (facet_active_) {
    return *facet_active_;
  }
  if (!solid_.are_facets_enabled()) {
    throw TalvoCommonModifierSolidException(
        std::any{nullptr}, ExceptionType::data,
        "[TetrahedralSolidModifier::is_facet_active] Facets should be enabled to use facet "
        "indexing");
  }
  // Facets enabled after construction exist for replaced tetrahedra too: only those of the
  // active tetrahedra belong to the current solid.
  const SolidFacets<3>& facets = solid_.facets();
  AttributeManager& manager = facets.facet_attribute_manager();
  std::shared_ptr<VariableAttribute<bool>> flags = create_active_flags(manager, facet_active_id_);
  try {
    for (index_t facet = 0; facet < facets.nb_facets(); ++facet) {
      flags->set_value(facet, false);
    }
    for (index_t tetrahedron = 0; tetrahedron < solid_.nb_polyhedra(); ++tetrahedron) {
      if (!is_tetrahedron_active(tetrahedron)) {
        continue;
      }
      for (const auto& facet_vertices : solid_.polyhedron_facets_vertices(tetrahedron)) {
        flags->set_value(facets.facet_from_vertices(facet_vertices).value(), true);
      }
    }
  } catch (...) {
    // Half-initialised flags would answer wrongly forever: drop them so the next use retries.
    manager.delete_attribute(facet_active_id_);
    throw;
  }
  facet_active_ = std::move(flags);
  return *facet_active_;
}

void ModifierState::remove_attributes() {
  solid_.polyhedron_attribute_manager().delete_attribute(polyhedron_active_id_);
  polyhedron_active_.reset();
  if (facet_active_ && solid_.are_facets_enabled()) {
    solid_.facets().facet_attribute_manager().delete_attribute(facet_active_id_);
  }
  facet_active_.reset();
}

}  // namespace talvo::internal
