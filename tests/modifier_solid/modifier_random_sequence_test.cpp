// Randomised sequences of the three splits on real meshes, with fixed seeds.
//
// Besides the checker, a strong invariant: every split child lies inside the tetrahedron it
// replaces, so the current replacements of each original tetrahedron are active and fill it
// exactly (their volumes add up to its volume).
#include <array>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <absl/strings/str_cat.h>
#include <gtest/gtest.h>

#include "modifier_test_fixtures.h"

namespace talvo {
namespace {

using test::expect_active_consistent;
using test::expect_consistent;

// One run of the random test; the seed is part of the case so that a failing sequence can be
// repeated.
struct SequenceCase {
  const char* mesh;
  bool stores;
  unsigned seed;

  friend void PrintTo(const SequenceCase& c, std::ostream* os) {
    *os << c.mesh << (c.stores ? " with stores" : " without stores") << ", seed " << c.seed;
  }
};

// Weights strictly inside (0, 1), summing to 1.
template <std::size_t N>
std::array<double, N> inner_weights(std::mt19937& rng) {
  // The lower bound 0.1 keeps new points away from the boundary. With four weights the smallest
  // possible is about 0.1 / 3.1 = 0.03, so a single split cannot produce a nearly flat child.
  std::uniform_real_distribution<double> draw{0.1, 1.0};
  std::array<double, N> w{};
  double sum = 0;
  for (double& x : w) sum += (x = draw(rng));
  for (double& x : w) x /= sum;
  return w;
}

// Because the weights are positive and add up to 1, the point lies inside the tetrahedron, facet
// or edge spanned by the vertices. Both spans need the same length, as the loop runs over the
// vertices only.
Point<3> combine(const TetrahedralSolid<3>& solid, absl::Span<const index_t> vertices,
                 absl::Span<const double> weights) {
  Point<3> point;
  for (std::size_t i = 0; i < vertices.size(); ++i) point += solid.point(vertices[i]) * weights[i];
  return point;
}

// Runs `nb_steps` random splits; returns a fingerprint of the resulting mesh.
std::vector<index_t> run_sequence(test::SolidWithBuilder& mesh, TetrahedralSolidModifier& modifier,
                                  unsigned seed, int nb_steps) {
  const TetrahedralSolid<3>& solid = mesh.solid;
  std::mt19937 rng{seed};
  for (int step = 0; step < nb_steps; ++step) {
    // Adds the seed and step to any failure reported within this iteration.
    SCOPED_TRACE(absl::StrCat("seed=", seed, " step=", step));
    // Collected anew at each step because the previous split retired tetrahedra, and splitting an
    // inactive one throws. The list is not empty, since a split leaves active children.
    const auto active = test::active_tetrahedra(modifier);
    // uniform_int_distribution includes its upper bound, hence size() - 1.
    const index_t t = active[std::uniform_int_distribution<std::size_t>{0, active.size() - 1}(rng)];
    const auto vertices = solid.polyhedron_vertices(t);
    // The kind of split, the element and the weights come from the same generator, so adding or
    // moving one draw changes the rest of the sequence for a given seed.
    switch (rng() % 3) {
      case 0: {
        const auto w = inner_weights<4>(rng);
        modifier.split_tetrahedron(t, combine(solid, vertices, w));
        break;
      }
      case 1: {
        const PolyhedronFacet facet{t, static_cast<local_index_t>(rng() % 4)};
        const auto w = inner_weights<3>(rng);
        modifier.split_facet(facet, combine(solid, solid.polyhedron_facet_vertices(facet), w));
        break;
      }
      default: {
        // Braced initialisers are evaluated from left to right, so the facet is drawn before the
        // edge within it and the sequence is well defined.
        const PolyhedronFacetEdge edge{{t, static_cast<local_index_t>(rng() % 4)},
                                       static_cast<local_index_t>(rng() % 3)};
        const auto w = inner_weights<2>(rng);
        const auto ends = solid.polyhedron_facet_edge_vertices(edge);
        modifier.split_edge(edge, combine(solid, ends, w));
        break;
      }
    }
    // Checks after steps 99, 199 and so on: four times in 400 steps, once in 150.
    if (step % 100 == 99) {
      expect_active_consistent(modifier);
    }
  }
  // Five numbers per tetrahedron in id order, four vertices and the active flag. Replaced
  // tetrahedra are included, so a different numbering or history also shows.
  std::vector<index_t> fingerprint;
  for (index_t p = 0; p < solid.nb_polyhedra(); ++p) {
    for (const index_t v : solid.polyhedron_vertices(p)) fingerprint.push_back(v);
    fingerprint.push_back(modifier.is_tetrahedron_active(p) ? 1 : 0);
  }
  return fingerprint;
}

class ModifierRandomSequenceTest : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(ModifierRandomSequenceTest, ReplacementsFillTheirOriginalsAndCleanKeepsTheMesh) {
  const SequenceCase& c = GetParam();
  SCOPED_TRACE(absl::StrCat("mesh=", c.mesh, " seed=", c.seed));
  auto mesh = test::real_mesh(c.mesh);
  const TetrahedralSolid<3>& solid = mesh->solid;
  if (c.stores) {
    solid.enable_facets();
    solid.enable_edges();
  }
  const index_t nb_original = solid.nb_polyhedra();
  // Stored before any split, as the reference for the sums below.
  std::vector<double> original_volumes(nb_original);
  for (index_t t = 0; t < nb_original; ++t) {
    original_volumes[t] = tetrahedron_volume(solid.tetrahedron(t));
  }
  const double volume = test::total_volume(solid);
  TetrahedralSolidModifier modifier{solid, mesh->builder};

  run_sequence(*mesh, modifier, c.seed, 400);

  expect_active_consistent(modifier);
  for (index_t t = 0; t < nb_original; ++t) {
    double filled = 0;
    // An original that was never split resolves to itself, so the same check covers it.
    for (const index_t leaf : modifier.updated_tetrahedron(t)) {
      ASSERT_TRUE(modifier.is_tetrahedron_active(leaf)) << t << " -> " << leaf;
      filled += tetrahedron_volume(solid.tetrahedron(leaf));
    }
    ASSERT_NEAR(filled, original_volumes[t], 1e-12) << t;
  }
  // Counted before the clean, which must leave exactly these tetrahedra.
  const index_t nb_active = static_cast<index_t>(test::active_tetrahedra(modifier).size());
  const auto mappings = modifier.clean();
  EXPECT_EQ(solid.nb_polyhedra(), nb_active);
  if (c.stores) {
    EXPECT_FALSE(mappings.facets.empty());
    EXPECT_FALSE(mappings.edges.empty());
  }
  expect_consistent(solid);
  EXPECT_NEAR(test::total_volume(solid), volume, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ModifierRandomSequenceTest,
                         ::testing::Values(SequenceCase{"cube_1e3", false, 1},
                                           SequenceCase{"cube_1e3", true, 2},
                                           SequenceCase{"lshape_1e3", false, 3},
                                           SequenceCase{"lshape_1e3", true, 4}),
                         [](const auto& info) {
                           // The names combine mesh, stores and seed, using only letters, digits
                           // and underscores.
                           return absl::StrCat(info.param.mesh, info.param.stores ? "_stores" : "_bare",
                                               "_seed", info.param.seed);
                         });

TEST(ModifierRandomSequence, TheSameSeedGivesTheSameMesh) {
  std::vector<std::vector<index_t>> fingerprints;
  for (int run = 0; run < 2; ++run) {
    // Each run starts from a freshly loaded mesh, so nothing carries over. The fingerprint is
    // taken before the modifier is destroyed and cleans the solid.
    auto mesh = test::real_mesh("lshape_1e3");
    TetrahedralSolidModifier modifier{mesh->solid, mesh->builder};
    fingerprints.push_back(run_sequence(*mesh, modifier, 99, 150));
  }
  EXPECT_EQ(fingerprints[0], fingerprints[1]);
}

}  // namespace
}  // namespace talvo
