/*
 * Collapses the short edges of a mesh while a planar border and a sample of vertices and edges are
 * protected, then measures whether the protections held. The pass builds its own solid, picks the
 * protections, records positions, border area and volume, and hands the protections to the
 * constraint modifier before the first collapse. Each candidate edge goes through a geometric
 * validity check and the constraint predicate. The final checks trace the recorded indices through
 * the same modifier, so they have to run before modifier.clean().
 */
#include "constrained_pass.h"

#include <array>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <random>
#include <vector>

#include "demo_support.h"
#include "talvo/basic/tetrahedron_conventions.h"
#include "talvo/geometry/measures.h"
#include "talvo/mesh/mesh_io.h"
#include "talvo/modifier_common/modifiable_object.h"
#include "talvo/modifier_solid/constraint_predicates.h"
#include "talvo/modifier_solid/tetrahedral_solid_constraint_modifier.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"
#include "talvo/modifier_solid/validity.h"

namespace talvo::demo {
namespace {

// The pass runs on meshes bounded by axis-aligned planes (the cube, the L-shaped prism): a border
// facet keeps the border's shape when its three corners share one coordinate.
bool lies_in_an_axis_plane(const TetrahedralSolid<3>& solid, const PolyhedronFacet& facet) {
  // The other two corners are compared with the first, one axis at a time, within an absolute
  // 1e-12. Corners (0,0,1), (1,0,1) and (0,1,1) fail on axes 0 and 1 and pass on axis 2, where all
  // three values are 1.
  const auto vertices = solid.polyhedron_facet_vertices(facet);
  for (local_index_t axis = 0; axis < 3; ++axis) {
    const double value = solid.point(vertices[0]).value(axis);
    if (std::abs(solid.point(vertices[1]).value(axis) - value) <= 1e-12 &&
        std::abs(solid.point(vertices[2]).value(axis) - value) <= 1e-12) {
      return true;
    }
  }
  return false;
}

// Sums the area of the border facets of active tetrahedra and counts those lying in no axis plane.
// The counter is reset here, so its value on entry does not matter. Inactive tetrahedra are still
// stored in the solid and would add border that the edits have replaced.
double border_area(const TetrahedralSolid<3>& solid, const TetrahedralSolidModifier& modifier,
                   index_t& off_plane_facets) {
  double area = 0;
  off_plane_facets = 0;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    if (!modifier.is_tetrahedron_active(t)) {
      continue;
    }
    for (const PolyhedronFacet& facet : solid.polyhedron_facets_on_border(t)) {
      area += triangle_area(solid.triangle(facet));
      off_plane_facets += lies_in_an_axis_plane(solid, facet) ? 0 : 1;
    }
  }
  return area;
}

}  // namespace

bool run_constrained_pass(const TetrahedralMeshArrays& arrays, const std::string& mesh_name) {
  TetrahedralSolid<3> solid;
  build_tetrahedral_solid(arrays, solid);
  solid.enable_facets();
  solid.enable_edges();
  TetrahedralSolidBuilder<3> builder{solid};
  TetrahedralSolidModifier modifier{solid, builder};
  const auto is_active = [&](index_t t) { return modifier.is_tetrahedron_active(t); };
  {
    index_t off_plane = 0;
    // This call is made for its count; the returned area is dropped.
    border_area(solid, modifier, off_plane);
    if (off_plane > 0) {
      std::cout << "constrained pass skipped: " << off_plane << " border facets of " << mesh_name
                << " lie in no axis-aligned plane, against which the pass checks the border\n";
      return true;
    }
  }

  // Protections: the border stays planar, one vertex in fifty and one tetrahedron edge in a
  // hundred are immuable.
  TetrahedralSolidConstraintModifier::Constraints constraints;
  constraints.border_constraint = BorderConstraint::planar;
  std::mt19937 rng{7};
  std::vector<std::pair<index_t, Point<3>>> immuable_vertices;
  // Vertices 0, 50, 100 and so on are protected, so a mesh of 120 vertices gets three. The
  // position is kept beside the index for the comparison after the collapses.
  for (index_t v = 0; v < solid.nb_vertices(); v += 50) {
    constraints.immuable_vertices.add(v);
    immuable_vertices.emplace_back(v, solid.point(v));
  }
  std::vector<std::array<index_t, 2>> immuable_edges;
  for (index_t t = 0; t < solid.nb_polyhedra(); t += 100) {
    // The fixed seed repeats the same choice on each run. An edge drawn from two tetrahedra is
    // listed twice, and would be counted twice if lost.
    const auto& ends = TETRAHEDRON_EDGE_VERTICES[rng() % 6];
    const std::array<index_t, 2> edge{solid.polyhedron_vertex(PolyhedronVertex{t, ends[0]}),
                                      solid.polyhedron_vertex(PolyhedronVertex{t, ends[1]})};
    constraints.immuable_edges.add(edge);
    immuable_edges.push_back(edge);
  }
  index_t off_plane_before = 0;
  const double area_before = border_area(solid, modifier, off_plane_before);
  const double volume_before = total_volume(solid);

  double total_length = 0;
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    for (const auto& ends : TETRAHEDRON_EDGE_VERTICES) {
      total_length += solid.edge_length({solid.polyhedron_vertex(PolyhedronVertex{t, ends[0]}),
                                         solid.polyhedron_vertex(PolyhedronVertex{t, ends[1]})});
    }
  }
  // Three quarters of the mean edge length, taken over six edges per tetrahedron, so an edge
  // shared by five tetrahedra weighs five times. A sum of 120 over 10 tetrahedra gives a mean of 2
  // and a threshold of 1.5.
  const double short_length = 0.75 * total_length / (6.0 * solid.nb_polyhedra());

  // The constraints are moved from here, so later reads go through constrained.constraints().
  TetrahedralSolidConstraintModifier constrained{
      ModifiableObject<TetrahedralSolid<3>>{solid, modifier}, std::move(constraints)};
  index_t applied = 0;
  index_t refused_by_constraints = 0;
  index_t refused_by_validity = 0;
  // Fixed before the first collapse: tetrahedra that collapses add beyond this count are not
  // visited.
  const index_t nb_tetrahedra = solid.nb_polyhedra();
  for (index_t t = 0; t < nb_tetrahedra; ++t) {
    // Activity is tested again before each facet and each edge, because a collapse can retire t
    // itself and its remaining edges must then be left alone.
    for (local_index_t f = 0; f < 4 && modifier.is_tetrahedron_active(t); ++f) {
      for (local_index_t e = 0; e < 3 && modifier.is_tetrahedron_active(t); ++e) {
        const PolyhedronFacetEdge edge{{t, f}, e};
        const std::array<index_t, 2> ends = solid.polyhedron_facet_edge_vertices(edge);
        if (ends[0] > ends[1] || solid.edge_length(ends) >= short_length) {
          continue;
        }
        const std::uint32_t directions = allowed_collapse_edge_by_constraints(
            constrained.modifiable_solid(), edge, constrained.constraints());
        bool done = false;
        bool valid_somewhere = false;
        // Collapsing onto end 1 is tried first, then onto end 0. Here kept is the end that stays,
        // so kept == 1 needs the bit that lets end 0 move onto end 1.
        for (const local_index_t kept : {local_index_t{1}, local_index_t{0}}) {
          const std::uint32_t bit =
              kept == 1 ? COLLAPSE_E0_ONTO_E1_ALLOWED : COLLAPSE_E1_ONTO_E0_ALLOWED;
          if (!is_collapse_edge_valid(solid, edge, solid.point(ends[kept]))) {
            continue;
          }
          valid_somewhere = true;
          if ((directions & bit) == 0) {
            continue;
          }
          // The pair names the vertex that goes, then the one that stays. The loop must stop after
          // this call, since edge and ends describe the mesh before the collapse.
          constrained.collapse_edge(edge, {ends[1 - kept], ends[kept]});
          done = true;
          break;
        }
        // One count per visit. If one direction is valid but forbidden and the other is invalid,
        // the constraints get the refusal; validity gets it when neither direction is valid.
        ++(done ? applied : valid_somewhere ? refused_by_constraints : refused_by_validity);
      }
    }
  }

  index_t moved_or_lost = 0;
  for (const auto& [vertex, position] : immuable_vertices) {
    const std::optional<index_t> now = modifier.updated_vertex(vertex);
    // The comparison is exact, with no tolerance: an immuable vertex must keep its very
    // coordinates. A vertex with no current index counts as lost.
    moved_or_lost += now && solid.point(*now) == position ? 0 : 1;
  }
  index_t lost_edges = 0;
  for (const auto& edge : immuable_edges) {
    const std::optional<index_t> a = modifier.updated_vertex(edge[0]);
    const std::optional<index_t> b = modifier.updated_vertex(edge[1]);
    // The edge survives if both ends still have an index and some tetrahedron still holds the edge
    // between them.
    lost_edges += a && b && solid.polyhedron_around_edge({*a, *b}) ? 0 : 1;
  }
  index_t off_plane_after = 0;
  const double area_after = border_area(solid, modifier, off_plane_after);

  std::cout << "constrained pass (" << mesh_name << ": planar border, " << immuable_vertices.size()
            << " immuable vertices, " << immuable_edges.size()
            << " immuable edges; collapses of edges shorter than " << short_length << "):\n"
            << "  " << applied << " collapses applied, " << refused_by_constraints
            << " refused by the constraints, " << refused_by_validity
            << " refused by the validity checks\n"
            << "  immuable vertices moved or lost: " << moved_or_lost
            << "; immuable edges lost: " << lost_edges << "\n"
            << std::setprecision(12) << "  border area " << area_before << " -> " << area_after
            << ", volume " << volume_before << " -> " << total_volume(solid, is_active)
            << ", border facets off the axis planes: " << off_plane_before << " -> "
            << off_plane_after << "\n";
  // Area and volume are printed for the reader and do not enter the verdict.
  bool sound = moved_or_lost == 0 && lost_edges == 0 && off_plane_after == 0;
  // The report is called on the left of && so that it prints even when sound is already false.
  sound = report_consistency(solid, "over the active tetrahedra", is_active) && sound;
  modifier.clean();
  sound = report_consistency(solid, "after clean") && sound;
  return sound;
}

}  // namespace talvo::demo
