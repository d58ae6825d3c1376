// The inside of a StressRun: the mesh and its modifiers, what the invariants remember between
// two operations, and how each operation kind is turned into a checked attempt.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "stress_harness.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/geometry/point.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"
#include "talvo/modifier_solid/tetrahedral_solid_constraint_modifier.h"
#include "talvo/modifier_solid/tetrahedral_solid_epsilon_modifier.h"

namespace talvo::stress {

// A tetrahedron by the exact coordinates of its corners, sorted: equal keys mean the same
// geometry whatever the vertex indices and their order.
using TetrahedronKey = std::array<double, 12>;
TetrahedronKey tetrahedron_key(const Tetrahedron& tetrahedron);

// What the run does for one operation once the checks have allowed it.
struct Attempt {
  // Performs the operation; returns a message when its result record is wrong.
  std::function<std::string()> apply;
  // The new or reshaped tetrahedra the prediction announces, without those whose geometry does
  // not change (a collapse onto a vertex's own position reshapes nothing there).
  std::vector<TetrahedronKey> expected_created;
  // False when the operation moves the border (a border vertex moves, a border element is
  // split off its plane), which changes the volume.
  bool volume_holds{true};
  // True for the pure splits: every tetrahedron they replace must have successors.
  bool records_replacements{false};
  // The elements involved, for failure messages.
  std::string description;
};

// Barycentric weights and other numbers drawn from an operation's `shape`.
class ShapeDraw {
 public:
  explicit ShapeDraw(std::uint32_t shape) : state_(shape * 0x9E3779B97F4A7C15ULL + 1) {}
  // Uniform in [low, high).
  double uniform(double low, double high);
  std::uint32_t bits();

 private:
  std::uint64_t state_;
};

class StressRun::Impl {
 public:
  Impl(const TetrahedralMeshArrays& mesh, const StressConfig& config);

  std::string apply(const Operation& operation);

  KindCounts counts;

 private:
  // ---- Attempts (stress_attempts.cpp): empty when the checks refuse. ----
  std::optional<Attempt> attempt(const Operation& operation);
  std::optional<Attempt> split_tetrahedron(index_t tetrahedron, const Operation& operation);
  std::optional<Attempt> split_facet(const PolyhedronFacet& facet, const Operation& operation);
  std::optional<Attempt> split_edge(const PolyhedronFacetEdge& edge, const Operation& operation);
  std::optional<Attempt> collapse_edge(const PolyhedronFacetEdge& edge, const Operation& operation);
  std::optional<Attempt> swap_facet(const PolyhedronFacet& facet);
  std::optional<Attempt> swap_edge(const PolyhedronFacetEdge& edge, const Operation& operation);
  std::optional<Attempt> remove_double_adjacency(const PolyhedronFacetEdge& edge);
  std::optional<Attempt> remove_triple_adjacency(const PolyhedronVertex& vertex);
  std::optional<Attempt> split_collapse_edge(const PolyhedronFacetEdge& edge,
                                             const Operation& operation);
  std::optional<Attempt> split_collapse_facet(const PolyhedronFacet& facet,
                                              const Operation& operation);
  std::optional<Attempt> split_split_collapse(index_t tetrahedron, const Operation& operation);
  std::optional<Attempt> move_point(index_t tetrahedron, const Operation& operation);
  std::optional<Attempt> insert_in_tetrahedron(index_t tetrahedron, const Operation& operation);
  std::optional<Attempt> insert_on_facet(const PolyhedronFacet& facet, const Operation& operation);
  std::optional<Attempt> insert_on_edge(const PolyhedronFacetEdge& edge,
                                        const Operation& operation);
  std::optional<Attempt> constrained_collapse_edge(const PolyhedronFacetEdge& edge);
  std::optional<Attempt> constrained_swap_edge(const PolyhedronFacetEdge& edge,
                                               const Operation& operation);
  std::optional<Attempt> constrained_swap_facet(const PolyhedronFacet& facet);
  std::optional<Attempt> constrained_split_collapse_edge(const PolyhedronFacetEdge& edge,
                                                         const Operation& operation);
  std::optional<Attempt> constrained_split_collapse_facet(const PolyhedronFacet& facet,
                                                          const Operation& operation);
  std::optional<Attempt> constrained_split_split_collapse(index_t tetrahedron,
                                                          const Operation& operation);

  bool is_allowed_in_this_run(OperationKind kind) const;
  // The first active tetrahedron at or after `element` modulo the number of tetrahedra.
  std::optional<index_t> pick_tetrahedron(std::uint32_t element) const;
  // A point for a split of the element with these vertices: inside it, just beyond snapping
  // distance of one of its vertices (when `slivers`), or within snapping distance of one (when
  // `snapping`, for the snapping insertions).
  Point<3> split_point(absl::Span<const index_t> vertices, std::uint32_t shape, bool snapping,
                       bool slivers = true) const;
  bool moves_border_vertex(index_t vertex, const Point<3>& target) const;
  bool is_inner_edge(const std::array<index_t, 2>& edge, index_t tetrahedron) const;
  bool is_constraint_immuable_edge(const std::array<index_t, 2>& edge) const;
  std::string edge_text(const std::array<index_t, 2>& edge) const;

  // ---- Invariants (stress_harness.cpp) ----
  struct GeometryChange {
    // Keys and indices of the active tetrahedra that are new or reshaped.
    std::vector<TetrahedronKey> created;
    std::vector<index_t> created_indices;
    // Those and the tetrahedra that went or were reshaped: around their vertices the walks
    // must still reach every tetrahedron.
    std::vector<index_t> touched;
    double volume_delta{0};
    double volume_involved{0};
    // The scale of the round-off of those volumes (see volume_roundoff_scale).
    double volume_roundoff{0};
  };
  std::string collect_change(index_t nb_before, GeometryChange& change);
  std::string check_after(const Attempt& attempt, index_t nb_before);
  std::string check_prediction(std::vector<TetrahedronKey> expected,
                               std::vector<TetrahedronKey> created) const;
  std::string check_replacements(const Attempt& attempt, index_t nb_before);
  std::string check_all_replacements() const;
  std::string check_constraints(const std::vector<index_t>& created) const;
  std::string check_manifold_around(const std::vector<index_t>& touched) const;
  std::string check_facet_flags() const;
  std::string clean();
  // Rebuilds what the invariants remember from the mesh as it stands.
  void reset_memory();
  void draw_constraints();

  TetrahedronKey key_of(index_t tetrahedron) const;

  StressConfig config_;
  std::unique_ptr<TetrahedralSolid<3>> solid_;
  std::unique_ptr<TetrahedralSolidBuilder<3>> builder_;
  std::unique_ptr<TetrahedralSolidEpsilonModifier> modifier_;
  std::unique_ptr<TetrahedralSolidConstraintModifier> constrained_;

  // Per tetrahedron index, as the last check saw it.
  std::vector<TetrahedronKey> keys_;
  std::vector<char> was_active_;
  // Tetrahedra removed since the last clean by an operation that records no successor.
  absl::flat_hash_set<index_t> retired_;
  index_t nb_at_last_clean_{0};
  double volume_{0};
  double volume_at_last_clean_{0};
  std::size_t nb_applied_{0};

  // Under constraints: the immuable vertices (indices at the last clean) and their places, and
  // the immuable edges.
  std::vector<std::pair<index_t, Point<3>>> immuable_vertices_;
  std::vector<std::array<index_t, 2>> immuable_edges_;
  unsigned nb_constraint_draws_{0};
};

}  // namespace talvo::stress
