// The quality pass shared by the `talvo improve` command and the demo: facet flips, edge swaps
// and collapses of short edges, each applied only when the validity checks allow it, the planar
// border rule allows it (so the border keeps its shape and the volume stays), and a mean-ratio
// simulator says it raises the worst quality of the tetrahedra it replaces.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "talvo/geometry/basic_objects.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

namespace talvo::tools {

struct OperationTally {
  index_t applied{0};
  index_t invalid{0};
  index_t refused_by_border{0};
  index_t not_improving{0};
};

struct QualityPassReport {
  OperationTally flips;
  OperationTally edge_swaps;
  OperationTally collapses;
  double short_edge_length{0};
};

// Inner facets the pass keeps, by their three vertices: their vertices and edges become immuable
// in the constraint modifier (so no swap removes them), the facets are never flipped, and no
// edge is collapsed whose tetrahedra hold one of them. Region interfaces and the facets of
// earlier cuts stay exactly where they are.
using KeptFacets = std::vector<std::array<index_t, 3>>;

// Runs the three sweeps on the active tetrahedra of `modifier`'s solid (the facet and edge stores
// are enabled). `progress(done, total)` is called now and then along each sweep when given.
// Operations refused because of `kept` count as refused by the border rule (by the protections).
QualityPassReport run_quality_pass(
    TetrahedralSolidModifier& modifier,
    const std::function<void(const std::string&, index_t, index_t)>& progress = {},
    const KeptFacets& kept = {});

}  // namespace talvo::tools
