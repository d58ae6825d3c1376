#include "talvo/modifier_solid/topological_invalidities.h"
#include "predictions/tetrahedra_after_internal.h"
#include "checks/topological_internal.h"

namespace talvo::internal {
namespace {

// A tetrahedron around exactly one of the collapsed vertices: it keeps its link facet (opposite
// the moved vertex) and, on the border, its facets through the moved vertex.
void collect_moved_tetrahedron(const TetrahedralSolid<3>& solid, const PolyhedronVertex& moved,
                               VertexTriples& triples) {
  VertexQuadruple quadruple = polyhedron_quadruple(solid, moved.polyhedron_id);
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
  for (const local_index_t facet : {local0, local1}) {
    if (solid.is_polyhedron_facet_on_border({tetrahedron, facet})) {
      triples.push_back(facet_triple(quadruple, facet));
    }
  }
}

}  // namespace

bool collapse_keeps_closed_surface(const TetrahedralSolid<3>& solid,
                                   const CollapseNeighbourhood& neighbourhood) {
  VertexTriples triples;
  for (std::size_t i = 0; i < neighbourhood.around[0].size(); ++i) {
    if (!neighbourhood.in_both[0][i]) {
      collect_moved_tetrahedron(solid, neighbourhood.around[0][i], triples);
    }
  }
  for (std::size_t i = 0; i < neighbourhood.around[1].size(); ++i) {
    const PolyhedronVertex& entry = neighbourhood.around[1][i];
    if (neighbourhood.in_both[1][i]) {
      collect_shell_tetrahedron(
          solid, entry.polyhedron_id,
          solid.vertex_in_polyhedron(entry.polyhedron_id, neighbourhood.edge[0]).value(),
          entry.vertex_id, triples);
    } else {
      collect_moved_tetrahedron(solid, entry, triples);
    }
  }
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
  return split_collapse_edge_breaks_sphere(solid, solid.polyhedron_facet_edge_vertices(edge), apex,
                                           solid.polyhedra_around_edge(edge));
}

bool split_collapse_edge_breaks_sphere(const TetrahedralSolid<3>& solid,
                                       const std::array<index_t, 2>& vertices, index_t apex,
                                       absl::Span<const index_t> shell) {
  absl::InlinedVector<VertexQuadruple, 20> tetrahedra;
  for (const index_t tetrahedron : shell) {
    const VertexQuadruple quadruple = polyhedron_quadruple(solid, tetrahedron);
    if (std::find(quadruple.begin(), quadruple.end(), apex) != quadruple.end()) {
      continue;
    }
    for (const index_t split_vertex : vertices) {
      VertexQuadruple half = quadruple;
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
  const std::array<VertexQuadruple, 3> tetrahedra{{{c[0], c[1], opposite_apex, MERGED_VERTEX},
                                                   {c[1], c[2], opposite_apex, MERGED_VERTEX},
                                                   {c[2], c[0], opposite_apex, MERGED_VERTEX}}};
  return !tetrahedra_bound_sphere(tetrahedra);
}

namespace {

// The vertices a split creates, before the collapse merges them into MERGED_VERTEX; like it,
// greater than every real vertex.
constexpr index_t FIRST_SPLIT_VERTEX = NO_ID - 1;
constexpr index_t SECOND_SPLIT_VERTEX = NO_ID - 2;

// A piece of an existing tetrahedron after one or two edge splits, as the collapse that
// follows sees it: its corners (split vertices as markers) and which of its facets lie on the
// border.
struct SplitPiece {
  VertexQuadruple corners;
  std::array<bool, 4> on_border;
};
using SplitPieces = absl::InlinedVector<SplitPiece, 48>;

SplitPiece whole_piece(const TetrahedralSolid<3>& solid, index_t tetrahedron) {
  SplitPiece piece{polyhedron_quadruple(solid, tetrahedron), {}};
  for (local_index_t facet = 0; facet < 4; ++facet) {
    piece.on_border[facet] = solid.is_polyhedron_facet_on_border({tetrahedron, facet});
  }
  return piece;
}

// The two halves of `piece` cut at `marker` on its edge (first, second): the half keeping
// `first` then the half keeping `second`. In each half the facet opposite the marker is the
// piece's facet opposite the replaced vertex, the facet opposite the kept edge vertex is the
// new cut through the piece, and the other two are halves of the piece's facets.
std::array<SplitPiece, 2> split_piece(const SplitPiece& piece, const std::array<index_t, 2>& edge,
                                      index_t marker) {
  std::array<SplitPiece, 2> halves{piece, piece};
  for (std::size_t h = 0; h < 2; ++h) {
    const auto replaced = std::find(piece.corners.begin(), piece.corners.end(), edge[1 - h]);
    const auto kept = std::find(piece.corners.begin(), piece.corners.end(), edge[h]);
    halves[h].corners[replaced - piece.corners.begin()] = marker;
    halves[h].on_border[kept - piece.corners.begin()] = false;
  }
  return halves;
}

bool holds(const VertexQuadruple& corners, index_t vertex) {
  return std::find(corners.begin(), corners.end(), vertex) != corners.end();
}

// The collapse surface test of collapse_keeps_closed_surface, on pieces of a mesh that does not
// exist yet: the collapse of the edge (first, second) merges both into MERGED_VERTEX. A piece
// holding one of them keeps its link facet and its border facets through it; a piece holding
// both vanishes and leaves its border facets opposite either.
bool pieces_collapse_to_closed_surface(const SplitPieces& pieces, index_t first, index_t second) {
  VertexTriples triples;
  for (const SplitPiece& piece : pieces) {
    VertexQuadruple merged = piece.corners;
    std::replace(merged.begin(), merged.end(), first, MERGED_VERTEX);
    std::replace(merged.begin(), merged.end(), second, MERGED_VERTEX);
    const bool holds_first = holds(piece.corners, first);
    const bool holds_second = holds(piece.corners, second);
    for (local_index_t facet = 0; facet < 4; ++facet) {
      const bool opposite_merged =
          piece.corners[facet] == first || piece.corners[facet] == second;
      const bool collected = holds_first && holds_second
                                 ? opposite_merged && piece.on_border[facet]
                                 : opposite_merged || piece.on_border[facet];
      if (collected && (holds_first || holds_second)) {
        triples.push_back(facet_triple(merged, facet));
      }
    }
  }
  discard_repeated_triples(triples);
  return is_closed_genus_zero_surface(triples);
}

}  // namespace

// The split-collapse is the split of the edge at a new vertex P followed by the collapse of the
// edge (apex, P): its result is sound when that collapse would be, which the collapse surface
// test tells on the pieces the split would create. Unlike the sphere test of the kept halves
// alone, this sees the apex's own tetrahedra, which the collapse glues onto the halves.
bool split_collapse_edge_keeps_closed_surface(const TetrahedralSolid<3>& solid,
                                              const PolyhedronFacetEdge& edge, index_t apex) {
  return split_collapse_edge_keeps_closed_surface(solid, solid.polyhedron_facet_edge_vertices(edge),
                                                  solid.polyhedra_around_edge(edge),
                                                  solid.polyhedra_around_vertex(apex), apex);
}

bool split_collapse_edge_keeps_closed_surface(const TetrahedralSolid<3>& solid,
                                              const std::array<index_t, 2>& vertices,
                                              absl::Span<const index_t> shell,
                                              const PolyhedraAroundVertex& apex_star,
                                              index_t apex) {
  SplitPieces pieces;
  for (const PolyhedronVertex& entry : apex_star) {
    if (std::find(shell.begin(), shell.end(), entry.polyhedron_id) == shell.end()) {
      pieces.push_back(whole_piece(solid, entry.polyhedron_id));
    }
  }
  for (const index_t tetrahedron : shell) {
    for (const SplitPiece& half :
         split_piece(whole_piece(solid, tetrahedron), vertices, FIRST_SPLIT_VERTEX)) {
      pieces.push_back(half);
    }
  }
  return pieces_collapse_to_closed_surface(pieces, apex, FIRST_SPLIT_VERTEX);
}

// Both splits, then the collapse of the two new vertices: the collapse surface test on the
// pieces. A tetrahedron holding both edges is cut by the first split, and each half that still
// holds the second edge is cut again.
bool split_split_collapse_keeps_surface(const TetrahedralSolid<3>& solid,
                                        const PolyhedronFacetEdge& edge0,
                                        const PolyhedronFacetEdge& edge1,
                                        absl::Span<const index_t> polyhedra,
                                        index_t /*common_position*/) {
  const std::array<index_t, 2> vertices0 = solid.polyhedron_facet_edge_vertices(edge0);
  const std::array<index_t, 2> vertices1 = solid.polyhedron_facet_edge_vertices(edge1);
  SplitPieces pieces;
  for (const index_t tetrahedron : polyhedra) {
    const SplitPiece whole = whole_piece(solid, tetrahedron);
    if (!holds_edge(whole.corners, vertices0)) {
      for (const SplitPiece& half : split_piece(whole, vertices1, SECOND_SPLIT_VERTEX)) {
        pieces.push_back(half);
      }
      continue;
    }
    for (const SplitPiece& half : split_piece(whole, vertices0, FIRST_SPLIT_VERTEX)) {
      if (!holds_edge(half.corners, vertices1)) {
        pieces.push_back(half);
        continue;
      }
      for (const SplitPiece& piece : split_piece(half, vertices1, SECOND_SPLIT_VERTEX)) {
        pieces.push_back(piece);
      }
    }
  }
  return pieces_collapse_to_closed_surface(pieces, FIRST_SPLIT_VERTEX, SECOND_SPLIT_VERTEX);
}

}  // namespace talvo::internal
