// A stress run: a real mesh, one modifier, and a sequence of operations applied one at a time,
// each only when the library's own checks allow it, with the mesh invariants checked after every
// operation. Shared by the stress test (fixed seeds, soak mode) and the fuzzer, so it reports
// failures as text and depends on no test framework.
//
// Invariants checked after every applied operation:
// - check_solid_consistency over the active tetrahedra, and around every vertex and edge of the
//   tetrahedra the operation created, reshaped or removed, the walks of the mesh still reach
//   every active tetrahedron holding it (no vertex or edge pinched between two regions);
// - what the operation created is what its prediction (tetrahedra_after_*) said: the multiset of
//   new or reshaped active tetrahedra, compared by the exact coordinates of their corners;
// - the volume does not change (within round-off) unless the operation moves the border;
// - replacement records: a tetrahedron a split replaced resolves to its successors; every
//   tetrahedron present at the last clean resolves, through updated_tetrahedron, to active
//   tetrahedra or to tetrahedra that an operation removed without a successor (swaps, collapses
//   and adjacency removals record none);
// - with the facet store, a stored facet reads active exactly when an active tetrahedron has it;
// - under constraints: immuable vertices keep their place, immuable edges stay, and no created
//   tetrahedron has a forbidden edge or facet; under the `fixed` border rule nothing moves the
//   border (the volume holds for every operation).
// A clean operation checks that the compact mesh passes the checker and that the CleanMappings
// map the kept elements one-to-one onto the new index ranges, keeping their vertices.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "stress_operations.h"
#include "talvo/mesh/mesh_io.h"
#include "talvo/modifier_common/constraint_modifier.h"

namespace talvo::stress {

struct StressConfig {
  // Facet and edge stores enabled before the modifier is built.
  bool stores{false};
  // A constraint modifier with immuable and forbidden elements drawn from `constraint_seed`
  // (drawn again after every clean, which renumbers the vertices they name).
  bool constrained{false};
  BorderConstraint border_rule{BorderConstraint::none};
  unsigned constraint_seed{0};
};

struct KindCounts {
  std::array<std::size_t, NB_OPERATION_KINDS> applied{};
  std::array<std::size_t, NB_OPERATION_KINDS> refused{};

  void add(const KindCounts& other);
  std::size_t total_applied() const;
  // One line per kind that was attempted: "swap_edge: 120 applied, 80 refused".
  std::string to_string() const;
};

class StressRun {
 public:
  StressRun(const TetrahedralMeshArrays& mesh, const StressConfig& config);
  ~StressRun();
  StressRun(const StressRun&) = delete;
  StressRun& operator=(const StressRun&) = delete;

  // Applies the operation when the checks allow it, then checks the invariants. Empty when all
  // is well, otherwise what went wrong. After a failure the run must not be used further.
  std::string apply(const Operation& operation);

  const KindCounts& counts() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

struct Failure {
  std::size_t step{0};
  Operation operation;
  std::string message;
};

// Replays the sequence on a fresh run; the first failure, if any. Adds the run's counts to
// `counts` when given.
std::optional<Failure> replay(const TetrahedralMeshArrays& mesh, const StressConfig& config,
                              const Sequence& sequence, KindCounts* counts = nullptr);

// A shorter sequence that still fails on an operation of the same kind, found by deleting
// operations (chunks first, then single operations) as long as the replay keeps failing so.
// Returns `failing` itself when it does not fail. Stops after `max_replays` replays.
Sequence shrink(const TetrahedralMeshArrays& mesh, const StressConfig& config, Sequence failing,
                std::size_t max_replays = 2000);

}  // namespace talvo::stress
