// The passes that bring edge lengths towards h: splits of long edges, collapses of short ones.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include <absl/container/inlined_vector.h>

#include "edge_collapser.h"
#include "remesh_pass.h"
#include "talvo/modifier_solid/improvement_predicates.h"
#include "talvo/modifier_solid/validity.h"

namespace talvo::internal {
namespace {

struct EdgeCandidate {
  double length;
  std::array<index_t, 2> vertices;
};

// The solid's edges (its edge store is exact right after a clean) whose length and target pass
// `keep`, sorted by length with `longest_first` deciding the direction.
template <typename Keep>
std::vector<EdgeCandidate> edges_by_length(const TetrahedralSolid<3>& solid, const Sizing& sizing,
                                           const Keep& keep, bool longest_first) {
  std::vector<EdgeCandidate> candidates;
  const SolidEdges<3>& edges = solid.edges();
  for (index_t e = 0; e < edges.nb_edges(); ++e) {
    const std::array<index_t, 2>& vertices = edges.edge_vertices(e);
    const double length = solid.edge_length(vertices);
    if (keep(length, sizing.edge_target(vertices))) {
      candidates.push_back({length, vertices});
    }
  }
  std::sort(candidates.begin(), candidates.end(),
            [longest_first](const EdgeCandidate& a, const EdgeCandidate& b) {
              return longest_first ? a.length > b.length : a.length < b.length;
            });
  return candidates;
}

using KeptFacetApexes = absl::InlinedVector<index_t, 4>;

// The third vertices of the kept inner facets through a feature edge: surface facets, and facets
// bounded by feature edges only (a caller's frozen interface). Splitting the edge splits each such
// facet in two along the edge from the new vertex to that apex, which must become a feature too.
KeptFacetApexes kept_facet_apexes(const RemeshPass& pass, const PolyhedronFacetEdge& edge,
                                  const std::array<index_t, 2>& vertices) {
  const TetrahedralSolid<3>& solid = pass.solid;
  KeptFacetApexes apexes;
  for (const index_t t : solid.polyhedra_around_edge(edge)) {
    for (local_index_t local = 0; local < 4; ++local) {
      const index_t opposite = solid.polyhedron_vertex({t, local});
      if (opposite == vertices[0] || opposite == vertices[1]) {
        continue;
      }
      // The facet opposite one ring vertex holds the edge and the other ring vertex.
      const PolyhedronFacet facet{t, local};
      if (!solid.polyhedron_adjacent(facet)) {
        continue;
      }
      const PolyhedronFacetVertices corners = solid.polyhedron_facet_vertices(facet);
      index_t apex = NO_ID;
      for (const index_t corner : corners) {
        if (corner != vertices[0] && corner != vertices[1]) {
          apex = corner;
        }
      }
      const bool kept = pass.surfaces.is_surface_facet(facet) ||
                        (pass.features.is_feature_edge({vertices[0], apex}) &&
                         pass.features.is_feature_edge({vertices[1], apex}));
      if (kept && std::find(apexes.begin(), apexes.end(), apex) == apexes.end()) {
        apexes.push_back(apex);
      }
    }
  }
  return apexes;
}

}  // namespace

void run_split_pass(RemeshPass& pass) {
  const TetrahedralSolid<3>& solid = pass.solid;
  const std::vector<EdgeCandidate> candidates = edges_by_length(
      solid, pass.sizing, [](double length, double target) { return length > LONG * target; },
      true);
  ProgressReporter progress{pass.options, pass.statistics.iteration, pass.statistics.pass,
                            static_cast<index_t>(candidates.size())};
  pass.statistics.candidates = static_cast<index_t>(candidates.size());
  for (index_t i = 0; i < candidates.size(); ++i) {
    progress.advance(i);
    // Splits remove only the edge they split: every other candidate is still there.
    const std::array<index_t, 2>& vertices = candidates[i].vertices;
    // At a vertex where the solid touches itself, the walk around it sees one side only: an
    // edge of the other side has no handle from it and is left alone.
    const std::optional<PolyhedronFacetEdge> found =
        solid.polyhedron_facet_edge_from_vertices(vertices);
    if (!found) {
      ++pass.statistics.refused_by_validity;
      continue;
    }
    const bool feature = pass.features.is_feature_edge(vertices);
    if (feature && !pass.options.split_features) {
      ++pass.statistics.refused_by_constraints;
      continue;
    }
    const PolyhedronFacetEdge edge = *found;
    const Point<3> middle = solid.edge_barycenter(vertices);
    if (!is_split_edge_valid(solid, edge, middle)) {
      ++pass.statistics.refused_by_validity;
    } else if (!does_split_edge_improve_metric(solid, edge, middle, pass.quality)) {
      ++pass.statistics.refused_by_quality;
    } else {
      const KeptFacetApexes apexes =
          feature ? kept_facet_apexes(pass, edge, vertices) : KeptFacetApexes{};
      const ConstraintOperationInfo split = pass.constrained.split_edge(edge, middle);
      if (feature) {
        pass.features.record_split(vertices, split.vertex);
        // The split facets of a kept surface stay bounded by features.
        for (const index_t apex : apexes) {
          pass.features.add_edge({split.vertex, apex});
        }
      }
      ++pass.statistics.applied;
    }
  }
  progress.finish();
}

namespace {

// Tries the candidates shortest first; returns the vertices the collapses merged (as numbered
// when merged: later collapses may rename them again).
std::vector<index_t> collapse_sweep(RemeshPass& pass, EdgeCollapser& collapser,
                                    const std::vector<EdgeCandidate>& candidates,
                                    ProgressReporter* progress) {
  const TetrahedralSolid<3>& solid = pass.solid;
  std::vector<index_t> merged;
  for (index_t i = 0; i < candidates.size(); ++i) {
    if (progress != nullptr) {
      progress->advance(i);
    }
    // Earlier collapses rename vertices: follow them, and drop edges that vanished or grew.
    const std::optional<index_t> first = pass.modifier.updated_vertex(candidates[i].vertices[0]);
    const std::optional<index_t> second = pass.modifier.updated_vertex(candidates[i].vertices[1]);
    if (!first || !second || *first == *second) {
      continue;
    }
    const std::array<index_t, 2> vertices{*first, *second};
    if (solid.edge_length(vertices) >= SHORT * pass.sizing.edge_target(vertices)) {
      continue;
    }
    if (const std::optional<PolyhedronFacetEdge> edge =
            solid.polyhedron_facet_edge_from_vertices(vertices)) {
      ++pass.statistics.candidates;
      const Refusal refusal = collapser.try_collapse(*edge);
      count(pass.statistics, refusal);
      if (refusal == Refusal::none) {
        merged.push_back(vertices[0]);
      }
    }
  }
  return merged;
}

// The short edges at the vertices that collapses merged, shortest first: the edges a collapse
// shortened (its star pulled in) and the ones refused earlier whose neighbourhood has changed.
std::vector<EdgeCandidate> short_edges_around(RemeshPass& pass,
                                              const std::vector<index_t>& merged) {
  const TetrahedralSolid<3>& solid = pass.solid;
  std::vector<EdgeCandidate> candidates;
  std::vector<index_t> current;
  current.reserve(merged.size());
  for (const index_t vertex : merged) {
    if (const std::optional<index_t> updated = pass.modifier.updated_vertex(vertex)) {
      current.push_back(*updated);
    }
  }
  std::sort(current.begin(), current.end());
  current.erase(std::unique(current.begin(), current.end()), current.end());
  for (const index_t vertex : current) {
    for (const index_t neighbour : solid.vertices_around_vertex(vertex)) {
      // An edge between two merged vertices is listed from its smaller end only.
      if (neighbour < vertex && std::binary_search(current.begin(), current.end(), neighbour)) {
        continue;
      }
      const std::array<index_t, 2> vertices{vertex, neighbour};
      const double length = solid.edge_length(vertices);
      if (length < SHORT * pass.sizing.edge_target(vertices)) {
        candidates.push_back({length, vertices});
      }
    }
  }
  std::sort(candidates.begin(), candidates.end(),
            [](const EdgeCandidate& a, const EdgeCandidate& b) { return a.length < b.length; });
  return candidates;
}

}  // namespace

void run_collapse_pass(RemeshPass& pass) {
  const TetrahedralSolid<3>& solid = pass.solid;
  const std::vector<EdgeCandidate> candidates = edges_by_length(
      solid, pass.sizing, [](double length, double target) { return length < SHORT * target; },
      false);
  ProgressReporter progress{pass.options, pass.statistics.iteration, pass.statistics.pass,
                            static_cast<index_t>(candidates.size())};
  EdgeCollapser collapser{pass};
  std::vector<index_t> merged = collapse_sweep(pass, collapser, candidates, &progress);
  // A second sweep over the short edges around the merged vertices, whose stars the first one
  // changed after their edges had been tried.
  collapse_sweep(pass, collapser, short_edges_around(pass, merged), nullptr);
  progress.finish();
}

}  // namespace talvo::internal
