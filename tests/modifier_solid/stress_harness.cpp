/*
 * Applies mesh operations to a tetrahedral solid and, after each one, compares the result with a
 * memory kept apart from the modifier: the corner coordinates and active flag of each tetrahedron,
 * the running volume and the tetrahedra removed without successor. An operation goes from `apply`
 * to an attempt that may be refused, then to `check_after`, which runs the checks in a fixed order
 * because some of them read the memory as it was before the operation. Checks answer with text,
 * empty for success, and the first text that is not empty ends the step. A clean renumbers the
 * mesh, so it is checked against a snapshot, after which the memory is rebuilt and the constraints
 * are drawn again. `replay` runs a sequence on a fresh run until its first failure, and `shrink`
 * replays ever smaller sequences to find a short one that still fails.
 */
#include "stress_harness.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <random>
#include <utility>

#include <absl/container/flat_hash_map.h>
#include <absl/strings/str_cat.h>

#include "stress_run_internal.h"
#include "talvo/geometry/measures.h"
#include "talvo/mesh/consistency_check.h"

namespace talvo::stress {

namespace {

// The full scan of the replacement records costs a pass over the mesh with hash lookups: it runs
// every this many applied operations, and before every clean.
constexpr std::size_t FULL_SCAN_PERIOD = 32;

// Corners are set apart by bars, as in "[0 0 0 | 0 0 1 | 0 1 0 | 1 0 0]". `StrAppend` writes a
// double with six significant digits, so two keys that differ only in their last bits print alike
// although they compare as different.
std::string key_text(const TetrahedronKey& key) {
  std::string text = "[";
  for (std::size_t i = 0; i < key.size(); ++i) {
    absl::StrAppend(&text, i == 0 ? "" : (i % 3 == 0 ? " | " : " "), key[i]);
  }
  return text + "]";
}

// The entries of `a` missing from `b`, both sorted.
std::vector<TetrahedronKey> missing_from(const std::vector<TetrahedronKey>& a,
                                         const std::vector<TetrahedronKey>& b) {
  std::vector<TetrahedronKey> missing;
  // Duplicates are counted: an entry present twice in `a` and once in `b` is reported once.
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(missing));
  return missing;
}

// Gives an edge one form whichever end comes first, so that pairs can be compared with ==.
std::array<index_t, 2> sorted_pair(index_t a, index_t b) {
  return a < b ? std::array<index_t, 2>{a, b} : std::array<index_t, 2>{b, a};
}

// `vertices` must hold at least three entries; the sort drops the orientation of the facet.
std::array<index_t, 3> sorted_triple(absl::Span<const index_t> vertices) {
  std::array<index_t, 3> triple{vertices[0], vertices[1], vertices[2]};
  std::sort(triple.begin(), triple.end());
  return triple;
}

// True when `mapping` sends exactly the `kept` old indices to distinct new indices below
// `nb_new`, and every other old index to NO_ID.
std::string check_mapping(const std::vector<index_t>& mapping, const std::vector<char>& kept,
                          index_t nb_new, const char* what) {
  // Empty text means success. With `kept` = {1, 0, 1} and two new elements, {0, NO_ID, 1} passes,
  // while {0, NO_ID, 0} fails at old index 2 because 0 is already taken. The sizes are compared
  // first since the loop indexes both vectors together.
  if (mapping.size() != kept.size()) {
    return absl::StrCat(what, " mapping has ", mapping.size(), " entries for ", kept.size(),
                        " old elements");
  }
  std::vector<char> hit(nb_new, 0);
  index_t nb_kept = 0;
  for (std::size_t old = 0; old < mapping.size(); ++old) {
    const index_t mapped = mapping[old];
    if ((mapped != NO_ID) != static_cast<bool>(kept[old])) {
      return absl::StrCat(what, " ", old, kept[old] ? " should be kept" : " should be deleted",
                          " but maps to ", mapped == NO_ID ? std::string{"nothing"}
                                                           : absl::StrCat(mapped));
    }
    if (mapped == NO_ID) {
      continue;
    }
    // The range test must come first: it keeps `hit` from being read past its end.
    if (mapped >= nb_new || hit[mapped]) {
      return absl::StrCat(what, " ", old, " maps to ", mapped,
                          mapped >= nb_new ? ", past the new range" : ", already taken");
    }
    hit[mapped] = 1;
    ++nb_kept;
  }
  // The mapped indices are distinct and in range by now, so equal counts prove that each new index
  // comes from an old element.
  if (nb_kept != nb_new) {
    return absl::StrCat(what, " mapping keeps ", nb_kept, " of ", nb_new, " new elements");
  }
  return {};
}

// How much round-off the volume of this tetrahedron carries: its determinant multiplies
// differences of coordinates, each rounded at the scale of the coordinates, by two edges, so the
// error grows with the square of its longest edge whatever its volume (a sliver's volume can be
// far below its round-off).
double volume_roundoff_scale(const TetrahedronKey& key) {
  // Holds a squared length throughout, so no root is taken.
  double longest = 0;
  // Starting at 1 gives the scale a floor for meshes with small coordinates. The tetrahedron with
  // corners at the origin and the three unit points gets 2 * 1 = 2; shifted by 1000 along x it
  // gets 2 * 1001 = 2002.
  double magnitude = 1;
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      magnitude = std::max(magnitude, std::abs(key[3 * i + c]));
    }
    for (std::size_t j = i + 1; j < 4; ++j) {
      double length2 = 0;
      for (std::size_t c = 0; c < 3; ++c) {
        const double d = key[3 * i + c] - key[3 * j + c];
        length2 += d * d;
      }
      longest = std::max(longest, length2);
    }
  }
  return longest * magnitude;
}

}  // namespace

// Sorting the corners by x, then y, then z makes the key independent of vertex order and indices,
// so a predicted tetrahedron can be matched with a created one. The orientation is lost, and the
// coordinates are kept exactly, without tolerance.
TetrahedronKey tetrahedron_key(const Tetrahedron& tetrahedron) {
  std::array<std::array<double, 3>, 4> corners;
  for (local_index_t i = 0; i < 4; ++i) {
    corners[i] = tetrahedron.vertex(i).values();
  }
  std::sort(corners.begin(), corners.end());
  TetrahedronKey key;
  // Corner i fills entries 3i to 3i + 2, the layout that `volume_roundoff_scale` and
  // `collect_change` rely on.
  for (std::size_t i = 0; i < 4; ++i) {
    std::copy(corners[i].begin(), corners[i].end(), key.begin() + 3 * i);
  }
  return key;
}

// ---- KindCounts ----

void KindCounts::add(const KindCounts& other) {
  for (std::size_t k = 0; k < NB_OPERATION_KINDS; ++k) {
    applied[k] += other.applied[k];
    refused[k] += other.refused[k];
  }
}

std::size_t KindCounts::total_applied() const {
  std::size_t total = 0;
  for (const std::size_t n : applied) {
    total += n;
  }
  return total;
}

// Kinds that were neither applied nor refused are left out, so a run without operations gives
// empty text.
std::string KindCounts::to_string() const {
  std::string text;
  for (std::size_t k = 0; k < NB_OPERATION_KINDS; ++k) {
    if (applied[k] + refused[k] > 0) {
      absl::StrAppend(&text, operation_name(static_cast<OperationKind>(k)), ": ", applied[k],
                      " applied, ", refused[k], " refused\n");
    }
  }
  return text;
}

// ---- The run ----

StressRun::Impl::Impl(const TetrahedralMeshArrays& mesh, const StressConfig& config)
    : config_(config), solid_(std::make_unique<TetrahedralSolid<3>>()) {
  // The order of construction matters: the builder takes the solid, the modifier takes both, and
  // the constrained modifier wraps the solid with that same modifier, so both modifiers act on one
  // mesh.
  build_tetrahedral_solid(mesh, *solid_);
  if (config_.stores) {
    solid_->enable_facets();
    solid_->enable_edges();
  }
  builder_ = std::make_unique<TetrahedralSolidBuilder<3>>(*solid_);
  modifier_ = std::make_unique<TetrahedralSolidEpsilonModifier>(*solid_, *builder_);
  // The constrained modifier starts with empty constraints because `draw_constraints` writes its
  // result into it, and so needs it to exist.
  if (config_.constrained) {
    constrained_ = std::make_unique<TetrahedralSolidConstraintModifier>(
        ModifiableObject<TetrahedralSolid<3>>{*solid_, *modifier_},
        TetrahedralSolidConstraintModifier::Constraints{});
    draw_constraints();
  }
  reset_memory();
  volume_at_last_clean_ = volume_;
}

TetrahedronKey StressRun::Impl::key_of(index_t tetrahedron) const {
  return tetrahedron_key(solid_->tetrahedron(tetrahedron));
}

// A refused operation is no failure: it is counted and gives empty text. A clean always counts as
// applied, even when its checks fail, but it does not advance `nb_applied_`, which paces the full
// scan.
std::string StressRun::Impl::apply(const Operation& operation) {
  const std::size_t kind = static_cast<std::size_t>(operation.kind);
  if (operation.kind == OperationKind::clean) {
    ++counts.applied[kind];
    return clean();
  }
  std::optional<Attempt> attempt;
  if (is_allowed_in_this_run(operation.kind)) {
    try {
      // `this->` is needed because the local variable hides the method of the same name.
      attempt = this->attempt(operation);
    } catch (const std::exception& e) {
      // An exception at this stage is a failure of the run, counted neither as applied nor as
      // refused.
      return absl::StrCat(operation_name(operation.kind), ": the checks threw: ", e.what());
    }
  }
  if (!attempt) {
    ++counts.refused[kind];
    return {};
  }
  // Must be read before applying: later checks take any tetrahedron at or above this index as
  // created by the operation.
  const index_t nb_before = solid_->nb_polyhedra();
  std::string message;
  try {
    message = attempt->apply();
  } catch (const std::exception& e) {
    // The exception becomes a message like any other, so the operation still counts as applied and
    // the report still names what it ran on.
    message = absl::StrCat("threw: ", e.what());
  }
  ++counts.applied[kind];
  ++nb_applied_;
  // The mesh is checked only if the operation itself reported nothing; otherwise its own message
  // is the one to keep.
  if (message.empty()) {
    message = check_after(*attempt, nb_before);
  }
  if (!message.empty()) {
    return absl::StrCat(operation_name(operation.kind), " on ", attempt->description, ": ",
                        message);
  }
  return {};
}

// Under constraints only the operations that cannot break them unasked run unchecked (the
// splits and insertions create only new vertices; point moves ask the constraint predicate);
// without constraints the constrained operations have nothing to run on.
bool StressRun::Impl::is_allowed_in_this_run(OperationKind kind) const {
  // Depends on the order of the enumeration: kinds from `constrained_collapse_edge` onwards are
  // taken as constrained, so an unconstrained kind added after it would be refused in runs without
  // constraints.
  const bool constrained_kind = kind >= OperationKind::constrained_collapse_edge;
  if (!constrained_) {
    return !constrained_kind;
  }
  switch (kind) {
    case OperationKind::split_tetrahedron:
    case OperationKind::split_facet:
    case OperationKind::split_edge:
    case OperationKind::move_point:
    case OperationKind::insert_in_tetrahedron:
    case OperationKind::insert_on_facet:
    case OperationKind::insert_on_edge:
      return true;
    default:
      // The unconstrained kinds not listed above end up here and are refused; the constrained ones
      // are accepted.
      return constrained_kind;
  }
}

// What an operation changed, by geometry: the active tetrahedra that are new or reshaped, and
// the volume they bring and take away. Also records their keys for the next operation.
std::string StressRun::Impl::collect_change(index_t nb_before, GeometryChange& change) {
  const index_t nb_now = solid_->nb_polyhedra();
  // The entries of earlier tetrahedra survive the resize, and new ones start as inactive. The
  // flags are not updated in this method, since `check_replacements` still needs the old ones.
  keys_.resize(nb_now);
  was_active_.resize(nb_now, 0);
  for (index_t t = 0; t < nb_now; ++t) {
    const bool active = modifier_->is_tetrahedron_active(t);
    const bool existed = t < nb_before && was_active_[t];
    // An index is not reused between two cleans: once inactive, a tetrahedron has to stay so.
    if (t < nb_before && !existed && active) {
      return absl::StrCat("tetrahedron ", t, " became active again");
    }
    // Skips what was removed earlier, and also what this operation both created and removed:
    // neither changes the final geometry.
    if (!active && !existed) {
      continue;
    }
    // A removed tetrahedron is represented by its remembered key, without reading its geometry
    // from the mesh again.
    const TetrahedronKey key = active ? key_of(t) : keys_[t];
    // The comparison is exact: a tetrahedron whose vertices got other indices at the same places
    // counts as unchanged, while a corner moved by one bit counts as reshaped.
    if (existed && active && key == keys_[t]) {
      continue;
    }
    change.touched.push_back(t);
    // A reshaped tetrahedron passes through both this block and the next. If its volume goes from
    // 2 to 3, the delta gains 1 and the involved volume gains 5.
    if (existed) {
      // The key sorts the corners, which may flip the sign: the stored tetrahedron was positive.
      const double old_volume = std::abs(tetrahedron_volume(OwnerTetrahedron{
          Point<3>{{keys_[t][0], keys_[t][1], keys_[t][2]}},
          Point<3>{{keys_[t][3], keys_[t][4], keys_[t][5]}},
          Point<3>{{keys_[t][6], keys_[t][7], keys_[t][8]}},
          Point<3>{{keys_[t][9], keys_[t][10], keys_[t][11]}}}));
      change.volume_delta -= old_volume;
      change.volume_involved += old_volume;
      change.volume_roundoff += volume_roundoff_scale(keys_[t]);
    }
    if (active) {
      change.created.push_back(key);
      change.created_indices.push_back(t);
      // Kept with its sign, unlike the old volume, so an inverted tetrahedron would show up as a
      // loss in the delta.
      const double new_volume = tetrahedron_volume(solid_->tetrahedron(t));
      change.volume_delta += new_volume;
      change.volume_involved += std::abs(new_volume);
      change.volume_roundoff += volume_roundoff_scale(key);
      keys_[t] = key;
    }
  }
  return {};
}

// `collect_change` and `check_replacements` compare the mesh with the flags from before the
// operation, so both must run before `was_active_` is refreshed. A failure returns at once and may
// leave the memory half updated; `replay` therefore stops at the first message.
std::string StressRun::Impl::check_after(const Attempt& attempt, index_t nb_before) {
  const std::string report = check_solid_consistency(
      *solid_, [this](index_t t) { return modifier_->is_tetrahedron_active(t); });
  if (!report.empty()) {
    return absl::StrCat("the active tetrahedra are inconsistent:\n", report);
  }
  GeometryChange change;
  if (std::string message = collect_change(nb_before, change); !message.empty()) {
    return message;
  }
  if (std::string message = check_prediction(attempt.expected_created, change.created);
      !message.empty()) {
    return message;
  }
  // A fixed border encloses a constant volume, so the volume is then checked even for attempts
  // that do not promise it.
  const bool border_fixed = constrained_ && config_.border_rule == BorderConstraint::fixed;
  // The tolerance has a relative part and a round-off part. Splitting a tetrahedron of volume 1/6
  // involves about 1/3, which allows some 3.3e-10. For slivers the involved volume is almost zero
  // and the second part takes over: a squared edge of 100 at coordinates near 1000 adds 1e-14 *
  // 1e5 = 1e-9.
  if ((attempt.volume_holds || border_fixed) &&
      std::abs(change.volume_delta) >
          1e-9 * change.volume_involved + 1e-14 * change.volume_roundoff) {
    return absl::StrCat("the volume changed by ", change.volume_delta, " (",
                        change.volume_involved, " involved) although the border did not move");
  }
  // This running sum is compared with a freshly computed volume at the next clean.
  volume_ += change.volume_delta;
  if (std::string message = check_replacements(attempt, nb_before); !message.empty()) {
    return message;
  }
  // From here on the memory describes the mesh after the operation, ready for the next one.
  for (index_t t = 0; t < solid_->nb_polyhedra(); ++t) {
    was_active_[t] = modifier_->is_tetrahedron_active(t);
  }
  if (std::string message = check_manifold_around(change.touched); !message.empty()) {
    return message;
  }
  if (constrained_) {
    if (std::string message = check_constraints(change.created_indices); !message.empty()) {
      return message;
    }
  }
  if (std::string message = check_facet_flags(); !message.empty()) {
    return message;
  }
  // `apply` has already counted this operation, so the first scan comes with the 32nd one applied.
  if (nb_applied_ % FULL_SCAN_PERIOD == 0) {
    return check_all_replacements();
  }
  return {};
}

// Both lists are taken by value so they can be sorted; their order does not matter, but duplicates
// do. `created` also holds reshaped tetrahedra, so a prediction must announce these too, with
// exactly equal coordinates.
std::string StressRun::Impl::check_prediction(std::vector<TetrahedronKey> expected,
                                              std::vector<TetrahedronKey> created) const {
  std::sort(expected.begin(), expected.end());
  std::sort(created.begin(), created.end());
  if (expected == created) {
    return {};
  }
  std::string text = absl::StrCat("the operation created ", created.size(),
                                  " tetrahedra, the prediction announced ", expected.size());
  for (const auto& key : missing_from(created, expected)) {
    absl::StrAppend(&text, "\n  created, not predicted: ", key_text(key));
  }
  for (const auto& key : missing_from(expected, created)) {
    absl::StrAppend(&text, "\n  predicted, not created: ", key_text(key));
  }
  return text;
}

// The tetrahedra this operation deactivated: a split's have successors that are active (or
// removed again within the same operation, by the collapse of a split-collapse); the others
// become retired, resolving to themselves.
std::string StressRun::Impl::check_replacements(const Attempt& attempt, index_t nb_before) {
  // Includes tetrahedra that were created and removed within this operation, which
  // `collect_change` passes over.
  std::vector<index_t> deactivated;
  for (index_t t = 0; t < solid_->nb_polyhedra(); ++t) {
    const bool was = t < nb_before && was_active_[t];
    const bool created_here = t >= nb_before;
    if ((was || created_here) && !modifier_->is_tetrahedron_active(t)) {
      deactivated.push_back(t);
    }
  }
  for (const index_t t : deactivated) {
    const SmallSet<index_t, 10> leaves = modifier_->updated_tetrahedron(t);
    // A tetrahedron whose only leaf is itself has no recorded successor.
    const bool has_successor = !(leaves.size() == 1 && *leaves.begin() == t);
    if (!has_successor) {
      if (attempt.records_replacements) {
        return absl::StrCat("the split replaced tetrahedron ", t, " without recording successors");
      }
      retired_.insert(t);
    }
  }
  // Needs its own pass, since a leaf may have been retired by this same operation. Suppose 5 is
  // split into 10 and 11 and 11 is then collapsed: 5 resolves to 10 and 11, which is accepted only
  // once the first loop has put 11 in `retired_`.
  for (const index_t t : deactivated) {
    for (const index_t leaf : modifier_->updated_tetrahedron(t)) {
      if (leaf >= solid_->nb_polyhedra() ||
          !(modifier_->is_tetrahedron_active(leaf) || retired_.contains(leaf))) {
        return absl::StrCat("replaced tetrahedron ", t, " resolves to ", leaf,
                            ", which is neither active nor removed without successor");
      }
    }
  }
  return {};
}

// Starts from the tetrahedra present at the last clean and follows their records to the current
// leaves. This catches a chain broken by a later operation, which `check_replacements` would miss
// as it looks only at what has just been deactivated.
std::string StressRun::Impl::check_all_replacements() const {
  for (index_t t = 0; t < nb_at_last_clean_; ++t) {
    const SmallSet<index_t, 10>& leaves = modifier_->updated_tetrahedron(t);
    // While it is active, a tetrahedron must resolve to itself alone.
    if (modifier_->is_tetrahedron_active(t) && !(leaves.size() == 1 && *leaves.begin() == t)) {
      return absl::StrCat("active tetrahedron ", t, " has recorded replacements");
    }
    for (const index_t leaf : leaves) {
      if (leaf >= solid_->nb_polyhedra() ||
          !(modifier_->is_tetrahedron_active(leaf) || retired_.contains(leaf))) {
        return absl::StrCat("tetrahedron ", t, " of the last clean resolves to ", leaf,
                            ", which is neither active nor removed without successor");
      }
    }
  }
  return {};
}

// The walks of the mesh reach the tetrahedra around a vertex or an edge through facets only:
// every active tetrahedron holding a vertex (an edge) of a tetrahedron the operation created,
// reshaped or removed must be reached by the walk around it, or later operations miss part of
// its neighbourhood. The checker above does not
// see a vertex pinched between two cones, or an edge between two wedges; this does.
std::string StressRun::Impl::check_manifold_around(const std::vector<index_t>& touched) const {
  absl::flat_hash_map<index_t, std::vector<index_t>> holding;
  for (const index_t t : touched) {
    for (const index_t v : solid_->polyhedron_vertices(t)) {
      // The bare lookup creates an empty list, which marks the vertex as one to check. A vertex
      // held only by removed tetrahedra keeps its empty list, and the walk around it must then
      // reach nothing.
      holding[v];
    }
  }
  // Goes through the whole mesh rather than the adjacencies, so the lists do not depend on the
  // walks they are compared with.
  for (index_t t = 0; t < solid_->nb_polyhedra(); ++t) {
    if (!modifier_->is_tetrahedron_active(t)) {
      continue;
    }
    for (const index_t v : solid_->polyhedron_vertices(t)) {
      if (const auto it = holding.find(v); it != holding.end()) {
        it->second.push_back(t);
      }
    }
  }
  for (const auto& [vertex, tetrahedra] : holding) {
    const std::size_t reached = solid_->polyhedra_around_vertex(vertex).size();
    if (reached != tetrahedra.size()) {
      return absl::StrCat("the walk around vertex ", vertex, " reaches ", reached, " of the ",
                          tetrahedra.size(), " tetrahedra holding it");
    }
  }
  for (const index_t t : touched) {
    const auto v = solid_->polyhedron_vertices(t);
    for (local_index_t i = 0; i < 4; ++i) {
      for (local_index_t j = i + 1; j < 4; ++j) {
        const std::vector<index_t>& around = holding.at(v[i]);
        // The tetrahedra holding the edge are those around its first end that also hold the
        // second. For an edge that has disappeared the count is zero, and the walk must agree.
        const std::size_t nb_holding =
            std::count_if(around.begin(), around.end(), [&](index_t s) {
              return solid_->vertex_in_polyhedron(s, v[j]).has_value();
            });
        const std::size_t reached = solid_->polyhedra_around_edge({v[i], v[j]}).size();
        if (reached != nb_holding) {
          return absl::StrCat("the walk around edge ", edge_text({v[i], v[j]}), " reaches ",
                              reached, " of the ", nb_holding, " tetrahedra holding it");
        }
      }
    }
  }
  return {};
}

// Rebuilds the expected flags from the active tetrahedra and compares them in both directions: a
// facet must read active exactly when an active tetrahedron has it. Without a facet store there is
// nothing to compare.
std::string StressRun::Impl::check_facet_flags() const {
  if (!solid_->are_facets_enabled()) {
    return {};
  }
  std::vector<char> used(solid_->facets().nb_facets(), 0);
  for (index_t t = 0; t < solid_->nb_polyhedra(); ++t) {
    if (!modifier_->is_tetrahedron_active(t)) {
      continue;
    }
    for (const auto& vertices : solid_->polyhedron_facets_vertices(t)) {
      const std::optional<index_t> facet = solid_->facets().facet_from_vertices(vertices);
      if (!facet) {
        return absl::StrCat("a facet of active tetrahedron ", t, " is not in the facet store");
      }
      used[*facet] = 1;
    }
  }
  for (index_t facet = 0; facet < used.size(); ++facet) {
    if (modifier_->is_facet_active(facet) != static_cast<bool>(used[facet])) {
      return absl::StrCat("facet ", facet, " reads ",
                          used[facet] ? "inactive although an active tetrahedron has it"
                                      : "active although no active tetrahedron has it");
    }
  }
  return {};
}

// The immuable vertices and edges are stored under the indices they had when drawn, so they go
// through `updated_vertex` before being looked up. The stored place must match exactly.
std::string StressRun::Impl::check_constraints(const std::vector<index_t>& created) const {
  for (const auto& [vertex, place] : immuable_vertices_) {
    const std::optional<index_t> current = modifier_->updated_vertex(vertex);
    if (!current) {
      return absl::StrCat("immuable vertex ", vertex, " was removed");
    }
    if (solid_->point(*current) != place) {
      return absl::StrCat("immuable vertex ", vertex, " (now ", *current, ") moved");
    }
  }
  for (const auto& edge : immuable_edges_) {
    const std::optional<index_t> a = modifier_->updated_vertex(edge[0]);
    const std::optional<index_t> b = modifier_->updated_vertex(edge[1]);
    // Both ends surviving is not enough: some tetrahedron must still hold the edge between them.
    if (!a || !b || !solid_->polyhedron_around_edge({*a, *b})) {
      return absl::StrCat("immuable edge ", edge_text(edge), " was removed");
    }
  }
  const auto& constraints = constrained_->constraints();
  // The forbidden elements did not exist when drawn, so only a created or reshaped tetrahedron can
  // bring one in; the others are not visited.
  for (const index_t t : created) {
    const auto v = solid_->polyhedron_vertices(t);
    for (local_index_t i = 0; i < 4; ++i) {
      for (local_index_t j = i + 1; j < 4; ++j) {
        if (constraints.forbidden_edges.is_forbidden(sorted_pair(v[i], v[j]), *modifier_)) {
          return absl::StrCat("tetrahedron ", t, " has the forbidden edge ",
                              edge_text({v[i], v[j]}));
        }
      }
    }
    for (const auto& facet : solid_->polyhedron_facets_vertices(t)) {
      if (constraints.forbidden_facets.is_forbidden(facet, *modifier_)) {
        return absl::StrCat("tetrahedron ", t, " has a forbidden facet");
      }
    }
  }
  return {};
}

std::string StressRun::Impl::clean() {
  // Has to come before the cleaning, because the records, `retired_` and `nb_at_last_clean_` all
  // refer to the old numbering.
  if (std::string message = check_all_replacements(); !message.empty()) {
    return message;
  }
  const index_t nb_polyhedra = solid_->nb_polyhedra();
  const index_t nb_vertices = solid_->nb_vertices();
  // The expected outcome is worked out beforehand: an element is to be kept exactly when an active
  // tetrahedron uses it. Entries of `old_tetrahedra` for inactive tetrahedra stay zero and are not
  // read.
  std::vector<char> kept_tetrahedra(nb_polyhedra, 0);
  std::vector<char> kept_vertices(nb_vertices, 0);
  std::vector<std::array<index_t, 4>> old_tetrahedra(nb_polyhedra);
  std::vector<Point<3>> old_points;
  old_points.reserve(nb_vertices);
  for (index_t v = 0; v < nb_vertices; ++v) {
    old_points.push_back(solid_->point(v));
  }
  const bool edges = solid_->are_edges_enabled();
  const bool facets = solid_->are_facets_enabled();
  // Without a store these vectors are empty, so the loops over edges or facets below do nothing.
  std::vector<char> kept_edges(edges ? solid_->edges().nb_edges() : 0, 0);
  std::vector<char> kept_facets(facets ? solid_->facets().nb_facets() : 0, 0);
  std::vector<std::array<index_t, 2>> old_edges;
  for (index_t e = 0; e < kept_edges.size(); ++e) {
    old_edges.push_back(solid_->edges().edge_vertices(e));
  }
  std::vector<std::array<index_t, 3>> old_facets;
  for (index_t f = 0; f < kept_facets.size(); ++f) {
    old_facets.push_back(sorted_triple(solid_->facets().facet_vertices(f)));
  }
  for (index_t t = 0; t < nb_polyhedra; ++t) {
    if (!modifier_->is_tetrahedron_active(t)) {
      continue;
    }
    kept_tetrahedra[t] = 1;
    const auto v = solid_->polyhedron_vertices(t);
    old_tetrahedra[t] = {v[0], v[1], v[2], v[3]};
    for (local_index_t i = 0; i < 4; ++i) {
      kept_vertices[v[i]] = 1;
      for (local_index_t j = i + 1; j < 4 && edges; ++j) {
        // `value()` throws if the store lacks the edge: with the store enabled, it must know the
        // edges of the active tetrahedra.
        kept_edges[solid_->edges().edge_from_vertices({v[i], v[j]}).value()] = 1;
      }
    }
    for (const auto& facet_vertices : solid_->polyhedron_facets_vertices(t)) {
      if (facets) {
        kept_facets[solid_->facets().facet_from_vertices(facet_vertices).value()] = 1;
      }
    }
  }

  // After this call the old indices have meaning only in the snapshots and as positions in the
  // mappings.
  const CleanMappings mappings = modifier_->clean();

  // The tetrahedron and vertex mappings must be verified first, since the comparisons below use
  // their entries as indices into the compact mesh.
  if (std::string message = check_mapping(mappings.tetrahedra, kept_tetrahedra,
                                          solid_->nb_polyhedra(), "tetrahedron");
      !message.empty()) {
    return absl::StrCat("clean: ", message);
  }
  if (std::string message =
          check_mapping(mappings.vertices, kept_vertices, solid_->nb_vertices(), "vertex");
      !message.empty()) {
    return absl::StrCat("clean: ", message);
  }
  for (index_t v = 0; v < nb_vertices; ++v) {
    if (mappings.vertices[v] != NO_ID && solid_->point(mappings.vertices[v]) != old_points[v]) {
      return absl::StrCat("clean: vertex ", v, " lost its coordinates");
    }
  }
  for (index_t t = 0; t < nb_polyhedra; ++t) {
    if (!kept_tetrahedra[t]) {
      continue;
    }
    const auto now = solid_->polyhedron_vertices(mappings.tetrahedra[t]);
    for (local_index_t i = 0; i < 4; ++i) {
      // Compares corner by corner, so the clean must preserve the local order of the vertices as
      // well as their set.
      if (now[i] != mappings.vertices[old_tetrahedra[t][i]]) {
        return absl::StrCat("clean: tetrahedron ", t, " (now ", mappings.tetrahedra[t],
                            ") does not keep its vertices");
      }
    }
  }
  if (edges) {
    if (std::string message = check_mapping(mappings.edges, kept_edges,
                                            solid_->edges().nb_edges(), "edge");
        !message.empty()) {
      return absl::StrCat("clean: ", message);
    }
    for (index_t e = 0; e < kept_edges.size(); ++e) {
      // The store is expected to list the smaller vertex first, and renumbering can swap the two.
      // If old vertices 4 and 9 become 7 and 3, the edge must read {3, 7}.
      if (kept_edges[e] &&
          solid_->edges().edge_vertices(mappings.edges[e]) !=
              sorted_pair(mappings.vertices[old_edges[e][0]], mappings.vertices[old_edges[e][1]])) {
        return absl::StrCat("clean: edge ", e, " does not keep its vertices");
      }
    }
  }
  if (facets) {
    if (std::string message = check_mapping(mappings.facets, kept_facets,
                                            solid_->facets().nb_facets(), "facet");
        !message.empty()) {
      return absl::StrCat("clean: ", message);
    }
    for (index_t f = 0; f < kept_facets.size(); ++f) {
      if (!kept_facets[f]) {
        continue;
      }
      // The triple was sorted by old indices, and the mapping may change that order, so it is
      // sorted again before the comparison.
      const std::array<index_t, 3> mapped{mappings.vertices[old_facets[f][0]],
                                          mappings.vertices[old_facets[f][1]],
                                          mappings.vertices[old_facets[f][2]]};
      if (sorted_triple(solid_->facets().facet_vertices(mappings.facets[f])) !=
          sorted_triple(mapped)) {
        return absl::StrCat("clean: facet ", f, " does not keep its vertices");
      }
    }
  }
  // No activity filter is passed this time, as a compact mesh should contain active tetrahedra
  // only.
  const std::string report = check_solid_consistency(*solid_);
  if (!report.empty()) {
    return absl::StrCat("clean: the compact mesh is inconsistent:\n", report);
  }
  for (index_t t = 0; t < solid_->nb_polyhedra(); ++t) {
    if (!modifier_->is_tetrahedron_active(t)) {
      return absl::StrCat("clean: tetrahedron ", t, " of the compact mesh reads inactive");
    }
  }
  // Must be saved before `reset_memory` overwrites it with the sum over the compact mesh. The
  // allowed drift is relative: 8e-9 for a volume of 8.
  const double accumulated = volume_;
  reset_memory();
  if (std::abs(volume_ - accumulated) > 1e-9 * std::abs(volume_)) {
    return absl::StrCat("clean: the volume of the compact mesh is ", volume_,
                        ", the operations add up to ", accumulated);
  }
  if (constrained_) {
    // The previous constraints name vertices by their old indices, so a new set is drawn instead
    // of translating them.
    draw_constraints();
  }
  return check_facet_flags();
}

// Takes the present mesh as the new reference. All the memory is replaced together, since keys,
// flags and retired indices are valid for one numbering only.
void StressRun::Impl::reset_memory() {
  const index_t nb = solid_->nb_polyhedra();
  keys_.assign(nb, TetrahedronKey{});
  was_active_.assign(nb, 0);
  volume_ = 0;
  for (index_t t = 0; t < nb; ++t) {
    if (modifier_->is_tetrahedron_active(t)) {
      keys_[t] = key_of(t);
      was_active_[t] = 1;
      volume_ += tetrahedron_volume(solid_->tetrahedron(t));
    }
  }
  retired_.clear();
  nb_at_last_clean_ = nb;
}

// A few percent of the vertices and edges become immuable; forbidden edges join vertices two
// steps apart, forbidden facets a vertex and two of its neighbours that share no facet with it.
// None of the forbidden elements exists yet, so none may ever appear.
void StressRun::Impl::draw_constraints() {
  // The generator depends only on the configured seed and the draw counter, so a replay gets the
  // same constraints on the same mesh. A seed of 1 with the counter at 3 gives 7922; the counter
  // then moves on, giving the next draw another seed.
  std::mt19937 rng{config_.constraint_seed * 7919U + nb_constraint_draws_++};
  TetrahedralSolidConstraintModifier::Constraints constraints;
  constraints.border_constraint = config_.border_rule;
  immuable_vertices_.clear();
  immuable_edges_.clear();
  for (index_t v = 0; v < solid_->nb_vertices(); ++v) {
    if (solid_->is_vertex_isolated(v)) {
      continue;
    }
    // Values 0 to 3 each pick one role and the other 60 pick none, so each role falls to about
    // 1.6% of the vertices.
    const unsigned draw = rng() % 64;
    if (draw == 0) {
      constraints.immuable_vertices.add(v);
      // The place is remembered here too, so that `check_constraints` can detect a move without
      // asking the constrained modifier.
      immuable_vertices_.emplace_back(v, solid_->point(v));
      continue;
    }
    const auto neighbours = solid_->vertices_around_vertex(v);
    if (neighbours.empty()) {
      continue;
    }
    // Drawn even when no role follows. Adding, removing or reordering calls to `rng` shifts all
    // later draws, and recorded sequences would then meet other constraints.
    const index_t neighbour = neighbours[rng() % neighbours.size()];
    if (draw == 1) {
      constraints.immuable_edges.add({v, neighbour});
      immuable_edges_.push_back({v, neighbour});
    } else if (draw == 2) {
      // Takes the first vertex two steps away; if each one found is `v` itself or one of its
      // neighbours, no edge is forbidden.
      for (const index_t far : solid_->vertices_around_vertex(neighbour)) {
        if (far != v && std::find(neighbours.begin(), neighbours.end(), far) == neighbours.end()) {
          constraints.forbidden_edges.add({v, far});
          break;
        }
      }
    } else if (draw == 3) {
      const index_t other = neighbours[rng() % neighbours.size()];
      const std::array<index_t, 3> triple{v, neighbour, other};
      // The same neighbour may be drawn twice, which makes no triangle, and a facet that already
      // exists cannot be forbidden.
      if (other != neighbour && !solid_->polyhedron_facet_from_vertices(triple)) {
        constraints.forbidden_facets.add(triple);
      }
    }
  }
  // Replaces the whole set at once, so nothing from an earlier draw remains.
  constrained_->constraints() = std::move(constraints);
}

StressRun::StressRun(const TetrahedralMeshArrays& mesh, const StressConfig& config)
    : impl_(std::make_unique<Impl>(mesh, config)) {}

// Defined here because destroying the `unique_ptr` needs the complete type `Impl`.
StressRun::~StressRun() = default;

std::string StressRun::apply(const Operation& operation) { return impl_->apply(operation); }

const KindCounts& StressRun::counts() const { return impl_->counts; }

// ---- Replay and shrinking ----

std::optional<Failure> replay(const TetrahedralMeshArrays& mesh, const StressConfig& config,
                              const Sequence& sequence, KindCounts* counts) {
  // Each replay builds its own run, so nothing carries over from one to the next.
  StressRun run{mesh, config};
  std::optional<Failure> failure;
  for (std::size_t step = 0; step < sequence.size() && !failure; ++step) {
    std::string message = run.apply(sequence[step]);
    if (!message.empty()) {
      // `step` is the zero-based position of the failing operation in the sequence.
      failure = Failure{step, sequence[step], std::move(message)};
    }
  }
  // Adds to the caller's counts, so several replays can be summed. The failing operation is
  // included if it was counted before it failed.
  if (counts) {
    counts->add(run.counts());
  }
  return failure;
}

// Removes chunks of operations as long as the failure persists, first large ones, then smaller
// ones. The result is the shortest sequence reached within `max_replays`; a sequence that does not
// fail is returned unchanged.
Sequence shrink(const TetrahedralMeshArrays& mesh, const StressConfig& config, Sequence failing,
                std::size_t max_replays) {
  std::optional<Failure> failure = replay(mesh, config, failing);
  if (!failure) {
    return failing;
  }
  // What follows the failing operation was not run. A failure at step 6 of 100 operations leaves
  // 7.
  failing.resize(failure->step + 1);
  // Only failures of the same operation kind count: deleting operations must not trade the
  // fault for another one.
  const OperationKind kind = failure->operation.kind;
  // The replay above already counts towards the budget.
  std::size_t nb_replays = 1;
  std::size_t chunk = std::max<std::size_t>(1, failing.size() / 2);
  while (nb_replays < max_replays) {
    bool removed = false;
    // With 7 operations and a chunk of 3, and nothing removable, this tries dropping 0 to 2, then
    // 3 to 5, then 6 alone; the `std::min` below keeps that last chunk within the sequence.
    for (std::size_t start = 0; start < failing.size() && nb_replays < max_replays;) {
      Sequence candidate;
      candidate.reserve(failing.size());
      candidate.insert(candidate.end(), failing.begin(), failing.begin() + start);
      candidate.insert(candidate.end(),
                       failing.begin() + std::min(failing.size(), start + chunk), failing.end());
      ++nb_replays;
      const std::optional<Failure> still = replay(mesh, config, candidate);
      if (still && still->operation.kind == kind) {
        // The shorter sequence may fail earlier than before, so its tail is cut again. `start`
        // stays put because the operations after the removed chunk have moved into its place.
        candidate.resize(still->step + 1);
        failing = std::move(candidate);
        removed = true;
      } else {
        start += chunk;
      }
    }
    // Single removals are repeated until a full pass removes nothing, since dropping one operation
    // can make an earlier one superfluous.
    if (chunk == 1 && !removed) {
      break;
    }
    chunk = std::max<std::size_t>(1, chunk / 2);
  }
  return failing;
}

}  // namespace talvo::stress
