// Every public entry point refuses a bad argument (unset or out-of-range index, local index past
// the element, replaced element, disabled store, non-finite point) with a family exception of
// type 0 that names the call and the value, and leaves the solid exactly as it was.
//
// The fixture is cube_1e3 after one split of the first store edge: the tetrahedra around that
// edge are replaced (inactive, "stale"), the store still holds the edge, and the new halves are
// active. One row per case: the call, what is wrong with its argument, the expected fragment.
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <absl/hash/hash.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/mesh_fixtures.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"
#include "talvo/modifier_common/modifiable_object.h"
#include "talvo/modifier_solid/find_containing_tetrahedron.h"
#include "talvo/modifier_solid/modifier_solid_exception.h"
#include "talvo/modifier_solid/tetrahedra_after.h"
#include "talvo/modifier_solid/tetrahedral_solid_constraint_modifier.h"
#include "talvo/modifier_solid/tetrahedral_solid_epsilon_modifier.h"
#include "talvo/modifier_solid/topological_invalidities.h"
#include "talvo/modifier_solid/validity.h"

namespace talvo {
namespace {

// The cases with a non-finite point put one of these in a single coordinate. Both are needed: a
// test that only looks for NaN would let an infinite coordinate through, and the reverse.
const double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();
const double INF_VALUE = std::numeric_limits<double>::infinity();

// Each case gets its own copy, so no case sees what another did. The order in the constructor
// matters: load, enable the stores, build the modifier, record what must be read from the unsplit
// solid, split, then read the indices that the split produced.
struct Fixture {
  explicit Fixture(bool stores) {
    test::load_test_solid("cube_1e3", solid);
    // The stores are enabled before the modifier exists and before the split, so they are filled
    // from the unsplit mesh and the edge about to be split can be looked up below.
    if (stores) {
      solid.enable_facets();
      solid.enable_edges();
    }
    // Held by pointer so that it can be built here, once the mesh is loaded and the stores are
    // chosen, instead of together with the members.
    modifier = std::make_unique<TetrahedralSolidEpsilonModifier>(solid, builder);
    // Local edge 0 of local facet 0 of tetrahedron 0, a position that exists in any non-empty
    // mesh.
    const PolyhedronFacetEdge first_edge{{0, 0}, 0};
    const auto vertices = solid.polyhedron_facet_edge_vertices(first_edge);
    if (stores) {
      // Looked up before the split, while the edge still has tetrahedra. Without stores the member
      // keeps NO_ID, so only rows with stores ON may use it.
      stale_edge = solid.edges().edge_from_vertices(vertices).value();
    }
    // Taken before the split, because tetrahedron 0 holds the split edge and is replaced by it. It
    // serves as the harmless point of the rows whose fault lies in another argument.
    inside = solid.polyhedron_barycenter(0);
    const SplitEdgeInfo split = modifier->split_edge(first_edge, solid.edge_barycenter(vertices));
    // The first mapping gives a matching pair: a replaced tetrahedron and one that took its place.
    // clean() is not called, so the stale index stays in range and calls must refuse it for being
    // inactive, not for being past the end.
    stale = split.first_tetrahedra[0].old_element;
    active = split.first_tetrahedra[0].new_element;
    // A vertex that no tetrahedron around the active half's first edge holds.
    const PolyhedronFacetEdge edge{{active, 0}, 0};
    // The ring is collected after the split, around the very edge that the rows on a wrong apex
    // and wrong oriented vertices use. If the edge changes here, it must change there too.
    const auto ring = solid.polyhedra_around_edge(edge);
    // Stops at the lowest vertex held by none of the ring's tetrahedra. If vertices 0 and 1 are on
    // the ring and 2 is not, off_ring becomes 2. The mesh must have such a vertex, since the
    // search has no other end.
    for (index_t v = 0; off_ring == NO_ID; ++v) {
      bool on_ring = false;
      for (const index_t t : ring) {
        // One tetrahedron holding the vertex is enough to put it on the ring; later misses leave
        // the flag set.
        on_ring |= solid.vertex_in_polyhedron(t, v).has_value();
      }
      if (!on_ring) {
        off_ring = v;
      }
    }
  }

  // Declared first because the builder's initializer refers to it. Members are destroyed in
  // reverse order, so the modifier and the builder go before the solid they work on.
  TetrahedralSolid<3> solid;
  TetrahedralSolidBuilder<3> builder{solid};
  std::unique_ptr<TetrahedralSolidEpsilonModifier> modifier;
  index_t stale{NO_ID};
  index_t active{NO_ID};
  index_t stale_edge{NO_ID};
  // Its starting value NO_ID is also the condition that keeps the constructor's search running.
  index_t off_ring{NO_ID};
  Point<3> inside;
};

// Everything an operation may change: counts, connectivity, points, flags.
std::size_t snapshot(const Fixture& f) {
  const TetrahedralSolid<3>& solid = f.solid;
  // A disabled store counts as 0 and is not read. Each later step hashes the previous result
  // together with new values, so the order of the loops is part of the value. absl hashes may
  // differ from one run to the next: compare only snapshots taken in the same process.
  std::size_t hash = absl::HashOf(solid.nb_vertices(), solid.nb_polyhedra(),
                                  solid.are_edges_enabled() ? solid.edges().nb_edges() : 0,
                                  solid.are_facets_enabled() ? solid.facets().nb_facets() : 0);
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    const PolyhedronVertices vertices = solid.polyhedron_vertices(t);
    // Vertices are hashed in local order, so exchanging two of them changes the result even though
    // the set of vertices is the same.
    hash = absl::HashOf(hash, vertices[0], vertices[1], vertices[2], vertices[3],
                        f.modifier->is_tetrahedron_active(t));
    for (local_index_t facet = 0; facet < 4; ++facet) {
      // A border facet has no neighbour and contributes NO_ID, so gluing or ungluing a facet shows
      // up as well as a changed neighbour.
      hash = absl::HashOf(hash, solid.polyhedron_adjacent({t, facet}).value_or(NO_ID));
    }
  }
  for (index_t v = 0; v < solid.nb_vertices(); ++v) {
    const Point<3>& point = solid.point(v);
    // Coordinates are compared exactly, without tolerance. For the association, only its presence
    // is hashed, not which tetrahedron the vertex points to.
    hash = absl::HashOf(hash, point.value(0), point.value(1), point.value(2),
                        solid.polyhedron_around_vertex(v).has_value());
  }
  // Facet flags can be asked for only with the store enabled, since is_facet_active refuses an
  // index that is not in it.
  if (solid.are_facets_enabled()) {
    for (index_t facet = 0; facet < solid.facets().nb_facets(); ++facet) {
      hash = absl::HashOf(hash, f.modifier->is_facet_active(facet));
    }
  }
  return hash;
}

// A row is built when the tests are registered, before any fixture exists. That is why the call is
// a function of the fixture: indices such as the stale tetrahedron are known only once the case
// runs.
struct BadArgumentCase {
  // Becomes the last part of the test's name, so it must be unique among the rows and hold only
  // letters, digits and underscores.
  const char* name;
  bool stores;
  std::function<void(Fixture&)> call;
  // Matched as a substring, so a row can leave out parts that depend on the mesh, such as the
  // index of the active tetrahedron.
  std::string expected;
};

class BadArgumentTest : public testing::TestWithParam<BadArgumentCase> {};

// Takes a snapshot, makes the call, checks the exception, then compares with a second snapshot. An
// exception outside the caught family is not handled here and reaches the test framework, which
// reports the case as failed.
TEST_P(BadArgumentTest, IsRefusedWithTypeZeroAndChangesNothing) {
  const BadArgumentCase& c = GetParam();
  Fixture fixture{c.stores};
  // Taken after the fixture's own split, so only what the refused call does can make a difference.
  const std::size_t before = snapshot(fixture);
  try {
    c.call(fixture);
    // Reached when the call returns normally. FAIL leaves the test function at once, so the checks
    // below run only after a caught exception.
    FAIL() << "no exception";
  } catch (const TalvoCommonModifierSolidException& exception) {
    EXPECT_THAT(exception.what(), testing::HasSubstr(c.expected));
    EXPECT_EQ(exception.type(), ExceptionType::data);
  }
  EXPECT_EQ(snapshot(fixture), before);
  // The replaced tetrahedra are still stored in the solid, so the checker is given the modifier's
  // flags to tell them from the active ones.
  test::expect_consistent(fixture.solid,
                          [&](index_t t) { return fixture.modifier->is_tetrahedron_active(t); });
}

using F = Fixture;
// Names for the second field of a row. OFF is required where the missing store is itself the
// fault; ON is required where a row uses stale_edge or an index into the facet store.
constexpr bool OFF = false;
constexpr bool ON = true;

// When adding a row, keep the other arguments valid, so that the expected message can only come
// from the one under test. For instance, the NaN point goes with the active tetrahedron, and the
// stale tetrahedron goes with a finite point.
INSTANTIATE_TEST_SUITE_P(
    EntryPoints, BadArgumentTest,
    testing::Values(
        // ---- The modifier's operations ----
        BadArgumentCase{"split_tetrahedron_unset", OFF,
                        [](F& f) { f.modifier->split_tetrahedron(NO_ID, f.inside); },
                        "[TetrahedralSolidModifier::split_tetrahedron] Tetrahedron NO_ID is not a "
                        "tetrahedron of the solid"},
        BadArgumentCase{"split_tetrahedron_past_the_end", OFF,
                        [](F& f) { f.modifier->split_tetrahedron(f.solid.nb_polyhedra(), f.inside); },
                        "is not a tetrahedron of the solid"},
        BadArgumentCase{"split_tetrahedron_stale", OFF,
                        [](F& f) { f.modifier->split_tetrahedron(f.stale, f.inside); },
                        "[TetrahedralSolidModifier::split_tetrahedron] Tetrahedron is inactive"},
        BadArgumentCase{"split_tetrahedron_nan_point", OFF,
                        [](F& f) {
                          f.modifier->split_tetrahedron(f.active, Point<3>{{NAN_VALUE, 0, 0}});
                        },
                        "[TetrahedralSolidModifier::split_tetrahedron] Point (nan, 0, 0) is not "
                        "finite"},
        BadArgumentCase{"split_facet_unset", OFF,
                        [](F& f) { f.modifier->split_facet(PolyhedronFacet{NO_ID, 0}, f.inside); },
                        "[TetrahedralSolidModifier::split_facet] Tetrahedron NO_ID"},
        BadArgumentCase{"split_facet_local_facet_4", OFF,
                        [](F& f) { f.modifier->split_facet(PolyhedronFacet{f.active, 4}, f.inside); },
                        "has no local facet 4 (0 to 3)"},
        BadArgumentCase{"split_facet_stale", OFF,
                        [](F& f) { f.modifier->split_facet(PolyhedronFacet{f.stale, 0}, f.inside); },
                        "[SplitFacet::split] Tetrahedron is inactive (already split)"},
        BadArgumentCase{"split_facet_index_unset", ON,
                        [](F& f) { f.modifier->split_facet(NO_ID, f.inside); },
                        "[SplitFacet] Facet 4294967295 is not in the facet store"},
        BadArgumentCase{"split_facet_index_infinite_point", ON,
                        [](F& f) { f.modifier->split_facet(0, Point<3>{{0, INF_VALUE, 0}}); },
                        "is not finite"},
        BadArgumentCase{"split_edge_local_edge_3", OFF,
                        [](F& f) {
                          // A facet is a triangle with local edges 0 to 2, so 3 is the first value
                          // out of range. The fragment stops before the tetrahedron index, which
                          // the split decides.
                          f.modifier->split_edge(PolyhedronFacetEdge{{f.active, 0}, 3}, f.inside);
                        },
                        "[TetrahedralSolidModifier::split_edge] Tetrahedron "},
        BadArgumentCase{"split_edge_stale", OFF,
                        [](F& f) {
                          // Local facet 0 and local edge 1 both exist, which leaves the replaced
                          // tetrahedron as the only reason to refuse.
                          f.modifier->split_edge(PolyhedronFacetEdge{{f.stale, 0}, 1}, f.inside);
                        },
                        "is inactive (already replaced by an operation)"},
        BadArgumentCase{"split_edge_index_stale", ON,
                        [](F& f) { f.modifier->split_edge(f.stale_edge, f.inside); },
                        "[SplitEdge] Given edge corresponds to no tetrahedron"},
        BadArgumentCase{"split_edge_index_without_store", OFF,
                        [](F& f) { f.modifier->split_edge(0, f.inside); },
                        "[SplitEdge] Edge 0 is not in the edge store (0 edges)"},
        BadArgumentCase{"collapse_edge_unset", OFF,
                        [](F& f) {
                          f.modifier->collapse_edge(PolyhedronFacetEdge{{NO_ID, 0}, 0}, f.inside);
                        },
                        "[TetrahedralSolidModifier::collapse_edge] Tetrahedron NO_ID"},
        BadArgumentCase{"collapse_edge_stale", OFF,
                        [](F& f) {
                          f.modifier->collapse_edge(PolyhedronFacetEdge{{f.stale, 0}, 0}, f.inside);
                        },
                        "[TetrahedralSolidModifier::collapse_edge] Tetrahedron "},
        BadArgumentCase{"collapse_edge_index_stale", ON,
                        [](F& f) { f.modifier->collapse_edge(f.stale_edge, f.inside); },
                        "belongs to no active tetrahedron"},
        BadArgumentCase{"collapse_edge_index_without_store", OFF,
                        [](F& f) { f.modifier->collapse_edge(0, f.inside); },
                        "[TetrahedralSolidModifier::collapse_edge] The edge store is not enabled"},
        BadArgumentCase{"swap_facet_local_facet_4", OFF,
                        [](F& f) { f.modifier->swap_facet(PolyhedronFacet{f.active, 4}); },
                        "[TetrahedralSolidModifier::swap_facet] Tetrahedron "},
        BadArgumentCase{"swap_facet_stale", OFF,
                        [](F& f) { f.modifier->swap_facet(PolyhedronFacet{f.stale, 1}); },
                        "is inactive"},
        BadArgumentCase{"swap_edge_unset_apex", OFF,
                        [](F& f) {
                          f.modifier->swap_edge(PolyhedronFacetEdge{{f.active, 0}, 0}, NO_ID);
                        },
                        "[TetrahedralSolidModifier::swap_edge] Vertex NO_ID is not a vertex"},
        BadArgumentCase{"swap_edge_stale", OFF,
                        [](F& f) { f.modifier->swap_edge(PolyhedronFacetEdge{{f.stale, 0}, 0}, 0); },
                        "is inactive"},
        BadArgumentCase{"remove_double_adjacency_local_edge_3", OFF,
                        [](F& f) {
                          f.modifier->remove_double_adjacency(PolyhedronFacetEdge{{f.active, 0}, 3});
                        },
                        "has no local facet edge 3 (0 to 2)"},
        BadArgumentCase{"remove_triple_adjacency_unset", OFF,
                        [](F& f) { f.modifier->remove_triple_adjacency(PolyhedronVertex{NO_ID, 0}); },
                        "[TetrahedralSolidModifier::remove_triple_adjacency] Tetrahedron NO_ID"},
        BadArgumentCase{"remove_triple_adjacency_local_vertex_4", OFF,
                        [](F& f) { f.modifier->remove_triple_adjacency(PolyhedronVertex{f.active, 4}); },
                        "has no local vertex 4 (0 to 3)"},
        BadArgumentCase{"split_collapse_edge_unset_apex", OFF,
                        [](F& f) {
                          f.modifier->split_collapse_edge(PolyhedronFacetEdge{{f.active, 0}, 0},
                                                          NO_ID);
                        },
                        "[TetrahedralSolidModifier::split_collapse_edge] Vertex NO_ID"},
        BadArgumentCase{"split_collapse_edge_apex_off_the_ring", OFF,
                        [](F& f) {
                          // off_ring was searched for around exactly this edge: it is a real
                          // vertex, so the range check passes and the ring check must refuse it.
                          // The previous row covers an apex that is no vertex at all.
                          f.modifier->split_collapse_edge(PolyhedronFacetEdge{{f.active, 0}, 0},
                                                          f.off_ring, f.inside);
                        },
                        "is not in the one ring of edge"},
        BadArgumentCase{"split_collapse_facet_stale", OFF,
                        [](F& f) { f.modifier->split_collapse_facet(PolyhedronFacet{f.stale, 0}); },
                        "[TetrahedralSolidModifier::split_collapse_facet] Tetrahedron "},
        BadArgumentCase{"split_split_collapse_same_edge_twice", OFF,
                        [](F& f) {
                          // Each edge is valid alone; only the pair is wrong, because two distinct
                          // edges are needed.
                          const PolyhedronFacetEdge edge{{f.active, 0}, 0};
                          f.modifier->split_split_collapse(edge, edge, f.inside);
                        },
                        "are not two edges of one tetrahedron"},
        BadArgumentCase{"move_point_past_the_end", OFF,
                        [](F& f) { f.modifier->move_point(f.solid.nb_vertices(), f.inside); },
                        "[TetrahedralSolidModifier::move_point] Vertex "},
        BadArgumentCase{"move_point_infinite_point", OFF,
                        [](F& f) { f.modifier->move_point(0, Point<3>{{0, 0, -INF_VALUE}}); },
                        "Point (0, 0, -inf) is not finite"},
        BadArgumentCase{"replace_vertex_unset", OFF,
                        [](F& f) { f.modifier->replace_vertex(0, NO_ID); },
                        "[TetrahedralSolidModifier::replace_vertex] Vertex NO_ID"},
        BadArgumentCase{"inactive_tetrahedra_unset", OFF,
                        [](F& f) {
                          // The bad index comes second, after a valid one, so checking only the
                          // front of the list would not pass this case.
                          const std::vector<index_t> listed{f.active, NO_ID};
                          f.modifier->inactive_tetrahedra(listed);
                        },
                        "[TetrahedralSolidModifier::inactive_tetrahedra] Tetrahedron NO_ID"},
        BadArgumentCase{"is_facet_active_unset", ON,
                        [](F& f) { f.modifier->is_facet_active(NO_ID); },
                        "[TetrahedralSolidModifier::is_facet_active] Facet NO_ID is not in the "
                        "facet store"},
        // ---- Snapping insertion and point location ----
        BadArgumentCase{"insert_point_in_tetrahedron_unset", OFF,
                        [](F& f) { f.modifier->insert_point_in_tetrahedron(NO_ID, f.inside); },
                        "[TetrahedralSolidEpsilonModifier::insert_point_in_tetrahedron] "
                        "Tetrahedron NO_ID"},
        BadArgumentCase{"insert_point_in_tetrahedron_stale", OFF,
                        [](F& f) { f.modifier->insert_point_in_tetrahedron(f.stale, f.inside); },
                        "is inactive"},
        BadArgumentCase{"insert_point_on_edge_index_without_store", OFF,
                        [](F& f) { f.modifier->insert_point_on_edge(0, f.inside); },
                        "[TetrahedralSolidEpsilonModifier::insert_point_on_edge] The edge store is "
                        "not enabled"},
        BadArgumentCase{"find_containing_tetrahedron_unset_start", OFF,
                        [](F& f) {
                          detail::find_containing_tetrahedron(f.inside, f.solid, *f.modifier, NO_ID);
                        },
                        "[find_containing_tetrahedron] Tetrahedron NO_ID"},
        BadArgumentCase{"find_containing_tetrahedron_nan_point", OFF,
                        [](F& f) {
                          // The mirror of the previous row: the start is active and the point is
                          // bad, here in its second coordinate.
                          detail::find_containing_tetrahedron(Point<3>{{0, NAN_VALUE, 0}}, f.solid,
                                                              *f.modifier, f.active);
                        },
                        "[find_containing_tetrahedron] Point (0, nan, 0) is not finite"},
        // ---- Predictions and checks ----
        BadArgumentCase{"tetrahedra_after_split_facet_local_facet_4", OFF,
                        [](F& f) {
                          // The calls of this group take the solid without the modifier, and none
                          // of their rows passes a stale tetrahedron: they cover ranges,
                          // non-finite points and a disabled store.
                          tetrahedra_after_split_facet(f.solid, PolyhedronFacet{f.active, 4},
                                                       f.inside);
                        },
                        "[tetrahedra_after_split_facet] Tetrahedron "},
        BadArgumentCase{"tetrahedra_after_move_point_unset", OFF,
                        [](F& f) { tetrahedra_after_move_point(f.solid, NO_ID, f.inside); },
                        "[tetrahedra_after_move_point] Vertex NO_ID"},
        BadArgumentCase{"is_split_tetrahedron_valid_nan_point", OFF,
                        [](F& f) {
                          // The returned value is ignored on purpose of the test: answering false
                          // would count as no exception and fail the case, since a bad argument is
                          // not the same as an invalid split.
                          is_split_tetrahedron_valid(f.solid, f.active, Point<3>{{NAN_VALUE, 0, 0}});
                        },
                        "[is_split_tetrahedron_valid] Point (nan, 0, 0) is not finite"},
        BadArgumentCase{"is_split_edge_valid_local_edge_3", OFF,
                        [](F& f) {
                          is_split_edge_valid(f.solid, PolyhedronFacetEdge{{f.active, 1}, 3},
                                              f.inside);
                        },
                        "[is_split_edge_valid] Tetrahedron "},
        BadArgumentCase{"is_swap_facet_valid_unset", OFF,
                        [](F& f) { is_swap_facet_valid(f.solid, PolyhedronFacet{NO_ID, 0}); },
                        "[is_swap_facet_valid] Tetrahedron NO_ID"},
        BadArgumentCase{"is_collapse_edge_valid_kept_2", OFF,
                        [](F& f) {
                          // Here the third argument names the end of the edge to keep, where other
                          // calls pass a point. An edge has ends 0 and 1, so 2 is the first bad
                          // value.
                          is_collapse_edge_valid(f.solid, PolyhedronFacetEdge{{f.active, 0}, 0},
                                                 static_cast<unsigned char>(2));
                        },
                        "[is_collapse_edge_valid] Kept edge vertex 2 is neither 0 nor 1"},
        BadArgumentCase{"collapse_edge_validity_index_without_store", OFF,
                        [](F& f) { collapse_edge_validity(f.solid, index_t{0}, f.inside); },
                        "[collapse_edge_validity] The edge store is not enabled"},
        BadArgumentCase{"is_swap_edge_valid_unset_apex", OFF,
                        [](F& f) {
                          is_swap_edge_valid(f.solid, PolyhedronFacetEdge{{f.active, 0}, 0}, NO_ID);
                        },
                        "[is_swap_edge_valid] Vertex NO_ID"},
        BadArgumentCase{"does_collapse_edge_create_topological_invalidities_unset", OFF,
                        [](F& f) {
                          does_collapse_edge_create_topological_invalidities(
                              f.solid, PolyhedronFacetEdge{{NO_ID, 0}, 0});
                        },
                        "[does_collapse_edge_create_topological_invalidities] Tetrahedron NO_ID"},
        // ---- The constraint modifier ----
        BadArgumentCase{"constraint_collapse_edge_other_vertices", OFF,
                        [](F& f) {
                          // Built on the fixture's solid and modifier inside the call, so its
                          // construction, too, must leave the snapshot unchanged.
                          TetrahedralSolidConstraintModifier constrained{
                              ModifiableObject<TetrahedralSolid<3>>{f.solid, *f.modifier}, {}};
                          // off_ring lies on no tetrahedron around the edge, so it cannot be one
                          // of its ends and the pair cannot match the edge, whatever its second
                          // vertex is.
                          constrained.collapse_edge(PolyhedronFacetEdge{{f.active, 0}, 0},
                                                    {f.off_ring, 0});
                        },
                        "[TetrahedralSolidConstraintModifier::collapse_edge] Oriented vertices"},
        BadArgumentCase{"constraint_swap_facet_stale", OFF,
                        [](F& f) {
                          TetrahedralSolidConstraintModifier constrained{
                              ModifiableObject<TetrahedralSolid<3>>{f.solid, *f.modifier}, {}};
                          // The expected prefix names the constraint modifier, so the stale facet
                          // must be refused at this level and not by the swap_facet of the
                          // modifier underneath, whose message starts differently.
                          constrained.swap_facet(PolyhedronFacet{f.stale, 0}, std::nullopt);
                        },
                        "[TetrahedralSolidConstraintModifier::swap_facet] Tetrahedron "}),
    [](const testing::TestParamInfo<BadArgumentCase>& info) {
      // Without this generator the cases would be numbered, and a failure would not tell which
      // entry point it concerns.
      return std::string{info.param.name};
    });

}  // namespace
}  // namespace talvo
