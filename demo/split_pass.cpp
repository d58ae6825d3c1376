/*
 * Runs a repeatable series of random splits on a mesh and checks that it stays consistent. Each
 * step draws an active tetrahedron, places a point inside it, on one of its facets or on one of
 * its edges, and applies the split only if the matching validity check accepts the point. Replaced
 * tetrahedra stay stored until clean, so drawing, volume and the first consistency report all
 * depend on the modifier's active test. After clean the solid is checked again without that
 * filter.
 */
#include "split_pass.h"

#include <array>
#include <iomanip>
#include <iostream>
#include <random>

#include "demo_support.h"
#include "talvo/basic/tetrahedron_conventions.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"
#include "talvo/modifier_solid/validity.h"

namespace talvo::demo {
namespace {

// Weights strictly inside the simplex, away from its boundary.
template <std::size_t N>
std::array<double, N> inner_weights(std::mt19937& rng) {
  // Dividing by the sum keeps each weight well above zero. The smallest possible one is 0.2 / (0.2
  // + (N - 1)): 1/6 for an edge, about 0.09 for a facet and 0.0625 for a tetrahedron.
  std::uniform_real_distribution<double> uniform{0.2, 1.0};
  std::array<double, N> weights;
  double sum = 0;
  for (double& weight : weights) {
    weight = uniform(rng);
    sum += weight;
  }
  for (double& weight : weights) {
    weight /= sum;
  }
  return weights;
}

// Sums the corners times their weights, starting from a default point that has to be the origin.
// As the weights are positive and add up to 1, the result lies strictly between the corners, up to
// round-off.
template <std::size_t N>
Point<3> weighted_point(const std::array<const Point<3>*, N>& corners, std::mt19937& rng) {
  const std::array<double, N> weights = inner_weights<N>(rng);
  Point<3> point;
  for (std::size_t i = 0; i < N; ++i) {
    point = point + *corners[i] * weights[i];
  }
  return point;
}

struct Tally {
  index_t applied{0};
  index_t refused{0};
};

}  // namespace

bool run_split_pass(const TetrahedralMeshArrays& arrays, index_t nb_operations) {
  TetrahedralSolid<3> solid;
  build_tetrahedral_solid(arrays, solid);
  solid.enable_facets();
  solid.enable_edges();
  TetrahedralSolidBuilder<3> builder{solid};
  const double volume_before = total_volume(solid);
  const index_t tetrahedra_before = solid.nb_polyhedra();
  const index_t vertices_before = solid.nb_vertices();

  TetrahedralSolidModifier modifier{solid, builder};
  const auto is_active = [&](index_t t) { return modifier.is_tetrahedron_active(t); };
  // The fixed seed repeats the same draws on every run with the same mesh and standard library;
  // the distributions may draw differently in another library.
  std::mt19937 rng{2026};
  std::array<Tally, 3> tallies;  // tetrahedra, facets, edges
  for (index_t step = 0; step < nb_operations; ++step) {
    index_t t = NO_ID;
    // Draws until an active tetrahedron comes up. The range is read again at each draw because
    // splits append tetrahedra, and at least one must be active for the loop to end.
    do {
      t = std::uniform_int_distribution<index_t>{0, solid.nb_polyhedra() - 1}(rng);
    } while (!modifier.is_tetrahedron_active(t));
    const auto f = static_cast<local_index_t>(std::uniform_int_distribution<int>{0, 3}(rng));
    const PolyhedronFacet facet{t, f};
    // Returns a pointer into the solid's points, so it is used to compute the new point before the
    // split changes the solid.
    const auto corner = [&](local_index_t i) {
      return &solid.point(solid.polyhedron_facet_vertex({facet, i}));
    };
    // The kinds take turns, so 3000 operations make 1000 attempts of each. A refused attempt is
    // counted and not retried.
    switch (step % 3) {
      case 0: {
        const Point<3> point = weighted_point<4>(
            {&solid.point(solid.polyhedron_vertex({t, 0})), &solid.point(solid.polyhedron_vertex({t, 1})),
             &solid.point(solid.polyhedron_vertex({t, 2})), &solid.point(solid.polyhedron_vertex({t, 3}))},
            rng);
        if (is_split_tetrahedron_valid(solid, t, point)) {
          modifier.split_tetrahedron(t, point);
          ++tallies[0].applied;
        } else {
          ++tallies[0].refused;
        }
        break;
      }
      case 1: {
        const Point<3> point = weighted_point<3>({corner(0), corner(1), corner(2)}, rng);
        if (is_split_facet_valid(solid, facet, point)) {
          modifier.split_facet(facet, point);
          ++tallies[1].applied;
        } else {
          ++tallies[1].refused;
        }
        break;
      }
      default: {
        const auto e = static_cast<local_index_t>(std::uniform_int_distribution<int>{0, 2}(rng));
        const PolyhedronFacetEdge edge{facet, e};
        // Edge e of the facet joins corners e and e + 1, wrapping around: e = 2 joins corners 2
        // and 0.
        const Point<3> point = weighted_point<2>({corner(e), corner((e + 1) % 3)}, rng);
        if (is_split_edge_valid(solid, edge, point)) {
          modifier.split_edge(edge, point);
          ++tallies[2].applied;
        } else {
          ++tallies[2].refused;
        }
        break;
      }
    }
  }

  index_t active = 0;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    active += is_active(t) ? 1 : 0;
  }
  // Twelve digits make small volume changes visible that the default six would hide. The precision
  // stays set on std::cout, so later passes print with it too unless they change it.
  std::cout << "split pass (" << nb_operations << " random splits, stores enabled, seed 2026):\n"
            << "  applied/refused: tetrahedra " << tallies[0].applied << "/" << tallies[0].refused
            << ", facets " << tallies[1].applied << "/" << tallies[1].refused << ", edges "
            << tallies[2].applied << "/" << tallies[2].refused << "\n"
            << std::setprecision(12) << "  before clean: " << solid.nb_polyhedra() << " tetrahedra stored, " << active
            << " active; volume " << volume_before << " -> " << total_volume(solid, is_active)
            << "\n";
  bool consistent = report_consistency(solid, "over the active tetrahedra", is_active);
  // Clean renumbers the tetrahedra, so indices from before it go through the returned mapping,
  // where NO_ID marks one that was not kept.
  const TetrahedralSolidModifier::CleanMappings mappings = modifier.clean();
  index_t kept = 0;
  for (const index_t new_index : mappings.tetrahedra) {
    kept += new_index == NO_ID ? 0 : 1;
  }
  std::cout << "  after clean: " << solid.nb_polyhedra() << " tetrahedra (was "
            << tetrahedra_before << "), " << solid.nb_vertices() << " vertices (was "
            << vertices_before << "), " << solid.facets().nb_facets() << " facets, "
            << solid.edges().nb_edges() << " edges; the tetrahedron mapping kept " << kept
            << " of " << mappings.tetrahedra.size() << "\n";
  // Calling the report first makes it print even if the check before clean had already failed.
  consistent = report_consistency(solid, "after clean") && consistent;
  return consistent;
}

}  // namespace talvo::demo
