// TetrahedralSolidConstraintModifier: the solid modifier's operations, applied on behalf of a
// caller that protects parts of the mesh.
//
// The protections (`Constraints`): vertices and edges that must stay (immuable), vertex pairs
// and triples that must not become edges and facets again (forbidden), and a rule for border
// vertices. This class does not check them: the caller asks the predicates of
// constraint_predicates.h first, then applies the operation here. What this class does is keep
// the constraint sets true to the mesh while it changes:
// - before a vertex disappears, the forbidden entries that name it are filtered out (an edge
//   collapse drops the vertex that moves; a removed vertex that is not immuable is dropped after
//   its removal);
// - what an operation must not be allowed to undo becomes forbidden: the edge a T-shape swap or
//   split-collapse removed, the facet a T-shape facet swap or split-collapse removed, the two
//   edges of a split-split-collapse, the edge of a removed double adjacency, the facet that
//   closed a removed triple adjacency;
// - an immuable vertex removed with a triple adjacency is put back at once, by splitting the
//   facet opposite it at its old position, and the modifier records that the old vertex now lives
//   on as the new one, so every constraint entry naming it follows.
//
// The operations go through the virtual interface of the `TetrahedralSolidModifier` held by the
// modifiable solid, so a derived modifier's overrides take effect. Their failures propagate
// unchanged; constraint updates made before the failing call stay made.
//
// The constraint sets name vertex indices between two cleans: cleaning the modifier renumbers
// the vertices and forgets its replacement records, after which the sets name the wrong vertices.
//
// Lifetime: the solid and its modifier must outlive this object. Move-only; a moved-from object
// holds no state and may only be destroyed or assigned to.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "talvo/basic/common.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/geometry/point.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/modifier_common/constraint_modifier.h"
#include "talvo/modifier_common/forbidden_elements.h"
#include "talvo/modifier_common/modifiable_object.h"
#include "talvo/modifier_solid/constraint_modifier_records.h"
#include "talvo/modifier_solid/export.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"
#include "talvo/modifier_solid/tshape.h"

namespace talvo {

class TALVOCOMMON_MODIFIER_SOLID_EXPORT TetrahedralSolidConstraintModifier
    : public ConstraintModifier {
 public:
  struct Constraints;
  using ConstraintOperationInfo = talvo::ConstraintOperationInfo;
  using ConstraintCollapseInfo = talvo::ConstraintCollapseInfo;
  using ConstraintRemovalInfo = talvo::ConstraintRemovalInfo;
  using ConstraintSwapEdgeInfo = talvo::ConstraintSwapEdgeInfo;

  // Takes over both arguments.
  TetrahedralSolidConstraintModifier(ModifiableObject<TetrahedralSolid<3>> modifiable_solid,
                                     Constraints constraints);
  TetrahedralSolidConstraintModifier(TetrahedralSolidConstraintModifier&& other) noexcept;
  TetrahedralSolidConstraintModifier& operator=(
      TetrahedralSolidConstraintModifier&& other) noexcept;
  TetrahedralSolidConstraintModifier(const TetrahedralSolidConstraintModifier&) = delete;
  TetrahedralSolidConstraintModifier& operator=(const TetrahedralSolidConstraintModifier&) = delete;

  // The virtual operations below are declared in their fixed slot order.

  ~TetrahedralSolidConstraintModifier() override;

  // Collapses the edge so that the merged vertex stands where `oriented.to` stood. The forbidden
  // entries naming `oriented.from` are filtered out first. When the collapse leaves a tetrahedron
  // holding the new vertex twice (found through the edge store), that degenerate edge is
  // collapsed too. The result describes the first collapse.
  // REQUIRES: `oriented` names the edge's two vertices.
  virtual ConstraintCollapseInfo collapse_edge(const PolyhedronFacetEdge& edge,
                                               const OrientedEdgeVertices& oriented);
  // The new vertex and the new tetrahedra (the halves keeping e0, then those keeping e1).
  virtual ConstraintOperationInfo split_edge(const PolyhedronFacetEdge& edge,
                                             const Point<3>& point);
  // do_swap_edge, reduced to the new tetrahedra.
  virtual std::vector<index_t> swap_edge(const PolyhedronFacetEdge& edge, index_t apex,
                                         const std::optional<SolidEdgeTShape>& tshape);
  // The new vertex and the new tetrahedra, in the split's order.
  virtual ConstraintOperationInfo split_facet(const PolyhedronFacet& facet, const Point<3>& point);
  // 2-3 swap; one element: the three new tetrahedra. With a T-shape vertex, the swapped facet
  // becomes forbidden.
  virtual std::vector<std::array<index_t, 3>> swap_facet(
      const PolyhedronFacet& facet, const std::optional<PolyhedronVertex>& vertex);
  // Split of the edge at the apex's position, then collapse of the apex into the new vertex.
  // With a T-shape, the edge becomes forbidden. Result: the final vertex and the reshaped
  // tetrahedra.
  virtual ConstraintOperationInfo split_collapse_edge(const PolyhedronFacetEdge& edge, index_t apex,
                                                      const std::optional<SolidEdgeTShape>& tshape);
  // The same with the final vertex at `point`.
  virtual ConstraintOperationInfo split_collapse_edge(const PolyhedronFacetEdge& edge, index_t apex,
                                                      const Point<3>& point,
                                                      const std::optional<SolidEdgeTShape>& tshape);
  // Split of the facet at the position of its apex (the vertex of the facet's tetrahedron
  // opposite it), then collapse of the apex into the new vertex. With a T-shape vertex, the
  // facet becomes forbidden.
  virtual ConstraintOperationInfo split_collapse_facet(
      const PolyhedronFacet& facet, const std::optional<PolyhedronVertex>& vertex);
  // The same with the final vertex at `point`.
  virtual ConstraintOperationInfo split_collapse_facet(
      const PolyhedronFacet& facet, const Point<3>& point,
      const std::optional<PolyhedronVertex>& vertex);
  // Splits both edges at `point` and collapses the two new vertices; both edges become
  // forbidden.
  virtual ConstraintOperationInfo split_split_collapse(const PolyhedronFacetEdge& edge0,
                                                       const PolyhedronFacetEdge& edge1,
                                                       const Point<3>& point);
  // do_remove_triple_adjacency without forcing the vertex back.
  virtual ConstraintRemovalInfo remove_triple_adjacency(const PolyhedronVertex& vertex);
  // Removes the two tetrahedra around the edge; the edge becomes forbidden. Always returns no
  // vertex and no tetrahedra.
  virtual ConstraintRemovalInfo remove_double_adjacency(const PolyhedronFacetEdge& edge);

  // Swaps the edge towards `apex`. For a border edge, first lists its border vertices (see
  // ConstraintSwapEdgeInfo). With a T-shape, the edge becomes forbidden.
  ConstraintSwapEdgeInfo do_swap_edge(const PolyhedronFacetEdge& edge, index_t apex,
                                      const std::optional<SolidEdgeTShape>& tshape);

  // Removes the vertex of `vertex`, which lies inside exactly two tetrahedra. When the vertex
  // is immuable or `keep_vertex` is true, it is put back at its position by splitting the facet
  // that replaced it (which becomes forbidden), and the result names the new vertex and the
  // split's tetrahedra; otherwise the forbidden entries naming it are filtered out and the
  // result is empty. Throws std::bad_optional_access when the facet to split is not found.
  ConstraintRemovalInfo do_remove_triple_adjacency(const PolyhedronVertex& vertex,
                                                   bool keep_vertex);

  // REQUIRES (all accessors): the state was not moved out.
  ModifiableObject<TetrahedralSolid<3>>& modifiable_solid();
  const ModifiableObject<TetrahedralSolid<3>>& modifiable_solid() const;
  Constraints& constraints();
  const Constraints& constraints() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// The protections, with the forbidden facets that only solids have.
struct TALVOCOMMON_MODIFIER_SOLID_EXPORT TetrahedralSolidConstraintModifier::Constraints
    : ConstraintModifier::CommonConstraints {
  // Vertex triples (unordered) that must not become facets.
  ForbiddenFacets forbidden_facets;

  // Merges the common constraints (see CommonConstraints::add_constraints), then the forbidden
  // facets.
  void add_constraints(const Constraints& other);
  // Merging only common constraints leaves the forbidden facets as they are.
  using CommonConstraints::add_constraints;
};

}  // namespace talvo
