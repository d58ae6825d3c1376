/*
 * Checks a tetrahedral solid for broken invariants and returns the problems found as text. A first
 * pass over the alive polyhedra tests vertex indices, then adjacency, orientation and the facet
 * and edge stores, and gathers facets by their sorted vertices. Whole-mesh passes follow: they use
 * those facets to find missing gluing and folds, then look for duplicated polyhedra and bad vertex
 * associations. Each kind of problem has its own list, which caps the lines printed but still
 * counts the rest.
 */
#include "talvo/mesh/consistency_check.h"

#include <absl/container/flat_hash_map.h>
#include <absl/strings/str_cat.h>
#include <absl/strings/str_join.h>

#include <algorithm>
#include <array>
#include <vector>

#include "talvo/basic/tetrahedron_conventions.h"
#include "talvo/geometry/basic_objects.h"
#include "talvo/geometry/predicates.h"
#include "vertex_tuples.h"

namespace talvo {
namespace {

// Collects the problems of one kind, keeping the text of the first few.
class ProblemList {
 public:
  explicit ProblemList(std::string kind) : kind_(std::move(kind)) {}

  void add(std::string text) {
    if (lines_.size() < MAX_LINES) {
      lines_.push_back(std::move(text));
    }
    // Counts past the cap as well, so that append_to can tell how many lines were left out.
    ++count_;
  }

  // With 8 problems added, writes the first 5 and then "... and 3 more"; with 5 or fewer there is
  // no closing line.
  void append_to(std::string& report) const {
    for (const std::string& line : lines_) {
      absl::StrAppend(&report, line, "\n");
    }
    if (count_ > lines_.size()) {
      absl::StrAppend(&report, "... and ", count_ - lines_.size(), " more ", kind_, " problems\n");
    }
  }

 private:
  static constexpr std::size_t MAX_LINES = 5;
  std::string kind_;
  std::vector<std::string> lines_;
  std::size_t count_{0};
};

std::string facet_text(const PolyhedronFacet& facet) {
  return absl::StrCat("polyhedron ", facet.polyhedron_id, " facet ",
                      static_cast<int>(facet.facet_id));
}

// Meant for a single check(): facets_ and the problem lists accumulate and are not reset. Holds
// references to the solid and the predicate, which must outlive it.
class ConsistencyChecker {
 public:
  ConsistencyChecker(const SolidMesh<3>& solid, const std::function<bool(index_t)>& is_alive)
      : solid_(solid), is_alive_(is_alive) {}

  // Returns an empty string when no problem is found. The predicate is evaluated once per
  // polyhedron into a table, and an empty predicate means that all polyhedra are alive.
  std::string check() {
    std::vector<bool> alive(solid_.nb_polyhedra(), false);
    for (index_t polyhedron = 0; polyhedron < solid_.nb_polyhedra(); ++polyhedron) {
      alive[polyhedron] = !is_alive_ || is_alive_(polyhedron);
    }
    alive_ = &alive;
    for (index_t polyhedron = 0; polyhedron < solid_.nb_polyhedra(); ++polyhedron) {
      // The index test comes first because the orientation test reads the points of these
      // vertices. A polyhedron that fails it skips the other three tests and adds nothing to
      // facets_.
      if (alive[polyhedron] && check_vertex_indices(polyhedron)) {
        check_adjacency(polyhedron);
        check_orientation(polyhedron);
        check_stores(polyhedron);
      }
    }
    // Needs facets_ complete, hence after the loop above.
    check_shared_facets();
    check_duplicates();
    check_associations();
    std::string report;
    // The report is ordered by kind of problem, not by the polyhedron where it was met.
    for (const ProblemList* problems : {&vertex_indices_, &adjacency_, &shared_facets_, &folds_,
                                        &duplicates_, &orientation_, &associations_, &stores_}) {
      problems->append_to(report);
    }
    return report;
  }

 private:
  // The range test makes any index acceptable, so an adjacency or association pointing past the
  // end counts as not alive instead of reading outside the table.
  bool is_alive(index_t polyhedron) const {
    return polyhedron < solid_.nb_polyhedra() && (*alive_)[polyhedron];
  }

  // Reports the first bad vertex only, so one polyhedron adds at most one problem here.
  bool check_vertex_indices(index_t polyhedron) {
    for (const index_t vertex : solid_.polyhedron_vertices(polyhedron)) {
      if (vertex >= solid_.nb_vertices()) {
        vertex_indices_.add(absl::StrCat("Polyhedron ", polyhedron, " refers to vertex ", vertex,
                                         " but the solid has ", solid_.nb_vertices(), " vertices"));
        return false;
      }
    }
    return true;
  }

  // Follows each facet to its neighbour and back. The tests build on one another, so the first
  // failure ends the work on that facet: the neighbour must be another polyhedron, be alive, hold
  // the same three vertices and point back here.
  void check_adjacency(index_t polyhedron) {
    for (local_index_t f = 0; f < 4; ++f) {
      const PolyhedronFacet facet{polyhedron, f};
      const PolyhedronFacetVertices vertices = solid_.polyhedron_facet_vertices(facet);
      // Sorting the vertices makes both polyhedra of a facet meet under one key whatever their
      // local order. Recorded before the adjacency tests, so that facets on the border or badly
      // glued are also seen by check_shared_facets.
      facets_[internal::sorted_triple(vertices[0], vertices[1], vertices[2])].push_back(facet);
      const std::optional<index_t> adjacent = solid_.polyhedron_adjacent(facet);
      if (!adjacent) {
        continue;
      }
      // A polyhedron glued to itself passes every matching test below: its facet is found in
      // it and points back at it.
      if (*adjacent == polyhedron) {
        adjacency_.add(absl::StrCat("Adjacency of ", facet_text(facet), " points at its own polyhedron"));
        continue;
      }
      if (!is_alive(*adjacent)) {
        adjacency_.add(absl::StrCat("Adjacency of ", facet_text(facet), " points at polyhedron ",
                                    *adjacent, ", which is not alive"));
        continue;
      }
      const std::optional<local_index_t> back = solid_.facet_in_polyhedron(*adjacent, vertices);
      if (!back) {
        adjacency_.add(absl::StrCat("Adjacency of ", facet_text(facet), " (vertices ",
                                    absl::StrJoin(vertices, " "), ") points at polyhedron ",
                                    *adjacent, ", which has no facet with these vertices"));
        continue;
      }
      const std::optional<index_t> reverse = solid_.polyhedron_adjacent({*adjacent, *back});
      // An empty optional differs from any index, so a neighbour whose facet is on the border is
      // reported too.
      if (reverse != polyhedron) {
        adjacency_.add(absl::StrCat(
            "Adjacency of ", facet_text(facet), " points at ", facet_text({*adjacent, *back}),
            ", which points back at ",
            reverse ? absl::StrCat("polyhedron ", *reverse) : std::string{"the border"}));
      }
    }
  }

  // Flat tetrahedra are reported as well as inverted ones. Requires valid vertex indices.
  void check_orientation(index_t polyhedron) {
    const PolyhedronVertices vertices = solid_.polyhedron_vertices(polyhedron);
    const Tetrahedron tetrahedron{solid_.point(vertices[0]), solid_.point(vertices[1]),
                                  solid_.point(vertices[2]), solid_.point(vertices[3])};
    const SIDE sign = tetrahedron_volume_sign(tetrahedron);
    if (sign != SIDE::positive) {
      orientation_.add(absl::StrCat("Polyhedron ", polyhedron, " (vertices ",
                                    absl::StrJoin(vertices, " "), ") has a ",
                                    sign == SIDE::zero ? "zero" : "negative", " volume"));
    }
  }

  // Looks for entries missing from the stores that are enabled; entries that no polyhedron uses
  // are not reported.
  void check_stores(index_t polyhedron) {
    if (solid_.are_facets_enabled()) {
      for (local_index_t f = 0; f < 4; ++f) {
        const PolyhedronFacetVertices vertices = solid_.polyhedron_facet_vertices({polyhedron, f});
        if (!solid_.facets().facet_from_vertices(vertices)) {
          stores_.add(absl::StrCat("Facet store lacks ", facet_text({polyhedron, f}), " (vertices ",
                                   absl::StrJoin(vertices, " "), ")"));
        }
      }
    }
    if (solid_.are_edges_enabled()) {
      for (const std::array<local_index_t, 2>& locals : TETRAHEDRON_EDGE_VERTICES) {
        const std::array<index_t, 2> edge{solid_.polyhedron_vertex({polyhedron, locals[0]}),
                                          solid_.polyhedron_vertex({polyhedron, locals[1]})};
        if (!solid_.edges().edge_from_vertices(edge)) {
          stores_.add(absl::StrCat("Edge store lacks edge (", edge[0], ", ", edge[1],
                                   ") of polyhedron ", polyhedron));
        }
      }
    }
  }

  // Finds what check_adjacency cannot see from one side: two polyhedra holding the same three
  // vertices while both have a border there. A facet with one polyhedron is a plain border and
  // passes.
  void check_shared_facets() {
    for (const auto& entry : facets_) {
      const absl::InlinedVector<PolyhedronFacet, 2>& sharing = entry.second;
      if (sharing.size() > 2) {
        // More than two polyhedra cannot be glued pairwise through one facet, so the gluing and
        // fold tests are skipped.
        shared_facets_.add(absl::StrCat(sharing.size(), " alive polyhedra share the facet ",
                                        absl::StrJoin(entry.first, " ")));
        continue;
      }
      if (sharing.size() == 2 &&
          (solid_.polyhedron_adjacent(sharing[0]) != sharing[1].polyhedron_id ||
           solid_.polyhedron_adjacent(sharing[1]) != sharing[0].polyhedron_id)) {
        shared_facets_.add(absl::StrCat(facet_text(sharing[0]), " and ", facet_text(sharing[1]),
                                        " share the facet ", absl::StrJoin(entry.first, " "),
                                        " but are not glued to each other"));
      }
      if (sharing.size() == 2) {
        check_fold(entry.first, sharing[0], sharing[1]);
      }
    }
  }

  // Two polyhedra sharing a facet must lie on both sides of it: with both apexes on one side
  // they overlap, each one positively oriented, and every other test passes.
  void check_fold(const std::array<index_t, 3>& facet, const PolyhedronFacet& first,
                  const PolyhedronFacet& second) {
    // The facet id doubles as the local index of the opposite vertex, the apex. Both apexes are
    // tested against the same sorted facet, so the sign itself depends on that order and only
    // equality between the two matters.
    const auto side_of_apex = [&](const PolyhedronFacet& polyhedron_facet) {
      const index_t apex =
          solid_.polyhedron_vertex({polyhedron_facet.polyhedron_id, polyhedron_facet.facet_id});
      return tetrahedron_volume_sign(Tetrahedron{solid_.point(facet[0]), solid_.point(facet[1]),
                                                 solid_.point(facet[2]), solid_.point(apex)});
    };
    const SIDE first_side = side_of_apex(first);
    // A zero sign means a flat tetrahedron, which check_orientation reports already.
    if (first_side != SIDE::zero && first_side == side_of_apex(second)) {
      folds_.add(absl::StrCat(facet_text(first), " and ", facet_text(second),
                              " lie on the same side of their shared facet ",
                              absl::StrJoin(facet, " "), " (folded)"));
    }
  }

  // Compares vertex sets, not local order: (4, 1, 7, 2) and (1, 2, 4, 7) share the key (1, 2, 4,
  // 7). The map keeps the first polyhedron, so three copies give two problems, both naming the
  // first.
  void check_duplicates() {
    detail::VertexTupleMap<4, index_t> first_with_vertices;
    for (index_t polyhedron = 0; polyhedron < solid_.nb_polyhedra(); ++polyhedron) {
      if (!is_alive(polyhedron)) {
        continue;
      }
      const PolyhedronVertices vertices = solid_.polyhedron_vertices(polyhedron);
      std::array<index_t, 4> sorted{vertices[0], vertices[1], vertices[2], vertices[3]};
      std::sort(sorted.begin(), sorted.end());
      const auto [entry, inserted] = first_with_vertices.try_emplace(sorted, polyhedron);
      if (!inserted) {
        duplicates_.add(absl::StrCat("Polyhedra ", entry->second, " and ", polyhedron,
                                     " have the same vertices ", absl::StrJoin(sorted, " ")));
      }
    }
  }

  // A vertex used by an alive polyhedron must be associated with an alive polyhedron that holds it
  // at the stated local index. Vertices no alive polyhedron uses are skipped, whatever their
  // association.
  void check_associations() {
    // For each vertex, the lowest-numbered alive polyhedron holding it, named in the message when
    // the association is absent.
    std::vector<index_t> user(solid_.nb_vertices(), NO_ID);
    for (index_t polyhedron = 0; polyhedron < solid_.nb_polyhedra(); ++polyhedron) {
      if (!is_alive(polyhedron)) {
        continue;
      }
      for (const index_t vertex : solid_.polyhedron_vertices(polyhedron)) {
        // Polyhedra with bad vertex indices are visited here too, so the index is tested before it
        // is used.
        if (vertex < user.size() && user[vertex] == NO_ID) {
          user[vertex] = polyhedron;
        }
      }
    }
    for (index_t vertex = 0; vertex < solid_.nb_vertices(); ++vertex) {
      if (user[vertex] == NO_ID) {
        continue;
      }
      const std::optional<PolyhedronVertex> association = solid_.polyhedron_around_vertex(vertex);
      if (!association) {
        associations_.add(absl::StrCat("Vertex ", vertex, " of polyhedron ", user[vertex],
                                       " has no association"));
      } else if (!is_alive(association->polyhedron_id)) {
        associations_.add(absl::StrCat("Vertex ", vertex, " is associated with polyhedron ",
                                       association->polyhedron_id, ", which is not alive"));
      } else if (association->vertex_id >= 4 || solid_.polyhedron_vertex(*association) != vertex) {
        // The local index is tested against 4 before the vertex is looked up with it, so an
        // out-of-range one ends up here as well.
        associations_.add(absl::StrCat("Vertex ", vertex, " is associated with polyhedron ",
                                       association->polyhedron_id, " local vertex ",
                                       static_cast<int>(association->vertex_id),
                                       ", which holds another vertex"));
      }
    }
  }

  const SolidMesh<3>& solid_;
  const std::function<bool(index_t)>& is_alive_;
  // Points at a local table of check(), so is_alive() may be called only while check() runs.
  const std::vector<bool>* alive_{nullptr};
  // Sorted facet vertices to the facets holding them, from alive polyhedra with valid indices.
  // Filled by check_adjacency, read by check_shared_facets.
  detail::VertexTupleMap<3, absl::InlinedVector<PolyhedronFacet, 2>> facets_;
  ProblemList vertex_indices_{"vertex index"};
  ProblemList adjacency_{"adjacency"};
  ProblemList shared_facets_{"shared facet"};
  ProblemList folds_{"folded facet"};
  ProblemList duplicates_{"duplicated polyhedron"};
  ProblemList orientation_{"orientation"};
  ProblemList associations_{"association"};
  ProblemList stores_{"store"};
};

}  // namespace

std::string check_solid_consistency(const SolidMesh<3>& solid,
                                    const std::function<bool(index_t)>& is_alive) {
  // The checker is a temporary that ends with this statement, so the references it keeps to the
  // arguments stay valid throughout.
  return ConsistencyChecker{solid, is_alive}.check();
}

}  // namespace talvo
