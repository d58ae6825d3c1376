#include "talvo/modifier_solid/improvement_predicates.h"

#include <array>
#include <optional>

#include "improvement/improvement_metric_fold.h"
#include "talvo/modifier_solid/tetrahedra_after.h"
#include "predictions/tetrahedra_after_internal.h"

namespace talvo {

namespace {

using internal::MetricFold;
using Simulator = TetrahedralSolidImprovementSimulator3D;

// The tetrahedra around `vertex` in the solid's order, all but `skipped`.
void add_vertex_star(MetricFold& fold, const TetrahedralSolid<3>& solid, index_t vertex,
                     index_t skipped) {
  for (const PolyhedronVertex& around : solid.polyhedra_around_vertex(vertex)) {
    if (around.polyhedron_id != skipped) {
      fold.add_existing(around.polyhedron_id);
    }
  }
}

// The predicted side read straight from the moved corners, in the order of the record the
// prediction would build: no record, so no copy of a neighbourhood that may not fit inline.
template <typename Corners>
void add_moved_corners(MetricFold& fold, const TetrahedralSolid<3>& solid, const Corners& corners,
                       const Point<3>& target) {
  for (const PolyhedronVertex& corner : corners) {
    fold.add_predicted(internal::moved_tetrahedron(solid, corner, target));
  }
}

template <typename Corners>
double moved_corners_fold(const TetrahedralSolid<3>& solid, const Corners& corners,
                          const Point<3>& target, const Simulator& simulator) {
  MetricFold fold{simulator};
  add_moved_corners(fold, solid, corners, target);
  return fold.value();
}

void add_fan(MetricFold& fold, const internal::SwapEdgeFan& fan) {
  for (std::size_t j = 0; j < fan.size(); ++j) {
    fold.add_predicted(fan[j]);
  }
}

double new_fold(const TetrahedraAfter& after, const Simulator& simulator) {
  MetricFold fold{simulator};
  for (const ModifiedTetrahedron& entry : after.tetrahedra) {
    fold.add_predicted(entry.tetrahedron);
  }
  return fold.value();
}

// The new tetrahedra, then the modified ones, in one fold.
template <typename SplitCollapseRecord>
double split_collapse_new_fold(const SplitCollapseRecord& after, const Simulator& simulator) {
  MetricFold fold{simulator};
  for (const Tetrahedron& tetrahedron : after.tetrahedra) {
    fold.add_predicted(tetrahedron);
  }
  for (const ModifiedTetrahedron& entry : after.modified_tetrahedra) {
    fold.add_predicted(entry.tetrahedron);
  }
  return fold.value();
}

// The facet's tetrahedron combined with the one across, when there is one.
double facet_pair_metric(const TetrahedralSolid<3>& solid, const PolyhedronFacet& facet,
                         const Simulator& simulator) {
  const double own = simulator.metric(facet.polyhedron_id);
  const std::optional<PolyhedronFacet> across = solid.polyhedron_adjacent_facet(facet);
  if (!across) {
    return own;
  }
  return simulator.combine_metrics(own, simulator.metric(across->polyhedron_id));
}

bool decide(const Simulator& simulator, double old_value, double new_value) {
  return simulator.is_improvement(std::array<double, 2>{{old_value, new_value}});
}

}  // namespace

bool does_split_edge_improve_metric(const TetrahedralSolid<3>& solid,
                                    const PolyhedronFacetEdge& edge, const Point<3>& point,
                                    const Simulator& simulator) {
  const PolyhedraAroundEdge around = solid.polyhedra_around_edge(edge);
  MetricFold old_fold{simulator};
  for (const index_t tetrahedron : around) {
    old_fold.add_existing(tetrahedron);
  }
  const internal::MovedCorners corners =
      internal::split_edge_corners(solid, solid.polyhedron_facet_edge_vertices(edge), around);
  return decide(simulator, old_fold.value(), moved_corners_fold(solid, corners, point, simulator));
}

bool does_split_facet_improve_metric(const TetrahedralSolid<3>& solid, const PolyhedronFacet& facet,
                                     const Point<3>& point, const Simulator& simulator) {
  // Both tetrahedra through the facet are cut: the new side holds the pieces of both.
  const double old_value = facet_pair_metric(solid, facet, simulator);
  return decide(simulator, old_value,
                new_fold(tetrahedra_after_split_facet(solid, facet, point), simulator));
}

bool does_move_point_improve_metric(const TetrahedralSolid<3>& solid, index_t vertex,
                                    const Point<3>& point, const Simulator& simulator) {
  // One walk serves both sides: the prediction moves the corner of every tetrahedron of the star.
  const PolyhedraAroundVertex star = solid.polyhedra_around_vertex(vertex);
  MetricFold old_fold{simulator};
  for (const PolyhedronVertex& around : star) {
    old_fold.add_existing(around.polyhedron_id);
  }
  return decide(simulator, old_fold.value(), moved_corners_fold(solid, star, point, simulator));
}

bool does_collapse_edge_improve_metric(const TetrahedralSolid<3>& solid,
                                       const PolyhedronFacetEdge& edge, unsigned char kept,
                                       const Simulator& simulator) {
  const internal::CollapseNeighbourhood neighbourhood =
      internal::collapse_neighbourhood(solid, solid.polyhedron_facet_edge_vertices(edge));
  // What the collapse replaces is the removed vertex's star: its shell part disappears and the
  // rest is reshaped. The kept vertex's other tetrahedra keep their shape and are not measured.
  MetricFold old_fold{simulator};
  for (const PolyhedronVertex& around : neighbourhood.around[1 - kept]) {
    old_fold.add_existing(around.polyhedron_id);
  }
  return decide(simulator, old_fold.value(),
                moved_corners_fold(solid,
                                   internal::collapse_onto_vertex_corners(neighbourhood, kept),
                                   solid.point(neighbourhood.edge[kept]), simulator));
}

bool does_collapse_edge_improve_metric(const TetrahedralSolid<3>& solid,
                                       const PolyhedronFacetEdge& edge, const Point<3>& point,
                                       const Simulator& simulator) {
  const internal::CollapseNeighbourhood neighbourhood =
      internal::collapse_neighbourhood(solid, solid.polyhedron_facet_edge_vertices(edge));
  // What the collapse replaces is both stars: the shell disappears, the rest is reshaped. In
  // walk order, e0's star whole, then e1's tetrahedra off the shell (the shell is in both).
  MetricFold old_fold{simulator};
  for (const PolyhedronVertex& around : neighbourhood.around[0]) {
    old_fold.add_existing(around.polyhedron_id);
  }
  for (std::size_t i = 0; i < neighbourhood.around[1].size(); ++i) {
    if (!neighbourhood.in_both[1][i]) {
      old_fold.add_existing(neighbourhood.around[1][i].polyhedron_id);
    }
  }
  return decide(simulator, old_fold.value(),
                moved_corners_fold(solid, internal::collapse_onto_point_corners(neighbourhood),
                                   point, simulator));
}

bool does_swap_edge_improve_metric(const TetrahedralSolid<3>& solid,
                                   const PolyhedronFacetEdge& edge, index_t apex,
                                   const Simulator& simulator) {
  // The record's two sides, read from the plan: an impossible swap has neither.
  const internal::SwapEdgePlan plan = internal::plan_swap_edge(solid, edge, apex);
  MetricFold old_fold{simulator};
  MetricFold new_fold{simulator};
  if (plan.possible) {
    for (const index_t removed : plan.around) {
      old_fold.add_existing(removed);
    }
    add_fan(new_fold,
            internal::SwapEdgeFan{solid, plan, solid.point(apex), internal::FanPairs::all});
  }
  return decide(simulator, old_fold.value(), new_fold.value());
}

namespace detail {

bool does_swap_edge_improve_metric(const SwapEdgeTetrahedraAfter& after,
                                   const Simulator& simulator) {
  MetricFold old_fold{simulator};
  for (const index_t removed : after.removed_tetrahedra) {
    old_fold.add_existing(removed);
  }
  MetricFold new_fold{simulator};
  for (const Tetrahedron& tetrahedron : after.tetrahedra) {
    new_fold.add_predicted(tetrahedron);
  }
  return decide(simulator, old_fold.value(), new_fold.value());
}

}  // namespace detail

bool does_swap_facet_improve_metric(const TetrahedralSolid<3>& solid, const PolyhedronFacet& facet,
                                    const Simulator& simulator) {
  // The old side first: on a border facet the missing neighbour is the failure callers see.
  const index_t across = solid.polyhedron_adjacent_facet(facet).value().polyhedron_id;
  const double old_value =
      simulator.combine_metrics(simulator.metric(facet.polyhedron_id), simulator.metric(across));
  const SwapTetrahedraAfter after = tetrahedra_after_swap_facet(solid, facet);
  MetricFold new_fold{simulator};
  for (const Tetrahedron& tetrahedron : after.tetrahedra) {
    new_fold.add_predicted(tetrahedron);
  }
  return decide(simulator, old_value, new_fold.value());
}

bool does_split_collapse_edge_improve_metric(const TetrahedralSolid<3>& solid,
                                             const PolyhedronFacetEdge& edge, index_t apex,
                                             const Point<3>& point, const Simulator& simulator) {
  // The shell and the apex's star are walked once, for both sides. The apex's tetrahedra in
  // the shell are measured once, with the shell: a sum must not count them twice.
  const internal::SwapEdgePlan plan = internal::plan_swap_edge(solid, edge, apex);
  const internal::MovedCorners off_shell =
      internal::corners_off_shell(solid.polyhedra_around_vertex(apex), plan.around);
  MetricFold old_fold{simulator};
  for (const index_t tetrahedron : plan.around) {
    old_fold.add_existing(tetrahedron);
  }
  for (const PolyhedronVertex& corner : off_shell) {
    old_fold.add_existing(corner.polyhedron_id);
  }
  // The new tetrahedra (the halves of the fan, none for an impossible plan), then the apex's
  // tetrahedra off the shell, reshaped.
  MetricFold new_fold{simulator};
  if (plan.possible) {
    add_fan(new_fold, internal::SwapEdgeFan{solid, plan, point, internal::FanPairs::around_edge});
  }
  add_moved_corners(new_fold, solid, off_shell, point);
  return decide(simulator, old_fold.value(), new_fold.value());
}

bool does_split_collapse_facet_improve_metric(const TetrahedralSolid<3>& solid,
                                              const PolyhedronFacet& facet,
                                              const Simulator& simulator) {
  const double old_value = facet_pair_metric(solid, facet, simulator);
  return decide(
      simulator, old_value,
      split_collapse_new_fold(tetrahedra_after_split_collapse_facet(solid, facet), simulator));
}

bool does_split_collapse_facet_improve_metric(const TetrahedralSolid<3>& solid,
                                              const PolyhedronFacet& facet, const Point<3>& point,
                                              const Simulator& simulator) {
  const index_t apex = solid.polyhedron_vertex({facet.polyhedron_id, facet.facet_id});
  MetricFold old_fold{simulator};
  old_fold.add(facet_pair_metric(solid, facet, simulator));
  add_vertex_star(old_fold, solid, apex, facet.polyhedron_id);
  return decide(simulator, old_fold.value(),
                split_collapse_new_fold(tetrahedra_after_split_collapse_facet(solid, facet, point),
                                        simulator));
}

bool does_split_split_collapse_edge_improve_metric(const TetrahedralSolid<3>& solid,
                                                   const PolyhedronFacetEdge& edge0,
                                                   const PolyhedronFacetEdge& edge1,
                                                   const Point<3>& point,
                                                   const Simulator& simulator) {
  // Every tetrahedron around either edge is replaced, those around both once: the list holds
  // edge0's shell, then the tetrahedra around edge1 not in it.
  const detail::SplitSplitCollapsePolyhedra touched =
      detail::split_split_collapse_polyhedra(solid, edge0, edge1);
  MetricFold old_fold{simulator};
  for (const index_t tetrahedron : touched.polyhedra) {
    old_fold.add_existing(tetrahedron);
  }
  return decide(simulator, old_fold.value(),
                moved_corners_fold(solid,
                                   internal::split_split_collapse_corners(
                                       solid, solid.polyhedron_facet_edge_vertices(edge0),
                                       solid.polyhedron_facet_edge_vertices(edge1),
                                       touched.polyhedra, touched.common_position),
                                   point, simulator));
}

}  // namespace talvo
