// Randomised sequences of facet swaps, edge swaps, edge collapses and point moves on real
// meshes, each applied only where its validity check allows it, with fixed seeds.
//
// Every operation is kept inside the solid (inner facets, inner edges, collapses and moves of
// vertices off the border), so besides the checker two invariants hold over the whole
// sequence: the volume and the set of border facets do not change. The same seed twice gives
// the same mesh (checked on the small mesh).
#include <array>
#include <random>
#include <string>
#include <vector>

#include <absl/strings/str_cat.h>

#include <gtest/gtest.h>

#include "modifier_test_fixtures.h"
#include "swap_and_collapse_test_support.h"
#include "talvo/modifier_solid/one_ring.h"
#include "talvo/modifier_solid/validity.h"

namespace talvo {
namespace {

// Each case loads a mesh, measures its volume and border facets, runs a random sequence and
// measures again. OperationSequence draws a tetrahedron and a facet, edge or vertex of it, asks
// the validity check and only then calls the modifier. The modifier edits the solid that the
// sequence reads, so an attempt works on the result of those before it. Counts carries the number
// of applied operations back to the test.
struct SequenceCase {
  const char* mesh;
  bool stores;
  unsigned seed;
  // Runs the sequence a second time and compares the meshes.
  bool twice;
};

// Applied operations only: an attempt that a check rejects, or that draws an inactive tetrahedron,
// adds nothing.
struct Counts {
  int swap_facet{0};
  int swap_edge{0};
  int collapse{0};
  int move{0};
};

// Keeps references, so the modifier and its solid must outlive it. All draws come from rng_, so
// the mesh, the seed and the number of attempts fix the sequence.
class OperationSequence {
 public:
  OperationSequence(TetrahedralSolidModifier& modifier, unsigned seed)
      : modifier_(modifier), solid_(modifier.solid()), rng_(seed) {}

  Counts run(int nb_attempts) {
    Counts counts;
    for (int attempt = 0; attempt < nb_attempts; ++attempt) {
      SCOPED_TRACE(absl::StrCat("attempt=", attempt));
      // The upper bound is inclusive and read again at each attempt, because operations append
      // tetrahedra. Removed ones keep their index until clean(), hence the activity test that
      // follows.
      const index_t t = std::uniform_int_distribution<index_t>{0, solid_.nb_polyhedra() - 1}(rng_);
      if (!modifier_.is_tetrahedron_active(t)) {
        continue;
      }
      // Both indices are drawn before the operation is chosen, even where one goes unused: a facet
      // swap ignores the edge.
      const local_index_t facet = static_cast<local_index_t>(rng_() % 4);
      const local_index_t edge = static_cast<local_index_t>(rng_() % 3);
      switch (rng_() % 4) {
        case 0:
          counts.swap_facet += try_swap_facet({t, facet});
          break;
        case 1:
          counts.swap_edge += try_swap_edge({{t, facet}, edge});
          break;
        case 2:
          counts.collapse += try_collapse({{t, facet}, edge});
          break;
        default:
          // The facet index, 0 to 3, serves here as the local index of a vertex in t.
          counts.move += try_move(solid_.polyhedron_vertex({t, facet}), t);
          break;
      }
    }
    return counts;
  }

 private:
  bool try_swap_facet(const PolyhedronFacet& facet) {
    if (!is_swap_facet_valid(solid_, facet)) {
      return false;
    }
    modifier_.swap_facet(facet);
    return true;
  }

  bool try_swap_edge(const PolyhedronFacetEdge& edge) {
    // Swapping a border edge would replace the two border facets through it and break the border
    // comparison.
    if (solid_.is_edge_on_border(solid_.polyhedron_facet_edge_vertices(edge),
                                 edge.polyhedron_facet.polyhedron_id)) {
      return false;
    }
    const EdgeOneRing ring = internal::one_ring_vertices(
        solid_, solid_.polyhedron_facet_edge_vertices(edge), solid_.polyhedra_around_edge(edge));
    // The first valid apex in ring order wins. The swap removes the tetrahedron that edge refers
    // to, so the loop must return at once.
    for (const index_t apex : ring.vertices) {
      if (is_swap_edge_valid(solid_, edge, apex)) {
        modifier_.swap_edge(edge, apex);
        return true;
      }
    }
    return false;
  }

  bool try_collapse(const PolyhedronFacetEdge& edge) {
    const std::array<index_t, 2> w = solid_.polyhedron_facet_edge_vertices(edge);
    // Both ends move to the new point, so a single end on the border is enough to change the
    // border.
    if (solid_.is_vertex_on_border(w[0]) || solid_.is_vertex_on_border(w[1])) {
      return false;
    }
    // The point stays strictly between the ends: lambda 0.3 gives 0.7 of w[0] plus 0.3 of w[1].
    const double lambda = std::uniform_real_distribution<double>{0.3, 0.7}(rng_);
    const Point<3> point = solid_.point(w[0]) * (1 - lambda) + solid_.point(w[1]) * lambda;
    if (!is_collapse_edge_valid(solid_, edge, point)) {
      return false;
    }
    modifier_.collapse_edge(edge, point);
    return true;
  }

  bool try_move(index_t vertex, index_t tetrahedron) {
    if (solid_.is_vertex_on_border(vertex)) {
      return false;
    }
    // Moves a quarter of the way to the centroid: from 0 towards 4, (0 * 3 + 4) / 4 = 1.
    const Point<3> target = (solid_.point(vertex) * 3 +
                             test::centroid(solid_, solid_.polyhedron_vertices(tetrahedron))) /
                            4.0;
    if (!is_move_point_valid(solid_, vertex, target)) {
      return false;
    }
    modifier_.move_point(vertex, target);
    return true;
  }

  TetrahedralSolidModifier& modifier_;
  const TetrahedralSolid<3>& solid_;
  std::mt19937 rng_;
};

// The active tetrahedra with their vertices and the vertex coordinates: equal fingerprints mean
// equal meshes.
std::vector<double> fingerprint(const TetrahedralSolidModifier& modifier) {
  std::vector<double> values;
  for (const index_t t : test::active_tetrahedra(modifier)) {
    // Each tetrahedron gives 17 values: its index, then four times a vertex index and three
    // coordinates. Equality therefore also requires the same numbering.
    values.push_back(t);
    for (const index_t v : modifier.solid().polyhedron_vertices(t)) {
      values.push_back(v);
      for (const double c : modifier.solid().point(v).values()) values.push_back(c);
    }
  }
  return values;
}

class SwapCollapseSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(SwapCollapseSequence, InnerOperationsKeepVolumeBorderAndConsistency) {
  const SequenceCase& param = GetParam();
  SCOPED_TRACE(absl::StrCat("seed=", param.seed));
  std::vector<double> first_run;
  for (int run = 0; run < (param.twice ? 2 : 1); ++run) {
    auto mesh = test::real_mesh(param.mesh);
    const TetrahedralSolid<3>& solid = mesh->solid;
    // Enabled before the sequence, so the operations must keep the stores up to date; the facet
    // flag check below needs the facets.
    if (param.stores) {
      solid.enable_facets();
      solid.enable_edges();
    }
    TetrahedralSolidModifier modifier{solid, mesh->builder};
    const double volume = test::active_volume(modifier);
    const auto border = test::border_facets(modifier);

    const Counts counts = OperationSequence{modifier, param.seed}.run(1500);

    // Minimum counts keep the test from passing on a sequence where nearly everything was
    // rejected.
    EXPECT_GE(counts.swap_facet, 10);
    EXPECT_GE(counts.swap_edge, 10);
    EXPECT_GE(counts.collapse, 3);
    EXPECT_GE(counts.move, 10);
    // The volume tolerance is relative, as rounding accumulates over the operations, while border
    // facets are compared exactly by vertex index.
    EXPECT_NEAR(test::active_volume(modifier), volume, 1e-9 * volume);
    EXPECT_EQ(test::border_facets(modifier), border);
    if (param.stores) {
      test::expect_facet_flags_follow_active_tetrahedra(modifier);
    }
    // Taken before clean(), so the indices still show the gaps left by removed tetrahedra.
    if (run == 0) {
      first_run = fingerprint(modifier);
    } else {
      EXPECT_EQ(fingerprint(modifier), first_run);
    }
    test::expect_consistent_before_and_after_clean(modifier);
  }
}

INSTANTIATE_TEST_SUITE_P(Meshes, SwapCollapseSequence,
                         ::testing::Values(SequenceCase{"cube_1e3", false, 101, true},
                                           SequenceCase{"cube_1e3", true, 102, true},
                                           SequenceCase{"lshape_1e3", false, 103, false},
                                           SequenceCase{"lshape_1e4", true, 104, false}),
                         [](const auto& info) {
                           // The seed is not in the name, so a mesh can appear only once per value
                           // of stores: cube_1e3 gives cube_1e3_plain and cube_1e3_stores.
                           return absl::StrCat(info.param.mesh,
                                               info.param.stores ? "_stores" : "_plain");
                         });

}  // namespace
}  // namespace talvo
