// Remeshing by parts on several threads: the partition and its interface, the splits of long
// interface edges, the extraction of parts and the check that a part kept its interface, then
// whole runs on the real cube and L-shape meshes, which must keep the remesher's guarantees, be
// consistent after gluing and come out the same twice.
#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <vector>

#include <absl/strings/str_cat.h>

#include <gtest/gtest.h>

#include "support/mesh_fixtures.h"
#include "talvo/geometry/basic_objects.h"
#include "talvo/geometry/distances.h"
#include "talvo/geometry/measures.h"
#include "talvo/geometry/predicates.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"
#include "talvo/parallel_remesher_solid/parallel_remesh.h"
#include "talvo/parallel_remesher_solid/parallel_remesher_solid_exception.h"
#include "talvo/parallel_remesher_solid/solid_partition.h"
#include "talvo/remesher_solid/mesh_quality.h"

namespace talvo {
namespace {

// Adds the tetrahedra in storage order, so the rounding depends on how they are cut and numbered.
// That is why callers compare two sums with a relative tolerance of 1e-12 and not for equality.
double soup_volume(const TetrahedralSoup& soup) {
  double volume = 0;
  for (const auto& t : soup.tetrahedra) {
    volume += tetrahedron_volume(
        Tetrahedron{soup.points[t[0]], soup.points[t[1]], soup.points[t[2]], soup.points[t[3]]});
  }
  return volume;
}

// The sorted vertex triples held by exactly one tetrahedron of each listed part.
std::set<std::array<index_t, 3>> shared_facets(const TetrahedralSoup& soup,
                                               const std::vector<index_t>& part) {
  // Holds a set of parts for each facet, so two tetrahedra of the same part on either side of a
  // facet count once.
  std::map<std::array<index_t, 3>, std::set<index_t>> parts_of_facet;
  for (index_t t = 0; t < soup.tetrahedra.size(); ++t) {
    // Facet f is the one opposite vertex f: the inner loop gathers the three other vertices.
    for (local_index_t f = 0; f < 4; ++f) {
      std::array<index_t, 3> facet;
      local_index_t next = 0;
      for (local_index_t v = 0; v < 4; ++v) {
        if (v != f) {
          facet[next++] = soup.tetrahedra[t][v];
        }
      }
      // Two tetrahedra that share a facet may list its vertices in different orders; sorting gives
      // both the same key.
      std::sort(facet.begin(), facet.end());
      parts_of_facet[facet].insert(part[t]);
    }
  }
  std::set<std::array<index_t, 3>> shared;
  for (const auto& [facet, parts] : parts_of_facet) {
    // In a conforming mesh a facet has one or two tetrahedra. One on the border, or one inside a
    // part, ends with a single part in its set; with tetrahedra in parts 0 and 2 the set has size
    // 2 and the facet is shared.
    if (parts.size() == 2) {
      shared.insert(facet);
    }
  }
  return shared;
}

// The tetrahedra of each part, and the position of each tetrahedron in its part's list.
struct Members {
  // Global tetrahedron indices, in increasing order within each part.
  std::vector<std::vector<index_t>> parts;
  // Indexed by global tetrahedron, not by part: tetrahedron t is parts[part[t]][local[t]].
  std::vector<index_t> local;
};

// Every value in part must be below nb_parts, because it indexes the lists unchecked. A part that
// no tetrahedron names keeps an empty list.
Members members_of(const std::vector<index_t>& part, index_t nb_parts) {
  Members members;
  members.parts.resize(nb_parts);
  for (index_t t = 0; t < part.size(); ++t) {
    // The list's size before the append is the position t is about to take, so this line must come
    // before the push. With part = {1, 0, 1}, the lists become {1} and {0, 2}, and local becomes
    // {0, 0, 1}.
    members.local.push_back(static_cast<index_t>(members.parts[part[t]].size()));
    members.parts[part[t]].push_back(t);
  }
  return members;
}

// The sorted vertex pairs held by tetrahedra of two parts or more.
std::set<std::array<index_t, 2>> shared_edges(const TetrahedralSoup& soup,
                                              const std::vector<index_t>& part) {
  std::map<std::array<index_t, 2>, std::set<index_t>> parts_of_edge;
  for (index_t t = 0; t < soup.tetrahedra.size(); ++t) {
    for (local_index_t a = 0; a < 4; ++a) {
      // Starting b after a visits each of the six edges of a tetrahedron once.
      for (local_index_t b = a + 1; b < 4; ++b) {
        const index_t u = soup.tetrahedra[t][a];
        const index_t v = soup.tetrahedra[t][b];
        parts_of_edge[{std::min(u, v), std::max(u, v)}].insert(part[t]);
      }
    }
  }
  std::set<std::array<index_t, 2>> shared;
  for (const auto& [edge, parts] : parts_of_edge) {
    // More than one, not exactly two as for facets: an edge is ringed by several tetrahedra, which
    // may belong to three parts or more.
    if (parts.size() > 1) {
      shared.insert(edge);
    }
  }
  return shared;
}

// The soup's adjacency must be what facet matching finds.
void expect_soup_adjacency_matches_its_facets(const TetrahedralSoup& soup) {
  // The reference solid is built from the points and tetrahedra alone, so nothing in
  // soup.adjacents can influence what it is compared with. Points are created in soup order, which
  // lets the soup's vertex indices be used unchanged.
  TetrahedralSolid<3> solid;
  TetrahedralSolidBuilder<3> builder{solid};
  for (const Point<3>& point : soup.points) {
    builder.create_point(point);
  }
  builder.create_tetrahedra(soup.tetrahedra);
  // Matching facets needs all the tetrahedra, so this comes after their creation.
  builder.compute_polyhedron_adjacencies();
  // Guards the indexing below. A failed ASSERT leaves this helper, not the test that called it.
  ASSERT_EQ(soup.adjacents.size(), soup.tetrahedra.size());
  for (index_t t = 0; t < soup.tetrahedra.size(); ++t) {
    for (local_index_t f = 0; f < 4; ++f) {
      // A border facet has no neighbour: the solid says so with an empty optional, the soup with
      // NO_ID, and value_or brings them to the same form.
      ASSERT_EQ(soup.adjacents[t][f], solid.polyhedron_adjacent({t, f}).value_or(NO_ID))
          << t << " " << int{f};
    }
  }
}

TEST(SolidPartition, PartsAreBalancedDeterministicAndTheirInterfaceIsWhatTheyShare) {
  TetrahedralSolid<3> solid;
  test::load_test_solid("cube_1e3", solid);
  const TetrahedralSoup soup = soup_from_solid(solid);
  const std::vector<index_t> part = partition_tetrahedra(soup, 4, 1);
  // Repeatable runs of the whole remesher rest on this: the same arguments must cut the same way.
  EXPECT_EQ(part, partition_tetrahedra(soup, 4, 1));
  std::vector<index_t> sizes(4, 0);
  for (const index_t p : part) {
    // Stops the test before an out-of-range part could index past sizes.
    ASSERT_LT(p, 4u);
    ++sizes[p];
  }
  for (const index_t size : sizes) {
    // An even share would be a quarter, so a fifth lets a part fall about 20% short. For 1000
    // tetrahedra the even share is 250 and each part must hold more than 200.
    EXPECT_GT(size, soup.tetrahedra.size() / 5);
  }

  const PartInterface interface = find_part_interface(soup, part);
  const std::set<std::array<index_t, 3>> expected = shared_facets(soup, part);
  // Copied into an ordered set so that the order of the interface's own container does not matter.
  // Its triples must still be sorted, as in shared_facets, to compare equal.
  const std::set<std::array<index_t, 3>> found(interface.facets.begin(), interface.facets.end());
  EXPECT_EQ(found, expected);
  // Two empty sets would also be equal, so this makes sure the comparison above had something to
  // compare.
  EXPECT_FALSE(expected.empty());
  for (const auto& facet : expected) {
    for (const index_t v : facet) {
      EXPECT_TRUE(interface.vertices[v]);
    }
  }
  const std::set<std::array<index_t, 2>> found_edges(interface.edges.begin(),
                                                     interface.edges.end());
  EXPECT_EQ(found_edges, shared_edges(soup, part));

  // Each part is a consistent solid of its own whose interface facets are border facets, and
  // whose points are the global ones.
  index_t nb_tetrahedra = 0;
  const Members members = members_of(part, 4);
  // Filled one part at a time by the loop, then glued after it.
  std::vector<RemeshedPart> unchanged(4);
  for (index_t p = 0; p < 4; ++p) {
    SCOPED_TRACE(p);
    const PartMesh extracted = extract_part(soup, members.parts[p], members.local, interface);
    const auto extracted_solid = part_solid(extracted);
    test::expect_consistent(*extracted_solid);
    // The part's own adjacency is what facet matching finds inside it.
    TetrahedralSolid<3> matched_solid;
    // Built without extracted.adjacents, so that the comparison below checks the adjacency the
    // extraction renumbered against an independent one.
    test::build_solid(extracted.points, extracted.tetrahedra, matched_solid);
    for (index_t t = 0; t < extracted.tetrahedra.size(); ++t) {
      for (local_index_t f = 0; f < 4; ++f) {
        ASSERT_EQ(extracted_solid->polyhedron_adjacent({t, f}),
                  matched_solid.polyhedron_adjacent({t, f}));
      }
    }
    nb_tetrahedra += extracted_solid->nb_polyhedra();
    for (index_t v = 0; v < extracted.points.size(); ++v) {
      // Exact equality is wanted: the interface is later recognised by its coordinates, and even a
      // tiny change there makes the match fail.
      EXPECT_EQ(extracted.points[v], soup.points[extracted.global_vertices[v]]);
    }
    EXPECT_FALSE(extracted.interface_facets.empty());
    for (const auto& edge : extracted.interface_edges) {
      // The pair is looked up as it stands, while the interface holds the smaller global index
      // first. The part's local edges must therefore keep that order once mapped back to global
      // indices.
      EXPECT_TRUE(interface.edges.contains(std::array<index_t, 2>{
          extracted.global_vertices[edge[0]], extracted.global_vertices[edge[1]]}));
    }
    // Unchanged, the part matches its interface, each interface vertex to its global index.
    const std::vector<index_t> matched = match_interface(extracted, *extracted_solid);
    // A failed match is an empty vector, so the size is checked before the entries are read.
    ASSERT_EQ(matched.size(), extracted_solid->nb_vertices());
    for (index_t v = 0; v < matched.size(); ++v) {
      const index_t global = extracted.global_vertices[v];
      EXPECT_EQ(matched[v], interface.vertices[global] ? global : NO_ID);
    }
    // The match result serves as the part's link to the whole: an interface vertex carries its
    // global index, and NO_ID marks a vertex that belongs to this part alone.
    unchanged[p] = RemeshedPart{extracted.points, matched, extracted.tetrahedra,
                                extracted.adjacents};
  }
  // Together with the per-part counts, this shows that no tetrahedron was dropped or taken twice.
  EXPECT_EQ(nb_tetrahedra, soup.tetrahedra.size());

  // The unchanged parts glue back into a solid whose adjacency is what facet matching finds.
  std::vector<bool> frozen;
  const TetrahedralSoup glued = glue_parts(soup.points, interface.vertices, unchanged, frozen);
  // The count comes back to the original only if an interface vertex held by several parts is
  // glued into one point and interior points are added once.
  EXPECT_EQ(glued.points.size(), soup.points.size());
  EXPECT_EQ(glued.tetrahedra.size(), soup.tetrahedra.size());
  // After gluing, exactly as many vertices are frozen as the interface had. Their numbering may
  // differ, so counts are compared and not flags.
  EXPECT_EQ(static_cast<std::size_t>(std::count(frozen.begin(), frozen.end(), true)),
            static_cast<std::size_t>(
                std::count(interface.vertices.begin(), interface.vertices.end(), true)));
  expect_soup_adjacency_matches_its_facets(glued);
}

TEST(SolidPartition, ABandAroundFlaggedVerticesIsCutAloneAndTheRestKeptWhole) {
  TetrahedralSolid<3> solid;
  test::load_test_solid("cube_1e3", solid);
  const TetrahedralSoup soup = soup_from_solid(solid);
  const PartInterface interface = find_part_interface(soup, partition_tetrahedra(soup, 2, 1));
  // One ring: the tetrahedra holding a flagged vertex; two rings: those holding a vertex of those.
  const std::vector<bool> one = tetrahedra_near_vertices(soup, interface.vertices, 1);
  // The interface of a two-part cut gives the flagged vertices. The expected rings are recomputed
  // below straight from their definition.
  const std::vector<bool> two = tetrahedra_near_vertices(soup, interface.vertices, 2);
  std::vector<bool> ring_vertices(soup.points.size(), false);
  for (index_t t = 0; t < soup.tetrahedra.size(); ++t) {
    const auto& v = soup.tetrahedra[t];
    const bool holds = interface.vertices[v[0]] || interface.vertices[v[1]] ||
                       interface.vertices[v[2]] || interface.vertices[v[3]];
    ASSERT_EQ(one[t], holds);
    for (const index_t vertex : v) {
      // The flag is or-ed in, since a vertex belongs to several tetrahedra and a later one outside
      // the first ring must not clear it.
      ring_vertices[vertex] = ring_vertices[vertex] || holds;
    }
  }
  index_t nb_band = 0;
  for (index_t t = 0; t < soup.tetrahedra.size(); ++t) {
    const auto& v = soup.tetrahedra[t];
    // ring_vertices must be complete before this test, which is why the second ring needs a loop
    // of its own.
    ASSERT_EQ(two[t], ring_vertices[v[0]] || ring_vertices[v[1]] || ring_vertices[v[2]] ||
                          ring_vertices[v[3]]);
    nb_band += two[t] ? 1 : 0;
  }
  // If the band covered the whole solid, the kept part would be empty and the rest of the test
  // would show nothing about it.
  ASSERT_LT(nb_band, soup.tetrahedra.size());

  // Only tetrahedra flagged in two are cut, into parts 0 to 2. All the others get index 3, one
  // past the last cut part.
  const std::vector<index_t> part =
      partition_tetrahedra(soup, two, 3, 2, interface.vertices, 20);
  EXPECT_EQ(part, partition_tetrahedra(soup, two, 3, 2, interface.vertices, 20));
  std::vector<index_t> sizes(4, 0);
  for (index_t t = 0; t < part.size(); ++t) {
    ASSERT_EQ(part[t] == 3, !two[t]);
    ++sizes[part[t]];
  }
  for (index_t p = 0; p < 3; ++p) {
    // An even share of the band is a third, and the bound is again a fifth: for a band of 300
    // tetrahedra, more than 60 in each part against an even 100.
    EXPECT_GT(sizes[p], nb_band / 5);
  }

  // The kept part, unchanged, glues back with the remeshed ones as the solid it was.
  const PartInterface band_interface = find_part_interface(soup, part);
  const Members members = members_of(part, 4);
  std::vector<RemeshedPart> parts;
  for (index_t p = 0; p < 4; ++p) {
    // The interface passed here is the one of the new partition, not the one the band was grown
    // from: it also holds the facets between the band and the kept part, and gluing needs those
    // vertices shared.
    parts.push_back(unchanged_part(soup, members.parts[p], members.local, band_interface.vertices));
  }
  std::vector<bool> frozen;
  const TetrahedralSoup glued = glue_parts(soup.points, band_interface.vertices, parts, frozen);
  EXPECT_EQ(glued.tetrahedra.size(), soup.tetrahedra.size());
  expect_soup_adjacency_matches_its_facets(glued);
}

TEST(SolidPartition, RefusesPartCountsOutsideTheTetrahedra) {
  TetrahedralSolid<3> solid;
  test::build_two_tetrahedra(solid);
  const TetrahedralSoup soup = soup_from_solid(solid);
  // With two tetrahedra the valid counts are 1 and 2, so 0 and 3 are the nearest refused values on
  // each side.
  EXPECT_THROW(partition_tetrahedra(soup, 0, 1), TalvoCommonParallelRemesherSolidException);
  EXPECT_THROW(partition_tetrahedra(soup, 3, 1), TalvoCommonParallelRemesherSolidException);
  // A single part is a valid request and puts both tetrahedra in part 0.
  EXPECT_EQ(partition_tetrahedra(soup, 1, 1), (std::vector<index_t>{0, 0}));
}

TEST(SolidPartition, AMovedOrSplitInterfaceIsNotMatched) {
  TetrahedralSolid<3> solid;
  test::load_test_solid("cube_1e3", solid);
  const TetrahedralSoup soup = soup_from_solid(solid);
  const std::vector<index_t> part = partition_tetrahedra(soup, 2, 1);
  const PartInterface interface = find_part_interface(soup, part);
  const Members members = members_of(part, 2);
  const PartMesh extracted = extract_part(soup, members.parts[0], members.local, interface);
  {
    const auto moved_solid = part_solid(extracted);
    TetrahedralSolidBuilder<3> builder{*moved_solid};
    // An index into the part's own vertices, which is what the part's solid and its builder use.
    const index_t local = extracted.interface_vertices.front();
    Point<3> moved = moved_solid->point(local);
    // The shift leaves the connectivity as it was, so only a comparison of coordinates can notice
    // it. It also shows that matching has no tolerance as wide as 1e-9.
    moved.set_value(0, moved.value(0) + 1e-9);
    builder.set_point(local, moved);
    EXPECT_TRUE(match_interface(extracted, *moved_solid).empty());
  }
  {
    // An interface facet split in two in the part: its vertices are all there, the facet is not.
    TetrahedralSoup split_soup = soup;
    std::vector<index_t> split_part = part;
    // Splitting changes both the soup and the part list in place, hence the copies. The mean
    // length as limit leaves some interface edges to split, and a cosine bound of 1 refuses none
    // of them, as no cosine exceeds 1.
    ASSERT_GT(split_long_interface_edges(split_soup, split_part, mean_edge_length(solid), 1, 0),
              0u);
    // The splits added tetrahedra, so the member lists and the interface are computed afresh;
    // those of the unsplit soup no longer fit.
    const Members split_members = members_of(split_part, 2);
    const PartMesh refined = extract_part(split_soup, split_members.parts[0], split_members.local,
                                          find_part_interface(split_soup, split_part));
    // The part from before the splits is matched against the solid of the same part after them.
    EXPECT_TRUE(match_interface(extracted, *part_solid(refined)).empty());
  }
}

TEST(SolidPartition, SplittingLongInterfaceEdgesKeepsVolumePartsAndAdjacency) {
  TetrahedralSolid<3> solid;
  test::load_test_solid("lshape_1e3", solid);
  TetrahedralSoup soup = soup_from_solid(solid);
  std::vector<index_t> part = partition_tetrahedra(soup, 3, 2);
  const double volume = soup_volume(soup);
  // Edges up to a third longer than the mean are left alone; with a mean of 0.3 the limit is 0.4.
  const double max_length = 4.0 / 3.0 * mean_edge_length(solid);
  const index_t nb_splits = split_long_interface_edges(soup, part, max_length, 1, 0);
  EXPECT_GT(nb_splits, 0u);
  // The tetrahedra that splits create must be given a part too, or the list would no longer line
  // up with the soup.
  EXPECT_EQ(part.size(), soup.tetrahedra.size());
  // One split adds exactly one point, however many tetrahedra surround the edge.
  EXPECT_EQ(soup.points.size(), solid.nb_vertices() + nb_splits);
  EXPECT_NEAR(soup_volume(soup), volume, 1e-12 * volume);
  expect_soup_adjacency_matches_its_facets(soup);

  // With no quality floor every long interface edge goes, and the glued result is consistent.
  const PartInterface interface = find_part_interface(soup, part);
  for (const auto& facet : interface.facets) {
    // The modulo closes the triangle: the pairs are (0, 1), (1, 2) and (2, 0).
    for (local_index_t i = 0; i < 3; ++i) {
      EXPECT_LE(point_point_distance(soup.points[facet[i]], soup.points[facet[(i + 1) % 3]]),
                max_length);
    }
  }
  TetrahedralSolid<3> split_solid;
  TetrahedralSolidBuilder<3> builder{split_solid};
  write_soup_to_solid(soup, split_solid, builder);
  test::expect_consistent(split_solid);
  for (index_t t = 0; t < split_solid.nb_polyhedra(); ++t) {
    // A split must leave no flat or inverted tetrahedron, which a check of the total volume alone
    // could miss.
    EXPECT_EQ(tetrahedron_volume_sign(split_solid.tetrahedron(t)), SIDE::positive);
  }

  // The solid's worst dihedral angle as the floor refuses whatever would go below it.
  TetrahedralSoup floored = soup_from_solid(solid);
  // The first soup has been changed by its splits, so a fresh one is cut with the same arguments,
  // which gives the same partition again.
  std::vector<index_t> floored_part = partition_tetrahedra(floored, 3, 2);
  const index_t nb_before = static_cast<index_t>(floored.tetrahedra.size());
  // The lowest possible cosine, so that the first tetrahedron replaces it. The cosine falls as the
  // angle grows, so the worst angle has the largest cosine: 10 degrees gives about 0.985, 60
  // degrees gives 0.5.
  double worst_cosine = -1;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    worst_cosine = std::max(worst_cosine, tetrahedron_min_dihedral_cosine(solid.tetrahedron(t)));
  }
  split_long_interface_edges(floored, floored_part, max_length, worst_cosine, 0.4);
  // Starts at the old count, so it looks at the tetrahedra the splits appended. None may have a
  // larger cosine, that is a smaller angle, than the worst one of the input.
  for (index_t t = nb_before; t < floored.tetrahedra.size(); ++t) {
    const auto& v = floored.tetrahedra[t];
    EXPECT_LE(tetrahedron_min_dihedral_cosine(Tetrahedron{floored.points[v[0]], floored.points[v[1]],
                                                          floored.points[v[2]], floored.points[v[3]]}),
              worst_cosine);
  }
}

// Every border facet in one of the domain's axis planes, and the set of those planes.
std::set<std::pair<local_index_t, double>> border_planes(const TetrahedralSolid<3>& solid,
                                                         index_t& off_plane) {
  std::set<std::pair<local_index_t, double>> planes;
  // Reset here, so a caller can pass the same variable again for a second count.
  off_plane = 0;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    for (const PolyhedronFacet& facet : solid.polyhedron_facets_on_border(t)) {
      const auto v = solid.polyhedron_facet_vertices(facet);
      bool found = false;
      // Stops at the first axis that fits; a facet with any area lies in at most one axis plane.
      for (local_index_t axis = 0; axis < 3 && !found; ++axis) {
        const double value = solid.point(v[0]).value(axis);
        // Coordinates are compared exactly, so a border vertex that drifted by one rounding step
        // counts as off its plane. A facet whose three y values are 0 gives the pair {1, 0}.
        if (solid.point(v[1]).value(axis) == value && solid.point(v[2]).value(axis) == value) {
          planes.insert({axis, value});
          found = true;
        }
      }
      off_plane += found ? 0 : 1;
    }
  }
  return planes;
}

// Complements the set of planes, which stays the same if the border grows or shrinks within them.
double border_area(const TetrahedralSolid<3>& solid) {
  double area = 0;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    for (const PolyhedronFacet& facet : solid.polyhedron_facets_on_border(t)) {
      area += triangle_area(solid.triangle(facet));
    }
  }
  return area;
}

struct ParallelCase {
  const char* mesh;
  // Also the number of parts the test expects, because it leaves nb_parts at its default.
  index_t nb_threads;
};

class ParallelRemeshGuarantees : public testing::TestWithParam<ParallelCase> {};

TEST_P(ParallelRemeshGuarantees, GluedResultKeepsTheRemeshersGuaranteesAndIsDeterministic) {
  const ParallelCase& param = GetParam();
  TetrahedralSolid<3> solid;
  test::load_test_solid(param.mesh, solid);
  const double h = mean_edge_length(solid);
  // All reference values are taken before the remesh, which overwrites the solid in place.
  const MeshQuality before = measure_mesh_quality(solid, h);
  index_t off_plane = 0;
  const auto planes = border_planes(solid, off_plane);
  // The input itself must have an axis-aligned border, or the same check on the result would mean
  // nothing.
  ASSERT_EQ(off_plane, 0u);
  const double volume = soup_volume(soup_from_solid(solid));
  const double area = border_area(solid);

  ParallelRemeshOptions options;
  // The mesh's own mean edge length is the target, so the gains checked below come from better
  // shapes and more even lengths, not from a change of scale.
  options.remesh.target_edge_length = h;
  options.remesh.iterations = 1;
  options.nb_threads = param.nb_threads;
  TetrahedralSolidBuilder<3> builder{solid};
  const ParallelRemeshStatistics statistics = remesh(solid, builder, options);

  test::expect_consistent(solid);
  const MeshQuality after = measure_mesh_quality(solid, h);
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    ASSERT_EQ(tetrahedron_volume_sign(solid.tetrahedron(t)), SIDE::positive);
  }
  // The worst angle may stay where it was, so equality passes here, while the two measures over
  // the whole mesh must strictly improve.
  EXPECT_GE(after.min_dihedral_angle, before.min_dihedral_angle);
  EXPECT_GT(after.share_edges_in_band, before.share_edges_in_band);
  EXPECT_GT(after.mean_mean_ratio, before.mean_mean_ratio);
  // This call also refreshes off_plane, which the next line reads, so the two must stay in this
  // order.
  EXPECT_EQ(border_planes(solid, off_plane), planes);
  EXPECT_EQ(off_plane, 0u);
  EXPECT_NEAR(soup_volume(soup_from_solid(solid)), volume, 1e-12 * volume);
  EXPECT_NEAR(border_area(solid), area, 1e-12 * area);

  // Checked with ASSERT because both rounds are indexed below. The second round is there to remesh
  // what the first had to freeze as its interface.
  ASSERT_EQ(statistics.rounds.size(), 2u);
  // The second round cuts only a band around the first one's interface.
  EXPECT_EQ(statistics.rounds[0].kept_tetrahedra, 0u);
  EXPECT_GT(statistics.rounds[1].kept_tetrahedra, 0u);
  for (const ParallelRemeshRoundStatistics& round : statistics.rounds) {
    EXPECT_EQ(round.nb_parts, param.nb_threads);
    EXPECT_GT(round.interface_facets, 0u);
    // With the interface frozen through the immuable sets, no part needs a weaker remesh.
    EXPECT_EQ(round.parts_remeshed_without_flips, 0u);
    // These counters report fallbacks and failures. Their being zero shows that the good result
    // came from full remeshes and not from parts handed back as they were.
    EXPECT_EQ(round.parts_remeshed_without_splits, 0u);
    EXPECT_EQ(round.parts_kept, 0u);
    EXPECT_EQ(round.failed_part_remeshes, 0u);
    EXPECT_EQ(round.part_seconds.size(), param.nb_threads);
  }

  // The same input and part count give the same mesh, twice and on fewer threads.
  const TetrahedralSoup first = soup_from_solid(solid);
  // The first repeat keeps the thread count and would show a dependence on scheduling; the second
  // runs the same parts one after another.
  for (const index_t nb_threads : {param.nb_threads, index_t{1}}) {
    SCOPED_TRACE(nb_threads);
    TetrahedralSolid<3> again;
    test::load_test_solid(param.mesh, again);
    TetrahedralSolidBuilder<3> again_builder{again};
    ParallelRemeshOptions again_options = options;
    again_options.nb_threads = nb_threads;
    // Must be set explicitly: the part count otherwise follows the thread count, so the run on one
    // thread would cut nothing and give another mesh.
    again_options.nb_parts = param.nb_threads;
    remesh(again, again_builder, again_options);
    const TetrahedralSoup second = soup_from_solid(again);
    EXPECT_EQ(first.tetrahedra, second.tetrahedra);
    // Points are compared without tolerance: determinism here means the same coordinates in the
    // same order.
    EXPECT_TRUE(first.points == second.points);
    EXPECT_EQ(first.adjacents, second.adjacents);
  }
}

INSTANTIATE_TEST_SUITE_P(RealMeshes, ParallelRemeshGuarantees,
                         testing::Values(ParallelCase{"cube_1e4", 2}, ParallelCase{"cube_1e4", 4},
                                         ParallelCase{"lshape_1e4", 2},
                                         ParallelCase{"lshape_1e4", 4}),
                         [](const testing::TestParamInfo<ParallelCase>& info) {
                           // Gives names such as cube_1e4_2_threads. GoogleTest needs them unique
                           // within the suite and made of letters, digits and underscores.
                           return absl::StrCat(info.param.mesh, "_", info.param.nb_threads,
                                               "_threads");
                         });

TEST(ParallelRemesh, OneThreadIsOneRoundOverTheWholeSolid) {
  TetrahedralSolid<3> solid;
  test::load_test_solid("lshape_1e3", solid);
  // Thread and part counts stay at their defaults, which here must amount to a single part.
  ParallelRemeshOptions options;
  options.remesh.target_edge_length = mean_edge_length(solid);
  options.remesh.iterations = 1;
  TetrahedralSolidBuilder<3> builder{solid};
  const ParallelRemeshStatistics statistics = remesh(solid, builder, options);
  // With one part there is no interface, so nothing is left frozen for a second round to treat.
  ASSERT_EQ(statistics.rounds.size(), 1u);
  EXPECT_EQ(statistics.rounds[0].interface_facets, 0u);
  EXPECT_EQ(statistics.rounds[0].interface_splits, 0u);
  test::expect_consistent(solid);
}

TEST(ParallelRemesh, RefusesBadOptionsBeforeChangingAnything) {
  TetrahedralSolid<3> solid;
  test::build_two_tetrahedra(solid);
  TetrahedralSolidBuilder<3> builder{solid};
  // Each bad set below is a copy of this one with a single field changed, so a refusal can be put
  // down to that field.
  ParallelRemeshOptions good;
  good.remesh.target_edge_length = 1;
  ParallelRemeshOptions no_threads = good;
  no_threads.nb_threads = 0;
  ParallelRemeshOptions no_length = good;
  no_length.remesh.target_edge_length = 0;
  ParallelRemeshOptions too_many_parts = good;
  // One more than the solid's two tetrahedra, so some part would be empty.
  too_many_parts.nb_parts = 3;
  ParallelRemeshOptions immuable = good;
  // A caller's own immuable vertices are refused as well, even though the index is a valid one.
  immuable.remesh.immuable_vertices = {0};
  for (const ParallelRemeshOptions& options : {no_threads, no_length, too_many_parts, immuable}) {
    EXPECT_THROW(remesh(solid, builder, options), TalvoCommonParallelRemesherSolidException);
    // The same solid serves all four cases, so each refusal must leave it whole for the next. Two
    // tetrahedra sharing a facet have 4 + 4 - 3 = 5 vertices.
    EXPECT_EQ(solid.nb_polyhedra(), 2u);
    EXPECT_EQ(solid.nb_vertices(), 5u);
  }
  TetrahedralSolid<3> empty;
  TetrahedralSolidBuilder<3> empty_builder{empty};
  // The options are the good ones, so the refusal comes from the solid having no tetrahedra.
  EXPECT_THROW(remesh(empty, empty_builder, good), TalvoCommonParallelRemesherSolidException);
}

}  // namespace
}  // namespace talvo
