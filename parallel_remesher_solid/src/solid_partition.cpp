/*
 * Cuts a tetrahedral soup into parts, remeshes a part on its own and glues the parts back
 * together. partition_tetrahedra gives each tetrahedron a part, split_long_interface_edges and
 * find_part_interface prepare what the parts share, extract_part or unchanged_part makes a mesh
 * with its own indices, and remesh_part changes it while its interface stays put. The soup indices
 * of the interface vertices, carried along in global_vertices, are what lets glue_parts join the
 * parts again.
 */
#include "talvo/parallel_remesher_solid/solid_partition.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <queue>
#include <utility>

#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>
#include <absl/strings/str_cat.h>
#include <metis.h>

#include "talvo/geometry/basic_objects.h"
#include "talvo/geometry/distances.h"
#include "talvo/parallel_remesher_solid/parallel_remesher_solid_exception.h"
#include "talvo/remesher_solid/mesh_quality.h"

namespace talvo {
namespace {

// The index in a part of the soup tetrahedron `neighbour`, or NO_ID when it is not in the part
// (or is NO_ID): it is in the part when its position in the part's list holds it.
index_t part_neighbour(index_t neighbour, const std::vector<index_t>& tetrahedra,
                       const std::vector<index_t>& local_tetrahedron) {
  // The position may come from another part's list, so it is bounded and then compared. If
  // neighbour 7 sits at position 2 of its own part and this part lists {1, 4, 5}, the entry found
  // is 5 and the result is NO_ID.
  const bool inside = neighbour != NO_ID && local_tetrahedron[neighbour] < tetrahedra.size() &&
                      tetrahedra[local_tetrahedron[neighbour]] == neighbour;
  return inside ? local_tetrahedron[neighbour] : NO_ID;
}

// Fills the empty solid of `builder` with the points and the tetrahedra, and their adjacency
// (NO_ID on the border).
void append_mesh(const std::vector<Point<3>>& points,
                 const std::vector<std::array<index_t, 4>>& tetrahedra,
                 const std::vector<std::array<index_t, 4>>& adjacents,
                 TetrahedralSolidBuilder<3>& builder) {
  builder.reserve(static_cast<index_t>(points.size()), static_cast<index_t>(tetrahedra.size()));
  for (const Point<3>& point : points) {
    builder.create_point(point);
  }
  builder.create_tetrahedra(tetrahedra);
  for (index_t t = 0; t < tetrahedra.size(); ++t) {
    for (local_index_t f = 0; f < 4; ++f) {
      if (adjacents[t][f] != NO_ID) {
        builder.set_polyhedron_adjacent({t, f}, adjacents[t][f]);
      }
    }
  }
}

// The three vertices of facet `f` (the one opposite vertex f), sorted.
std::array<index_t, 3> sorted_facet(const std::array<index_t, 4>& tetrahedron, local_index_t f) {
  // Sorting gives the two tetrahedra on a facet the same key: facet 1 of {9, 4, 7, 2} leaves out 4
  // and becomes {2, 7, 9}.
  std::array<index_t, 3> facet;
  local_index_t next = 0;
  for (local_index_t v = 0; v < 4; ++v) {
    if (v != f) {
      facet[next++] = tetrahedron[v];
    }
  }
  std::sort(facet.begin(), facet.end());
  return facet;
}

std::array<index_t, 2> sorted_edge(index_t a, index_t b) {
  return a < b ? std::array<index_t, 2>{a, b} : std::array<index_t, 2>{b, a};
}

// Gives 4 when the vertex is absent, so callers must know that the tetrahedron holds it.
local_index_t local_of(const std::array<index_t, 4>& tetrahedron, index_t vertex) {
  return static_cast<local_index_t>(std::find(tetrahedron.begin(), tetrahedron.end(), vertex) -
                                    tetrahedron.begin());
}

bool holds(const std::array<index_t, 4>& tetrahedron, index_t vertex) {
  return std::find(tetrahedron.begin(), tetrahedron.end(), vertex) != tetrahedron.end();
}

constexpr std::array<std::array<local_index_t, 2>, 6> EDGES{
    {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}};

// Flags the vertices held by tetrahedra of two parts or more.
std::vector<bool> interface_vertex_flags(const TetrahedralSoup& soup,
                                         const std::vector<index_t>& part) {
  // A vertex met in parts 2, 2 and 0 is flagged at the third. This also catches vertices where two
  // parts touch without sharing a facet.
  std::vector<index_t> first_part(soup.points.size(), NO_ID);
  std::vector<bool> flags(soup.points.size(), false);
  for (index_t t = 0; t < soup.tetrahedra.size(); ++t) {
    for (const index_t v : soup.tetrahedra[t]) {
      if (first_part[v] == NO_ID) {
        first_part[v] = part[t];
      } else if (first_part[v] != part[t]) {
        flags[v] = true;
      }
    }
  }
  return flags;
}

// Compressed adjacency of the dual graph (METIS's xadj / adjncy / adjwgt), read from the soup's
// adjacency in tetrahedron and facet order: a function of the soup only.
struct DualGraph {
  // The neighbours of node i, and the weights of the links to them, lie from offsets[i] up to but
  // not including offsets[i + 1]; there is one more offset than nodes.
  std::vector<idx_t> offsets;
  std::vector<idx_t> neighbours;
  std::vector<idx_t> weights;
};

// Over the tetrahedra listed in `nodes`, whose graph index is given by `node_of` (NO_ID for the
// others).
DualGraph dual_graph(const TetrahedralSoup& soup, const std::vector<index_t>& nodes,
                     const std::vector<index_t>& node_of, const std::vector<bool>& heavy_vertices,
                     index_t heavy_weight) {
  DualGraph graph;
  graph.offsets.reserve(nodes.size() + 1);
  graph.neighbours.reserve(4 * nodes.size());
  graph.weights.reserve(4 * nodes.size());
  graph.offsets.push_back(0);
  for (const index_t t : nodes) {
    const std::array<index_t, 4>& tetrahedron = soup.tetrahedra[t];
    for (local_index_t f = 0; f < 4; ++f) {
      const index_t neighbour = soup.adjacents[t][f];
      if (neighbour == NO_ID || node_of[neighbour] == NO_ID) {
        continue;
      }
      // A facet is heavy when one of its three vertices is. Both tetrahedra on it look at the same
      // three vertices, so the link weighs the same in both directions, which METIS requires.
      // Without flags the links weigh 1.
      bool heavy = false;
      for (local_index_t v = 0; v < 4 && !heavy_vertices.empty(); ++v) {
        heavy = heavy || (v != f && heavy_vertices[tetrahedron[v]]);
      }
      graph.neighbours.push_back(static_cast<idx_t>(node_of[neighbour]));
      graph.weights.push_back(heavy ? static_cast<idx_t>(heavy_weight) : 1);
    }
    graph.offsets.push_back(static_cast<idx_t>(graph.neighbours.size()));
  }
  return graph;
}

}  // namespace

TetrahedralSoup soup_from_solid(const TetrahedralSolid<3>& solid) {
  TetrahedralSoup soup;
  soup.points.reserve(solid.nb_vertices());
  for (index_t v = 0; v < solid.nb_vertices(); ++v) {
    soup.points.push_back(solid.point(v));
  }
  soup.tetrahedra.reserve(solid.nb_polyhedra());
  soup.adjacents.reserve(solid.nb_polyhedra());
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    const auto vertices = solid.polyhedron_vertices(t);
    soup.tetrahedra.push_back({vertices[0], vertices[1], vertices[2], vertices[3]});
    std::array<index_t, 4> adjacents;
    for (local_index_t f = 0; f < 4; ++f) {
      adjacents[f] = solid.polyhedron_adjacent({t, f}).value_or(NO_ID);
    }
    soup.adjacents.push_back(adjacents);
  }
  return soup;
}

void write_soup_to_solid(const TetrahedralSoup& soup, TetrahedralSolid<3>& solid,
                         TetrahedralSolidBuilder<3>& builder) {
  // Emptied from the top down: vertices, edges and facets become isolated, and so can be deleted,
  // once no polyhedron holds them. append_mesh then starts from an empty solid, which its indices
  // need.
  builder.delete_polyhedra(std::vector<bool>(solid.nb_polyhedra(), true));
  if (solid.are_edges_enabled()) {
    builder.edges_builder().delete_isolated_edges();
  }
  if (solid.are_facets_enabled()) {
    builder.facets_builder().delete_isolated_facets();
  }
  builder.delete_isolated_vertices();
  append_mesh(soup.points, soup.tetrahedra, soup.adjacents, builder);
}

std::vector<index_t> partition_tetrahedra(const TetrahedralSoup& soup, index_t nb_parts,
                                          index_t seed, const std::vector<bool>& heavy_vertices,
                                          index_t heavy_weight) {
  return partition_tetrahedra(soup, {}, nb_parts, seed, heavy_vertices, heavy_weight);
}

std::vector<index_t> partition_tetrahedra(const TetrahedralSoup& soup,
                                          const std::vector<bool>& active, index_t nb_parts,
                                          index_t seed, const std::vector<bool>& heavy_vertices,
                                          index_t heavy_weight) {
  const index_t nb_tetrahedra = static_cast<index_t>(soup.tetrahedra.size());
  std::vector<index_t> nodes;
  // The inverse of nodes: with tetrahedra 1 and 3 active out of 4, nodes is {1, 3} and node_of is
  // {NO_ID, 0, NO_ID, 1}.
  std::vector<index_t> node_of(nb_tetrahedra, NO_ID);
  for (index_t t = 0; t < nb_tetrahedra; ++t) {
    if (active.empty() || active[t]) {
      node_of[t] = static_cast<index_t>(nodes.size());
      nodes.push_back(t);
    }
  }
  if (nb_parts == 0 || nb_parts > nodes.size()) {
    throw TalvoCommonParallelRemesherSolidException(
        nb_parts, ExceptionType::data,
        absl::StrCat("[partition_tetrahedra] Number of parts must lie in [1, ", nodes.size(),
                     "], got ", nb_parts));
  }
  // Inactive tetrahedra keep the value nb_parts, one past the last part, by which the caller tells
  // them apart.
  std::vector<index_t> part(nb_tetrahedra, nb_parts);
  if (nb_parts == 1) {
    for (const index_t t : nodes) {
      part[t] = 0;
    }
    return part;
  }
  DualGraph graph = dual_graph(soup, nodes, node_of, heavy_vertices, heavy_weight);
  idx_t nb_vertices = static_cast<idx_t>(nodes.size());
  idx_t nb_constraints = 1;
  idx_t nb_metis_parts = static_cast<idx_t>(nb_parts);
  idx_t options[METIS_NOPTIONS];
  // Fills the whole array, so it must come before the choices below.
  METIS_SetDefaultOptions(options);
  options[METIS_OPTION_SEED] = static_cast<idx_t>(seed);
  options[METIS_OPTION_NUMBERING] = 0;
  idx_t cut = 0;
  std::vector<idx_t> metis_part(nodes.size(), 0);
  // The null arguments stand for vertex weights, vertex sizes, part weights and imbalance:
  // tetrahedra count alike and the parts aim at equal shares. The result is in the order of nodes,
  // not of the soup.
  const int status = METIS_PartGraphKway(
      &nb_vertices, &nb_constraints, graph.offsets.data(), graph.neighbours.data(), nullptr,
      nullptr, graph.weights.data(), &nb_metis_parts, nullptr, nullptr, options, &cut,
      metis_part.data());
  if (status != METIS_OK) {
    throw TalvoCommonParallelRemesherSolidException(
        status, ExceptionType::internal,
        absl::StrCat("[partition_tetrahedra] The partitioner failed with status ", status));
  }
  for (index_t i = 0; i < nodes.size(); ++i) {
    part[nodes[i]] = static_cast<index_t>(metis_part[i]);
  }
  return part;
}

// The first layer is the tetrahedra touching a flagged vertex, and each further layer adds those
// sharing a vertex with the layers before. No layers give no tetrahedra.
std::vector<bool> tetrahedra_near_vertices(const TetrahedralSoup& soup,
                                           const std::vector<bool>& vertices, index_t layers) {
  std::vector<bool> near_vertex = vertices;
  std::vector<bool> near(soup.tetrahedra.size(), false);
  for (index_t layer = 0; layer < layers; ++layer) {
    // near_vertex does not change during this sweep, so a layer does not grow into itself and the
    // order of the tetrahedra does not matter.
    for (index_t t = 0; t < soup.tetrahedra.size(); ++t) {
      const std::array<index_t, 4>& v = soup.tetrahedra[t];
      near[t] = near[t] || near_vertex[v[0]] || near_vertex[v[1]] || near_vertex[v[2]] ||
                near_vertex[v[3]];
    }
    if (layer + 1 == layers) {
      break;
    }
    for (index_t t = 0; t < soup.tetrahedra.size(); ++t) {
      if (near[t]) {
        for (const index_t v : soup.tetrahedra[t]) {
          near_vertex[v] = true;
        }
      }
    }
  }
  return near;
}

// Copies tetrahedra out as a part that glue_parts accepts, without a remesh. Vertices are numbered
// in the order they are met, and tetrahedra keep the order of the list, which is what the local
// adjacency refers to.
RemeshedPart unchanged_part(const TetrahedralSoup& soup, const std::vector<index_t>& tetrahedra,
                            const std::vector<index_t>& local_tetrahedron,
                            const std::vector<bool>& interface_vertices) {
  RemeshedPart part;
  part.outcome = PartOutcome::kept;
  std::vector<index_t> local(soup.points.size(), NO_ID);
  part.tetrahedra.reserve(tetrahedra.size());
  part.adjacents.reserve(tetrahedra.size());
  for (const index_t t : tetrahedra) {
    std::array<index_t, 4> vertices;
    for (local_index_t i = 0; i < 4; ++i) {
      const index_t global = soup.tetrahedra[t][i];
      if (local[global] == NO_ID) {
        local[global] = static_cast<index_t>(part.points.size());
        part.points.push_back(soup.points[global]);
        // Vertices inside the part get NO_ID: glue_parts adds their points anew, while it finds
        // the interface ones by their soup index.
        part.global_vertices.push_back(interface_vertices[global] ? global : NO_ID);
      }
      vertices[i] = local[global];
    }
    part.tetrahedra.push_back(vertices);
    std::array<index_t, 4> adjacents;
    for (local_index_t f = 0; f < 4; ++f) {
      adjacents[f] = part_neighbour(soup.adjacents[t][f], tetrahedra, local_tetrahedron);
    }
    part.adjacents.push_back(adjacents);
  }
  return part;
}

// Part numbers are mere labels here, so tetrahedra kept as they are count as one more part and
// their border with the others is interface too.
PartInterface find_part_interface(const TetrahedralSoup& soup, const std::vector<index_t>& part) {
  PartInterface interface;
  interface.vertices = interface_vertex_flags(soup, part);
  // Edges of two interface vertices, with the parts holding them: few, next to the interface.
  std::vector<std::pair<std::array<index_t, 2>, index_t>> edge_parts;
  for (index_t t = 0; t < soup.tetrahedra.size(); ++t) {
    const std::array<index_t, 4>& tetrahedron = soup.tetrahedra[t];
    for (local_index_t f = 0; f < 4; ++f) {
      const index_t neighbour = soup.adjacents[t][f];
      if (neighbour != NO_ID && neighbour > t && part[neighbour] != part[t]) {
        interface.facets.insert(sorted_facet(tetrahedron, f));
      }
    }
    for (const auto& edge : EDGES) {
      // Two interface vertices do not make an interface edge: the edge between them may run inside
      // one part. Hence the parts are noted and compared below.
      if (interface.vertices[tetrahedron[edge[0]]] && interface.vertices[tetrahedron[edge[1]]]) {
        edge_parts.push_back({sorted_edge(tetrahedron[edge[0]], tetrahedron[edge[1]]), part[t]});
      }
    }
  }
  // Sorting puts the entries of an edge side by side, and unique drops repeats of the same part,
  // so two neighbours with the same edge come from different parts. Edge {3, 8} in parts 1, 1 and
  // 2 leaves 1 and 2 and is inserted; in parts 1 and 1 it leaves one entry and is not.
  std::sort(edge_parts.begin(), edge_parts.end());
  edge_parts.erase(std::unique(edge_parts.begin(), edge_parts.end()), edge_parts.end());
  for (std::size_t i = 0; i + 1 < edge_parts.size(); ++i) {
    if (edge_parts[i].first == edge_parts[i + 1].first) {
      interface.edges.insert(edge_parts[i].first);
    }
  }
  return interface;
}

namespace {

using Ring = absl::InlinedVector<index_t, 16>;

struct LongEdge {
  double length;
  std::array<index_t, 2> vertices;
  // Longest first; ties by vertices, so that the order depends on the soup only.
  bool operator<(const LongEdge& other) const {
    // The queue hands out its largest element, hence the reversed test on the vertices: of two
    // edges of equal length, {1, 5} comes before {1, 7}.
    return length != other.length ? length < other.length : vertices > other.vertices;
  }
};

// Splits long interface edges one by one from a queue, keeping the stars of the interface
// vertices and the adjacency up to date around each split.
class InterfaceSplitter {
 public:
  InterfaceSplitter(TetrahedralSoup& soup, std::vector<index_t>& part, double max_length,
                    double worst_dihedral_cosine, double min_mean_ratio)
      : soup_(soup), part_(part), max_length_(max_length),
        worst_dihedral_cosine_(worst_dihedral_cosine), min_mean_ratio_(min_mean_ratio) {}

  // The interface is computed once; from then on split keeps the flags, stars and queue in step
  // with the soup. Entries that go stale are not removed from the queue but recognised when
  // popped.
  index_t run() {
    const PartInterface interface = find_part_interface(soup_, part_);
    on_interface_ = interface.vertices;
    for (index_t t = 0; t < soup_.tetrahedra.size(); ++t) {
      add_to_stars(t);
    }
    for (const std::array<index_t, 2>& edge : interface.edges) {
      push_if_long(edge);
    }
    index_t nb_splits = 0;
    while (!queue_.empty()) {
      const LongEdge candidate = queue_.top();
      queue_.pop();
      // An empty ring means that the edge has been split since it was queued. An edge whose ring
      // lies in one part is left to the remesh of that part.
      const Ring ring = ring_of(candidate.vertices);
      if (ring.empty() || !spans_parts(ring)) {
        continue;
      }
      const Point<3> middle =
          (soup_.points[candidate.vertices[0]] + soup_.points[candidate.vertices[1]]) / 2.0;
      if (!is_split_good(candidate.vertices, ring, middle)) {
        continue;
      }
      split(candidate.vertices, ring, middle);
      ++nb_splits;
    }
    return nb_splits;
  }

 private:
  // Stars are kept for interface vertices alone, which suffices because both ends of a queued edge
  // are on the interface.
  void add_to_stars(index_t t) {
    for (const index_t v : soup_.tetrahedra[t]) {
      if (on_interface_[v]) {
        stars_[v].push_back(t);
      }
    }
  }

  void push_if_long(const std::array<index_t, 2>& edge) {
    const double length = point_point_distance(soup_.points[edge[0]], soup_.points[edge[1]]);
    if (length > max_length_) {
      queue_.push({length, edge});
    }
  }

  // The tetrahedra holding both vertices, in increasing order.
  Ring ring_of(const std::array<index_t, 2>& edge) const {
    // The star of one end is enough, as a tetrahedron on the edge is in both. Sorting makes the
    // numbering of the new tetrahedra independent of the order in which the star was built.
    Ring ring;
    const auto found = stars_.find(edge[0]);
    if (found == stars_.end()) {
      return ring;
    }
    for (const index_t t : found->second) {
      if (holds(soup_.tetrahedra[t], edge[1])) {
        ring.push_back(t);
      }
    }
    std::sort(ring.begin(), ring.end());
    return ring;
  }

  bool spans_parts(const Ring& ring) const {
    return std::any_of(ring.begin(), ring.end(),
                       [&](index_t t) { return part_[t] != part_[ring.front()]; });
  }

  Tetrahedron tetrahedron_with(const std::array<index_t, 4>& vertices, index_t replaced_vertex,
                               const Point<3>& middle) const {
    const auto point = [&](local_index_t v) -> const Point<3>& {
      // The middle takes the place of the replaced vertex in the order, so the half is oriented as
      // the whole was.
      return vertices[v] == replaced_vertex ? middle : soup_.points[vertices[v]];
    };
    return Tetrahedron{point(0), point(1), point(2), point(3)};
  }

  // Measures both halves of each ring tetrahedron before anything is changed, since one bad half
  // is enough to refuse the split.
  bool is_split_good(const std::array<index_t, 2>& edge, const Ring& ring,
                     const Point<3>& middle) const {
    double worst_before = 1;
    for (const index_t t : ring) {
      const auto& v = soup_.tetrahedra[t];
      worst_before = std::min(
          worst_before, tetrahedron_mean_ratio(Tetrahedron{soup_.points[v[0]], soup_.points[v[1]],
                                                           soup_.points[v[2]], soup_.points[v[3]]}));
    }
    // The split may go down to min_mean_ratio_, or to the worst of the ring if that is already
    // lower: with 0.4, a ring at 0.7 allows halves down to 0.4 and a ring at 0.3 allows halves
    // down to 0.3.
    const double ratio_floor = std::min(min_mean_ratio_, worst_before);
    for (const index_t t : ring) {
      for (const index_t end : edge) {
        const Tetrahedron half = tetrahedron_with(soup_.tetrahedra[t], end, middle);
        // A larger cosine is a smaller angle: the halves may not be sharper than the bound passed
        // in.
        if (tetrahedron_min_dihedral_cosine(half) > worst_dihedral_cosine_ ||
            tetrahedron_mean_ratio(half) < ratio_floor) {
          return false;
        }
      }
    }
    return true;
  }

  // Each ring tetrahedron t keeps its slot with edge[0] replaced by the middle, and a new one
  // takes edge[1]'s place by the middle. Facets through the edge are split alike on both ring
  // sides, so the halves holding edge[1] neighbour each other as the wholes did, and so do the
  // halves holding edge[0]; the outer neighbour across the facet without edge[1] moves to the
  // new half.
  void split(const std::array<index_t, 2>& edge, const Ring& ring, const Point<3>& middle) {
    const index_t m = static_cast<index_t>(soup_.points.size());
    soup_.points.push_back(middle);
    // The middle lies on an edge shared by several parts, so it is an interface vertex too; the
    // flags must grow with the points.
    on_interface_.push_back(true);
    absl::flat_hash_map<index_t, index_t> half_of;  // ring tetrahedron -> its new half
    for (const index_t t : ring) {
      // New indices are fixed for the whole ring first, because a half links to halves that are
      // not appended yet. The map's size counts up from 0, so 100 tetrahedra and a ring of 3 give
      // 100, 101 and 102, and the loop below must append in the same ring order.
      half_of.emplace(t, static_cast<index_t>(soup_.tetrahedra.size() + half_of.size()));
    }
    // This reference holds while stars_ gains no key, as an insertion may move the values of the
    // map. stars_[m] is therefore first touched after this loop.
    Ring& star0 = stars_[edge[0]];
    for (const index_t t : ring) {
      // Copied, as the slot is overwritten and the vectors may reallocate when the half is
      // appended.
      const std::array<index_t, 4> whole = soup_.tetrahedra[t];
      const std::array<index_t, 4> adjacents = soup_.adjacents[t];
      const local_index_t a = local_of(whole, edge[0]);
      const local_index_t b = local_of(whole, edge[1]);
      const index_t half = half_of.at(t);
      // t: edge[0] -> m. Across m's facet: the old neighbour; across edge[1]'s: the new half.
      soup_.tetrahedra[t][a] = m;
      soup_.adjacents[t][b] = half;
      // half: edge[1] -> m, holding edge[0].
      std::array<index_t, 4> half_vertices = whole;
      half_vertices[b] = m;
      std::array<index_t, 4> half_adjacents;
      for (local_index_t f = 0; f < 4; ++f) {
        if (f == a) {
          // The facet facing edge[0] is the new one between the two halves.
          half_adjacents[f] = t;
        } else if (f == b) {
          half_adjacents[f] = adjacents[b];
          if (adjacents[b] != NO_ID) {
            // The outer neighbour still points at t, which no longer holds the shared facet.
            std::array<index_t, 4>& outer = soup_.adjacents[adjacents[b]];
            std::replace(outer.begin(), outer.end(), t, half);
          }
        } else {
          // This facet contains the edge, so a neighbour across it holds both ends and has a half
          // in the map.
          half_adjacents[f] = adjacents[f] == NO_ID ? NO_ID : half_of.at(adjacents[f]);
        }
      }
      soup_.tetrahedra.push_back(half_vertices);
      soup_.adjacents.push_back(half_adjacents);
      part_.push_back(part_[t]);
      // t has lost edge[0] but still holds edge[1], so only the star of edge[0] drops it. The
      // search succeeds because the ring was read from this star.
      star0.erase(std::find(star0.begin(), star0.end(), t));
    }
    for (const index_t t : ring) {
      stars_[m].push_back(t);
      const index_t half = half_of.at(t);
      // The half joins the stars of edge[0], of m and of those ring vertices that are on the
      // interface; these last also keep t.
      for (const index_t v : soup_.tetrahedra[half]) {
        if (v != edge[1] && on_interface_[v]) {
          stars_[v].push_back(half);
        }
      }
    }
    // The halves, and the edges from the middle to the ring, may be long interface edges too.
    push_if_long(sorted_edge(edge[0], m));
    push_if_long(sorted_edge(edge[1], m));
    for (const index_t t : ring) {
      for (const index_t v : soup_.tetrahedra[t]) {
        // Two ring tetrahedra that share a vertex queue the same edge twice; once the first copy
        // is split, the second finds an empty ring. Whether the edge spans parts is checked when
        // it is popped.
        if (v != m && v != edge[1] && on_interface_[v]) {
          push_if_long(sorted_edge(v, m));
        }
      }
    }
  }

  TetrahedralSoup& soup_;
  std::vector<index_t>& part_;
  std::vector<bool> on_interface_;
  // For an interface vertex, the tetrahedra holding it, without duplicates.
  absl::flat_hash_map<index_t, Ring> stars_;
  std::priority_queue<LongEdge> queue_;
  double max_length_;
  double worst_dihedral_cosine_;
  double min_mean_ratio_;
};

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// part gains an entry for each tetrahedron added to the soup, so that the two stay of equal
// length. Returns the number of splits, each of which adds one point.
index_t split_long_interface_edges(TetrahedralSoup& soup, std::vector<index_t>& part,
                                   double max_length, double worst_dihedral_cosine,
                                   double min_mean_ratio) {
  return InterfaceSplitter{soup, part, max_length, worst_dihedral_cosine, min_mean_ratio}.run();
}

PartMesh extract_part(const TetrahedralSoup& soup, const std::vector<index_t>& tetrahedra,
                      const std::vector<index_t>& local_tetrahedron,
                      const PartInterface& interface) {
  PartMesh part;
  // The vertices end up sorted and without repeats, so the local index of a vertex is its
  // position, found by bisection: with {4, 9, 12}, soup vertex 9 is local 1. The search does not
  // check for a hit, so local is called on the part's own vertices.
  for (const index_t t : tetrahedra) {
    const std::array<index_t, 4>& vertices = soup.tetrahedra[t];
    part.global_vertices.insert(part.global_vertices.end(), vertices.begin(), vertices.end());
  }
  std::sort(part.global_vertices.begin(), part.global_vertices.end());
  part.global_vertices.erase(std::unique(part.global_vertices.begin(), part.global_vertices.end()),
                             part.global_vertices.end());
  const auto local = [&](index_t global) {
    return static_cast<index_t>(
        std::lower_bound(part.global_vertices.begin(), part.global_vertices.end(), global) -
        part.global_vertices.begin());
  };
  part.points.reserve(part.global_vertices.size());
  for (index_t v = 0; v < part.global_vertices.size(); ++v) {
    const index_t global = part.global_vertices[v];
    part.points.push_back(soup.points[global]);
    if (interface.vertices[global]) {
      part.interface_vertices.push_back(v);
    }
  }
  part.tetrahedra.reserve(tetrahedra.size());
  part.adjacents.reserve(tetrahedra.size());
  for (const index_t t : tetrahedra) {
    const std::array<index_t, 4>& vertices = soup.tetrahedra[t];
    part.tetrahedra.push_back(
        {local(vertices[0]), local(vertices[1]), local(vertices[2]), local(vertices[3])});
    std::array<index_t, 4> adjacents;
    for (local_index_t f = 0; f < 4; ++f) {
      const index_t neighbour = soup.adjacents[t][f];
      adjacents[f] = part_neighbour(neighbour, tetrahedra, local_tetrahedron);
      // The soup has a neighbour there but the part does not: the facet is on the interface.
      // Interface facets are kept in soup indices, for match_interface, while interface vertices
      // and edges are in local ones, for the remesh options.
      if (neighbour != NO_ID && adjacents[f] == NO_ID) {
        part.interface_facets.push_back(sorted_facet(vertices, f));
      }
    }
    part.adjacents.push_back(adjacents);
    for (const auto& edge : EDGES) {
      const std::array<index_t, 2> global = sorted_edge(vertices[edge[0]], vertices[edge[1]]);
      if (interface.edges.contains(global)) {
        part.interface_edges.push_back({local(global[0]), local(global[1])});
      }
    }
  }
  // A facet has one tetrahedron in the part and appears once, while an edge is met by each
  // tetrahedron around it, so the edges alone need repeats removed.
  std::sort(part.interface_facets.begin(), part.interface_facets.end());
  std::sort(part.interface_edges.begin(), part.interface_edges.end());
  part.interface_edges.erase(std::unique(part.interface_edges.begin(), part.interface_edges.end()),
                             part.interface_edges.end());
  return part;
}

std::unique_ptr<TetrahedralSolid<3>> part_solid(const PartMesh& part) {
  auto solid = std::make_unique<TetrahedralSolid<3>>();
  TetrahedralSolidBuilder<3> builder{*solid};
  append_mesh(part.points, part.tetrahedra, part.adjacents, builder);
  return solid;
}

// Finds the part's interface again in a remeshed solid, whose indices may have changed. The result
// gives the soup index of each solid vertex, NO_ID off the interface; an empty vector means that
// the interface was damaged. A part without interface passes, with NO_ID throughout.
std::vector<index_t> match_interface(const PartMesh& part, const TetrahedralSolid<3>& solid) {
  absl::flat_hash_map<std::array<double, 3>, index_t> by_position;
  for (const index_t v : part.interface_vertices) {
    // Positions must agree exactly, without tolerance, so a vertex moved by the least amount
    // counts as lost.
    by_position.emplace(part.points[v].values(), part.global_vertices[v]);
  }
  std::vector<index_t> global(solid.nb_vertices(), NO_ID);
  absl::flat_hash_map<index_t, index_t> local;
  for (index_t v = 0; v < solid.nb_vertices(); ++v) {
    const auto found = by_position.find(solid.point(v).values());
    if (found == by_position.end()) {
      continue;
    }
    // A position held by an unused vertex or by two vertices leaves no clear match.
    if (solid.is_vertex_isolated(v) || !local.emplace(found->second, v).second) {
      return {};
    }
    global[v] = found->second;
  }
  if (local.size() != part.interface_vertices.size()) {
    return {};
  }
  // Facets are compared as vertex sets rather than found by walks: a part may touch itself at
  // a vertex, whose walk then sees one side only.
  absl::flat_hash_set<std::array<index_t, 3>> border;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    for (const PolyhedronFacet& facet : solid.polyhedron_facets_on_border(t)) {
      const auto vertices = solid.polyhedron_facet_vertices(facet);
      if (global[vertices[0]] == NO_ID || global[vertices[1]] == NO_ID ||
          global[vertices[2]] == NO_ID) {
        continue;
      }
      std::array<index_t, 3> sorted{global[vertices[0]], global[vertices[1]], global[vertices[2]]};
      std::sort(sorted.begin(), sorted.end());
      border.insert(sorted);
    }
  }
  // The border may hold more facets than these, such as outer ones whose three vertices are on the
  // interface; it must not lack one.
  for (const std::array<index_t, 3>& facet : part.interface_facets) {
    if (!border.contains(facet)) {
      return {};
    }
  }
  return global;
}

RemeshedPart remesh_part(const PartMesh& part, const RemeshOptions& options) {
  const auto start = std::chrono::steady_clock::now();
  RemeshedPart remeshed;
  if (part.tetrahedra.empty()) {
    return remeshed;
  }
  RemeshOptions part_options = options;
  part_options.progress = {};
  part_options.split_features = false;
  // Keeps the interface vertices in place, which the search by position in match_interface relies
  // on.
  part_options.immuable_vertices = part.interface_vertices;
  // The remesh finds an edge by a walk around its first vertex; where the part touches itself
  // the walk may see one side only, and the other end may see the edge.
  const std::unique_ptr<TetrahedralSolid<3>> unchanged = part_solid(part);
  for (const std::array<index_t, 2>& edge : part.interface_edges) {
    if (unchanged->polyhedron_facet_edge_from_vertices(edge)) {
      part_options.immuable_edges.push_back(edge);
    } else if (unchanged->polyhedron_facet_edge_from_vertices({edge[1], edge[0]})) {
      part_options.immuable_edges.push_back({edge[1], edge[0]});
    } else {
      // Such an edge is left out of the immuable ones; match_interface still checks the interface
      // facets afterwards.
      ++remeshed.unreachable_edges;
    }
  }
  std::unique_ptr<TetrahedralSolid<3>> solid;
  // Tries from strongest to weakest: with the caller's flips and splits, without flips, without
  // flips and splits, and at last the part as it was. The first result whose interface is found
  // intact is taken.
  for (const PartOutcome outcome :
       {PartOutcome::remeshed, PartOutcome::remeshed_without_flips,
        PartOutcome::remeshed_without_splits, PartOutcome::kept}) {
    // A fresh solid for each try, as a failed remesh may have left the last one half changed.
    std::unique_ptr<TetrahedralSolid<3>> candidate = part_solid(part);
    if (outcome != PartOutcome::kept) {
      part_options.flip = options.flip && outcome == PartOutcome::remeshed;
      part_options.split = options.split && outcome != PartOutcome::remeshed_without_splits;
      try {
        TetrahedralSolidBuilder<3> builder{*candidate};
        remesh(*candidate, builder, part_options);
      } catch (const std::exception&) {
        // Counted in the statistics; the next, weaker remesh is tried.
        ++remeshed.failed_remeshes;
        continue;
      }
    }
    // The kept part is matched as well, since the glue needs its global_vertices.
    remeshed.global_vertices = match_interface(part, *candidate);
    if (!remeshed.global_vertices.empty()) {
      solid = std::move(candidate);
      remeshed.outcome = outcome;
      break;
    }
  }
  // Reached when not even the unchanged part matches, for example when two of its interface
  // vertices share one position.
  if (!solid) {
    throw TalvoCommonParallelRemesherSolidException(
        0, ExceptionType::internal, "[remesh] The interface of a part was not found in the part");
  }
  remeshed.points.reserve(solid->nb_vertices());
  for (index_t v = 0; v < solid->nb_vertices(); ++v) {
    remeshed.points.push_back(solid->point(v));
  }
  remeshed.tetrahedra.reserve(solid->nb_polyhedra());
  remeshed.adjacents.reserve(solid->nb_polyhedra());
  for (index_t t = 0; t < solid->nb_polyhedra(); ++t) {
    const auto vertices = solid->polyhedron_vertices(t);
    remeshed.tetrahedra.push_back({vertices[0], vertices[1], vertices[2], vertices[3]});
    std::array<index_t, 4> adjacents;
    for (local_index_t f = 0; f < 4; ++f) {
      adjacents[f] = solid->polyhedron_adjacent({t, f}).value_or(NO_ID);
    }
    remeshed.adjacents.push_back(adjacents);
  }
  remeshed.seconds = seconds_since(start);
  return remeshed;
}

// Joins parts by vertex index, not by position. Interface points come first and once each, from
// the soup before the remesh; then each part adds its inner points and its tetrahedra.
TetrahedralSoup glue_parts(const std::vector<Point<3>>& points_before,
                           const std::vector<bool>& interface_vertices,
                           const std::vector<RemeshedPart>& parts, std::vector<bool>& frozen) {
  TetrahedralSoup glued;
  std::vector<index_t> glued_index(points_before.size(), NO_ID);
  for (index_t v = 0; v < points_before.size(); ++v) {
    if (interface_vertices[v]) {
      glued_index[v] = static_cast<index_t>(glued.points.size());
      glued.points.push_back(points_before[v]);
    }
  }
  const index_t nb_frozen = static_cast<index_t>(glued.points.size());
  std::size_t nb_tetrahedra = 0;
  std::size_t nb_points = nb_frozen;
  for (const RemeshedPart& part : parts) {
    nb_tetrahedra += part.tetrahedra.size();
    nb_points += part.points.size();
  }
  glued.points.reserve(nb_points);
  glued.tetrahedra.reserve(nb_tetrahedra);
  glued.adjacents.reserve(nb_tetrahedra);
  // Border facets of the parts made of interface vertices, by their sorted glued vertices: the
  // two sides of each interface facet meet here.
  absl::flat_hash_map<std::array<index_t, 3>, std::pair<index_t, local_index_t>> open_facets;
  // Reused from part to part; the loop below overwrites each entry, so nothing of the part before
  // remains.
  std::vector<index_t> local_to_glued;
  for (const RemeshedPart& part : parts) {
    local_to_glued.resize(part.points.size());
    for (index_t v = 0; v < part.points.size(); ++v) {
      const index_t global = part.global_vertices[v];
      if (global != NO_ID) {
        local_to_glued[v] = glued_index[global];
      } else {
        local_to_glued[v] = static_cast<index_t>(glued.points.size());
        glued.points.push_back(part.points[v]);
      }
    }
    // Shifts the part's tetrahedron indices: with 100 already glued, tetrahedron 5 becomes 105.
    const index_t offset = static_cast<index_t>(glued.tetrahedra.size());
    for (index_t t = 0; t < part.tetrahedra.size(); ++t) {
      const std::array<index_t, 4>& local = part.tetrahedra[t];
      const std::array<index_t, 4> vertices{local_to_glued[local[0]], local_to_glued[local[1]],
                                            local_to_glued[local[2]], local_to_glued[local[3]]};
      std::array<index_t, 4> adjacents;
      const index_t glued_t = offset + t;
      for (local_index_t f = 0; f < 4; ++f) {
        const index_t neighbour = part.adjacents[t][f];
        adjacents[f] = neighbour == NO_ID ? NO_ID : offset + neighbour;
        if (neighbour != NO_ID) {
          continue;
        }
        const std::array<index_t, 3> facet = sorted_facet(vertices, f);
        // The facet is sorted and the interface vertices have the indices below nb_frozen, so
        // testing the largest tests all three. With nb_frozen at 10, {2, 7, 12} is outer border
        // and keeps NO_ID.
        if (facet[2] >= nb_frozen) {
          continue;
        }
        // The first side to arrive waits in the map and the second links both ways. The waiting
        // tetrahedron has already been appended, so its adjacents can be written.
        const auto [other, inserted] = open_facets.try_emplace(facet, glued_t, f);
        if (!inserted) {
          adjacents[f] = other->second.first;
          glued.adjacents[other->second.first][other->second.second] = glued_t;
          // A facet has two sides, so the entry is done with. Facets left in the map at the end
          // are on the outer border and keep NO_ID.
          open_facets.erase(other);
        }
      }
      glued.tetrahedra.push_back(vertices);
      glued.adjacents.push_back(adjacents);
    }
  }
  // The interface points were added first, so theirs are the first nb_frozen flags; the flags fit
  // the glued soup, not the old one.
  frozen.assign(glued.points.size(), false);
  std::fill(frozen.begin(), frozen.begin() + nb_frozen, true);
  return glued;
}

}  // namespace talvo
