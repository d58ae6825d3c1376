/*
 * Finds the facets the remesher must preserve and carries integer references across changes of
 * connectivity. Before any pass, add_features turns the edges of those facets into features. The
 * remaining methods pair up around a single operation: read_swapped_border runs before an edge
 * swap and reference_swapped_border after it, remember runs before a collapse and restore after
 * it. The second call of each pair works from vertex triples saved by the first, since tetrahedron
 * indices need not survive the operation.
 */
#include "kept_surfaces.h"

#include <algorithm>
#include <optional>

#include <absl/container/flat_hash_map.h>

namespace talvo::internal {
namespace {

std::array<index_t, 3> facet_triple(const TetrahedralSolid<3>& solid,
                                    const PolyhedronFacet& facet) {
  const PolyhedronFacetVertices v = solid.polyhedron_facet_vertices(facet);
  return {v[0], v[1], v[2]};
}

}  // namespace

int KeptSurfaces::reference(const PolyhedronFacet& facet) const {
  if (!references_) {
    return 0;
  }
  const std::optional<index_t> id =
      solid_.facets().facet_from_vertices(facet_triple(solid_, facet));
  // A triple the facet store does not know reads as 0, just like an unreferenced facet; callers
  // cannot tell the two apart.
  return id ? references_->value(*id) : 0;
}

bool KeptSurfaces::is_surface_facet(const PolyhedronFacet& facet) const {
  const std::optional<index_t> across = solid_.polyhedron_adjacent(facet);
  if (!across) {
    return false;
  }
  return (regions_ && regions_->value(facet.polyhedron_id) != regions_->value(*across)) ||
         reference(facet) != 0;
}

void KeptSurfaces::add_features(FeatureSet& features) const {
  if (!any()) {
    return;
  }
  // Per border edge, the reference of the first border facet met and whether another differs.
  absl::flat_hash_map<std::array<index_t, 2>, std::pair<int, bool>> border_edges;
  for (index_t t = 0; t < solid_.nb_polyhedra(); ++t) {
    for (local_index_t f = 0; f < 4; ++f) {
      const PolyhedronFacet facet{t, f};
      const std::optional<index_t> across = solid_.polyhedron_adjacent(facet);
      const std::array<index_t, 3> v = facet_triple(solid_, facet);
      if (!across) {
        // Regions matter only between two tetrahedra, so without references a border facet has
        // nothing to compare.
        if (!references_) {
          continue;
        }
        const int here = reference(facet);
        for (local_index_t i = 0; i < 3; ++i) {
          std::array<index_t, 2> edge{v[i], v[(i + 1) % 3]};
          // Neighbouring facets may run along a shared edge in opposite directions; sorting makes
          // (9, 4) and (4, 9) one key.
          std::sort(edge.begin(), edge.end());
          const auto [entry, inserted] = border_edges.try_emplace(edge, here, false);
          if (!inserted && entry->second.first != here) {
            entry->second.second = true;
          }
        }
      } else if (*across > t && is_surface_facet(facet)) {
        // Both tetrahedra see an inner facet, and the one with the lower index handles it: between
        // 3 and 7, it is processed at 3 and skipped at 7.
        for (local_index_t i = 0; i < 3; ++i) {
          features.add_edge({v[i], v[(i + 1) % 3]});
        }
      }
    }
  }
  for (const auto& [edge, seen] : border_edges) {
    if (seen.second) {
      features.add_edge(edge);
    }
  }
}

KeptSurfaces::SwappedBorder KeptSurfaces::read_swapped_border(
    const std::array<index_t, 2>& edge, absl::Span<const index_t> around) const {
  SwappedBorder border;
  if (!references_) {
    return border;
  }
  for (const index_t t : around) {
    for (local_index_t f = 0; f < 4; ++f) {
      if (solid_.polyhedron_adjacent({t, f})) {
        continue;
      }
      std::array<index_t, 3> vertices = facet_triple(solid_, {t, f});
      const index_t opposite = solid_.polyhedron_vertex({t, f});
      // A facet contains the swapped edge exactly when its opposite vertex is neither end. Only
      // such facets supply the reference, and the first non-zero one wins; the others are merely
      // recorded.
      if (border.reference == 0 && opposite != edge[0] && opposite != edge[1]) {
        border.reference = reference({t, f});
      }
      std::sort(vertices.begin(), vertices.end());
      border.facets.push_back(vertices);
    }
  }
  return border;
}

void KeptSurfaces::reference_swapped_border(const SwappedBorder& border,
                                            const std::vector<index_t>& created) const {
  // Also covers a null references_, because read_swapped_border then returns a default border; the
  // dereference below relies on this.
  if (border.reference == 0) {
    return;
  }
  for (const index_t t : created) {
    for (local_index_t f = 0; f < 4; ++f) {
      if (solid_.polyhedron_adjacent({t, f})) {
        continue;
      }
      std::array<index_t, 3> vertices = facet_triple(solid_, {t, f});
      std::sort(vertices.begin(), vertices.end());
      // If border edge 0-1 gives way to 2-3, facets {0, 1, 2} and {0, 1, 3} are replaced by {0, 2,
      // 3} and {1, 2, 3}, which are not in the saved list and so receive the reference.
      if (std::find(border.facets.begin(), border.facets.end(), vertices) == border.facets.end()) {
        references_->set_value(solid_.facets().facet_from_vertices(vertices).value(),
                               border.reference);
      }
    }
  }
}

KeptSurfaces::Remembered KeptSurfaces::remember(const std::array<index_t, 2>& ends) const {
  Remembered remembered;
  if (!references_) {
    return remembered;
  }
  // A facet can be recorded several times, from both its tetrahedra or from both ends. This is
  // harmless, as restore writes only where the value is still 0.
  for (const index_t end : ends) {
    for (const PolyhedronVertex& around : solid_.polyhedra_around_vertex(end)) {
      for (local_index_t f = 0; f < 4; ++f) {
        if (f == around.vertex_id) {
          continue;  // the facet opposite the end does not change
        }
        const PolyhedronFacet facet{around.polyhedron_id, f};
        if (const int value = reference(facet); value != 0) {
          remembered.emplace_back(facet_triple(solid_, facet), value);
        }
      }
    }
  }
  return remembered;
}

void KeptSurfaces::restore(const Remembered& remembered, const std::array<index_t, 2>& ends,
                           index_t merged) const {
  for (auto [vertices, value] : remembered) {
    const bool first = std::find(vertices.begin(), vertices.end(), ends[0]) != vertices.end();
    const bool second = std::find(vertices.begin(), vertices.end(), ends[1]) != vertices.end();
    if (first && second) {
      continue;  // a facet of the collapsed shell: gone
    }
    // Every remembered facet touches at least one end, so if it lacks the first it has the second.
    // With ends 4 and 9 merged into 4, (9, 2, 7) is looked up as (4, 2, 7).
    std::replace(vertices.begin(), vertices.end(), first ? ends[0] : ends[1], merged);
    const std::optional<index_t> id = solid_.facets().facet_from_vertices(vertices);
    // A reference already present is kept, so when two remembered facets merge into one
    // unreferenced facet, the earlier entry decides.
    if (id && references_->value(*id) == 0) {
      references_->set_value(*id, value);
    }
  }
}

}  // namespace talvo::internal
