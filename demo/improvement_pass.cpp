/*
 * Runs the quality pass on a mesh and prints what it changed: quality histograms, operation
 * tallies, volume and border area before and after. The solid is edited through one modifier, and
 * the figures taken before the clean skip inactive tetrahedra. The returned verdict rests on the
 * two consistency reports alone, so a change in volume, area or quality shows in the output but
 * does not fail the pass.
 */
#include "improvement_pass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include "demo_support.h"
#include "quality_pass.h"
#include "talvo/geometry/measures.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"
#include "talvo/remesher_solid/mesh_quality.h"

namespace talvo::demo {
namespace {

// Sorts the active tetrahedra into ten quality bins of width 0.1 and draws one bar per bin. With
// no active tetrahedron the worst value stays at its start of 1 and the bars are empty.
void print_histogram(const TetrahedralSolidModifier& modifier, const std::string& title) {
  const TetrahedralSolid<3>& solid = modifier.solid();
  std::array<index_t, 10> bins{};
  double worst = 1;
  index_t count = 0;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    if (!modifier.is_tetrahedron_active(t)) {
      continue;
    }
    const double quality = tetrahedron_mean_ratio(solid.tetrahedron(t));
    worst = std::min(worst, quality);
    // A quality of 0.37 falls in bin 3. The clamp puts exactly 1 in bin 9 instead of past the end,
    // and a negative value in bin 0.
    ++bins[std::clamp(static_cast<int>(quality * 10), 0, 9)];
    ++count;
  }
  const index_t largest = *std::max_element(bins.begin(), bins.end());
  std::cout << "  mean-ratio quality " << title << " (" << count << " tetrahedra, worst "
            << std::setprecision(3) << worst << "):\n";
  for (int bin = 0; bin < 10; ++bin) {
    // The fullest bin gets 50 marks and the others are scaled to it, rounded down: with a largest
    // bin of 120, a bin of 30 gets 12 marks and a bin of 1 gets none. The zero test avoids
    // dividing by an empty maximum.
    const int bar = largest == 0 ? 0 : static_cast<int>(50.0 * bins[bin] / largest);
    std::cout << "    [" << std::fixed << std::setprecision(1) << bin / 10.0 << ", "
              << (bin + 1) / 10.0 << ") " << std::setw(6) << bins[bin] << " "
              << std::string(bar, '#') << "\n";
    // Precision means decimals in fixed mode but significant digits otherwise, so later output
    // needs the flag cleared. The precision itself stays at 1 until the caller sets it.
    std::cout.unsetf(std::ios::fixed);
  }
}

void print_tally(const std::string& kind, const tools::OperationTally& tally) {
  std::cout << "  " << kind << ": " << tally.applied << " applied, " << tally.invalid
            << " refused by the validity checks, " << tally.refused_by_border
            << " by the planar border rule, " << tally.not_improving
            << " refused as not improving\n";
}

double border_area(const TetrahedralSolid<3>& solid, const TetrahedralSolidModifier& modifier) {
  double area = 0;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    if (modifier.is_tetrahedron_active(t)) {
      for (const PolyhedronFacet& facet : solid.polyhedron_facets_on_border(t)) {
        area += triangle_area(solid.triangle(facet));
      }
    }
  }
  return area;
}

}  // namespace

bool run_improvement_pass(const TetrahedralMeshArrays& arrays) {
  TetrahedralSolid<3> solid;
  build_tetrahedral_solid(arrays, solid);
  TetrahedralSolidBuilder<3> builder{solid};
  TetrahedralSolidModifier modifier{solid, builder};
  const auto is_active = [&](index_t t) { return modifier.is_tetrahedron_active(t); };
  // No filter is needed yet, as no edit has been made.
  const double volume_before = total_volume(solid);
  const double area_before = border_area(solid, modifier);

  std::cout << "improvement pass (flips, edge swaps, collapses of short edges onto an end; "
               "accepted when valid, allowed by the planar border rule and the worst mean ratio "
               "rises):\n";
  print_histogram(modifier, "before");
  const tools::QualityPassReport report = tools::run_quality_pass(modifier);
  print_tally("facet flips (2-3)", report.flips);
  print_tally("edge swaps", report.edge_swaps);
  print_tally("collapses of edges shorter than " + std::to_string(report.short_edge_length),
              report.collapses);
  std::cout << std::setprecision(12) << "  volume " << volume_before << " -> "
            << total_volume(solid, is_active) << ", border area " << area_before << " -> "
            << border_area(solid, modifier) << " (the border keeps its shape)\n";
  print_histogram(modifier, "after");
  bool consistent = report_consistency(solid, "after the pass", is_active);
  modifier.clean();
  // Counted after the clean, because before it the stored total also includes inactive tetrahedra.
  std::cout << "  after clean: " << solid.nb_polyhedra() << " tetrahedra, " << solid.nb_vertices()
            << " vertices\n";
  consistent = report_consistency(solid, "after clean") && consistent;
  return consistent;
}

}  // namespace talvo::demo
