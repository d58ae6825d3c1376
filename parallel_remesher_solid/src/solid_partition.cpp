#include "talvo/parallel_remesher_solid/solid_partition.h"

#include <algorithm>
#include <cmath>
#include <optional>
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

// The three vertices of facet `f` (the one opposite vertex f), sorted.
std::array<index_t, 3> sorted_facet(const std::array<index_t, 4>& tetrahedron, local_index_t f) {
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

// Flags the vertices held by tetrahedra of two parts or more.
std::vector<bool> interface_vertex_flags(const TetrahedralSoup& soup,
                                         const std::vector<index_t>& part) {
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

struct FacetOfTetrahedron {
  std::array<index_t, 3> vertices;
  index_t tetrahedron;
  bool operator<(const FacetOfTetrahedron& other) const {
    return std::tie(vertices, tetrahedron) < std::tie(other.vertices, other.tetrahedron);
  }
};

// Compressed adjacency of the dual graph (METIS's xadj / adjncy / adjwgt), neighbours of each
// tetrahedron in increasing facet-sort order, which makes the graph a function of the soup only.
struct DualGraph {
  std::vector<idx_t> offsets;
  std::vector<idx_t> neighbours;
  std::vector<idx_t> weights;
};

DualGraph dual_graph(const TetrahedralSoup& soup, const std::vector<bool>& heavy_vertices,
                     index_t heavy_weight) {
  const index_t nb_tetrahedra = static_cast<index_t>(soup.tetrahedra.size());
  // Matching sorted facets pairs the two tetrahedra of each inner facet, with no hashing.
  std::vector<FacetOfTetrahedron> facets;
  facets.reserve(4 * static_cast<std::size_t>(nb_tetrahedra));
  for (index_t t = 0; t < nb_tetrahedra; ++t) {
    for (local_index_t f = 0; f < 4; ++f) {
      facets.push_back({sorted_facet(soup.tetrahedra[t], f), t});
    }
  }
  std::sort(facets.begin(), facets.end());
  struct Link {
    index_t from;
    index_t to;
    idx_t weight;
  };
  std::vector<Link> links;
  links.reserve(facets.size());
  for (std::size_t i = 0; i + 1 < facets.size(); ++i) {
    if (facets[i].vertices != facets[i + 1].vertices) {
      continue;
    }
    const auto& vertices = facets[i].vertices;
    const bool heavy = !heavy_vertices.empty() &&
                       (heavy_vertices[vertices[0]] || heavy_vertices[vertices[1]] ||
                        heavy_vertices[vertices[2]]);
    const idx_t weight = heavy ? static_cast<idx_t>(heavy_weight) : 1;
    links.push_back({facets[i].tetrahedron, facets[i + 1].tetrahedron, weight});
    links.push_back({facets[i + 1].tetrahedron, facets[i].tetrahedron, weight});
    ++i;
  }
  DualGraph graph;
  graph.offsets.assign(nb_tetrahedra + 1, 0);
  for (const Link& link : links) {
    ++graph.offsets[link.from + 1];
  }
  for (index_t t = 0; t < nb_tetrahedra; ++t) {
    graph.offsets[t + 1] += graph.offsets[t];
  }
  graph.neighbours.resize(links.size());
  graph.weights.resize(links.size());
  std::vector<idx_t> next(graph.offsets.begin(), graph.offsets.end() - 1);
  for (const Link& link : links) {
    const idx_t slot = next[link.from]++;
    graph.neighbours[slot] = static_cast<idx_t>(link.to);
    graph.weights[slot] = link.weight;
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
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    const auto vertices = solid.polyhedron_vertices(t);
    soup.tetrahedra.push_back({vertices[0], vertices[1], vertices[2], vertices[3]});
  }
  return soup;
}

void write_soup_to_solid(const TetrahedralSoup& soup, TetrahedralSolid<3>& solid,
                         TetrahedralSolidBuilder<3>& builder) {
  builder.delete_polyhedra(std::vector<bool>(solid.nb_polyhedra(), true));
  if (solid.are_edges_enabled()) {
    builder.edges_builder().delete_isolated_edges();
  }
  if (solid.are_facets_enabled()) {
    builder.facets_builder().delete_isolated_facets();
  }
  builder.delete_isolated_vertices();
  builder.reserve(static_cast<index_t>(soup.points.size()),
                  static_cast<index_t>(soup.tetrahedra.size()));
  for (const Point<3>& point : soup.points) {
    builder.create_point(point);
  }
  builder.create_tetrahedra(soup.tetrahedra);
  builder.compute_polyhedron_adjacencies();
}

std::vector<index_t> partition_tetrahedra(const TetrahedralSoup& soup, index_t nb_parts,
                                          index_t seed, const std::vector<bool>& heavy_vertices,
                                          index_t heavy_weight) {
  const index_t nb_tetrahedra = static_cast<index_t>(soup.tetrahedra.size());
  if (nb_parts == 0 || nb_parts > nb_tetrahedra) {
    throw TalvoCommonParallelRemesherSolidException(
        nb_parts, ExceptionType::data,
        absl::StrCat("[partition_tetrahedra] Number of parts must lie in [1, ", nb_tetrahedra,
                     "], got ", nb_parts));
  }
  std::vector<index_t> part(nb_tetrahedra, 0);
  if (nb_parts == 1) {
    return part;
  }
  DualGraph graph = dual_graph(soup, heavy_vertices, heavy_weight);
  idx_t nb_vertices = static_cast<idx_t>(nb_tetrahedra);
  idx_t nb_constraints = 1;
  idx_t nb_metis_parts = static_cast<idx_t>(nb_parts);
  idx_t options[METIS_NOPTIONS];
  METIS_SetDefaultOptions(options);
  options[METIS_OPTION_SEED] = static_cast<idx_t>(seed);
  options[METIS_OPTION_NUMBERING] = 0;
  idx_t cut = 0;
  std::vector<idx_t> metis_part(nb_tetrahedra, 0);
  const int status = METIS_PartGraphKway(
      &nb_vertices, &nb_constraints, graph.offsets.data(), graph.neighbours.data(), nullptr,
      nullptr, graph.weights.data(), &nb_metis_parts, nullptr, nullptr, options, &cut,
      metis_part.data());
  if (status != METIS_OK) {
    throw TalvoCommonParallelRemesherSolidException(
        status, ExceptionType::internal,
        absl::StrCat("[partition_tetrahedra] The partitioner failed with status ", status));
  }
  for (index_t t = 0; t < nb_tetrahedra; ++t) {
    part[t] = static_cast<index_t>(metis_part[t]);
  }
  return part;
}

PartInterface find_part_interface(const TetrahedralSoup& soup, const std::vector<index_t>& part) {
  PartInterface interface;
  interface.vertices = interface_vertex_flags(soup, part);
  absl::flat_hash_map<std::array<index_t, 3>, index_t> first_part;
  for (index_t t = 0; t < soup.tetrahedra.size(); ++t) {
    const std::array<index_t, 4>& tetrahedron = soup.tetrahedra[t];
    for (local_index_t f = 0; f < 4; ++f) {
      const std::array<index_t, 3> facet = sorted_facet(tetrahedron, f);
      if (!interface.vertices[facet[0]] || !interface.vertices[facet[1]] ||
          !interface.vertices[facet[2]]) {
        continue;
      }
      const auto [seen, inserted] = first_part.try_emplace(facet, part[t]);
      if (!inserted && seen->second != part[t]) {
        interface.facets.insert(facet);
      }
    }
  }
  return interface;
}

namespace {

struct LongEdge {
  double length;
  std::array<index_t, 2> vertices;
};

using Ring = absl::InlinedVector<index_t, 8>;

// The tetrahedra around each edge joining two interface vertices, in increasing order.
absl::flat_hash_map<std::array<index_t, 2>, Ring> interface_edge_rings(
    const TetrahedralSoup& soup, const std::vector<bool>& on_interface) {
  absl::flat_hash_map<std::array<index_t, 2>, Ring> rings;
  for (index_t t = 0; t < soup.tetrahedra.size(); ++t) {
    const std::array<index_t, 4>& tetrahedron = soup.tetrahedra[t];
    for (local_index_t a = 0; a < 4; ++a) {
      if (!on_interface[tetrahedron[a]]) {
        continue;
      }
      for (local_index_t b = a + 1; b < 4; ++b) {
        if (on_interface[tetrahedron[b]]) {
          rings[sorted_edge(tetrahedron[a], tetrahedron[b])].push_back(t);
        }
      }
    }
  }
  return rings;
}

// The tetrahedron with `from` replaced by `to`.
std::array<index_t, 4> replaced(std::array<index_t, 4> tetrahedron, index_t from, index_t to) {
  std::replace(tetrahedron.begin(), tetrahedron.end(), from, to);
  return tetrahedron;
}

// Flags the vertices of the facets held by one tetrahedron only.
std::vector<bool> border_vertex_flags(const TetrahedralSoup& soup) {
  std::vector<std::array<index_t, 3>> facets;
  facets.reserve(4 * soup.tetrahedra.size());
  for (const std::array<index_t, 4>& tetrahedron : soup.tetrahedra) {
    for (local_index_t f = 0; f < 4; ++f) {
      facets.push_back(sorted_facet(tetrahedron, f));
    }
  }
  std::sort(facets.begin(), facets.end());
  std::vector<bool> flags(soup.points.size(), false);
  for (std::size_t i = 0; i < facets.size();) {
    std::size_t end = i + 1;
    while (end < facets.size() && facets[end] == facets[i]) {
      ++end;
    }
    if (end - i == 1) {
      for (const index_t v : facets[i]) {
        flags[v] = true;
      }
    }
    i = end;
  }
  return flags;
}

// The unit normal of the triangle; zero when it is degenerate.
std::array<double, 3> unit_normal(const Point<3>& a, const Point<3>& b, const Point<3>& c) {
  const Point<3> u = b - a;
  const Point<3> v = c - a;
  std::array<double, 3> normal{u.value(1) * v.value(2) - u.value(2) * v.value(1),
                               u.value(2) * v.value(0) - u.value(0) * v.value(2),
                               u.value(0) * v.value(1) - u.value(1) * v.value(0)};
  const double length =
      std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
  for (double& value : normal) {
    value = length > 0 ? value / length : 0;
  }
  return normal;
}

class InterfaceSettler {
 public:
  InterfaceSettler(TetrahedralSoup& soup, std::vector<index_t>& part, double max_length,
                   double worst_dihedral_cosine, double min_mean_ratio)
      : soup_(soup), part_(part), max_length_(max_length),
        worst_dihedral_cosine_(worst_dihedral_cosine), min_mean_ratio_(min_mean_ratio) {}

  // One sweep: the long interface edges, longest first, split where no earlier split of the
  // sweep took one of their tetrahedra. When nothing was split, the interface edges that stay
  // long, and the edges and vertices where a part touches itself, are moved inside one part
  // instead. Returns the number of changes.
  index_t sweep(InterfaceSettling& settling) {
    const std::vector<bool> on_interface = interface_vertex_flags(soup_, part_);
    const auto rings = interface_edge_rings(soup_, on_interface);
    std::vector<LongEdge> candidates;
    std::vector<std::array<index_t, 2>> unsettled;
    // (edge, the third vertices of its two border facets in one plane).
    std::vector<std::array<index_t, 4>> flat;
    for (const auto& [edge, ring] : rings) {
      if (!spans_parts(ring)) {
        continue;
      }
      const double length = point_point_distance(soup_.points[edge[0]], soup_.points[edge[1]]);
      if (length > max_length_) {
        candidates.push_back({length, edge});
      } else if (is_unsafe_in_a_part(edge, ring)) {
        unsettled.push_back(edge);
      } else if (const std::optional<std::array<index_t, 2>> facing = flat_pair(edge, ring)) {
        flat.push_back({edge[0], edge[1], (*facing)[0], (*facing)[1]});
      }
    }
    // Hash order is not stable: the order of the changes comes from lengths and vertices only.
    std::sort(candidates.begin(), candidates.end(), [](const LongEdge& a, const LongEdge& b) {
      return a.length != b.length ? a.length > b.length : a.vertices < b.vertices;
    });
    std::vector<bool> taken(soup_.tetrahedra.size(), false);
    index_t nb_splits = 0;
    for (const LongEdge& candidate : candidates) {
      const Ring& ring = rings.at(candidate.vertices);
      if (std::any_of(ring.begin(), ring.end(), [&](index_t t) { return taken[t]; })) {
        continue;
      }
      const Point<3> middle = split_point(candidate.vertices, ring);
      if (!is_split_good(candidate.vertices, ring, middle)) {
        unsettled.push_back(candidate.vertices);
        continue;
      }
      for (const index_t t : ring) {
        taken[t] = true;
      }
      split(candidate.vertices, ring, middle);
      ++nb_splits;
    }
    settling.splits += nb_splits;
    if (nb_splits > 0) {
      return nb_splits;
    }
    // A part would split a long edge on its side only, and could not follow the walks around an
    // edge or a vertex where it touches itself: with all their tetrahedra in one part, they are
    // no longer shared.
    std::sort(unsettled.begin(), unsettled.end());
    index_t nb_moved = 0;
    const auto touching = vertices_touching_parts(on_interface);
    const index_t nb_nudged = nudge_flat_pairs(flat);
    settling.nudged_vertices += nb_nudged;
    if (nb_nudged > 0) {
      return nb_nudged;
    }
    for (const index_t vertex : touching) {
      nb_moved += give_to_one_part(stars_[vertex]);
    }
    for (const std::array<index_t, 2>& edge : unsettled) {
      nb_moved += give_to_one_part(rings.at(edge));
    }
    settling.moved_tetrahedra += nb_moved;
    return nb_moved;
  }

 private:
  // The interface vertices around which some part's tetrahedra fall apart into pieces linked by
  // no facet through the vertex (the part touches itself there). Fills stars_ for them.
  std::vector<index_t> vertices_touching_parts(const std::vector<bool>& on_interface) {
    stars_.clear();
    for (index_t t = 0; t < soup_.tetrahedra.size(); ++t) {
      for (const index_t v : soup_.tetrahedra[t]) {
        if (on_interface[v]) {
          stars_[v].push_back(t);
        }
      }
    }
    std::vector<index_t> touching;
    for (const auto& [vertex, star] : stars_) {
      if (does_a_part_fall_apart(star)) {
        touching.push_back(vertex);
      }
    }
    std::sort(touching.begin(), touching.end());
    return touching;
  }

  // Around one vertex, two tetrahedra are linked when they share a facet through it, that is
  // three vertices.
  bool does_a_part_fall_apart(const Ring& star) const {
    const std::size_t n = star.size();
    absl::InlinedVector<index_t, 32> component(n);
    for (std::size_t i = 0; i < n; ++i) {
      component[i] = static_cast<index_t>(i);
    }
    const auto root = [&](index_t i) {
      while (component[i] != i) {
        i = component[i] = component[component[i]];
      }
      return i;
    };
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = i + 1; j < n; ++j) {
        if (part_[star[i]] != part_[star[j]]) {
          continue;
        }
        const auto& a = soup_.tetrahedra[star[i]];
        const auto& b = soup_.tetrahedra[star[j]];
        local_index_t common = 0;
        for (const index_t v : a) {
          common += std::find(b.begin(), b.end(), v) != b.end() ? 1 : 0;
        }
        if (common == 3) {
          component[root(static_cast<index_t>(i))] = root(static_cast<index_t>(j));
        }
      }
    }
    absl::InlinedVector<std::pair<index_t, index_t>, 8> roots;  // (part, root)
    for (std::size_t i = 0; i < n; ++i) {
      roots.push_back({part_[star[i]], root(static_cast<index_t>(i))});
    }
    std::sort(roots.begin(), roots.end());
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    for (std::size_t i = 0; i + 1 < roots.size(); ++i) {
      if (roots[i].first == roots[i + 1].first) {
        return true;
      }
    }
    return false;
  }

  // The third vertices of the two border facets through the edge, in one part, when those
  // facets lie in one plane to round-off: the part's remesh sees no feature there and may swap
  // the edge, or move and collapse the vertices in that plane.
  std::optional<std::array<index_t, 2>> flat_pair(const std::array<index_t, 2>& edge,
                                                  const Ring& ring) const {
    const auto border = part_border_facets_through(edge, ring);
    for (std::size_t i = 0; i + 1 < border.size(); ++i) {
      const bool pair = border[i].first == border[i + 1].first &&
                        (i + 2 == border.size() || border[i + 2].first != border[i].first) &&
                        (i == 0 || border[i - 1].first != border[i].first);
      if (!pair) {
        continue;
      }
      const index_t a = border[i].second;
      const index_t b = border[i + 1].second;
      const auto n0 = unit_normal(soup_.points[edge[0]], soup_.points[edge[1]], soup_.points[a]);
      const auto n1 = unit_normal(soup_.points[edge[0]], soup_.points[edge[1]], soup_.points[b]);
      if (std::abs(n0[0] * n1[0] + n0[1] * n1[1] + n0[2] * n1[2]) > FLAT_COSINE) {
        return std::array<index_t, 2>{a, b};
      }
    }
    return std::nullopt;
  }

  // Moves an inner vertex of each flat pair off the plane, by a small fraction of the target
  // length along the plane's normal, where no tetrahedron around it goes below the dihedral floor.
  // Border vertices stay: the border keeps its shape. Returns the number of vertices moved.
  index_t nudge_flat_pairs(std::vector<std::array<index_t, 4>>& flat) {
    if (flat.empty()) {
      return 0;
    }
    std::sort(flat.begin(), flat.end());
    const std::vector<bool> on_border = border_vertex_flags(soup_);
    absl::flat_hash_set<index_t> nudged;
    for (const std::array<index_t, 4>& pair : flat) {
      if (nudged.contains(pair[2]) || nudged.contains(pair[3])) {
        continue;
      }
      for (const index_t vertex : {pair[2], pair[3]}) {
        if (!on_border[vertex] && nudge(vertex, unit_normal(soup_.points[pair[0]],
                                                             soup_.points[pair[1]],
                                                             soup_.points[vertex]))) {
          nudged.insert(vertex);
          break;
        }
      }
    }
    return static_cast<index_t>(nudged.size());
  }

  bool nudge(index_t vertex, const std::array<double, 3>& normal) {
    const Point<3> old = soup_.points[vertex];
    const double step = NUDGE * max_length_;
    for (const double side : {1.0, -1.0}) {
      Point<3> moved = old;
      for (local_index_t i = 0; i < 3; ++i) {
        moved.set_value(i, old.value(i) + side * step * normal[i]);
      }
      soup_.points[vertex] = moved;
      const Ring& star = stars_.at(vertex);
      const bool good = std::all_of(star.begin(), star.end(), [&](index_t t) {
        const auto& v = soup_.tetrahedra[t];
        return tetrahedron_min_dihedral_cosine(Tetrahedron{
                   soup_.points[v[0]], soup_.points[v[1]], soup_.points[v[2]],
                   soup_.points[v[3]]}) <= worst_dihedral_cosine_;
      });
      if (good) {
        return true;
      }
    }
    soup_.points[vertex] = old;
    return false;
  }

  // The midpoint of a border edge, which keeps the border's shape; for an inner edge, the
  // midpoint nudged off the edge's line in a fixed direction: at the midpoint, each interface
  // facet through the edge would split into two facets in one plane, which the parts' remesh
  // would not keep.
  Point<3> split_point(const std::array<index_t, 2>& edge, const Ring& ring) const {
    Point<3> middle = (soup_.points[edge[0]] + soup_.points[edge[1]]) / 2.0;
    if (!is_inner_edge(edge, ring)) {
      return middle;
    }
    // Any direction in none of the facets' planes does; this one is in no axis plane.
    constexpr std::array<double, 3> DIRECTION{0.5377, 0.8314, -0.1392};
    for (local_index_t i = 0; i < 3; ++i) {
      middle.set_value(i, middle.value(i) + NUDGE * max_length_ * DIRECTION[i]);
    }
    return middle;
  }

  // An inner edge's ring closes: each facet through the edge is held by two ring tetrahedra.
  bool is_inner_edge(const std::array<index_t, 2>& edge, const Ring& ring) const {
    absl::InlinedVector<index_t, 16> thirds;
    for (const index_t t : ring) {
      for (const index_t v : soup_.tetrahedra[t]) {
        if (v != edge[0] && v != edge[1]) {
          thirds.push_back(v);
        }
      }
    }
    std::sort(thirds.begin(), thirds.end());
    for (std::size_t i = 0; i < thirds.size(); i += 2) {
      if (i + 1 == thirds.size() || thirds[i] != thirds[i + 1] ||
          (i + 2 < thirds.size() && thirds[i + 2] == thirds[i])) {
        return false;
      }
    }
    return true;
  }

  // Gives the tetrahedra to the part holding most of them (the smallest on a tie), which moves
  // the fewest; returns how many moved.
  index_t give_to_one_part(const Ring& tetrahedra) {
    absl::InlinedVector<index_t, 32> parts;
    for (const index_t t : tetrahedra) {
      parts.push_back(part_[t]);
    }
    std::sort(parts.begin(), parts.end());
    index_t owner = parts.front();
    std::size_t best = 0;
    for (std::size_t i = 0; i < parts.size();) {
      std::size_t end = i;
      while (end < parts.size() && parts[end] == parts[i]) {
        ++end;
      }
      if (end - i > best) {
        best = end - i;
        owner = parts[i];
      }
      i = end;
    }
    index_t nb_moved = 0;
    for (const index_t t : tetrahedra) {
      nb_moved += part_[t] != owner ? 1 : 0;
      part_[t] = owner;
    }
    return nb_moved;
  }

  bool spans_parts(const Ring& ring) const {
    return std::any_of(ring.begin(), ring.end(),
                       [&](index_t t) { return part_[t] != part_[ring.front()]; });
  }

  // The facets through the edge on their part's border, as (part, third vertex), sorted. Each
  // ring tetrahedron holds two facets through the edge; a facet is on its part's border when no
  // other tetrahedron of that part holds it.
  absl::InlinedVector<std::pair<index_t, index_t>, 16> part_border_facets_through(
      const std::array<index_t, 2>& edge, const Ring& ring) const {
    absl::InlinedVector<std::pair<index_t, index_t>, 16> facets;
    for (const index_t t : ring) {
      for (const index_t v : soup_.tetrahedra[t]) {
        if (v != edge[0] && v != edge[1]) {
          facets.push_back({part_[t], v});
        }
      }
    }
    std::sort(facets.begin(), facets.end());
    absl::InlinedVector<std::pair<index_t, index_t>, 16> border;
    for (std::size_t i = 0; i < facets.size(); ++i) {
      const bool shared = (i > 0 && facets[i - 1] == facets[i]) ||
                          (i + 1 < facets.size() && facets[i + 1] == facets[i]);
      if (!shared) {
        border.push_back(facets[i]);
      }
    }
    return border;
  }

  // True when a part holds more than two border facets through the edge: it touches itself along
  // the edge, which its walks around the edge cannot follow.
  bool is_unsafe_in_a_part(const std::array<index_t, 2>& edge, const Ring& ring) const {
    const auto border = part_border_facets_through(edge, ring);
    for (std::size_t i = 0; i + 2 < border.size(); ++i) {
      if (border[i].first == border[i + 2].first) {
        return true;
      }
    }
    return false;
  }

  Tetrahedron tetrahedron_with(const std::array<index_t, 4>& vertices, index_t replaced_vertex,
                               const Point<3>& middle) const {
    const auto point = [&](local_index_t v) -> const Point<3>& {
      return vertices[v] == replaced_vertex ? middle : soup_.points[vertices[v]];
    };
    return Tetrahedron{point(0), point(1), point(2), point(3)};
  }

  bool is_split_good(const std::array<index_t, 2>& edge, const Ring& ring,
                     const Point<3>& middle) const {
    double worst_before = 1;
    for (const index_t t : ring) {
      const auto& v = soup_.tetrahedra[t];
      worst_before = std::min(
          worst_before, tetrahedron_mean_ratio(Tetrahedron{soup_.points[v[0]], soup_.points[v[1]],
                                                           soup_.points[v[2]], soup_.points[v[3]]}));
    }
    const double ratio_floor = std::min(min_mean_ratio_, worst_before);
    for (const index_t t : ring) {
      for (const index_t end : edge) {
        const Tetrahedron half = tetrahedron_with(soup_.tetrahedra[t], end, middle);
        if (tetrahedron_min_dihedral_cosine(half) > worst_dihedral_cosine_ ||
            tetrahedron_mean_ratio(half) < ratio_floor) {
          return false;
        }
      }
    }
    return true;
  }

  void split(const std::array<index_t, 2>& edge, const Ring& ring, const Point<3>& middle) {
    const index_t middle_vertex = static_cast<index_t>(soup_.points.size());
    soup_.points.push_back(middle);
    for (const index_t t : ring) {
      const std::array<index_t, 4> whole = soup_.tetrahedra[t];
      soup_.tetrahedra[t] = replaced(whole, edge[0], middle_vertex);
      soup_.tetrahedra.push_back(replaced(whole, edge[1], middle_vertex));
      part_.push_back(part_[t]);
    }
  }

  // Border facets closer to one plane than this (about 1e-4 degrees) count as flat: the
  // remesher's own normals then may see them in one plane.
  static constexpr double FLAT_COSINE = 1 - 1e-12;
  // The nudge, as a fraction of the longest interface edge (4/3 h): its angle, about 1e-4
  // radians, is far above round-off and far below any quality figure.
  static constexpr double NUDGE = 1e-4;

  TetrahedralSoup& soup_;
  std::vector<index_t>& part_;
  absl::flat_hash_map<index_t, Ring> stars_;
  double max_length_;
  double worst_dihedral_cosine_;
  double min_mean_ratio_;
};

}  // namespace

InterfaceSettling settle_interface(TetrahedralSoup& soup, std::vector<index_t>& part,
                                   double max_length, double worst_dihedral_cosine,
                                   double min_mean_ratio) {
  InterfaceSettler settler{soup, part, max_length, worst_dihedral_cosine, min_mean_ratio};
  InterfaceSettling settling;
  // Each sweep at least halves the longest splittable edge or takes edges off the interface; a
  // handful suffice, the bound guards against moves that keep creating unsettled edges.
  constexpr index_t MAX_SWEEPS = 32;
  for (index_t sweep = 0; sweep < MAX_SWEEPS; ++sweep) {
    if (settler.sweep(settling) == 0) {
      break;
    }
  }
  return settling;
}

SolidPart extract_part(const TetrahedralSoup& soup, const std::vector<index_t>& tetrahedra,
                       const PartInterface& interface) {
  SolidPart part;
  part.global_tetrahedra = tetrahedra;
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
  part.solid = std::make_unique<TetrahedralSolid<3>>();
  TetrahedralSolidBuilder<3> builder{*part.solid};
  builder.reserve(static_cast<index_t>(part.global_vertices.size()),
                  static_cast<index_t>(tetrahedra.size()));
  for (const index_t global : part.global_vertices) {
    builder.create_point(soup.points[global]);
    if (interface.vertices[global]) {
      part.interface_vertices.push_back(global);
    }
  }
  std::vector<std::array<index_t, 4>> local_tetrahedra;
  local_tetrahedra.reserve(tetrahedra.size());
  for (const index_t t : tetrahedra) {
    const std::array<index_t, 4>& vertices = soup.tetrahedra[t];
    local_tetrahedra.push_back(
        {local(vertices[0]), local(vertices[1]), local(vertices[2]), local(vertices[3])});
    for (local_index_t f = 0; f < 4; ++f) {
      const std::array<index_t, 3> facet = sorted_facet(vertices, f);
      if (interface.facets.contains(facet)) {
        part.interface_facets.push_back(facet);
      }
    }
  }
  std::sort(part.interface_facets.begin(), part.interface_facets.end());
  builder.create_tetrahedra(local_tetrahedra);
  builder.compute_polyhedron_adjacencies();
  return part;
}

std::vector<index_t> match_interface(const SolidPart& part, const TetrahedralSoup& soup,
                                     const TetrahedralSolid<3>& solid) {
  absl::flat_hash_map<std::array<double, 3>, index_t> by_position;
  for (const index_t global : part.interface_vertices) {
    by_position.emplace(soup.points[global].values(), global);
  }
  std::vector<index_t> global(solid.nb_vertices(), NO_ID);
  absl::flat_hash_map<index_t, index_t> local;
  for (index_t v = 0; v < solid.nb_vertices(); ++v) {
    const auto found = by_position.find(solid.point(v).values());
    if (found == by_position.end()) {
      continue;
    }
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
      std::array<index_t, 3> sorted{vertices[0], vertices[1], vertices[2]};
      std::sort(sorted.begin(), sorted.end());
      border.insert(sorted);
    }
  }
  for (const std::array<index_t, 3>& facet : part.interface_facets) {
    std::array<index_t, 3> vertices{local.at(facet[0]), local.at(facet[1]), local.at(facet[2])};
    std::sort(vertices.begin(), vertices.end());
    if (!border.contains(vertices)) {
      return {};
    }
  }
  return global;
}

}  // namespace talvo
