/*
 * Tests whether collapses and split-collapses keep the topology of the region they touch, using
 * vertex ids and no coordinates. Every vertex that ends up at the new position is renamed
 * MERGED_VERTEX. The code then either lists the oriented facets of the resulting surface, or lists
 * whole tetrahedra and lets the counting step find their boundary. Functions named for keeping
 * return true on success, and those named for breaking return true on failure.
 */
#include "talvo/modifier_solid/topological_invalidities.h"
#include "tetrahedra_after_internal.h"
#include "topological_internal.h"

namespace talvo::internal {
namespace {

// A tetrahedron around exactly one of the collapsed vertices: it keeps its link facet (opposite
// the moved vertex) and, on the border, its facets through the moved vertex.
void collect_moved_tetrahedron(const TetrahedralSolid<3>& solid, const PolyhedronVertex& moved,
                               VertexTriples& triples) {
  VertexQuadruple quadruple = polyhedron_quadruple(solid, moved.polyhedron_id);
  // The renaming comes before the facets are read, so border facets through the moved vertex
  // already carry the merged id. The link facet does not contain that vertex and keeps its three
  // ids.
  quadruple[moved.vertex_id] = MERGED_VERTEX;
  for (local_index_t facet = 0; facet < 4; ++facet) {
    if (facet == moved.vertex_id ||
        solid.is_polyhedron_facet_on_border({moved.polyhedron_id, facet})) {
      triples.push_back(facet_triple(quadruple, facet));
    }
  }
}

// A tetrahedron of the edge's shell vanishes; its border facets opposite e0 and e1 remain, with
// the other edge vertex merged.
void collect_shell_tetrahedron(const TetrahedralSolid<3>& solid, index_t tetrahedron,
                               local_index_t local0, local_index_t local1,
                               VertexTriples& triples) {
  VertexQuadruple quadruple = polyhedron_quadruple(solid, tetrahedron);
  quadruple[local0] = MERGED_VERTEX;
  quadruple[local1] = MERGED_VERTEX;
  // Facets holding both edge ends would read (M, M, c) after the merge and have no area, so they
  // are not collected. The facet opposite one end holds only the other, and gives a proper triple
  // (M, c, d).
  for (const local_index_t facet : {local0, local1}) {
    if (solid.is_polyhedron_facet_on_border({tetrahedron, facet})) {
      triples.push_back(facet_triple(quadruple, facet));
    }
  }
}

// One half of a split tetrahedron: the merged vertex replaces the split edge vertex at
// `replaced`; the facet opposite the vertex it keeps at `kept` is shared with the other half.
void collect_split_half(const TetrahedralSolid<3>& solid, index_t tetrahedron,
                        local_index_t replaced, local_index_t kept, VertexTriples& triples) {
  VertexQuadruple quadruple = polyhedron_quadruple(solid, tetrahedron);
  quadruple[replaced] = MERGED_VERTEX;
  // For a half (kept, M, c, d), the facet (M, c, d) lies inside the split tetrahedron and is
  // skipped. The facet (kept, c, d) is an original one on the outside of the region, so it is
  // taken even when it is not on the border. The two facets holding both kept and M count only on
  // the border.
  for (local_index_t facet = 0; facet < 4; ++facet) {
    if (facet == kept) {
      continue;
    }
    if (facet == replaced || solid.is_polyhedron_facet_on_border({tetrahedron, facet})) {
      triples.push_back(facet_triple(quadruple, facet));
    }
  }
}

VertexTriple with_vertex_merged(VertexTriple triple, index_t vertex) {
  // Replacing the corner in place keeps the orientation, which the directed-edge test depends on.
  // A triple without the vertex comes back unchanged.
  for (index_t& corner : triple) {
    if (corner == vertex) {
      corner = MERGED_VERTEX;
    }
  }
  return triple;
}

}  // namespace

bool collapse_keeps_closed_surface(const TetrahedralSolid<3>& solid,
                                   const CollapseNeighbourhood& neighbourhood) {
  VertexTriples triples;
  for (const PolyhedronVertex& entry : neighbourhood.around[0]) {
    // Tetrahedra around both ends occur in both lists. They are left to the second loop so that
    // each is handled once.
    if (!contains_polyhedron(neighbourhood.polyhedra[1], entry.polyhedron_id)) {
      collect_moved_tetrahedron(solid, entry, triples);
    }
  }
  for (const PolyhedronVertex& entry : neighbourhood.around[1]) {
    if (contains_polyhedron(neighbourhood.polyhedra[0], entry.polyhedron_id)) {
      collect_shell_tetrahedron(
          solid, entry.polyhedron_id,
          solid.vertex_in_polyhedron(entry.polyhedron_id, neighbourhood.edge[0]).value(),
          entry.vertex_id, triples);
    } else {
      collect_moved_tetrahedron(solid, entry, triples);
    }
  }
  // A shell tetrahedron (e0, e1, c, d) with both end facets on the border gives (M, c, d) twice.
  // The two sheets fold onto each other, so both copies must go before the surface is tested.
  discard_repeated_triples(triples);
  return is_closed_genus_zero_surface(triples);
}

bool collapse_keeps_closed_surface(const TetrahedralSolid<3>& solid,
                                   const PolyhedronFacetEdge& edge) {
  return collapse_keeps_closed_surface(
      solid, collapse_neighbourhood(solid, solid.polyhedron_facet_edge_vertices(edge)));
}

bool split_collapse_edge_breaks_sphere(const TetrahedralSolid<3>& solid,
                                       const PolyhedronFacetEdge& edge, index_t apex) {
  const std::array<index_t, 2> vertices = solid.polyhedron_facet_edge_vertices(edge);
  absl::InlinedVector<VertexQuadruple, 20> tetrahedra;
  for (const index_t tetrahedron : solid.polyhedra_around_edge(edge)) {
    const VertexQuadruple quadruple = polyhedron_quadruple(solid, tetrahedron);
    // Tetrahedra holding the apex vanish when the split point merges with it. If all around the
    // edge hold it, the list stays empty, tetrahedra_bound_sphere returns false and the operation
    // is reported as breaking.
    if (std::find(quadruple.begin(), quadruple.end(), apex) != quadruple.end()) {
      continue;
    }
    for (const index_t split_vertex : vertices) {
      VertexQuadruple half = quadruple;
      // Tetrahedron (a, b, c, d) split on edge ab gives (M, b, c, d) and (a, M, c, d). Their
      // common facet (M, c, d) is met twice and so drops out of the boundary count.
      std::replace(half.begin(), half.end(), split_vertex, MERGED_VERTEX);
      tetrahedra.push_back(half);
    }
  }
  return !tetrahedra_bound_sphere(tetrahedra);
}

bool split_collapse_facet_breaks_sphere(const TetrahedralSolid<3>& solid,
                                        const PolyhedronFacet& facet) {
  const std::optional<PolyhedronFacet> adjacent = solid.polyhedron_adjacent_facet(facet);
  if (!adjacent) {
    return true;
  }
  const index_t opposite_apex =
      solid.polyhedron_vertex({adjacent->polyhedron_id, adjacent->facet_id});
  const auto c = solid.polyhedron_facet_vertices(facet);
  // The adjacent tetrahedron is cut in three around the merged vertex. Of the 12 facets, 3 pairs
  // are shared and 6 remain, with 9 edges and 5 vertices: 5 + 6 - 9 = 2, as a sphere needs.
  const std::array<VertexQuadruple, 3> tetrahedra{{{c[0], c[1], opposite_apex, MERGED_VERTEX},
                                                   {c[1], c[2], opposite_apex, MERGED_VERTEX},
                                                   {c[2], c[0], opposite_apex, MERGED_VERTEX}}};
  return !tetrahedra_bound_sphere(tetrahedra);
}

bool split_split_collapse_keeps_surface(const TetrahedralSolid<3>& solid,
                                        const PolyhedronFacetEdge& edge0,
                                        const PolyhedronFacetEdge& edge1,
                                        const absl::InlinedVector<index_t, 10>& polyhedra,
                                        index_t common_position) {
  const std::array<index_t, 2> vertices0 = solid.polyhedron_facet_edge_vertices(edge0);
  const std::array<index_t, 2> vertices1 = solid.polyhedron_facet_edge_vertices(edge1);
  VertexTriples triples;
  for (std::size_t position = 0; position < polyhedra.size(); ++position) {
    if (position == common_position) {
      continue;
    }
    const index_t tetrahedron = polyhedra[position];
    // Apart from the common one, each tetrahedron in the list must hold one of the two edges. If
    // it held neither, vertices1 would be chosen and the lookups below could come back empty.
    const std::array<index_t, 2>& split =
        holds_edge(solid.polyhedron_vertices(tetrahedron), vertices0) ? vertices0 : vertices1;
    const local_index_t local0 = solid.vertex_in_polyhedron(tetrahedron, split[0]).value();
    const local_index_t local1 = solid.vertex_in_polyhedron(tetrahedron, split[1]).value();
    collect_split_half(solid, tetrahedron, local1, local0, triples);
    collect_split_half(solid, tetrahedron, local0, local1, triples);
  }
  // The tetrahedron holding both edges is split into pieces that all vanish; its border facets
  // remain, each cut in two along the edge it holds.
  if (common_position < polyhedra.size()) {
    const index_t common = polyhedra[common_position];
    for (local_index_t facet = 0; facet < 4; ++facet) {
      if (!solid.is_polyhedron_facet_on_border({common, facet})) {
        continue;
      }
      const auto facet_vertices = solid.polyhedron_facet_vertices({common, facet});
      const VertexTriple triple{facet_vertices[0], facet_vertices[1], facet_vertices[2]};
      const std::array<index_t, 2>& split = holds_edge(triple, vertices0) ? vertices0 : vertices1;
      // A border facet (a, b, c) cut along ab gives (a, M, c) and (M, b, c), both oriented as the
      // original.
      triples.push_back(with_vertex_merged(triple, split[1]));
      triples.push_back(with_vertex_merged(triple, split[0]));
    }
  }
  // Repeated triples are not discarded here, unlike in the collapse test. A facet listed twice
  // with the same orientation repeats a directed edge and makes the answer false.
  return is_closed_genus_zero_surface(triples);
}

}  // namespace talvo::internal
