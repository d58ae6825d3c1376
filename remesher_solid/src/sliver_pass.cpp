// Sliver removal: each tetrahedron with a dihedral angle below the sliver angle, worst first, is
// removed by the first operation that makes the worst dihedral angle of the region it changes
// larger: a swap of one of its edges, a flip of one of its inner facets, or the collapse of its
// shortest edge.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "edge_collapser.h"
#include "remesh_pass.h"

namespace talvo::internal {
namespace {

struct Sliver {
  double cosine;  // of its smallest dihedral angle
  index_t tetrahedron;
  std::array<index_t, 4> vertices;  // sorted: tells whether the index still holds it
};

std::array<index_t, 4> sorted_vertices(const TetrahedralSolid<3>& solid, index_t tetrahedron) {
  const auto v = solid.polyhedron_vertices(tetrahedron);
  std::array<index_t, 4> sorted{v[0], v[1], v[2], v[3]};
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

// The tetrahedra under the sliver angle, worst first.
std::vector<Sliver> find_slivers(const TetrahedralSolid<3>& solid, double sliver_angle) {
  const double sliver_cosine = std::cos(sliver_angle / 180.0 * 3.14159265358979323846);
  std::vector<Sliver> slivers;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    const double cosine = tetrahedron_min_dihedral_cosine(solid.tetrahedron(t));
    if (cosine > sliver_cosine) {
      slivers.push_back({cosine, t, sorted_vertices(solid, t)});
    }
  }
  std::sort(slivers.begin(), slivers.end(),
            [](const Sliver& a, const Sliver& b) { return a.cosine > b.cosine; });
  return slivers;
}

// The six edges of the tetrahedron, one facet edge each, shortest first.
std::vector<PolyhedronFacetEdge> edges_shortest_first(const TetrahedralSolid<3>& solid,
                                                      index_t tetrahedron) {
  std::vector<std::pair<double, PolyhedronFacetEdge>> edges;
  std::vector<std::array<index_t, 2>> seen;
  for (local_index_t f = 0; f < 4; ++f) {
    for (local_index_t e = 0; e < 3; ++e) {
      const PolyhedronFacetEdge edge{{tetrahedron, f}, e};
      std::array<index_t, 2> ends = solid.polyhedron_facet_edge_vertices(edge);
      std::sort(ends.begin(), ends.end());
      if (std::find(seen.begin(), seen.end(), ends) == seen.end()) {
        seen.push_back(ends);
        edges.push_back({solid.edge_length(ends), edge});
      }
    }
  }
  std::sort(edges.begin(), edges.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<PolyhedronFacetEdge> sorted;
  for (const auto& entry : edges) {
    sorted.push_back(entry.second);
  }
  return sorted;
}

// Tries the removals of one sliver in turn; the refusal of the one that went furthest when
// none applies.
Refusal remove_sliver(RemeshPass& pass, EdgeCollapser& collapser, index_t tetrahedron) {
  const TetrahedralSolid<3>& solid = pass.solid;
  const std::vector<PolyhedronFacetEdge> edges = edges_shortest_first(solid, tetrahedron);
  Refusal furthest = Refusal::constraints;
  const auto keep_furthest = [&furthest](Refusal refusal) {
    furthest = std::max(furthest, refusal);
    return refusal == Refusal::none;
  };
  for (const PolyhedronFacetEdge& edge : edges) {
    if (keep_furthest(try_swap_edge(pass, edge))) {
      return Refusal::none;
    }
  }
  for (local_index_t f = 0; f < 4; ++f) {
    const PolyhedronFacet facet{tetrahedron, f};
    if (solid.polyhedron_adjacent(facet) && keep_furthest(try_flip_facet(pass, facet))) {
      return Refusal::none;
    }
  }
  if (keep_furthest(collapser.try_collapse(edges.front()))) {
    return Refusal::none;
  }
  return furthest;
}

}  // namespace

void run_sliver_pass(RemeshPass& pass) {
  const TetrahedralSolid<3>& solid = pass.solid;
  const std::vector<Sliver> slivers = find_slivers(solid, pass.options.sliver_angle);
  ProgressReporter progress{pass.options, pass.statistics.iteration, pass.statistics.pass,
                            static_cast<index_t>(slivers.size())};
  EdgeCollapser collapser{pass};
  for (index_t i = 0; i < slivers.size(); ++i) {
    progress.advance(i);
    const Sliver& sliver = slivers[i];
    // An earlier removal may have replaced it (its index then holds another tetrahedron).
    if (!pass.modifier.is_tetrahedron_active(sliver.tetrahedron) ||
        sorted_vertices(solid, sliver.tetrahedron) != sliver.vertices) {
      continue;
    }
    ++pass.statistics.candidates;
    count(pass.statistics, remove_sliver(pass, collapser, sliver.tetrahedron));
  }
  progress.finish();
}

}  // namespace talvo::internal
