#include "improvement_pass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "demo_support.h"
#include "talvo/basic/tetrahedron_conventions.h"
#include "talvo/geometry/distances.h"
#include "talvo/modifier_solid/improvement_predicates.h"
#include "talvo/modifier_solid/one_ring.h"
#include "talvo/modifier_solid/tetrahedral_solid_improvement_simulator.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"
#include "talvo/modifier_solid/validity.h"

namespace talvo::demo {
namespace {

// Mean ratio: 12 (3 V)^(2/3) / (sum of squared edge lengths); 1 for the regular tetrahedron,
// towards 0 for slivers, the signed volume itself when inverted or flat.
double mean_ratio(const Tetrahedron& tetrahedron) {
  const double volume = tetrahedron_volume(tetrahedron);
  if (volume <= 0) {
    return volume;
  }
  double squared_lengths = 0;
  for (local_index_t i = 0; i < 4; ++i) {
    for (local_index_t j = i + 1; j < 4; ++j) {
      const double length = point_point_distance(tetrahedron.vertex(i), tetrahedron.vertex(j));
      squared_lengths += length * length;
    }
  }
  return 12.0 * std::cbrt(9.0 * volume * volume) / squared_lengths;
}

// Worst-quality model: an operation improves the mesh when the worst tetrahedron it creates is
// better than the worst one it replaces.
class MeanRatioSimulator final : public TetrahedralSolidImprovementSimulator3D {
 public:
  using TetrahedralSolidImprovementSimulator3D::TetrahedralSolidImprovementSimulator3D;

  std::string metric_name() const override { return "minimum mean ratio"; }
  double combine_metrics(double first, double second) const override {
    return std::min(first, second);
  }
  bool is_improvement(const std::array<double, 2>& old_and_new) const override {
    return old_and_new[1] > old_and_new[0] + 1e-9;
  }
  double tetrahedron_metric(const Tetrahedron& tetrahedron) const override {
    return mean_ratio(tetrahedron);
  }
};

struct Tally {
  index_t applied{0};
  index_t invalid{0};
  index_t not_improving{0};
};

void print_histogram(const TetrahedralSolidModifier& modifier, const std::string& title) {
  const TetrahedralSolid<3>& solid = modifier.solid();
  std::array<index_t, 10> bins{};
  double worst = 1;
  index_t count = 0;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    if (!modifier.is_tetrahedron_active(t)) {
      continue;
    }
    const double quality = mean_ratio(solid.tetrahedron(t));
    worst = std::min(worst, quality);
    ++bins[std::clamp(static_cast<int>(quality * 10), 0, 9)];
    ++count;
  }
  const index_t largest = *std::max_element(bins.begin(), bins.end());
  std::cout << "  mean-ratio quality " << title << " (" << count << " tetrahedra, worst "
            << std::setprecision(3) << worst << "):\n";
  for (int bin = 0; bin < 10; ++bin) {
    const int bar = largest == 0 ? 0 : static_cast<int>(50.0 * bins[bin] / largest);
    std::cout << "    [" << std::fixed << std::setprecision(1) << bin / 10.0 << ", "
              << (bin + 1) / 10.0 << ") " << std::setw(6) << bins[bin] << " "
              << std::string(bar, '#') << "\n";
    std::cout.unsetf(std::ios::fixed);
  }
}

// Flips every interior facet of the tetrahedra alive at the start of the sweep.
Tally flip_facets(TetrahedralSolidModifier& modifier, const MeanRatioSimulator& simulator) {
  const TetrahedralSolid<3>& solid = modifier.solid();
  Tally tally;
  const index_t nb_tetrahedra = solid.nb_polyhedra();
  for (index_t t = 0; t < nb_tetrahedra; ++t) {
    for (local_index_t f = 0; f < 4; ++f) {
      if (!modifier.is_tetrahedron_active(t)) {
        break;
      }
      const PolyhedronFacet facet{t, f};
      const std::optional<index_t> across = solid.polyhedron_adjacent(facet);
      if (!across || *across < t) {
        continue;  // border, or seen from the other side already
      }
      if (!is_swap_facet_valid(solid, facet)) {
        ++tally.invalid;
      } else if (!does_swap_facet_improve_metric(solid, facet, simulator)) {
        ++tally.not_improving;
      } else {
        modifier.swap_facet(facet);
        ++tally.applied;
      }
    }
  }
  return tally;
}

// Swaps each edge of the starting tetrahedra to the first ring vertex that is valid and improves.
Tally swap_edges(TetrahedralSolidModifier& modifier, const MeanRatioSimulator& simulator) {
  const TetrahedralSolid<3>& solid = modifier.solid();
  Tally tally;
  absl::flat_hash_set<std::array<index_t, 2>> tried;
  const index_t nb_tetrahedra = solid.nb_polyhedra();
  for (index_t t = 0; t < nb_tetrahedra; ++t) {
    for (local_index_t f = 0; f < 4 && modifier.is_tetrahedron_active(t); ++f) {
      for (local_index_t e = 0; e < 3 && modifier.is_tetrahedron_active(t); ++e) {
        const PolyhedronFacetEdge edge{{t, f}, e};
        std::array<index_t, 2> key = solid.polyhedron_facet_edge_vertices(edge);
        std::sort(key.begin(), key.end());
        if (!tried.insert(key).second) {
          continue;
        }
        bool any_valid = false;
        bool applied = false;
        for (const index_t apex :
             internal::unordered_one_ring_vertices(solid, key, solid.polyhedra_around_edge(edge))) {
          if (!is_swap_edge_valid(solid, edge, apex)) {
            continue;
          }
          any_valid = true;
          if (does_swap_edge_improve_metric(solid, edge, apex, simulator)) {
            modifier.swap_edge(edge, apex);
            applied = true;
            break;
          }
        }
        ++(applied ? tally.applied : any_valid ? tally.not_improving : tally.invalid);
      }
    }
  }
  return tally;
}

// Collapses, to their midpoint, the edges shorter than three quarters of the mean edge length.
Tally collapse_short_edges(TetrahedralSolidModifier& modifier,
                           const MeanRatioSimulator& simulator, double short_length) {
  const TetrahedralSolid<3>& solid = modifier.solid();
  Tally tally;
  const index_t nb_tetrahedra = solid.nb_polyhedra();
  for (index_t t = 0; t < nb_tetrahedra; ++t) {
    for (local_index_t f = 0; f < 4 && modifier.is_tetrahedron_active(t); ++f) {
      for (local_index_t e = 0; e < 3 && modifier.is_tetrahedron_active(t); ++e) {
        const PolyhedronFacetEdge edge{{t, f}, e};
        const std::array<index_t, 2> ends = solid.polyhedron_facet_edge_vertices(edge);
        if (ends[0] > ends[1] || solid.edge_length(ends) >= short_length) {
          continue;
        }
        const Point<3> midpoint = solid.edge_barycenter(ends);
        if (!is_collapse_edge_valid(solid, edge, midpoint)) {
          ++tally.invalid;
        } else if (!does_collapse_edge_improve_metric(solid, edge, midpoint, simulator)) {
          ++tally.not_improving;
        } else {
          modifier.collapse_edge(edge, midpoint);
          ++tally.applied;
        }
      }
    }
  }
  return tally;
}

void print_tally(const std::string& kind, const Tally& tally) {
  std::cout << "  " << kind << ": " << tally.applied << " applied, " << tally.invalid
            << " refused by the validity checks, " << tally.not_improving
            << " refused as not improving\n";
}

}  // namespace

bool run_improvement_pass(const TetrahedralMeshArrays& arrays) {
  TetrahedralSolid<3> solid;
  build_tetrahedral_solid(arrays, solid);
  TetrahedralSolidBuilder<3> builder{solid};
  TetrahedralSolidModifier modifier{solid, builder};
  const auto is_active = [&](index_t t) { return modifier.is_tetrahedron_active(t); };
  double total_length = 0;
  index_t nb_edges = 0;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    for (const auto& ends : TETRAHEDRON_EDGE_VERTICES) {
      total_length += solid.edge_length(
          {solid.polyhedron_vertex(PolyhedronVertex{t, ends[0]}),
           solid.polyhedron_vertex(PolyhedronVertex{t, ends[1]})});
      ++nb_edges;
    }
  }
  const double volume_before = total_volume(solid);

  std::cout << "improvement pass (flips, edge swaps, collapses of short edges; accepted when "
               "valid and the worst mean ratio rises):\n";
  print_histogram(modifier, "before");
  bool consistent = true;
  {
    const MeanRatioSimulator simulator{solid};
    print_tally("facet flips (2-3)", flip_facets(modifier, simulator));
    print_tally("edge swaps", swap_edges(modifier, simulator));
    consistent = report_consistency(solid, "after the swaps", is_active) && consistent;
    std::cout << std::setprecision(12) << "  volume " << volume_before << " -> "
              << total_volume(solid, is_active) << " (swaps keep it)\n";
    print_tally("collapses of edges shorter than " + std::to_string(0.75 * total_length / nb_edges),
                collapse_short_edges(modifier, simulator, 0.75 * total_length / nb_edges));
  }
  std::cout << std::setprecision(12) << "  volume after the collapses " << total_volume(solid, is_active)
            << " (a collapse moves two vertices to their midpoint)\n";
  print_histogram(modifier, "after");
  consistent = report_consistency(solid, "after the collapses", is_active) && consistent;
  modifier.clean();
  std::cout << "  after clean: " << solid.nb_polyhedra() << " tetrahedra, " << solid.nb_vertices()
            << " vertices\n";
  consistent = report_consistency(solid, "after clean") && consistent;
  return consistent;
}

}  // namespace talvo::demo
