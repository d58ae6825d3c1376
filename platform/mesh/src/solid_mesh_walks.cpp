// Walks around vertices and edges, and the lookups built on them. Every walk starts at a
// vertex's association (or a given polyhedron) and crosses only adjacency records of polyhedra
// holding the vertex: replaced polyhedra, which no association and no live record reaches, are
// never listed.
#include <algorithm>

#include "local_topology.h"
#include "talvo/basic/tetrahedron_conventions.h"
#include "talvo/mesh/solid_mesh.h"
#include "visited_set.h"

namespace talvo {
namespace {

struct EdgeWalk {
  PolyhedraAroundEdge polyhedra;
  // The walk met the border (or a polyhedron lacking the edge) instead of closing.
  bool open{false};
};

// One rotational direction around an edge. In polyhedron T with the edge at two local indices,
// leaving through the facet opposite local k enters the neighbour through the facet holding T's
// remaining non-edge vertex; the neighbour is left through the facet opposite that vertex.
class EdgeWalker {
 public:
  EdgeWalker(const SolidMesh<3>& solid, const std::array<index_t, 2>& vertices)
      : solid_(solid), vertices_(vertices) {}

  // Appends the polyhedra met from `start` leaving through `exit_facet` (whose edge locals are
  // `edge_locals`). Returns true when the direction ended at the border or at a polyhedron
  // without the edge, false when it reached a listed polyhedron.
  bool walk(index_t start, std::array<local_index_t, 2> edge_locals, local_index_t exit_facet,
            EdgeWalk& result) {
    index_t current = start;
    local_index_t exit = exit_facet;
    while (true) {
      const std::optional<index_t> next = solid_.polyhedron_adjacent({current, exit});
      if (!next || *next >= solid_.nb_polyhedra()) {
        return true;
      }
      if (visited_.contains(*next)) {
        return false;
      }
      const std::optional<std::array<local_index_t, 2>> next_locals =
          solid_.edge_vertices_in_polyhedron(*next, vertices_);
      if (!next_locals) {
        return true;
      }
      const std::array<local_index_t, 2> others =
          internal::other_local_vertices(edge_locals[0], edge_locals[1]);
      const local_index_t kept_local = others[0] == exit ? others[1] : others[0];
      const index_t kept_vertex = solid_.polyhedron_vertex({current, kept_local});
      const std::optional<local_index_t> next_exit = exit_of(*next, *next_locals, kept_vertex);
      visited_.insert(*next);
      result.polyhedra.push_back(*next);
      if (!next_exit) {
        return true;
      }
      current = *next;
      edge_locals = *next_locals;
      exit = *next_exit;
    }
  }

  void start(index_t first) { visited_.insert(first); }

 private:
  // The non-edge local of `polyhedron` holding `entry_vertex` (the vertex shared with the
  // previous polyhedron besides the edge); the walk leaves through the facet opposite it.
  std::optional<local_index_t> exit_of(index_t polyhedron,
                                       const std::array<local_index_t, 2>& edge_locals,
                                       index_t entry_vertex) const {
    for (const local_index_t local :
         internal::other_local_vertices(edge_locals[0], edge_locals[1])) {
      if (solid_.polyhedron_vertex({polyhedron, local}) == entry_vertex) {
        return local;
      }
    }
    return std::nullopt;
  }

  const SolidMesh<3>& solid_;
  const std::array<index_t, 2>& vertices_;
  internal::VisitedSet visited_;
};

EdgeWalk walk_around_edge(const SolidMesh<3>& solid, const std::array<index_t, 2>& vertices,
                          index_t first_polyhedron) {
  EdgeWalk result;
  result.polyhedra.push_back(first_polyhedron);
  const std::optional<std::array<local_index_t, 2>> locals =
      solid.edge_vertices_in_polyhedron(first_polyhedron, vertices);
  if (!locals) {
    return result;
  }
  EdgeWalker walker{solid, vertices};
  walker.start(first_polyhedron);
  const std::array<local_index_t, 2> others =
      internal::other_local_vertices((*locals)[0], (*locals)[1]);
  result.open = walker.walk(first_polyhedron, *locals, others[0], result);
  if (result.open) {
    walker.walk(first_polyhedron, *locals, others[1], result);
  }
  return result;
}

}  // namespace

std::optional<PolyhedronVertex> SolidMesh<3>::walk_start(index_t vertex) const {
  const PolyhedronVertex& association = vertex_associations_[vertex];
  if (association.polyhedron_id == NO_ID || association.polyhedron_id >= nb_polyhedra()) {
    return std::nullopt;
  }
  if (polyhedron_vertex(association) == vertex) {
    return association;
  }
  const std::optional<local_index_t> local =
      vertex_in_polyhedron(association.polyhedron_id, vertex);
  if (!local) {
    return std::nullopt;
  }
  return PolyhedronVertex{association.polyhedron_id, *local};
}

template <typename Visitor>
bool SolidMesh<3>::walk_around_vertex(const PolyhedronVertex& first, PolyhedraAroundVertex& reached,
                                      Visitor&& visit) const {
  const index_t vertex = polyhedron_vertex(first);
  internal::VisitedSet visited;
  visited.insert(first.polyhedron_id);
  reached.push_back(first);
  if (visit(first)) {
    return true;
  }
  // Visiting on discovery rather than on removal from the queue gives the same order (the queue
  // is `reached` itself) and lets a lookup stop one layer earlier.
  const index_t nb = nb_polyhedra();
  for (std::size_t next = 0; next < reached.size(); ++next) {
    const PolyhedronVertex current = reached[next];
    const PolyhedronRecord& record = polyhedra_[current.polyhedron_id];
    // Every facet but the one opposite the vertex holds it; that one too when the polyhedron
    // holds the vertex twice (the seed may name either of the two locals). One vector compare
    // per polyhedron answers both this and whether a neighbour holds the vertex.
    const bool opposite_holds =
        (internal::local_mask(record.vertices, vertex) & ~(1u << current.vertex_id)) != 0;
    for (local_index_t f = 0; f < 4; ++f) {
      const index_t adjacent = record.adjacents[f];
      // NO_ID, the border, is past every index. A neighbour lacking the vertex is marked visited
      // as well: it is rejected the same way every time.
      if (adjacent >= nb || (f == current.vertex_id && !opposite_holds) ||
          !visited.insert(adjacent)) {
        continue;
      }
      const unsigned held = internal::local_mask(polyhedra_[adjacent].vertices, vertex);
      if (held == 0) {
        continue;
      }
      // The first local holding the vertex, as vertex_in_polyhedron gives.
      reached.emplace_back(adjacent, internal::FIRST_LOCAL[held]);
      if (visit(reached.back())) {
        return true;
      }
    }
  }
  return false;
}

PolyhedraAroundVertex SolidMesh<3>::polyhedra_around_vertex(index_t vertex) const {
  const std::optional<PolyhedronVertex> start = walk_start(vertex);
  if (!start) {
    return {};
  }
  return polyhedra_around_vertex(*start);
}

PolyhedraAroundVertex SolidMesh<3>::polyhedra_around_vertex(const PolyhedronVertex& first) const {
  PolyhedraAroundVertex reached;
  walk_around_vertex(first, reached, [](const PolyhedronVertex&) { return false; });
  return reached;
}

PolyhedraAroundEdge SolidMesh<3>::polyhedra_around_edge(const std::array<index_t, 2>& vertices,
                                                        index_t first_polyhedron) const {
  return walk_around_edge(*this, vertices, first_polyhedron).polyhedra;
}

PolyhedraAroundEdge SolidMesh<3>::polyhedra_around_edge(
    const std::array<index_t, 2>& vertices) const {
  const std::optional<index_t> first = polyhedron_around_edge(vertices);
  if (!first) {
    return {};
  }
  return polyhedra_around_edge(vertices, *first);
}

PolyhedraAroundEdge SolidMesh<3>::polyhedra_around_edge(const PolyhedronFacetEdge& edge) const {
  return polyhedra_around_edge(polyhedron_facet_edge_vertices(edge),
                               edge.polyhedron_facet.polyhedron_id);
}

std::optional<index_t> SolidMesh<3>::polyhedron_around_edge(
    const std::array<index_t, 2>& vertices) const {
  const std::optional<PolyhedronVertex> start = walk_start(vertices[0]);
  if (!start) {
    return std::nullopt;
  }
  std::optional<index_t> found;
  PolyhedraAroundVertex reached;
  if (vertices[0] == vertices[1]) {
    walk_around_vertex(*start, reached, [&](const PolyhedronVertex& polyhedron_vertex) {
      if (edge_vertices_in_polyhedron(polyhedron_vertex.polyhedron_id, vertices)) {
        found = polyhedron_vertex.polyhedron_id;
        return true;
      }
      return false;
    });
    return found;
  }
  // Every polyhedron the walk reaches holds the first vertex: it holds the edge when it holds
  // the second one anywhere.
  const index_t other = vertices[1];
  walk_around_vertex(*start, reached, [&](const PolyhedronVertex& polyhedron_vertex) {
    if (internal::local_mask(polyhedra_[polyhedron_vertex.polyhedron_id].vertices, other) != 0) {
      found = polyhedron_vertex.polyhedron_id;
      return true;
    }
    return false;
  });
  return found;
}

bool SolidMesh<3>::is_vertex_on_border(index_t vertex) const {
  const std::optional<PolyhedronVertex> start = walk_start(vertex);
  if (!start) {
    return false;
  }
  PolyhedraAroundVertex reached;
  return walk_around_vertex(*start, reached, [&](const PolyhedronVertex& polyhedron_vertex) {
    const index_t polyhedron = polyhedron_vertex.polyhedron_id;
    for (local_index_t f = 0; f < 4; ++f) {
      if (polyhedra_[polyhedron].adjacents[f] == NO_ID &&
          facet_holds_vertex(polyhedron, f, vertex)) {
        return true;
      }
    }
    return false;
  });
}

bool SolidMesh<3>::is_edge_on_border(const std::array<index_t, 2>& vertices) const {
  const std::optional<index_t> first = polyhedron_around_edge(vertices);
  if (!first) {
    return false;
  }
  return is_edge_on_border(vertices, *first);
}

bool SolidMesh<3>::is_edge_on_border(const std::array<index_t, 2>& vertices,
                                     index_t first_polyhedron) const {
  return walk_around_edge(*this, vertices, first_polyhedron).open;
}

absl::InlinedVector<index_t, 20> SolidMesh<3>::vertices_around_vertex(index_t vertex) const {
  absl::InlinedVector<index_t, 20> neighbours;
  const std::optional<PolyhedronVertex> start = walk_start(vertex);
  if (!start) {
    return neighbours;
  }
  internal::VisitedSet seen;
  PolyhedraAroundVertex reached;
  walk_around_vertex(*start, reached, [&](const PolyhedronVertex& polyhedron_vertex) {
    for (const index_t other : polyhedra_[polyhedron_vertex.polyhedron_id].vertices) {
      if (other != vertex && seen.insert(other)) {
        neighbours.push_back(other);
      }
    }
    return false;
  });
  return neighbours;
}

std::optional<PolyhedronFacet> SolidMesh<3>::polyhedron_facet_from_vertices(
    absl::Span<const index_t> vertices) const {
  if (vertices.size() != 3) {
    return std::nullopt;
  }
  const std::optional<PolyhedronVertex> start = walk_start(vertices[0]);
  if (!start) {
    return std::nullopt;
  }
  std::optional<PolyhedronFacet> found;
  PolyhedraAroundVertex reached;
  walk_around_vertex(*start, reached, [&](const PolyhedronVertex& polyhedron_vertex) {
    const std::optional<local_index_t> facet =
        facet_in_polyhedron(polyhedron_vertex.polyhedron_id, vertices);
    if (facet) {
      found = PolyhedronFacet{polyhedron_vertex.polyhedron_id, *facet};
    }
    return facet.has_value();
  });
  return found;
}

std::optional<PolyhedronFacet> SolidMesh<3>::polyhedron_facet_from_vertices(
    absl::Span<const index_t> vertices, index_t polyhedron) const {
  if (vertices.size() != 3) {
    return std::nullopt;
  }
  if (const std::optional<local_index_t> facet = facet_in_polyhedron(polyhedron, vertices)) {
    return PolyhedronFacet{polyhedron, *facet};
  }
  const std::optional<local_index_t> local = vertex_in_polyhedron(polyhedron, vertices[0]);
  if (!local) {
    return polyhedron_facet_from_vertices(vertices);
  }
  std::optional<PolyhedronFacet> found;
  PolyhedraAroundVertex reached;
  walk_around_vertex({polyhedron, *local}, reached, [&](const PolyhedronVertex& polyhedron_vertex) {
    const std::optional<local_index_t> facet =
        facet_in_polyhedron(polyhedron_vertex.polyhedron_id, vertices);
    if (facet) {
      found = PolyhedronFacet{polyhedron_vertex.polyhedron_id, *facet};
    }
    return facet.has_value();
  });
  return found;
}

absl::InlinedVector<PolyhedronFacet, 2> SolidMesh<3>::polyhedra_from_facet_vertices(
    absl::Span<const index_t> vertices) const {
  absl::InlinedVector<PolyhedronFacet, 2> facets;
  const std::optional<PolyhedronFacet> first = polyhedron_facet_from_vertices(vertices);
  if (!first) {
    return facets;
  }
  facets.push_back(*first);
  if (const std::optional<PolyhedronFacet> adjacent = polyhedron_adjacent_facet(*first)) {
    if (adjacent->polyhedron_id != first->polyhedron_id) {
      facets.push_back(*adjacent);
    }
  }
  return facets;
}

std::optional<PolyhedronFacetEdge> SolidMesh<3>::polyhedron_facet_edge_from_vertices(
    const std::array<index_t, 2>& vertices) const {
  const std::optional<index_t> polyhedron = polyhedron_around_edge(vertices);
  if (!polyhedron) {
    return std::nullopt;
  }
  return polyhedron_facet_edge_from_vertices(vertices, *polyhedron);
}

std::optional<PolyhedronFacetEdge> SolidMesh<3>::polyhedron_facet_edge_from_vertices(
    const std::array<index_t, 2>& vertices, index_t polyhedron) const {
  const std::optional<std::array<local_index_t, 2>> locals =
      edge_vertices_in_polyhedron(polyhedron, vertices);
  if (!locals) {
    return std::nullopt;
  }
  const internal::DirectedEdgeFacet& facet_edge =
      internal::DIRECTED_EDGE_FACETS[(*locals)[0]][(*locals)[1]];
  return PolyhedronFacetEdge{{polyhedron, facet_edge.facet}, facet_edge.edge};
}

}  // namespace talvo
