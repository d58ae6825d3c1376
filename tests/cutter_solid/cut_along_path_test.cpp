// Cut along path: after every cut the mesh is consistent (before and after clean), the volume is
// unchanged, the path is a chain of live edges running along the segment, and the reported
// sources name only elements that existed before the cut. Shown on the real meshes with seeded
// random vertex pairs under the plain, the epsilon and the constraint modifier, on the cube's
// space diagonal, along an existing chain, across a border face, and on small hand-made solids for
// the argument checks, the refused splits, repeated crossings and collapsed degenerate edges.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/strings/str_cat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/lshape_notch.h"
#include "support/mesh_fixtures.h"
#include "talvo/cutter_solid/cut_along_path.h"
#include "talvo/cutter_solid/cutter_solid_exception.h"
#include "talvo/cutter_solid/determine_cuts.h"
#include "talvo/cutter_solid/solid_path.h"
#include "talvo/cutter_solid/solid_path_finder.h"
#include "talvo/geometry/distances.h"
#include "talvo/geometry/intersections.h"
#include "talvo/geometry/measures.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"
#include "talvo/modifier_common/modifiable_object.h"
#include "talvo/modifier_solid/tetrahedral_solid_constraint_modifier.h"
#include "talvo/modifier_solid/tetrahedral_solid_epsilon_modifier.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"
#include "talvo/modifier_solid/validity.h"

namespace talvo {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Counts the splits and collapses it is asked for, to show the cut makes every change through
// the modifier's virtual operations.
class CountingModifier : public TetrahedralSolidModifier {
 public:
  using TetrahedralSolidModifier::collapse_edge;
  using TetrahedralSolidModifier::split_edge;
  using TetrahedralSolidModifier::split_facet;
  using TetrahedralSolidModifier::TetrahedralSolidModifier;

  SplitFacetInfo split_facet(const PolyhedronFacet& facet, const Point<3>& point) override {
    ++operations;
    return TetrahedralSolidModifier::split_facet(facet, point);
  }
  SplitEdgeInfo split_edge(const PolyhedronFacetEdge& edge, const Point<3>& point) override {
    ++operations;
    return TetrahedralSolidModifier::split_edge(edge, point);
  }
  CollapseEdgeInfo collapse_edge(index_t edge, const Point<3>& point) override {
    ++operations;
    ++collapses;
    return TetrahedralSolidModifier::collapse_edge(edge, point);
  }

  index_t operations{0};
  index_t collapses{0};
};

double active_volume(const TetrahedralSolid<3>& solid, const TetrahedralSolidModifier& modifier) {
  double volume = 0;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    if (modifier.is_tetrahedron_active(t)) {
      volume += tetrahedron_volume(solid.tetrahedron(t));
    }
  }
  return volume;
}

// The mesh as it stood before a cut: every index at or above these counts was created by it.
struct StateBefore {
  StateBefore(const TetrahedralSolid<3>& solid, const TetrahedralSolidModifier& modifier)
      : nb_vertices(solid.nb_vertices()),
        nb_edges(solid.edges().nb_edges()),
        nb_facets(solid.facets().nb_facets()),
        nb_polyhedra(solid.nb_polyhedra()),
        volume(active_volume(solid, modifier)) {}

  index_t nb_vertices;
  index_t nb_edges;
  index_t nb_facets;
  index_t nb_polyhedra;
  double volume;
};

template <typename List>
void expect_sources_existed_before(const List& sources, index_t count, std::string_view what) {
  for (const index_t source : sources) {
    EXPECT_TRUE(source == NO_ID || source < count) << what << " source " << source;
  }
  EXPECT_TRUE(std::is_sorted(sources.begin(), sources.end())) << what;
  EXPECT_EQ(std::adjacent_find(sources.begin(), sources.end()), sources.end()) << what;
}

bool is_live_edge(const TetrahedralSolid<3>& solid, const std::array<index_t, 2>& vertices) {
  return solid.polyhedron_around_edge(vertices).has_value();
}

// Every invariant of a successful cut from `from` to `to`.
void expect_conformal_cut(const TetrahedralSolid<3>& solid, const TetrahedralSolidModifier& modifier,
                          const StateBefore& before, const Point<3>& from, const Point<3>& to,
                          const CutAlongPathInfo& info) {
  test::expect_consistent(solid, [&](index_t t) { return modifier.is_tetrahedron_active(t); });
  EXPECT_NEAR(active_volume(solid, modifier), before.volume, 1e-12 * (1 + before.volume));

  const Segment<3> segment{from, to};
  ASSERT_FALSE(info.vertices.empty());
  EXPECT_LE(Vector<3>(solid.point(info.vertices.front().new_element), from).length(), 1e-6);
  EXPECT_LE(Vector<3>(solid.point(info.vertices.back().new_element), to).length(), 1e-6);
  for (const MultiMapping<index_t>& vertex : info.vertices) {
    ASSERT_NE(vertex.new_element, NO_ID);
    EXPECT_FALSE(solid.is_vertex_isolated(vertex.new_element));
    EXPECT_LE(point_segment_distance(solid.point(vertex.new_element), segment), 1e-6);
    expect_sources_existed_before(vertex.old_elements, before.nb_vertices, "vertex");
  }

  // The path edges are exactly the edges between consecutive path vertices, each once, oriented
  // along the cut.
  absl::flat_hash_map<index_t, const CutPathEdge*> path_edges;
  double length = 0;
  for (const CutPathEdge& edge : info.path_edges) {
    EXPECT_TRUE(path_edges.emplace(edge.edge, &edge).second) << "path edge twice " << edge.edge;
    const std::array<index_t, 2>& vertices = solid.edges().edge_vertices(edge.edge);
    EXPECT_TRUE(is_live_edge(solid, vertices)) << "dead path edge " << edge.edge;
    length += solid.edge_length(vertices);
    expect_sources_existed_before(edge.sources, before.nb_edges, "path edge");
  }
  EXPECT_EQ(info.path_edges.size(), info.vertices.size() - 1);
  for (std::size_t i = 1; i < info.vertices.size(); ++i) {
    const index_t a = info.vertices[i - 1].new_element;
    const index_t b = info.vertices[i].new_element;
    ASSERT_TRUE(is_live_edge(solid, {a, b})) << "no edge " << a << "-" << b << " at " << i;
    const index_t edge = *solid.edges().edge_from_vertices({a, b});
    const auto it = path_edges.find(edge);
    ASSERT_NE(it, path_edges.end()) << "edge " << a << "-" << b << " is no path edge";
    EXPECT_EQ(it->second->same_orientation, solid.edges().edge_vertices(edge)[0] == a);
  }
  EXPECT_NEAR(length, segment.length(), 1e-6);

  for (const MultiMapping<index_t>& edge : info.edges) {
    EXPECT_TRUE(is_live_edge(solid, solid.edges().edge_vertices(edge.new_element)));
    expect_sources_existed_before(edge.old_elements, before.nb_edges, "edge");
  }
  for (const MultiMapping<index_t>& facet : info.facets) {
    EXPECT_TRUE(modifier.is_facet_active(facet.new_element));
    expect_sources_existed_before(facet.old_elements, before.nb_facets, "facet");
  }
  for (const Mapping<index_t>& tetrahedron : info.tetrahedra) {
    EXPECT_TRUE(modifier.is_tetrahedron_active(tetrahedron.new_element));
    EXPECT_GE(tetrahedron.new_element, before.nb_polyhedra);
    EXPECT_TRUE(tetrahedron.old_element == NO_ID || tetrahedron.old_element < before.nb_polyhedra);
  }
  EXPECT_THAT(info.degenerate_edges, IsEmpty());
}

void expect_consistent_after_clean(const TetrahedralSolid<3>& solid,
                                   TetrahedralSolidModifier& modifier) {
  modifier.clean();
  test::expect_consistent(solid, [&](index_t t) { return modifier.is_tetrahedron_active(t); });
}

std::string describe(const CutPathException& error) {
  std::string text = absl::StrCat(error.what(), ": ", error.facet_split_failures.size(),
                                  " facet splits, ", error.edge_split_failures.size(),
                                  " edge splits refused, ", error.missing_edges.size(),
                                  " missing edges, ", error.info.vertices.size(), " path vertices");
  for (const CutFacetFailure& failure : error.facet_split_failures) {
    absl::StrAppend(&text, "; facet at ", failure.path);
  }
  for (const CutEdgeFailure& failure : error.edge_split_failures) {
    absl::StrAppend(&text, "; edge at ", failure.path);
  }
  for (const std::array<index_t, 2>& missing : error.missing_edges) {
    absl::StrAppend(&text, "; missing ", missing[0], "-", missing[1]);
  }
  return text;
}

// A solid with its builder and stores; the modifier kinds of the tests are built on it.
struct Mesh {
  explicit Mesh(std::string_view name) {
    test::load_test_solid(name, solid);
    solid.enable_edges();
    solid.enable_facets();
  }
  Mesh(const std::vector<Point<3>>& points, const std::vector<std::array<index_t, 4>>& tetrahedra) {
    test::build_solid(points, tetrahedra, solid);
    solid.enable_edges();
    solid.enable_facets();
  }

  TetrahedralSolid<3> solid;
  TetrahedralSolidBuilder<3> builder{solid};
};

// The cut through one of the three modifier set-ups; the constraint set-up cuts through the
// modifier a constraint modifier holds, with the ends of every cut immuable.
enum class ModifierKind { plain, epsilon, constraint };

class CutRunner {
 public:
  CutRunner(Mesh& mesh, ModifierKind kind) : mesh_(mesh) {
    if (kind == ModifierKind::epsilon) {
      modifier_ = std::make_unique<TetrahedralSolidEpsilonModifier>(mesh.solid, mesh.builder);
    } else {
      modifier_ = std::make_unique<CountingModifier>(mesh.solid, mesh.builder);
    }
    if (kind == ModifierKind::constraint) {
      constraint_ = std::make_unique<TetrahedralSolidConstraintModifier>(
          ModifiableObject<TetrahedralSolid<3>>{mesh.solid, *modifier_},
          TetrahedralSolidConstraintModifier::Constraints{});
    }
  }

  TetrahedralSolidModifier& modifier() {
    return constraint_ ? constraint_->modifiable_solid().modifier() : *modifier_;
  }

  // Cuts from begin to end (along `crossings` when given) and checks every invariant, then
  // cleans and checks again.
  void cut_and_check(index_t begin, index_t end,
                     absl::Span<const GeometricSolidPath> crossings = {}) {
    const TetrahedralSolid<3>& solid = mesh_.solid;
    const StateBefore before{solid, modifier()};
    const Point<3> from = solid.point(begin);
    const Point<3> to = solid.point(end);
    const auto* counting = dynamic_cast<const CountingModifier*>(&modifier());
    const index_t operations_before = counting ? counting->operations : 0;
    if (constraint_) {
      constraint_->constraints().immuable_vertices.add(begin);
      constraint_->constraints().immuable_vertices.add(end);
    }
    CutAlongPathInfo info;
    try {
      info = crossings.empty() ? cut_along_path(solid, modifier(), begin, end)
                               : cut_along_path(solid, modifier(), crossings);
    } catch (const CutPathException& error) {
      ADD_FAILURE() << describe(error);
      return;
    }
    expect_conformal_cut(solid, modifier(), before, from, to, info);
    if (counting) {
      // Every split and every collapse creates exactly one vertex.
      EXPECT_EQ(counting->operations - operations_before, solid.nb_vertices() - before.nb_vertices);
    }
    if (constraint_) {
      // The constraint sets follow the ends through the modifier's records.
      EXPECT_TRUE(constraint_->constraints().immuable_vertices.is_immuable(begin, modifier()));
      EXPECT_TRUE(constraint_->constraints().immuable_vertices.is_immuable(end, modifier()));
      // Cleaning renumbers the vertices: the sets would name the wrong ones.
      constraint_->constraints() = TetrahedralSolidConstraintModifier::Constraints{};
    }
    expect_consistent_after_clean(solid, modifier());
  }

 private:
  Mesh& mesh_;
  std::unique_ptr<TetrahedralSolidModifier> modifier_;
  std::unique_ptr<TetrahedralSolidConstraintModifier> constraint_;
};

// Whether the segment stays out of the L-shape's notch (x > 0.5 and y > 0.5) by a margin.
bool stays_in_lshape(const Point<3>& a, const Point<3>& b) {
  return test::notch_overlap(a, b, 0.5 - 1e-9) < 0;
}

struct RandomCase {
  const char* mesh;
  ModifierKind kind;
  unsigned seed;
  int pairs;
};

const char* kind_name(ModifierKind kind) {
  switch (kind) {
    case ModifierKind::plain:
      return "plain";
    case ModifierKind::epsilon:
      return "epsilon";
    case ModifierKind::constraint:
      return "constraint";
  }
  return "";
}

class CutAlongPathRandomPairs : public testing::TestWithParam<RandomCase> {};

TEST_P(CutAlongPathRandomPairs, EveryCutIsConformal) {
  const RandomCase& param = GetParam();
  Mesh mesh{param.mesh};
  CutRunner runner{mesh, param.kind};
  const bool lshape = std::string_view{param.mesh}.substr(0, 6) == "lshape";
  std::mt19937 random{param.seed};
  // Ends among the mesh's own vertices (cleaning keeps their indices: a cut only appends, and
  // the few it collapses away are skipped): a segment between two vertices of earlier cuts would
  // run along an earlier cut within rounding, which the walk does not resolve.
  const index_t nb_original = mesh.solid.nb_vertices();
  std::uniform_int_distribution<index_t> vertex(0, nb_original - 1);
  int cuts = 0;
  while (cuts < param.pairs) {
    const index_t begin = vertex(random);
    const index_t end = vertex(random);
    if (begin == end ||
        (lshape && !stays_in_lshape(mesh.solid.point(begin), mesh.solid.point(end)))) {
      continue;
    }
    SCOPED_TRACE(absl::StrCat("seed ", param.seed, " cut ", cuts, ": ", begin, " -> ", end));
    ++cuts;
    runner.cut_and_check(begin, end);
    if (HasFatalFailure() || HasNonfatalFailure()) {
      return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, CutAlongPathRandomPairs,
    testing::Values(RandomCase{"cube_1e3", ModifierKind::plain, 21, 80},
                    RandomCase{"cube_1e3", ModifierKind::epsilon, 22, 40},
                    RandomCase{"lshape_1e3", ModifierKind::constraint, 23, 80},
                    RandomCase{"lshape_1e3", ModifierKind::epsilon, 24, 40},
                    RandomCase{"cube_1e4", ModifierKind::constraint, 25, 40},
                    RandomCase{"lshape_1e4", ModifierKind::plain, 26, 40}),
    [](const auto& info) { return absl::StrCat(info.param.mesh, "_", kind_name(info.param.kind)); });

// The vertex standing at `point`.
index_t vertex_at(const TetrahedralSolid<3>& solid, const Point<3>& point) {
  for (index_t v = 0; v < solid.nb_vertices(); ++v) {
    if (solid.point(v).inexact_equal(point)) {
      return v;
    }
  }
  ADD_FAILURE() << "no vertex at the point";
  return NO_ID;
}

// The crossings of the walk from begin to end with their own points on the segment, neither
// snapped nor merged: facet crossings where the segment meets their triangle, edge crossings at
// the point of the segment nearest to the edge.
std::vector<GeometricSolidPath> walked_crossings(const TetrahedralSolid<3>& solid, index_t begin,
                                                 index_t end) {
  const Segment<3> segment{solid.point(begin), solid.point(end)};
  const std::vector<SolidPath> walk = SolidPathFinder{solid, begin, end}.find_path().value();
  std::vector<GeometricSolidPath> crossings;
  for (const SolidPath& path : walk) {
    Point<3> point;
    if (path.is_vertex()) {
      point = solid.point(path.vertex);
    } else if (path.is_edge()) {
      const std::array<index_t, 2> v =
          solid.polyhedron_facet_edge_vertices({path.facet, path.get_edge_index()});
      point = std::get<2>(segment_segment_distance({solid.point(v[0]), solid.point(v[1])}, segment));
    } else {
      point = segment_triangle_intersection(segment, solid.triangle(path.facet)).result.value();
    }
    crossings.push_back({path, point});
  }
  return crossings;
}

// The diagonal of cube_1e4 from vertex 0 to 6 meets two facets 2.4e-17 apart (it passes through
// their common edge up to rounding). Given as two facet crossings, the two split vertices
// coincide and are collapsed; the next pass must not pick the collapsed edge again.
TEST(CutAlongPath, CubeDiagonalsWithDegenerateSplits) {
  for (const auto& [name, begin, end] :
       {std::tuple<const char*, index_t, index_t>{"cube_1e4", 0, 6}, {"cube_1e3", NO_ID, NO_ID}}) {
    SCOPED_TRACE(name);
    Mesh mesh{name};
    CutRunner runner{mesh, ModifierKind::plain};
    const index_t from = begin != NO_ID ? begin : vertex_at(mesh.solid, Point<3>{{0, 0, 0}});
    const index_t to = end != NO_ID ? end : vertex_at(mesh.solid, Point<3>{{1, 1, 1}});
    const std::vector<GeometricSolidPath> crossings =
        begin != NO_ID ? walked_crossings(mesh.solid, from, to) : std::vector<GeometricSolidPath>{};
    runner.cut_and_check(from, to, crossings);
    if (begin != NO_ID) {
      EXPECT_GT(dynamic_cast<const CountingModifier&>(runner.modifier()).collapses, 0u);
    }
  }
}

// A second cut along the first one finds a chain of edges in place and changes nothing.
TEST(CutAlongPath, AlongAnExistingChainOfEdges) {
  Mesh mesh{"cube_1e3"};
  CountingModifier modifier{mesh.solid, mesh.builder};
  const index_t begin = vertex_at(mesh.solid, Point<3>{{0, 0, 0}});
  const index_t end = vertex_at(mesh.solid, Point<3>{{1, 1, 1}});
  const CutAlongPathInfo first = cut_along_path(mesh.solid, modifier, begin, end);
  ASSERT_GT(first.vertices.size(), 2u);

  const StateBefore before{mesh.solid, modifier};
  const index_t operations = modifier.operations;
  const CutAlongPathInfo second = cut_along_path(mesh.solid, modifier, begin, end);
  EXPECT_EQ(modifier.operations, operations);
  EXPECT_EQ(mesh.solid.nb_polyhedra(), before.nb_polyhedra);
  EXPECT_EQ(second.vertices.size(), first.vertices.size());
  for (std::size_t i = 0; i < second.vertices.size(); ++i) {
    EXPECT_EQ(second.vertices[i].new_element, first.vertices[i].new_element);
    EXPECT_THAT(second.vertices[i].old_elements, ElementsAre(first.vertices[i].new_element));
  }
  // The same edges, each found in place (first recorded in path order now).
  std::vector<index_t> first_edges;
  std::vector<index_t> second_edges;
  for (const CutPathEdge& edge : first.path_edges) {
    first_edges.push_back(edge.edge);
  }
  for (const CutPathEdge& edge : second.path_edges) {
    second_edges.push_back(edge.edge);
    EXPECT_THAT(edge.sources, ElementsAre(edge.edge));
  }
  std::sort(first_edges.begin(), first_edges.end());
  std::sort(second_edges.begin(), second_edges.end());
  EXPECT_EQ(second_edges, first_edges);
  EXPECT_THAT(second.edges, IsEmpty());
  EXPECT_THAT(second.facets, IsEmpty());
  EXPECT_THAT(second.tetrahedra, IsEmpty());
  expect_conformal_cut(mesh.solid, modifier, before, mesh.solid.point(begin),
                       mesh.solid.point(end), second);
}

// A cut between two vertices of the cube's face z = 0 runs across the border: every vertex it
// creates lies exactly on the face.
TEST(CutAlongPath, AcrossABorderFace) {
  Mesh mesh{"cube_1e3"};
  CutRunner runner{mesh, ModifierKind::plain};
  const index_t begin = vertex_at(mesh.solid, Point<3>{{0, 0, 0}});
  const index_t end = vertex_at(mesh.solid, Point<3>{{1, 1, 0}});
  const index_t nb_vertices = mesh.solid.nb_vertices();
  const CutAlongPathInfo info = cut_along_path(mesh.solid, runner.modifier(), begin, end);
  EXPECT_GT(info.vertices.size(), 2u);
  for (index_t v = nb_vertices; v < mesh.solid.nb_vertices(); ++v) {
    EXPECT_EQ(mesh.solid.point(v).value(2), 0.0) << v;
  }
  for (const MultiMapping<index_t>& vertex : info.vertices) {
    EXPECT_TRUE(mesh.solid.is_vertex_on_border(vertex.new_element)) << vertex.new_element;
  }
}

// ---- Hand-made solids ----

// Four tetrahedra around the edge 0-1 (0 = (0, 0, -1), 1 = (0, 0, 1)) through the square
// 2 = (1, 0, 0), 3 = (0, 1, 0), 4 = (-1, 0, 0), 5 = (0, -1, 0): the segment 2-4 crosses the
// edge 0-1 at the origin.
std::unique_ptr<Mesh> octahedron() {
  return std::make_unique<Mesh>(
      std::vector<Point<3>>{Point<3>{{0, 0, -1}}, Point<3>{{0, 0, 1}}, Point<3>{{1, 0, 0}},
                            Point<3>{{0, 1, 0}}, Point<3>{{-1, 0, 0}}, Point<3>{{0, -1, 0}}},
      std::vector<std::array<index_t, 4>>{{0, 1, 2, 3}, {0, 1, 3, 4}, {0, 1, 4, 5}, {0, 1, 5, 2}});
}

GeometricSolidPath vertex_crossing(const TetrahedralSolid<3>& solid, index_t vertex) {
  return {SolidPath{vertex}, solid.point(vertex)};
}

GeometricSolidPath facet_crossing(const TetrahedralSolid<3>& solid,
                                  const std::vector<index_t>& vertices, const Point<3>& point) {
  const std::optional<PolyhedronFacet> facet = solid.polyhedron_facet_from_vertices(vertices);
  EXPECT_TRUE(facet.has_value());
  return {SolidPath{solid, *facet, POSITION::inside}, point};
}

// The edge crossing seen from `polyhedron` (the first one around the edge when NO_ID).
GeometricSolidPath edge_crossing(const TetrahedralSolid<3>& solid,
                                 const std::array<index_t, 2>& vertices, const Point<3>& point,
                                 index_t polyhedron = NO_ID) {
  const std::optional<PolyhedronFacetEdge> edge =
      polyhedron == NO_ID ? solid.polyhedron_facet_edge_from_vertices(vertices)
                          : solid.polyhedron_facet_edge_from_vertices(vertices, polyhedron);
  EXPECT_TRUE(edge.has_value());
  return {SolidPath{solid, edge->polyhedron_facet, SolidPath::EDGE_POSITION.at(edge->edge_id)},
          point};
}

const Point<3> ORIGIN{{0, 0, 0}};

std::optional<PolyhedronFacetEdge> solid_edge(const TetrahedralSolid<3>& solid,
                                              const std::array<index_t, 2>& vertices) {
  return solid.polyhedron_facet_edge_from_vertices(vertices);
}

TEST(CutAlongPath, SingleAndTwoVertexPaths) {
  const auto mesh = octahedron();
  CountingModifier modifier{mesh->solid, mesh->builder};
  const std::vector<GeometricSolidPath> single{vertex_crossing(mesh->solid, 3)};
  const CutAlongPathInfo alone = cut_along_path(mesh->solid, modifier, single);
  EXPECT_THAT(alone.vertices, ElementsAre(MultiMapping<index_t>{3, {3}}));
  EXPECT_THAT(alone.path_edges, IsEmpty());

  const index_t edge = *mesh->solid.edges().edge_from_vertices({2, 3});
  for (const auto& [a, b] : {std::array<index_t, 2>{2, 3}, {3, 2}}) {
    const std::vector<GeometricSolidPath> pair{vertex_crossing(mesh->solid, a),
                                               vertex_crossing(mesh->solid, b)};
    const CutAlongPathInfo info = cut_along_path(mesh->solid, modifier, pair);
    EXPECT_THAT(info.vertices, ElementsAre(MultiMapping<index_t>{a, {a}}, MultiMapping<index_t>{b, {b}}));
    ASSERT_EQ(info.path_edges.size(), 1u);
    EXPECT_EQ(info.path_edges[0].edge, edge);
    EXPECT_THAT(info.path_edges[0].sources, ElementsAre(edge));
    EXPECT_EQ(info.path_edges[0].same_orientation, a < b);
  }
  EXPECT_EQ(modifier.operations, 0u);

  // After a split of 0-1 the edge store still holds 0-1, which no tetrahedron has any more: the
  // two vertices are not joined.
  modifier.split_edge(*solid_edge(mesh->solid, {0, 1}), ORIGIN);
  const std::vector<GeometricSolidPath> split_apart{vertex_crossing(mesh->solid, 0),
                                                    vertex_crossing(mesh->solid, 1)};
  EXPECT_THROW(cut_along_path(mesh->solid, modifier, split_apart), TalvoCommonCutterSolidException);

  // 2 and 4 face each other across the axis: no edge joins them.
  const std::vector<GeometricSolidPath> apart{vertex_crossing(mesh->solid, 2),
                                              vertex_crossing(mesh->solid, 4)};
  try {
    cut_along_path(mesh->solid, modifier, apart);
    ADD_FAILURE() << "no exception";
  } catch (const TalvoCommonCutterSolidException& error) {
    EXPECT_STREQ(error.what(),
                 "[CutAlongPath::perform_cuts] Only two path splits but no edge exists between "
                 "begin and end");
    EXPECT_EQ(error.type(), ExceptionType::data);
    EXPECT_TRUE(std::any_cast<Point<3>>(error.data()).inexact_equal(mesh->solid.point(2)));
  }
}

// Arguments are checked before anything changes.
TEST(CutAlongPath, ArgumentErrorsChangeNothing) {
  const auto mesh = octahedron();
  const auto other = octahedron();
  CountingModifier modifier{mesh->solid, mesh->builder};
  CountingModifier other_modifier{other->solid, other->builder};
  const TetrahedralSolid<3>& solid = mesh->solid;
  const GeometricSolidPath across = edge_crossing(solid, {0, 1}, ORIGIN);
  const std::vector<GeometricSolidPath> good{vertex_crossing(solid, 2), across,
                                             vertex_crossing(solid, 4)};
  GeometricSolidPath far_vertex = vertex_crossing(solid, 2);
  far_vertex.path.vertex = 6;
  GeometricSolidPath no_kind = across;
  no_kind.path.position = POSITION::parallel;
  GeometricSolidPath far_facet = across;
  far_facet.path.facet.polyhedron_id = 4;

  const std::string first = "[CutAlongPath3D::perform_vertex_path_splits] First path split "
                            "should be a vertex (should be begin)";
  const std::string last = "[CutAlongPath3D::perform_vertex_path_splits] Last path split should "
                           "be a vertex (should be end)";
  struct Case {
    std::vector<GeometricSolidPath> paths;
    TetrahedralSolidModifier* modifier;
    std::string message;
  };
  const std::vector<Case> cases{
      {{}, &modifier, "[cut_along_path] Given path is empty"},
      {good, &other_modifier, "[cut_along_path] Given modifier is not built on the given solid"},
      {{across}, &modifier, first},
      {{across, vertex_crossing(solid, 4)}, &modifier, first},
      {{vertex_crossing(solid, 2), across}, &modifier, last},
      {{across, vertex_crossing(solid, 3), vertex_crossing(solid, 4)}, &modifier, first},
      {{vertex_crossing(solid, 2), vertex_crossing(solid, 3), across}, &modifier, last},
      {{vertex_crossing(solid, 2), far_vertex}, &modifier, "[cut_along_path] Given vertex does not exist"},
      {{vertex_crossing(solid, 2), no_kind, vertex_crossing(solid, 4)}, &modifier,
       "[cut_along_path] Given path split is neither a vertex, an edge nor a facet"},
      {{vertex_crossing(solid, 2), far_facet, vertex_crossing(solid, 4)}, &modifier,
       "[cut_along_path] Given facet does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      cut_along_path(solid, *c.modifier, c.paths);
      ADD_FAILURE() << "no exception";
    } catch (const TalvoCommonCutterSolidException& error) {
      EXPECT_EQ(error.what(), c.message);
      EXPECT_EQ(error.type(), ExceptionType::data);
    }
    EXPECT_EQ(solid.nb_polyhedra(), 4u);
    EXPECT_EQ(modifier.operations + other_modifier.operations, 0u);
  }

  for (const auto& [begin, end] : {std::array<index_t, 2>{2, 6}, {NO_ID, 4}}) {
    EXPECT_THROW(
        {
          try {
            cut_along_path(solid, modifier, begin, end);
          } catch (const TalvoCommonCutterSolidException& error) {
            EXPECT_STREQ(error.what(), "[cut_along_path] Given vertex does not exist");
            throw;
          }
        },
        TalvoCommonCutterSolidException);
  }

  // Without the edge store every vertex pair would read as missing.
  TetrahedralSolid<3> bare;
  test::build_solid({solid.point(0), solid.point(1), solid.point(2), solid.point(3)},
                    {{0, 1, 2, 3}}, bare);
  TetrahedralSolidBuilder<3> bare_builder{bare};
  TetrahedralSolidModifier bare_modifier{bare, bare_builder};
  const std::vector<GeometricSolidPath> edge_path{vertex_crossing(bare, 0), vertex_crossing(bare, 1)};
  for (const bool with_vertices : {false, true}) {
    try {
      if (with_vertices) {
        cut_along_path(bare, bare_modifier, 0, 1);
      } else {
        cut_along_path(bare, bare_modifier, edge_path);
      }
      ADD_FAILURE() << "no exception";
    } catch (const TalvoCommonCutterSolidException& error) {
      EXPECT_STREQ(error.what(), "[cut_along_path] The edge store of the given solid is not enabled");
      EXPECT_EQ(error.type(), ExceptionType::data);
    }
  }
  EXPECT_EQ(bare.nb_polyhedra(), 1u);
}

// The begin/end overload raises the standard error when the segment leaves the solid.
TEST(CutAlongPath, NoPathIsABadOptionalAccess) {
  Mesh mesh{"lshape_1e3"};
  TetrahedralSolidModifier modifier{mesh.solid, mesh.builder};
  const index_t begin = vertex_at(mesh.solid, Point<3>{{1, 0.5, 0}});
  const index_t end = vertex_at(mesh.solid, Point<3>{{0.5, 1, 0}});
  const index_t nb_polyhedra = mesh.solid.nb_polyhedra();
  EXPECT_THROW(cut_along_path(mesh.solid, modifier, begin, end), std::bad_optional_access);
  EXPECT_EQ(mesh.solid.nb_polyhedra(), nb_polyhedra);
}

TEST(CutAlongPath, RepeatedEdgeCrossingIsSplitOnceAtTheFirstPoint) {
  const auto mesh = octahedron();
  CountingModifier modifier{mesh->solid, mesh->builder};
  const TetrahedralSolid<3>& solid = mesh->solid;
  const StateBefore before{solid, modifier};
  const std::vector<GeometricSolidPath> paths{
      vertex_crossing(solid, 2), edge_crossing(solid, {0, 1}, ORIGIN, 0),
      edge_crossing(solid, {1, 0}, Point<3>{{0, 0, 0.25}}, 2), vertex_crossing(solid, 4)};
  const CutAlongPathInfo info = cut_along_path(solid, modifier, paths);
  EXPECT_EQ(modifier.operations, 1u);
  ASSERT_EQ(info.vertices.size(), 3u);
  EXPECT_TRUE(solid.point(info.vertices[1].new_element).inexact_equal(ORIGIN));
  expect_conformal_cut(solid, modifier, before, solid.point(2), solid.point(4), info);
}

// A facet crossing that names a tetrahedron replaced before the cut is found again by its
// vertices: the facet {1, 2, 3} stays, seen now from a tetrahedron of a split next to it.
TEST(CutAlongPath, FacetCrossingOnAReplacedTetrahedron) {
  std::unique_ptr<Mesh> mesh = std::make_unique<Mesh>(
      std::vector<Point<3>>{Point<3>{{0, 0, 0}}, Point<3>{{1, 0, 0}}, Point<3>{{0, 1, 0}},
                            Point<3>{{0, 0, 1}}, Point<3>{{1, 1, 1}}},
      std::vector<std::array<index_t, 4>>{{0, 1, 2, 3}, {1, 2, 3, 4}});
  const TetrahedralSolid<3>& solid = mesh->solid;
  CountingModifier modifier{solid, mesh->builder};
  const PolyhedronFacet shared = *solid.polyhedron_facet_from_vertices({1, 2, 3});
  const index_t replaced = shared.polyhedron_id;
  const PolyhedronFacet next_to_it{replaced,
                                   static_cast<local_index_t>((shared.facet_id + 1) % 4)};
  const index_t split_vertex =
      modifier.split_facet(next_to_it, solid.polyhedron_facet_barycenter(next_to_it)).vertex;
  ASSERT_FALSE(modifier.is_tetrahedron_active(replaced));

  // The segment from the new vertex to the far apex of {1, 2, 3} crosses it inside.
  const index_t far_apex = solid.polyhedron_vertex({replaced, shared.facet_id}) == 0 ? 4 : 0;
  const Segment<3> segment{solid.point(split_vertex), solid.point(far_apex)};
  const Point<3> crossing = *segment_triangle_intersection(segment, solid.triangle(shared)).result;
  const std::vector<GeometricSolidPath> paths{vertex_crossing(solid, split_vertex),
                                              {SolidPath{solid, shared, POSITION::inside}, crossing},
                                              vertex_crossing(solid, far_apex)};
  const StateBefore before{solid, modifier};
  const CutAlongPathInfo info = cut_along_path(solid, modifier, paths);
  ASSERT_EQ(info.vertices.size(), 3u);
  EXPECT_TRUE(solid.point(info.vertices[1].new_element).inexact_equal(crossing));
  expect_conformal_cut(solid, modifier, before, segment.vertex(0), segment.vertex(1), info);
}

// A refused facet split leaves its entry unfilled, reports no missing edge around it, and the
// cut ends with the failure and its partial result.
TEST(CutAlongPath, RefusedFacetSplitEndsWithTheFailure) {
  const auto mesh = octahedron();
  CountingModifier modifier{mesh->solid, mesh->builder};
  const TetrahedralSolid<3>& solid = mesh->solid;
  const Point<3> off_facet{{0, 0.5, 0.5}};  // in the plane x = 0: outside facet (0, 2, 3)
  const std::vector<GeometricSolidPath> paths{vertex_crossing(solid, 2),
                                              facet_crossing(solid, {0, 2, 3}, off_facet),
                                              edge_crossing(solid, {0, 1}, ORIGIN),
                                              vertex_crossing(solid, 4)};
  try {
    cut_along_path(solid, modifier, paths);
    ADD_FAILURE() << "no exception";
  } catch (const CutPathException& error) {
    EXPECT_STREQ(error.what(), "Invalid cut to do in cut_along_path");
    EXPECT_EQ(error.type(), ExceptionType::internal);
    ASSERT_EQ(error.facet_split_failures.size(), 1u);
    EXPECT_EQ(error.facet_split_failures[0].path, 1u);
    EXPECT_EQ(error.facet_split_failures[0].facet, paths[1].path.facet);
    EXPECT_THAT(error.edge_split_failures, IsEmpty());
    EXPECT_THAT(error.missing_edges, IsEmpty());
    ASSERT_EQ(error.info.vertices.size(), 4u);
    EXPECT_EQ(error.info.vertices[1], (MultiMapping<index_t>{NO_ID, {NO_ID}}));
    EXPECT_NE(error.info.vertices[2].new_element, NO_ID);
    // The edge split was made and stays, with the edge from the new vertex to 4 in place.
    EXPECT_EQ(modifier.operations, 1u);
    EXPECT_EQ(error.info.path_edges.size(), 1u);
  }
  test::expect_consistent(solid, [&](index_t t) { return modifier.is_tetrahedron_active(t); });
}

// A facet crossing whose rounded point lies just beyond one of the facet's edges (the segment
// grazes the edge) is split a little inside instead, well within the tolerance of the segment.
TEST(CutAlongPath, FacetSplitJustBeyondAnEdgeIsMovedInside) {
  const auto mesh = octahedron();
  CountingModifier modifier{mesh->solid, mesh->builder};
  const TetrahedralSolid<3>& solid = mesh->solid;
  const StateBefore before{solid, modifier};
  const Point<3> beyond{{0, -1e-13, 0}};  // past the edge 0-1 of the facet {0, 1, 3}
  const std::vector<GeometricSolidPath> paths{vertex_crossing(solid, 2),
                                              facet_crossing(solid, {0, 1, 3}, beyond),
                                              vertex_crossing(solid, 4)};
  ASSERT_FALSE(is_split_facet_valid(solid, paths[1].path.facet, beyond));
  const CutAlongPathInfo info = cut_along_path(solid, modifier, paths);
  ASSERT_EQ(info.vertices.size(), 3u);
  EXPECT_LE(Vector<3>(solid.point(info.vertices[1].new_element), beyond).length(), 1e-7);
  expect_conformal_cut(solid, modifier, before, solid.point(2), solid.point(4), info);
}

// A facet crossing 1e-9 away from the edge crossing that follows: the two new vertices coincide
// and the edge between them is collapsed, which leaves the path visiting one vertex twice.
TEST(CutAlongPath, CoincidentSplitsAreCollapsed) {
  for (const ModifierKind kind : {ModifierKind::plain, ModifierKind::epsilon}) {
    const auto mesh = octahedron();
    CutRunner runner{*mesh, kind};
    TetrahedralSolidModifier& modifier = runner.modifier();
    const TetrahedralSolid<3>& solid = mesh->solid;
    const StateBefore before{solid, modifier};
    const std::vector<GeometricSolidPath> paths{
        vertex_crossing(solid, 2), facet_crossing(solid, {0, 1, 3}, Point<3>{{0, 1e-9, 0}}),
        edge_crossing(solid, {0, 1}, ORIGIN), vertex_crossing(solid, 4)};
    const CutAlongPathInfo info = cut_along_path(solid, modifier, paths);
    ASSERT_EQ(info.vertices.size(), 3u);
    EXPECT_EQ(solid.nb_vertices(), before.nb_vertices + 3);  // two splits, one collapse
    expect_conformal_cut(solid, modifier, before, solid.point(2), solid.point(4), info);
    expect_consistent_after_clean(solid, modifier);
  }
}

// A split 1e-9 away from vertex 2 is collapsed into it: the edges of 2 that the collapse merged
// existed before the cut and count among the sources of the edges that replaced them.
TEST(CutAlongPath, CollapseIntoAPathVertexKeepsItsEdgesAsSources) {
  const auto mesh = octahedron();
  CountingModifier modifier{mesh->solid, mesh->builder};
  const TetrahedralSolid<3>& solid = mesh->solid;
  const StateBefore before{solid, modifier};
  const Point<3> near_two{{1 - 2e-9, 1e-9, -1e-9}};
  std::array<index_t, 2> edges_of_two{*solid.edges().edge_from_vertices({0, 2}),
                                      *solid.edges().edge_from_vertices({2, 3})};
  const std::vector<GeometricSolidPath> paths{
      vertex_crossing(solid, 2), facet_crossing(solid, {0, 2, 3}, near_two),
      edge_crossing(solid, {0, 1}, ORIGIN), vertex_crossing(solid, 4)};
  const CutAlongPathInfo info = cut_along_path(solid, modifier, paths);
  EXPECT_EQ(modifier.collapses, 1u);
  ASSERT_EQ(info.vertices.size(), 3u);
  const index_t merged = info.vertices[0].new_element;
  // The vertex came from 2 and from the split vertex, which had no predecessor.
  EXPECT_THAT(info.vertices[0].old_elements, ElementsAre(2, NO_ID));
  expect_conformal_cut(solid, modifier, before, solid.point(2), solid.point(4), info);
  for (const index_t x : {0u, 3u}) {
    SCOPED_TRACE(x);
    const index_t edge = *solid.edges().edge_from_vertices({merged, x});
    const auto entry = std::find_if(info.edges.begin(), info.edges.end(),
                                    [&](const auto& e) { return e.new_element == edge; });
    ASSERT_NE(entry, info.edges.end());
    EXPECT_THAT(entry->old_elements, ::testing::Contains(edges_of_two[x == 0 ? 0 : 1]));
  }
}

}  // namespace
}  // namespace talvo
