/*
 * Answers, for each local change of the mesh, whether making it would improve the metric, before
 * anything is changed. A predicate folds the metrics of existing tetrahedra into an old value,
 * folds those of the predicted tetrahedra into a new value, and hands both to decide(). Existing
 * tetrahedra go through the simulator's cache, while predicted ones are measured on every call.
 * The ids and cached metrics must still describe the solid as it is, so ask before applying the
 * change and reset the metrics of reshaped tetrahedra afterwards.
 */
#include "talvo/modifier_solid/improvement_predicates.h"

#include <array>
#include <optional>

#include "improvement_metric_fold.h"
#include "talvo/modifier_solid/tetrahedra_after.h"

namespace talvo {

namespace {

using internal::MetricFold;
using Simulator = TetrahedralSolidImprovementSimulator3D;

// Folds in the order the solid walks around the edge. For tetrahedra 4, 7 and 9 with metrics m4,
// m7 and m9, an empty fold ends as combine_metrics(m9, combine_metrics(m7, m4)); another order
// could change the last digits of a floating-point result.
void add_edge_shell(MetricFold& fold, const TetrahedralSolid<3>& solid,
                    const PolyhedronFacetEdge& edge) {
  for (const index_t tetrahedron : solid.polyhedra_around_edge(edge)) {
    fold.add_existing(tetrahedron);
  }
}

// Starts a fold of its own, for callers that need the value around one edge alone rather than
// adding to a running fold.
double edge_fold(const TetrahedralSolid<3>& solid, const PolyhedronFacetEdge& edge,
                 const Simulator& simulator) {
  MetricFold fold{simulator};
  add_edge_shell(fold, solid, edge);
  return fold.value();
}

// The tetrahedra around `vertex` in the solid's order, all but `skipped`.
void add_vertex_star(MetricFold& fold, const TetrahedralSolid<3>& solid, index_t vertex,
                     index_t skipped) {
  for (const PolyhedronVertex& around : solid.polyhedra_around_vertex(vertex)) {
    // Compared by id, so passing NO_ID, which matches no tetrahedron, keeps the whole star.
    if (around.polyhedron_id != skipped) {
      fold.add_existing(around.polyhedron_id);
    }
  }
}

// Only the predicted shape of each entry is measured; `origin` plays no part in the new value. A
// record without entries gives 0.0, the value of an empty fold.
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
  // The record type needs `tetrahedra`, holding plain shapes, and `modified_tetrahedra`, holding
  // entries that wrap one. A single fold spans both loops because combining two separate folds
  // would mix in the 0.0 of an empty list.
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
  // On the border the tetrahedron's own metric is returned untouched: combining it with a filler
  // value could change it.
  if (!across) {
    return own;
  }
  // The facet's own metric is the first argument here, whereas a MetricFold over the same two
  // tetrahedra would pass the one across first.
  return simulator.combine_metrics(own, simulator.metric(across->polyhedron_id));
}

// is_improvement() reads the pair by position, old value first and new value second; swapping them
// would reverse the question.
bool decide(const Simulator& simulator, double old_value, double new_value) {
  return simulator.is_improvement(std::array<double, 2>{{old_value, new_value}});
}

}  // namespace

// Weighs the tetrahedra around the edge against the pieces that a split at `point` is predicted to
// leave.
bool does_split_edge_improve_metric(const TetrahedralSolid<3>& solid,
                                    const PolyhedronFacetEdge& edge, const Point<3>& point,
                                    const Simulator& simulator) {
  const double old_value = edge_fold(solid, edge, simulator);
  return decide(simulator, old_value,
                new_fold(tetrahedra_after_split_edge(solid, edge, point), simulator));
}

bool does_split_facet_improve_metric(const TetrahedralSolid<3>& solid, const PolyhedronFacet& facet,
                                     const Point<3>& point, const Simulator& simulator) {
  const double old_value = simulator.metric(facet.polyhedron_id);
  return decide(simulator, old_value,
                new_fold(tetrahedra_after_split_facet(solid, facet, point), simulator));
}

// Weighs the vertex's star as it stands against the same star with the vertex at `point`. Nothing
// is skipped on the old side, since moving a vertex reshapes every tetrahedron that has it as a
// corner.
bool does_move_point_improve_metric(const TetrahedralSolid<3>& solid, index_t vertex,
                                    const Point<3>& point, const Simulator& simulator) {
  MetricFold old_fold{simulator};
  add_vertex_star(old_fold, solid, vertex, NO_ID);
  return decide(simulator, old_fold.value(),
                new_fold(tetrahedra_after_move_point(solid, vertex, point), simulator));
}

bool does_collapse_edge_improve_metric(const TetrahedralSolid<3>& solid,
                                       const PolyhedronFacetEdge& edge, unsigned char kept,
                                       const Simulator& simulator) {
  // `kept` indexes the two ends of the edge, so it must be 0 or 1.
  const index_t kept_vertex = solid.polyhedron_facet_edge_vertices(edge)[kept];
  MetricFold old_fold{simulator};
  add_vertex_star(old_fold, solid, kept_vertex, NO_ID);
  return decide(simulator, old_fold.value(),
                new_fold(tetrahedra_after_collapse_edge(solid, edge, kept), simulator));
}

bool does_collapse_edge_improve_metric(const TetrahedralSolid<3>& solid,
                                       const PolyhedronFacetEdge& edge, const Point<3>& point,
                                       const Simulator& simulator) {
  const TetrahedraAfter after = tetrahedra_after_collapse_edge(solid, edge, point);
  MetricFold old_fold{simulator};
  for (const ModifiedTetrahedron& entry : after.tetrahedra) {
    old_fold.add_existing(entry.origin);
  }
  return decide(simulator, old_fold.value(), new_fold(after, simulator));
}

bool does_swap_edge_improve_metric(const TetrahedralSolid<3>& solid,
                                   const PolyhedronFacetEdge& edge, index_t apex,
                                   const Simulator& simulator) {
  // The record already lists both the removed and the new tetrahedra, so the overload below can
  // decide from it without walking the solid again.
  return detail::does_swap_edge_improve_metric(tetrahedra_after_swap_edge(solid, edge, apex),
                                               simulator);
}

namespace detail {

// Decides from a finished record, so a caller that already holds one need not predict the swap
// twice. The removed ids are looked up in the simulator's solid, so they must still be valid
// there. A record with both lists empty compares 0.0 with 0.0.
bool does_swap_edge_improve_metric(const SwapEdgeTetrahedraAfter& after,
                                   const Simulator& simulator) {
  MetricFold old_fold{simulator};
  for (const index_t removed : after.removed_tetrahedra) {
    old_fold.add_existing(removed);
  }
  // This local hides the helper function of the same name, which could not be used anyway: the
  // record holds plain Tetrahedron values, not ModifiedTetrahedron entries.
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
  // Reached only when there is a neighbour, because value() on an empty optional throws
  // std::bad_optional_access. That is why facet_pair_metric(), which accepts a border facet, is
  // not used here.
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
  MetricFold old_fold{simulator};
  add_edge_shell(old_fold, solid, edge);
  add_vertex_star(old_fold, solid, apex, edge.polyhedron_facet.polyhedron_id);
  // New and reshaped tetrahedra come in separate lists of the record, hence
  // split_collapse_new_fold() rather than new_fold().
  return decide(simulator, old_fold.value(),
                split_collapse_new_fold(
                    tetrahedra_after_split_collapse_edge(solid, edge, apex, point), simulator));
}

// Without a target point only the tetrahedra on the two sides of the facet make up the old value;
// the overload with a point also counts the apex's star. A border facet is accepted on the old
// side and contributes its single tetrahedron.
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
  // The facet's local index is reused as a local vertex index, picking one corner of the same
  // tetrahedron as the apex.
  const index_t apex = solid.polyhedron_vertex({facet.polyhedron_id, facet.facet_id});
  MetricFold old_fold{simulator};
  // The first value added to an empty fold is stored as it is, so the pair's metric enters
  // unchanged and the star is combined onto it.
  old_fold.add(facet_pair_metric(solid, facet, simulator));
  // The facet's own tetrahedron is already part of the pair value and also touches the apex, so it
  // is skipped to avoid counting it twice.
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
  const double old_value = simulator.combine_metrics(edge_fold(solid, edge0, simulator),
                                                     edge_fold(solid, edge1, simulator));
  // One record covers the change to both edges, so the new side is a single fold.
  return decide(
      simulator, old_value,
      new_fold(tetrahedra_after_split_split_collapse(solid, edge0, edge1, point), simulator));
}

}  // namespace talvo
