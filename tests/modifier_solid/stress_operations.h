// The operations of a stress sequence, as small self-contained records.
//
// An operation does not name mesh indices directly: `element`, `choice` and `shape` are raw
// numbers that the harness interprets against the mesh as it stands when the operation runs
// (the first active tetrahedron at or after `element` modulo the number of tetrahedra, a local
// facet and edge and a ring position drawn from `choice`, barycentric weights drawn from
// `shape`). Deleting operations from a sequence therefore always leaves a sequence that can be
// replayed, which is what shrinking a failing sequence needs, and any byte string decodes into
// one, which is what the fuzzer needs.
//
// A sequence prints as C++ initialisers ({OperationKind::swap_edge, 12, 5, 77}, ...) that paste
// straight into a regression test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace talvo::stress {

enum class OperationKind : std::uint8_t {
  split_tetrahedron,
  split_facet,
  split_edge,
  collapse_edge,
  swap_facet,
  swap_edge,
  remove_double_adjacency,
  remove_triple_adjacency,
  split_collapse_edge,
  split_collapse_facet,
  split_split_collapse,
  move_point,
  insert_in_tetrahedron,
  insert_on_facet,
  insert_on_edge,
  constrained_collapse_edge,
  constrained_swap_edge,
  constrained_swap_facet,
  constrained_split_collapse_edge,
  constrained_split_collapse_facet,
  constrained_split_split_collapse,
  clean,
};

inline constexpr std::size_t NB_OPERATION_KINDS =
    static_cast<std::size_t>(OperationKind::clean) + 1;

const char* operation_name(OperationKind kind);

struct Operation {
  OperationKind kind{OperationKind::clean};
  // Selects the tetrahedron the operation starts from.
  std::uint32_t element{0};
  // Selects local facets, edges, ring positions, second edges.
  std::uint32_t choice{0};
  // Selects the geometry: weights of the new point, how far a vertex moves, snapping.
  std::uint32_t shape{0};

  friend bool operator==(const Operation& a, const Operation& b) {
    return a.kind == b.kind && a.element == b.element && a.choice == b.choice &&
           a.shape == b.shape;
  }
};

using Sequence = std::vector<Operation>;

// Which kinds a generated sequence draws, and how often; a clean is inserted every
// `clean_period` operations on average.
struct SequenceMix {
  std::vector<OperationKind> kinds;
  std::vector<unsigned> weights;
  unsigned clean_period{150};
};

// Every mutating kind except the constrained ones and insert_on_edge (which needs the edge store).
SequenceMix unconstrained_mix();
// unconstrained_mix with the edge-store insertion.
SequenceMix stores_mix();
// The constrained operations, the splits and point moves.
SequenceMix constrained_mix();

Sequence generate_sequence(std::mt19937& rng, const SequenceMix& mix, std::size_t length);

// Decodes bytes as 13-byte records (kind, then element, choice, shape little-endian); a trailing
// partial record is dropped. Kinds outside `mix` map onto it.
Sequence decode_sequence(const std::uint8_t* data, std::size_t size, const SequenceMix& mix);

std::string sequence_to_string(const Sequence& sequence);

}  // namespace talvo::stress
