/*
 * Turns random draws or raw bytes into lists of operation records, and prints such a list as C++
 * source. Both producers take their kinds from a SequenceMix: generate_sequence draws them by
 * weight, while decode_sequence reduces a byte modulo the number of kinds and ignores the weights.
 * Neither looks at a mesh, so the numbers stay raw until the harness interprets them. The only
 * state carried from call to call is the caller's random engine.
 */
#include "stress_operations.h"

#include <absl/strings/str_cat.h>

namespace talvo::stress {

// The text must match the enumerator letter for letter, since sequence_to_string puts it after
// "OperationKind::" to form source that has to compile. The last return serves a value outside the
// enumerators.
const char* operation_name(OperationKind kind) {
  switch (kind) {
    case OperationKind::split_tetrahedron:
      return "split_tetrahedron";
    case OperationKind::split_facet:
      return "split_facet";
    case OperationKind::split_edge:
      return "split_edge";
    case OperationKind::collapse_edge:
      return "collapse_edge";
    case OperationKind::swap_facet:
      return "swap_facet";
    case OperationKind::swap_edge:
      return "swap_edge";
    case OperationKind::remove_double_adjacency:
      return "remove_double_adjacency";
    case OperationKind::remove_triple_adjacency:
      return "remove_triple_adjacency";
    case OperationKind::split_collapse_edge:
      return "split_collapse_edge";
    case OperationKind::split_collapse_facet:
      return "split_collapse_facet";
    case OperationKind::split_split_collapse:
      return "split_split_collapse";
    case OperationKind::move_point:
      return "move_point";
    case OperationKind::insert_in_tetrahedron:
      return "insert_in_tetrahedron";
    case OperationKind::insert_on_facet:
      return "insert_on_facet";
    case OperationKind::insert_on_edge:
      return "insert_on_edge";
    case OperationKind::constrained_collapse_edge:
      return "constrained_collapse_edge";
    case OperationKind::constrained_swap_edge:
      return "constrained_swap_edge";
    case OperationKind::constrained_swap_facet:
      return "constrained_swap_facet";
    case OperationKind::constrained_split_collapse_edge:
      return "constrained_split_collapse_edge";
    case OperationKind::constrained_split_collapse_facet:
      return "constrained_split_collapse_facet";
    case OperationKind::constrained_split_split_collapse:
      return "constrained_split_split_collapse";
    case OperationKind::clean:
      return "clean";
  }
  return "unknown";
}

namespace {

using K = OperationKind;

// Splits are cheap and grow the mesh; the operations that shrink or reshape it get more weight
// so that the mesh stays near its starting size and most attempts meet a varied neighbourhood.
SequenceMix mix_of(std::vector<std::pair<OperationKind, unsigned>> entries) {
  // Taking pairs keeps both lists the same length: generate_sequence uses a position drawn from
  // the weights as an index into the kinds.
  SequenceMix mix;
  for (const auto& [kind, weight] : entries) {
    mix.kinds.push_back(kind);
    mix.weights.push_back(weight);
  }
  return mix;
}

}  // namespace

// The weights add up to 57, so collapse_edge makes up about 14% of the draws that are not cleans
// (8 / 57).
SequenceMix unconstrained_mix() {
  return mix_of({{K::split_tetrahedron, 3},
                 {K::split_facet, 3},
                 {K::split_edge, 3},
                 {K::collapse_edge, 8},
                 {K::swap_facet, 6},
                 {K::swap_edge, 6},
                 {K::remove_double_adjacency, 1},
                 {K::remove_triple_adjacency, 1},
                 {K::split_collapse_edge, 6},
                 {K::split_collapse_facet, 5},
                 {K::split_split_collapse, 5},
                 {K::move_point, 6},
                 {K::insert_in_tetrahedron, 2},
                 {K::insert_on_facet, 2}});
}

SequenceMix stores_mix() {
  SequenceMix mix = unconstrained_mix();
  // The extra entry also changes how bytes decode: byte 40 picks entry 12 of the 14 unconstrained
  // kinds, but entry 10 of these 15.
  mix.kinds.push_back(K::insert_on_edge);
  mix.weights.push_back(2);
  return mix;
}

SequenceMix constrained_mix() {
  return mix_of({{K::split_tetrahedron, 2},
                 {K::split_facet, 2},
                 {K::split_edge, 2},
                 {K::move_point, 4},
                 {K::constrained_collapse_edge, 8},
                 {K::constrained_swap_edge, 6},
                 {K::constrained_swap_facet, 6},
                 {K::constrained_split_collapse_edge, 6},
                 {K::constrained_split_collapse_facet, 5},
                 {K::constrained_split_split_collapse, 4}});
}

Sequence generate_sequence(std::mt19937& rng, const SequenceMix& mix, std::size_t length) {
  std::discrete_distribution<std::size_t> kind_of(mix.weights.begin(), mix.weights.end());
  std::uniform_int_distribution<std::uint32_t> number;
  Sequence sequence;
  sequence.reserve(length);
  while (sequence.size() < length) {
    Operation operation;
    // A clean skips the weighted draw and so shifts what the engine gives afterwards. Changing
    // clean_period, a weight or the order of the kinds therefore gives another sequence for the
    // same seed.
    operation.kind = rng() % mix.clean_period == 0 ? K::clean : mix.kinds[kind_of(rng)];
    operation.element = number(rng);
    operation.choice = number(rng);
    operation.shape = number(rng);
    sequence.push_back(operation);
  }
  return sequence;
}

Sequence decode_sequence(const std::uint8_t* data, std::size_t size, const SequenceMix& mix) {
  constexpr std::size_t RECORD = 13;
  const auto word = [data](std::size_t at) {
    // Each byte is widened before its shift, because a promoted byte of 128 or more shifted by 24
    // does not fit a signed int. Bytes 1, 2, 0, 0 give 513.
    return static_cast<std::uint32_t>(data[at]) | static_cast<std::uint32_t>(data[at + 1]) << 8 |
           static_cast<std::uint32_t>(data[at + 2]) << 16 |
           static_cast<std::uint32_t>(data[at + 3]) << 24;
  };
  Sequence sequence;
  // With 30 bytes, records start at 0 and 13; one at 26 would need 39 bytes, so the last 4 are
  // left out.
  for (std::size_t at = 0; at + RECORD <= size; at += RECORD) {
    Operation operation;
    // One byte value in 32 asks for a clean, so that inputs reach the clean invariants too.
    const std::uint8_t kind = data[at];
    // The mix must hold at least one kind, or the modulo divides by zero. Bytes 31, 63, 95 and so
    // on up to 255 become cleans whatever the mix holds.
    operation.kind = kind % 32 == 31 ? K::clean : mix.kinds[kind % mix.kinds.size()];
    operation.element = word(at + 1);
    operation.choice = word(at + 5);
    operation.shape = word(at + 9);
    sequence.push_back(operation);
  }
  return sequence;
}

std::string sequence_to_string(const Sequence& sequence) {
  std::string text;
  for (const Operation& operation : sequence) {
    absl::StrAppend(&text, "    {OperationKind::", operation_name(operation.kind), ", ",
                    operation.element, "u, ", operation.choice, "u, ", operation.shape, "u},\n");
  }
  return text;
}

}  // namespace talvo::stress
