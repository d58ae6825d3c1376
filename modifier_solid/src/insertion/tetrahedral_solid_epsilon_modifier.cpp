/*
 * Inserts points into a tetrahedral solid, reusing an existing vertex when the point falls close
 * enough to one instead of creating another. Each insertion on a given element checks its
 * arguments, looks for a vertex to snap to, and only then asks for a split. The general insertion
 * first locates a tetrahedron from a starting one, classifies the point against it, and hands over
 * to the tetrahedron, facet or edge insertion, so snapping applies on that path too. It needs the
 * edge store enabled.
 */
#include "talvo/modifier_solid/tetrahedral_solid_epsilon_modifier.h"

#include <array>
#include <optional>

#include <absl/strings/str_cat.h>

#include "core/argument_checks.h"
#include "talvo/basic/tetrahedron_conventions.h"
#include "talvo/geometry/distances.h"
#include "talvo/geometry/predicates.h"
#include "talvo/modifier_solid/find_containing_tetrahedron.h"
#include "talvo/modifier_solid/modifier_solid_exception.h"
#include "talvo/modifier_solid/snapping_detection.h"

namespace talvo {
namespace {

// An edge insertion snaps when the point is strictly closer than this to an edge end.
constexpr double EDGE_SNAPPING_DISTANCE = 1e-6;

// Sets nothing but the vertex, so the other fields keep their defaults: a snap changes no element
// of the solid.
SplitInfo snapped_split(index_t vertex) {
  SplitInfo info;
  info.vertex = vertex;
  return info;
}

}  // namespace

TetrahedralSolidEpsilonModifier::TetrahedralSolidEpsilonModifier(
    const TetrahedralSolid<3>& solid, TetrahedralSolidBuilder<3>& builder)
    : TetrahedralSolidModifier(solid, builder) {}

TetrahedralSolidEpsilonModifier::TetrahedralSolidEpsilonModifier(
    TetrahedralSolidEpsilonModifier&& other) noexcept = default;

TetrahedralSolidEpsilonModifier& TetrahedralSolidEpsilonModifier::operator=(
    TetrahedralSolidEpsilonModifier&& other) noexcept = default;

TetrahedralSolidEpsilonModifier::~TetrahedralSolidEpsilonModifier() = default;

SplitInfo TetrahedralSolidEpsilonModifier::insert_point_in_tetrahedron(index_t tetrahedron,
                                                                       const Point<3>& point) {
  internal::check_active_tetrahedron(
      *this, tetrahedron, "[TetrahedralSolidEpsilonModifier::insert_point_in_tetrahedron]");
  internal::check_point(point, "[TetrahedralSolidEpsilonModifier::insert_point_in_tetrahedron]");
  if (const std::optional<local_index_t> local =
          detail::snapping_detection<3>(solid(), tetrahedron, point)) {
    // The detection answers with an index local to the tetrahedron, while callers expect the
    // solid's own vertex index.
    return snapped_split(solid().polyhedron_vertex({tetrahedron, *local}));
  }
  return split_tetrahedron(tetrahedron, point);
}

SplitInfo TetrahedralSolidEpsilonModifier::insert_point_on_facet(const PolyhedronFacet& facet,
                                                                 const Point<3>& point) {
  internal::check_active_polyhedron_facet(
      *this, facet, "[TetrahedralSolidEpsilonModifier::insert_point_on_facet]");
  internal::check_point(point, "[TetrahedralSolidEpsilonModifier::insert_point_on_facet]");
  if (const std::optional<local_index_t> local =
          detail::snapping_detection<3>(solid(), facet, point)) {
    // Here the local index counts within the facet, so it goes through the facet's vertices; read
    // as an index in the tetrahedron it could name a different vertex.
    return snapped_split(solid().polyhedron_facet_vertex({facet, *local}));
  }
  SplitFacetInfo split = split_facet(facet, point);
  // Only the SplitInfo part is returned, and what SplitFacetInfo adds is dropped. The cast lets
  // that part be moved out of the local.
  return static_cast<SplitInfo&&>(split);
}

SplitEdgeInfo TetrahedralSolidEpsilonModifier::insert_point_on_edge(index_t edge,
                                                                    const Point<3>& point) {
  internal::check_store_edge(solid(), edge,
                             "[TetrahedralSolidEpsilonModifier::insert_point_on_edge]");
  internal::check_point(point, "[TetrahedralSolidEpsilonModifier::insert_point_on_edge]");
  const std::array<index_t, 2> vertices = solid().edges().edge_vertices(edge);
  for (const index_t vertex : vertices) {
    // The distance is absolute, whatever the edge length. On an edge 1e-6 long, its midpoint lies
    // 5e-7 from both ends, and the first end in store order is returned.
    if (point_point_distance(point, solid().point(vertex)) < EDGE_SNAPPING_DISTANCE) {
      SplitEdgeInfo info;
      info.vertex = vertex;
      return info;
    }
  }
  return split_edge(edge, point);
}

SplitEdgeInfo TetrahedralSolidEpsilonModifier::insert_point_on_edge(const PolyhedronFacetEdge& edge,
                                                                    const Point<3>& point) {
  internal::check_active_polyhedron_facet_edge(
      *this, edge, "[TetrahedralSolidEpsilonModifier::insert_point_on_edge]");
  internal::check_point(point, "[TetrahedralSolidEpsilonModifier::insert_point_on_edge]");
  // The facet edge is turned into its store index so that both overloads share one snapping test.
  // An edge missing from the store makes value() throw.
  const index_t solid_edge =
      solid().edges().edge_from_vertices(solid().polyhedron_facet_edge_vertices(edge)).value();
  return insert_point_on_edge(solid_edge, point);
}

// Empty when the search finds nothing or the point lies outside the tetrahedron found. A returned
// vertex may be an existing one, because of snapping.
std::optional<SplitInfo> TetrahedralSolidEpsilonModifier::insert_point(const Point<3>& point,
                                                                       index_t start_tetrahedron) {
  constexpr char CALL[] = "[TetrahedralSolidEpsilonModifier::insert_point]";
  internal::check_tetrahedron(solid(), start_tetrahedron, CALL);
  internal::check_point(point, CALL);
  // Tested before the search, so the refusal does not depend on where the point falls.
  if (!solid().are_edges_enabled()) {
    throw TalvoCommonModifierSolidException(
        point, ExceptionType::data,
        absl::StrCat(CALL, " The edge store must be enabled to insert points"));
  }
  const std::optional<index_t> found =
      detail::find_containing_tetrahedron(point, solid(), *this, start_tetrahedron);
  if (!found) {
    return std::nullopt;
  }
  const index_t tetrahedron = *found;
  // The search may give a tetrahedron just outside the border when nothing contains the point.
  const POSITION position = point_tetrahedron_position(point, solid().tetrahedron(tetrahedron));
  switch (position) {
    case POSITION::outside:
      return std::nullopt;
    case POSITION::facet0:
    case POSITION::facet1:
    case POSITION::facet2:
    case POSITION::facet3: {
      // Relies on facet0 to facet3 being consecutive: facet2 minus facet0 gives local facet 2.
      const auto facet = static_cast<local_index_t>(static_cast<int>(position) -
                                                    static_cast<int>(POSITION::facet0));
      return insert_point_on_facet({tetrahedron, facet}, point);
    }
    case POSITION::edge01:
    case POSITION::edge02:
    case POSITION::edge03:
    case POSITION::edge12:
    case POSITION::edge13:
    case POSITION::edge23: {
      // The table rows must follow the enumerator order: edge12 comes three after edge01, so row 3
      // has to hold local vertices 1 and 2.
      const auto& ends = TETRAHEDRON_EDGE_VERTICES[static_cast<int>(position) -
                                                   static_cast<int>(POSITION::edge01)];
      const index_t edge = solid()
                               .edges()
                               .edge_from_vertices({solid().polyhedron_vertex({tetrahedron, ends[0]}),
                                                    solid().polyhedron_vertex({tetrahedron, ends[1]})})
                               .value();
      // Keeps only the SplitInfo part of the edge result, the type shared by all branches.
      return SplitInfo{insert_point_on_edge(edge, point)};
    }
    default:
      // Inside, or at a vertex: the snapping gives that vertex.
      return insert_point_in_tetrahedron(tetrahedron, point);
  }
}

}  // namespace talvo
