// A guard for storage changes: seeded random sequences of splits, swaps, collapses,
// split-collapses and cleans on real meshes, with the stores off and on, hashed (every record an
// operation returns, the replacement lookups, the clean mappings, and the whole mesh state:
// points, polyhedron vertices, adjacency with the neighbours' facets, vertex associations, store
// contents, attributes) and compared with recorded hashes (last re-recorded when swaps began to
// copy polyhedron attributes onto their new tetrahedra, a change of behaviour). A
// change of layout must leave every observable index and order as it was; a mismatch names the
// sequence, and the new hash for re-recording when a change of behaviour is intended.
#include <absl/strings/str_cat.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <vector>

#include "modifier_test_fixtures.h"
#include "talvo/basic/uuid.h"
#include "talvo/modifier_solid/one_ring.h"
#include "talvo/modifier_solid/validity.h"

namespace talvo {
namespace {

// FNV-1a over 64-bit words.
class StateHash {
 public:
  // Takes the word's bytes from the lowest up by shifting, so the result does not depend on the
  // machine's byte order: 0x0102 feeds 0x02, 0x01, then six zero bytes. The other overloads all
  // end here. Callers write std::uint64_t{...} because an integer of another type would be
  // ambiguous between this overload and the double one.
  void add(std::uint64_t word) {
    for (int byte = 0; byte < 8; ++byte) {
      value_ ^= (word >> (8 * byte)) & 0xffu;
      value_ *= 0x100000001b3ull;
    }
  }
  // Hashes the bit pattern, not the numeric value: a coordinate that differs in its last bit
  // changes the hash, and so does -0.0 in place of 0.0.
  void add(double number) {
    std::uint64_t bits;
    std::memcpy(&bits, &number, sizeof bits);
    add(bits);
  }
  void add(const Point<3>& point) {
    for (int axis = 0; axis < 3; ++axis) add(point.value(axis));
  }
  void add(const PolyhedronFacet& facet) {
    add(std::uint64_t{facet.polyhedron_id});
    add(std::uint64_t{facet.facet_id});
  }
  template <typename Range>
  void add_all(const Range& range) {
    // The length goes in first so that neighbouring ranges cannot blend: {1, 2} then {3} feeds 2,
    // 1, 2, 1, 3, while {1} then {2, 3} feeds 1, 1, 2, 2, 3.
    add(std::uint64_t{static_cast<std::uint64_t>(range.size())});
    for (const auto& element : range) add_element(element);
  }
  std::uint64_t value() const { return value_; }

 private:
  void add_element(index_t index) { add(std::uint64_t{index}); }
  void add_element(const Mapping<index_t>& mapping) {
    add(std::uint64_t{mapping.new_element});
    add(std::uint64_t{mapping.old_element});
  }
  // Goes back through add_all, so the old elements of each mapping carry their own length and
  // their order counts.
  void add_element(const MultiMapping<index_t>& mapping) {
    add(std::uint64_t{mapping.new_element});
    add_all(mapping.old_elements);
  }
  void add_element(const PolyhedronFacet& facet) { add(facet); }
  void add_element(const PolyhedronVertex& vertex) {
    add(std::uint64_t{vertex.polyhedron_id});
    add(std::uint64_t{vertex.vertex_id});
  }
  void add_element(const std::pair<PolyhedronFacet, PolyhedronFacet>& pair) {
    add(pair.first);
    add(pair.second);
  }

  // Running state, starting from the usual 64-bit FNV-1a basis. Changing it, or the multiplier in
  // add, changes every recorded hash.
  std::uint64_t value_{0xcbf29ce484222325ull};
};

// In this and the other hash_record overloads the order of the calls is part of the recorded
// value: moving or adding a field means re-recording, even when the modifier behaves the same.
void hash_record(StateHash& hash, const SplitInfo& info) {
  hash.add(std::uint64_t{info.vertex});
  hash.add_all(info.tetrahedra);
  hash.add_all(info.facets);
  hash.add_all(info.edges);
}

void hash_record(StateHash& hash, const SplitEdgeInfo& info) {
  hash.add(std::uint64_t{info.vertex});
  hash.add_all(info.edge_vertices);
  // Looping over pointers avoids copying the mappings; the braced list compiles only while all of
  // them have the same type.
  for (const auto* mappings :
       {&info.first_tetrahedra, &info.first_facets, &info.first_edges, &info.second_tetrahedra,
        &info.second_facets, &info.second_edges, &info.middle_facets, &info.middle_edges}) {
    hash.add_all(*mappings);
  }
}

void hash_record(StateHash& hash, const SwapFacetInfo& info) {
  hash.add_all(info.removed_tetrahedra);
  hash.add_all(info.new_tetrahedra);
  hash.add_all(info.facet_pairs);
  hash.add_all(info.new_facets);
  hash.add(info.facet);
  hash.add(info.adjacent_facet);
  hash.add_all(info.apexes);
  hash.add_all(info.facet_vertices);
}

void hash_record(StateHash& hash, const SwapEdgeInfo& info) {
  hash.add_all(info.removed_tetrahedra);
  hash.add_all(info.new_tetrahedra);
  hash.add_all(info.facet_pairs);
  hash.add_all(info.new_facets);
  hash.add_all(info.removed_polyhedron_vertices);
  hash.add_all(info.edge_vertices);
}

void hash_record(StateHash& hash, const CollapseEdgeInfo& info) {
  // Written out by hand because add_element is private; the words follow the order it uses for a
  // MultiMapping, new element first, then the old ones with their length.
  hash.add(std::uint64_t{info.vertex.new_element});
  hash.add_all(info.vertex.old_elements);
  hash.add_all(info.removed_tetrahedra);
  hash.add_all(info.modified_tetrahedra);
  hash.add_all(info.facets);
  hash.add_all(info.edges);
}

void hash_record(StateHash& hash, const SplitCollapseInfo& info) {
  hash.add(std::uint64_t{info.vertex});
  hash.add(std::uint64_t{info.apex});
  hash.add_all(info.removed_tetrahedra);
  hash.add_all(info.modified_tetrahedra);
}

void hash_record(StateHash& hash, const CleanMappings& mappings) {
  hash.add_all(mappings.tetrahedra);
  hash.add_all(mappings.vertices);
  hash.add_all(mappings.edges);
  hash.add_all(mappings.facets);
}

// What the replacement records answer for every element (before a clean invalidates them).
void hash_replacements(StateHash& hash, const TetrahedralSolidModifier& modifier) {
  const TetrahedralSolid<3>& solid = modifier.solid();
  // Runs over every index, inactive tetrahedra included, since those are the ones whose
  // replacements matter.
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    hash.add_all(modifier.updated_tetrahedron(t));
  }
  for (index_t v = 0; v < solid.nb_vertices(); ++v) {
    // NO_ID - 1 stands for an empty answer, which keeps it distinct from an answer that holds
    // NO_ID itself.
    hash.add(std::uint64_t{modifier.updated_vertex(v).value_or(NO_ID - 1)});
  }
  for (index_t e = 0; e < solid.edges().nb_edges(); ++e) {
    hash.add_all(modifier.updated_edge(e));
  }
  for (index_t f = 0; f < solid.facets().nb_facets(); ++f) {
    hash.add_all(modifier.updated_facet(f));
    hash.add(std::uint64_t{modifier.is_facet_active(f)});
  }
}

void hash_mesh(StateHash& hash, const TetrahedralSolidModifier& modifier, const uuid& label) {
  const TetrahedralSolid<3>& solid = modifier.solid();
  hash.add(std::uint64_t{solid.nb_vertices()});
  for (index_t v = 0; v < solid.nb_vertices(); ++v) {
    hash.add(solid.point(v));
    const auto association = solid.polyhedron_around_vertex(v);
    // A vertex without an association still adds two words, NO_ID and NO_LID, so each vertex
    // contributes the same number of words.
    hash.add(std::uint64_t{association ? association->polyhedron_id : NO_ID});
    hash.add(std::uint64_t{association ? association->vertex_id : NO_LID});
  }
  hash.add(std::uint64_t{solid.nb_polyhedra()});
  // The attribute has to exist already under this label; run_sequence creates it before the first
  // call.
  const auto& labels = *solid.polyhedron_attribute_manager().find_attribute<index_t>(label);
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    // Inactive tetrahedra are hashed too, together with their activity flag, so what an operation
    // leaves behind in a replaced slot is also held fixed.
    hash.add_all(solid.polyhedron_vertices(t));
    hash.add(std::uint64_t{modifier.is_tetrahedron_active(t)});
    hash.add(std::uint64_t{labels.value(t)});
    for (local_index_t f = 0; f < 4; ++f) {
      // The neighbour's index and the neighbour's facet come from two separate queries; hashing
      // both pins each of them, and a missing neighbour becomes NO_ID or the NO_ID, NO_LID pair.
      hash.add(std::uint64_t{solid.polyhedron_adjacent({t, f}).value_or(NO_ID)});
      const auto adjacent = solid.polyhedron_adjacent_facet({t, f});
      hash.add(adjacent.value_or(PolyhedronFacet{NO_ID, NO_LID}));
    }
  }
  hash.add(std::uint64_t{solid.facets().nb_facets()});
  for (index_t f = 0; f < solid.facets().nb_facets(); ++f) {
    hash.add_all(solid.facets().facet_vertices(f));
  }
  hash.add(std::uint64_t{solid.edges().nb_edges()});
  for (index_t e = 0; e < solid.edges().nb_edges(); ++e) {
    hash.add_all(solid.edges().edge_vertices(e));
  }
  for (const std::string& name : solid.polyhedron_attribute_manager().attribute_names()) {
    // The cast makes the value independent of whether char is signed on the platform, and a signed
    // char in the braces would be a narrowing error.
    for (const char c : name) hash.add(std::uint64_t{static_cast<unsigned char>(c)});
  }
}

struct HashCase {
  const char* mesh;
  bool stores;
  unsigned seed;
  std::uint64_t expected;

  // GoogleTest finds this by argument-dependent lookup and uses it to describe the parameter in
  // its messages.
  friend void PrintTo(const HashCase& c, std::ostream* os) {
    *os << c.mesh << (c.stores ? " with stores" : " without stores") << ", seed " << c.seed;
  }
};

class RecordedStateHash : public ::testing::TestWithParam<HashCase> {};

// Weights strictly inside (0, 1), summing to 1.
template <std::size_t N>
Point<3> inner_point(const TetrahedralSolid<3>& solid, const std::array<index_t, N>& vertices,
                     std::mt19937& rng) {
  // The lower bound of 0.1 keeps the point away from the vertices, edges and facets of its
  // element: with four vertices the smallest possible weight is 0.1 / 3.1, about 0.03.
  std::uniform_real_distribution<double> draw{0.1, 1.0};
  std::array<double, N> weights{};
  double sum = 0;
  for (double& w : weights) sum += (w = draw(rng));
  Point<3> point;
  // Dividing by the sum normalises the weights: draws of 0.2 and 0.6 on an edge become 0.25 and
  // 0.75.
  for (std::size_t i = 0; i < N; ++i) point += solid.point(vertices[i]) * (weights[i] / sum);
  return point;
}

struct SequenceResult {
  std::uint64_t hash;
  // Operations carried out per kind (the last kind: cleans).
  std::array<int, 8> performed{};
};

// Builds a fresh mesh and modifier for the case, then draws one operation per step from a single
// generator. Each draw shifts all later ones, so adding, removing or reordering a draw changes the
// rest of the sequence and its hash.
SequenceResult run_sequence(const HashCase& c) {
  test::SolidWithBuilder mesh;
  test::load_test_solid(c.mesh, mesh.solid);
  if (c.stores) {
    mesh.solid.enable_facets();
    mesh.solid.enable_edges();
  }
  // A user attribute that follows the tetrahedra through cleans (assigned on creation).
  const uuid label;
  mesh.solid.polyhedron_attribute_manager().create_attribute<index_t>(
      label, "label", NO_ID, AttributeProperties{true, false});
  {
    auto attribute = mesh.solid.polyhedron_attribute_manager().find_attribute<index_t>(label);
    // Every starting tetrahedron gets a distinct label, its own index, so a value that lands on
    // the wrong tetrahedron after a clean shows up in the hash.
    for (index_t t = 0; t < mesh.solid.nb_polyhedra(); ++t) attribute->set_value(t, t);
  }
  StateHash hash;
  std::array<int, 8> performed{};
  TetrahedralSolidModifier modifier{mesh.solid, mesh.builder};
  // A live view of the mesh the modifier changes, so the counts and points read in the loop are
  // the current ones.
  const TetrahedralSolid<3>& solid = mesh.solid;
  std::mt19937 rng{c.seed};
  constexpr int NB_STEPS = 400;
  for (int step = 0; step < NB_STEPS; ++step) {
    // The range follows the mesh as it grows and as cleans shrink it. It needs at least one
    // tetrahedron, otherwise the upper bound would wrap around.
    const index_t t = std::uniform_int_distribution<index_t>{0, solid.nb_polyhedra() - 1}(rng);
    const local_index_t f = static_cast<local_index_t>(rng() % 4);
    const local_index_t e = static_cast<local_index_t>(rng() % 3);
    const unsigned kind = rng() % 8;
    // Hashed before the activity test, so a step that is skipped still leaves its kind in the
    // hash.
    hash.add(std::uint64_t{kind});
    if (!modifier.is_tetrahedron_active(t)) continue;
    const PolyhedronFacet facet{t, f};
    const PolyhedronFacetEdge edge{facet, e};
    // Taken after the kind was hashed, so a later difference means that an operation added its
    // record. Taken earlier, it would count refused operations as performed.
    const std::uint64_t before = hash.value();
    switch (kind) {
      case 0: {
        const auto v = solid.polyhedron_vertices(t);
        hash_record(
            hash, modifier.split_tetrahedron(
                      t, inner_point(solid, std::array<index_t, 4>{v[0], v[1], v[2], v[3]}, rng)));
        break;
      }
      case 1: {
        const auto v = solid.polyhedron_facet_vertices(facet);
        hash_record(hash,
                    modifier.split_facet(
                        facet, inner_point(solid, std::array<index_t, 3>{v[0], v[1], v[2]}, rng)));
        break;
      }
      case 2:
        hash_record(hash,
                    modifier.split_edge(
                        edge, inner_point(solid, solid.polyhedron_facet_edge_vertices(edge), rng)));
        break;
      case 3:
        // A refused swap adds nothing to the hash and so is not counted at the end of the step.
        if (is_swap_facet_valid(solid, facet)) hash_record(hash, modifier.swap_facet(facet));
        break;
      case 4: {
        const auto around = solid.polyhedra_around_edge(edge);
        const auto ring =
            internal::one_ring_vertices(solid, solid.polyhedron_facet_edge_vertices(edge), around);
        // Leaving here also keeps the modulo below from dividing by zero; no random number is
        // drawn in that case.
        if (ring.vertices.empty()) break;
        const index_t apex = ring.vertices[rng() % ring.vertices.size()];
        if (is_swap_edge_valid(solid, edge, apex))
          hash_record(hash, modifier.swap_edge(edge, apex));
        break;
      }
      case 5: {
        const auto ends = solid.polyhedron_facet_edge_vertices(edge);
        const Point<3> middle = (solid.point(ends[0]) + solid.point(ends[1])) / 2.0;
        // Both ends must be off the border, because moving them to the middle would otherwise
        // reshape it. These tests come first and spare the validity check when they fail.
        if (!solid.is_vertex_on_border(ends[0]) && !solid.is_vertex_on_border(ends[1]) &&
            is_collapse_edge_valid(solid, edge, middle)) {
          hash_record(hash, modifier.collapse_edge(edge, middle));
        }
        break;
      }
      case 6:
        if (is_split_collapse_facet_valid(solid, facet)) {
          hash_record(hash, modifier.split_collapse_facet(facet));
        }
        break;
      default:
        // A clean now and then, with the replacement records and the mesh hashed before it.
        if (rng() % 8 == 0) {
          hash_replacements(hash, modifier);
          hash_mesh(hash, modifier, label);
          hash_record(hash, modifier.clean());
        }
        break;
    }
    // The comparison adds 1 when the step hashed a record and 0 when it was refused.
    performed[kind] += hash.value() != before;
  }
  hash_replacements(hash, modifier);
  // The mesh is hashed on both sides of the last clean: first with its inactive tetrahedra, then
  // compacted and renumbered, with the labels carried over.
  hash_mesh(hash, modifier, label);
  hash_record(hash, modifier.clean());
  hash_mesh(hash, modifier, label);
  // A hash shows only that nothing changed, not that the mesh is right, so the final state also
  // goes through the consistency check.
  test::expect_consistent(solid, [&](index_t t) { return modifier.is_tetrahedron_active(t); });
  return {hash.value(), performed};
}

TEST_P(RecordedStateHash, MatchesTheRecordedHash) {
  const HashCase& c = GetParam();
  const SequenceResult result = run_sequence(c);
  EXPECT_EQ(result.hash, c.expected) << "new hash: 0x" << std::hex << result.hash << "ull";
  // A sequence that stops operating would guard nothing.
  for (std::size_t kind = 0; kind < result.performed.size(); ++kind) {
    // Kinds are numbered as in the switch of run_sequence. The clean after the loop is not
    // counted, so kind 7 needs one inside it.
    EXPECT_GT(result.performed[kind], 0) << "operation kind " << kind << " never ran";
  }
}

// The first two meshes run the same seed with the stores off and on, each with its own hash. A new
// case needs a seed whose 400 steps carry out every kind at least once.
INSTANTIATE_TEST_SUITE_P(RealMeshes, RecordedStateHash,
                         ::testing::Values(HashCase{"cube_1e3", false, 11, 0x4b39d272aba72eefull},
                                           HashCase{"cube_1e3", true, 11, 0x50b8e9aa963fea78ull},
                                           HashCase{"lshape_1e3", false, 23, 0x686b0dc527f1ce7full},
                                           HashCase{"lshape_1e3", true, 23, 0x333c0d46fc292edull},
                                           HashCase{"cube_1e4", true, 37, 0x94d8cb7406ae837bull}));

}  // namespace
}  // namespace talvo
