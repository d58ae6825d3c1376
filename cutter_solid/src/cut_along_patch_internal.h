// The workers of cut_along_patch (cut_along_patch.h): the state one cut shares between its
// stages, the find stage with the forward side of the fronts (FindAndCutAlongPatch), the prepare
// stage (CutAlongPatch, CutAlongFacet) and the driver with the process stage and the
// finalisation (FindAndCutAlongPatchImpl).
#pragma once

#include <array>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "talvo/basic/common.h"
#include "talvo/basic/ordered_hash_map.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/cutter_solid/cut_along_patch.h"
#include "talvo/cutter_solid/front_cycle.h"
#include "talvo/cutter_solid/solid_path.h"
#include "talvo/geometry/basic_objects.h"
#include "talvo/geometry/point.h"
#include "talvo/geometry/position.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

namespace talvo::internal {

using VertexPair = std::array<index_t, 2>;

inline VertexPair sorted_pair(index_t a, index_t b) {
  return a < b ? VertexPair{a, b} : VertexPair{b, a};
}

// Ends a cut once the mesh has changed: the driver finalises what was done and throws the
// CutPatchException with this reason.
struct PatchCutStop {
  std::string reason;
  bool front_stuck{false};
};

// What one cut shares between its stages. The exception is built first and filled in place, so
// that whatever stops the cut finds the records of every change made so far.
struct PatchCutState {
  PatchCutState(const TetrahedralSolid<3>& solid_in, TetrahedralSolidModifier& modifier_in,
                std::vector<FrontCycle> fronts_in, const Triangle<3>& triangle)
      : solid(solid_in),
        macro(triangle.vertex(0), triangle.vertex(1), triangle.vertex(2)),
        fronts(std::move(fronts_in)),
        modifier(modifier_in) {}

  const Point<3>& point(index_t vertex) const { return solid.point(vertex); }
  Point<3> macro_barycenter() const { return macro.barycenter(); }
  CutAlongPatchInfo& info() { return exception.info; }

  const TetrahedralSolid<3>& solid;
  // Copies of the caller's points: the caller's triangle may refer to mesh points that move.
  OwnerTriangle<3> macro;
  std::vector<FrontCycle> fronts;
  TetrahedralSolidModifier& modifier;
  // The projection keeping two coordinates (0 keeps 1 and 2, 1 keeps 2 and 0, 2 keeps 0 and 1)
  // and the side of a projected triangle that points backwards, away from the patch.
  local_index_t axis{2};
  SIDE backward_side{SIDE::negative};
  OrderedHashSet<index_t> patch_vertices;
  std::vector<index_t> patch_facets;
  CutPatchException exception;
};

// A mesh edge crossing the macro triangle, queued for a split.
struct CrossingEdge {
  PolyhedronFacetEdge edge;
  VertexPair vertices;
  // Where the last refused split of this edge would have put its vertex.
  Point<3> refused_point;
};

class FindAndCutAlongPatch {
 public:
  explicit FindAndCutAlongPatch(PatchCutState& state) : state_(state) {}

  // Sets the projection axis and the backward side from the first front's lowest corner.
  void get_forward_sign();
  // The mesh edges crossing the macro triangle, reached from the front vertices, each once.
  std::deque<CrossingEdge> find_crossing_edges() const;

 private:
  PatchCutState& state_;
};

// Splits one crossing edge where it meets the macro triangle.
class CutAlongFacet {
 public:
  enum class Outcome { split, settled, refused };

  explicit CutAlongFacet(PatchCutState& state) : state_(state) {}

  // `split` and `settled` (nothing to split) are final; a refused split leaves its point in
  // `refused_point`. Throws PatchCutStop when the edge cannot be handled.
  Outcome prepare(const PolyhedronFacetEdge& edge, Point<3>& refused_point);

 private:
  void record_split(const SplitEdgeInfo& split);

  PatchCutState& state_;
};

// The prepare stage: splits the queued crossing edges, retrying the refused ones until a whole
// round of the queue makes no progress.
class CutAlongPatch {
 public:
  explicit CutAlongPatch(PatchCutState& state) : state_(state) {}

  // Throws PatchCutStop when refused splits are left (they are then in the exception).
  void process_prepare(std::deque<CrossingEdge> queue);

 private:
  PatchCutState& state_;
};

class FindAndCutAlongPatchImpl {
 public:
  FindAndCutAlongPatchImpl(const TetrahedralSolid<3>& solid, TetrahedralSolidModifier& modifier,
                           std::vector<FrontCycle> fronts, const Triangle<3>& triangle)
      : state_(solid, modifier, std::move(fronts), triangle) {}

  CutAlongPatchInfo run();

 private:
  // Checks the arguments; throws (type data) before anything changes.
  void validate() const;
  void validate_hole_orientations() const;
  void process();
  bool advance_front();
  void edge_already_has_two_facets(index_t x, index_t y) const;
  std::optional<index_t> choose_apex(const FrontCycle& front, index_t x, index_t y) const;
  void perform_one_cut(index_t x, index_t y, const SolidPatch& patch_point);
  void merge_touched_fronts(index_t x, index_t y, index_t w);
  // Collapses the short edges, composes the lists and maps the patch facets.
  void finalise();
  void collapse_short_edges();

  PatchCutState state_;
  // Number of patch facets on each edge, by sorted vertex pair.
  absl::flat_hash_map<VertexPair, index_t> patch_facets_on_edge_;
  absl::flat_hash_set<index_t> patch_facet_set_;
  absl::flat_hash_set<index_t> apex_entries_;
};

}  // namespace talvo::internal
