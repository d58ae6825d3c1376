// The modifier on a solid stored in Morton order: renumbered right after loading, or between two
// passes right after a clean. Seeded sequences of checked splits, swaps and collapses must leave
// a consistent solid of the same volume, before and after the final clean.
#include <array>
#include <random>
#include <tuple>
#include <vector>

#include <absl/strings/str_cat.h>
#include <gtest/gtest.h>

#include "modifier_test_fixtures.h"
#include "swap_and_collapse_test_support.h"
#include "talvo/mesh/spatial_order.h"
#include "talvo/modifier_solid/one_ring.h"
#include "talvo/modifier_solid/validity.h"

namespace talvo {
namespace {

// Applies random splits, swaps and collapses to a tetrahedral solid and checks that it stays
// consistent and keeps its volume. One object holds the modifier, a reference to the solid it
// changes and the random generator, so a second run carries on with both the draws and the solid
// that the first run left. Each run returns how many operations of each kind were applied, and the
// test body requires a minimum, so it cannot succeed on an almost untouched solid.
struct Counts {
  int splits{0};
  int swaps{0};
  int collapses{0};
};

// Weights strictly inside (0, 1), summing to 1.
template <std::size_t N>
std::array<double, N> inner_weights(std::mt19937& random) {
  // Drawing from 0.1 upwards keeps each weight away from zero: with four weights the smallest
  // possible is about 0.1 / 3.1 = 0.03, so the new point stays clear of the vertices and facets.
  std::uniform_real_distribution<double> draw{0.1, 1.0};
  std::array<double, N> weights{};
  double sum = 0;
  for (double& weight : weights) {
    sum += (weight = draw(random));
  }
  for (double& weight : weights) {
    weight /= sum;
  }
  return weights;
}

// N is deduced from the weights alone, so the vertices can be any indexable list with at least N
// entries.
template <typename Vertices, std::size_t N>
Point<3> combine(const TetrahedralSolid<3>& solid, const Vertices& vertices,
                 const std::array<double, N>& weights) {
  Point<3> point;
  for (std::size_t i = 0; i < N; ++i) {
    point += solid.point(vertices[i]) * weights[i];
  }
  return point;
}

// Each attempt draws an active tetrahedron and an operation on it, applied only when its
// validity check accepts it. Collapses keep off the border, so the volume never changes.
class CheckedSequence {
 public:
  CheckedSequence(TetrahedralSolidModifier& modifier, unsigned seed)
      : modifier_(modifier), solid_(modifier.solid()), random_(seed) {}

  Counts run(int nb_attempts) {
    Counts counts;
    for (int attempt = 0; attempt < nb_attempts; ++attempt) {
      SCOPED_TRACE(absl::StrCat("attempt=", attempt));
      // The bound is read again at each attempt because splits add tetrahedra. Replaced ones keep
      // their ids until the clean, so a draw can land on one, and the attempt is then dropped.
      const index_t t = std::uniform_int_distribution<index_t>{0, solid_.nb_polyhedra() - 1}(random_);
      if (!modifier_.is_tetrahedron_active(t)) {
        continue;
      }
      const PolyhedronFacet facet{t, static_cast<local_index_t>(random_() % 4)};
      const PolyhedronFacetEdge edge{facet, static_cast<local_index_t>(random_() % 3)};
      // Splits take three values of six, swaps two and collapses one. A refused try returns false
      // and so adds 0 to its count.
      switch (random_() % 6) {
        case 0:
          counts.splits += try_split_tetrahedron(t);
          break;
        case 1:
          counts.splits += try_split_facet(facet);
          break;
        case 2:
          counts.splits += try_split_edge(edge);
          break;
        case 3:
          counts.swaps += try_swap_facet(facet);
          break;
        case 4:
          counts.swaps += try_swap_edge(edge);
          break;
        default:
          counts.collapses += try_collapse(edge);
          break;
      }
      if (attempt % 200 == 199) {
        test::expect_active_consistent(modifier_);
      }
    }
    return counts;
  }

 private:
  bool try_split_tetrahedron(index_t t) {
    const Point<3> point = combine(solid_, solid_.polyhedron_vertices(t), inner_weights<4>(random_));
    if (!is_split_tetrahedron_valid(solid_, t, point)) {
      return false;
    }
    modifier_.split_tetrahedron(t, point);
    return true;
  }

  bool try_split_facet(const PolyhedronFacet& facet) {
    const Point<3> point =
        combine(solid_, solid_.polyhedron_facet_vertices(facet), inner_weights<3>(random_));
    if (!is_split_facet_valid(solid_, facet, point)) {
      return false;
    }
    modifier_.split_facet(facet, point);
    return true;
  }

  bool try_split_edge(const PolyhedronFacetEdge& edge) {
    const Point<3> point =
        combine(solid_, solid_.polyhedron_facet_edge_vertices(edge), inner_weights<2>(random_));
    if (!is_split_edge_valid(solid_, edge, point)) {
      return false;
    }
    modifier_.split_edge(edge, point);
    return true;
  }

  bool try_swap_facet(const PolyhedronFacet& facet) {
    if (!is_swap_facet_valid(solid_, facet)) {
      return false;
    }
    modifier_.swap_facet(facet);
    return true;
  }

  bool try_swap_edge(const PolyhedronFacetEdge& edge) {
    const std::array<index_t, 2> ends = solid_.polyhedron_facet_edge_vertices(edge);
    if (solid_.is_edge_on_border(ends, edge.polyhedron_facet.polyhedron_id)) {
      return false;
    }
    const EdgeOneRing ring =
        internal::one_ring_vertices(solid_, ends, solid_.polyhedra_around_edge(edge));
    // The first accepted apex ends the search: after the swap the edge is gone and the ring no
    // longer describes the solid.
    for (const index_t apex : ring.vertices) {
      if (is_swap_edge_valid(solid_, edge, apex)) {
        modifier_.swap_edge(edge, apex);
        return true;
      }
    }
    return false;
  }

  bool try_collapse(const PolyhedronFacetEdge& edge) {
    const std::array<index_t, 2> ends = solid_.polyhedron_facet_edge_vertices(edge);
    // One end on the border is enough to refuse: the merged vertex lands strictly between the two
    // ends, so a border vertex would move and take the boundary with it.
    if (solid_.is_vertex_on_border(ends[0]) || solid_.is_vertex_on_border(ends[1])) {
      return false;
    }
    const Point<3> point = combine(solid_, ends, inner_weights<2>(random_));
    if (!is_collapse_edge_valid(solid_, edge, point)) {
      return false;
    }
    modifier_.collapse_edge(edge, point);
    return true;
  }

  TetrahedralSolidModifier& modifier_;
  const TetrahedralSolid<3>& solid_;
  std::mt19937 random_;
};

void expect_every_kind_applied(const Counts& counts) {
  EXPECT_GE(counts.splits, 20);
  EXPECT_GE(counts.swaps, 5);
  EXPECT_GE(counts.collapses, 2);
}

// stores, renumbered between two passes (after a clean) rather than before the modifier exists.
using RenumberedCase = std::tuple<bool, bool>;

class RenumberedSolidTest : public testing::TestWithParam<RenumberedCase> {};

TEST_P(RenumberedSolidTest, CheckedOperationsKeepTheSolidConsistent) {
  const auto& [stores, between_passes] = GetParam();
  // The seed depends only on the moment of the renumbering, so the cases with and without stores
  // start from the same draws.
  const unsigned seed = between_passes ? 41 : 42;
  SCOPED_TRACE(absl::StrCat("seed=", seed));
  auto mesh = test::real_mesh("cube_1e3");
  const TetrahedralSolid<3>& solid = mesh->solid;
  // Enabled before the renumbering and the operations, so that both have to keep the stored facets
  // and edges up to date.
  if (stores) {
    solid.enable_facets();
    solid.enable_edges();
  }
  const double volume = test::total_volume(solid);
  if (!between_passes) {
    mesh->builder.renumber(morton_renumbering(solid));
    test::expect_consistent(solid);
  }
  TetrahedralSolidModifier modifier{solid, mesh->builder};
  CheckedSequence sequence{modifier, seed};
  if (between_passes) {
    expect_every_kind_applied(sequence.run(800));
    // The clean comes first so that the renumbering and the check of the whole solid meet no
    // replaced tetrahedra. The sequence object is kept, so the next run continues its draws on the
    // new numbering.
    modifier.clean();
    modifier.builder().renumber(morton_renumbering(solid));
    test::expect_consistent(solid);
  }

  expect_every_kind_applied(sequence.run(800));

  // Only active tetrahedra are summed here, because the replaced ones still overlap them until the
  // clean. The tolerance is relative to the volume measured before any change.
  EXPECT_NEAR(test::active_volume(modifier), volume, 1e-9 * volume);
  if (stores) {
    test::expect_facet_flags_follow_active_tetrahedra(modifier);
  }
  test::expect_consistent_before_and_after_clean(modifier);
  EXPECT_NEAR(test::total_volume(solid), volume, 1e-9 * volume);
}

INSTANTIATE_TEST_SUITE_P(StoresAndMoment, RenumberedSolidTest,
                         testing::Combine(testing::Bool(), testing::Bool()),
                         [](const testing::TestParamInfo<RenumberedCase>& info) {
                           return absl::StrCat(std::get<0>(info.param) ? "stores" : "no_stores",
                                               std::get<1>(info.param) ? "_after_clean"
                                                                       : "_after_loading");
                         });

}  // namespace
}  // namespace talvo
