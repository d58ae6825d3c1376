// TetrahedralSolidModifier: local, lazy edits of a tetrahedral solid through its builder.
//
// Every operation appends its new vertices and tetrahedra at the end of the index ranges and
// deletes nothing: the tetrahedra it replaces are only flagged inactive in a boolean polyhedron
// attribute named "talvo_active" (and, with facets enabled, replaced facets in a facet attribute
// of the same name). Which new element replaced which old one is recorded per element kind
// (vertices and edges in the modifier-common bases, tetrahedra and facets in the bases of
// modifier_replacements.h), so an old index can be followed with `updated_tetrahedron`,
// `updated_facet` or `updated_vertex`. `clean()` deletes the inactive tetrahedra and every element
// that nothing uses any more and returns old-to-new vectors; it invalidates every earlier index.
//
// Lifetime: the solid and its builder must outlive the modifier. The modifier owns only its
// "talvo_active" attributes. A modifier that still owns its state cleans the solid when it is
// destroyed, then removes its attributes. It is movable, not copyable; a moved-from modifier
// holds nothing and its destructor does nothing.
//
// Threads: one thread at a time per modifier.
//
// Arguments: every operation checks its indices and points before it changes anything and
// throws TalvoCommonModifierSolidException, type 0, naming the call and the bad value: indices in
// range (NO_ID never is), local indices within the element (vertex and facet below 4, facet edge
// below 3), the tetrahedron active, the edge or facet store enabled for the index overloads, the
// store element still held by an active tetrahedron, points finite. A refused operation leaves the
// solid as it was.
//
// Stale indices. Between two cleans an old index stays in range and names the element it named:
// a replaced tetrahedron is refused as inactive, a store edge or facet of replaced tetrahedra
// only as belonging to no tetrahedron. After a clean, an old index past the new ranges is refused;
// an old index that now names another element cannot be told from a fresh one and is used as
// given. Translate held indices through the CleanMappings, or compare clean_stamp() values.
//
// Hazards:
// - Walks and lookups of the solid follow the vertex associations, which the operations keep on
//   active tetrahedra; reading an inactive tetrahedron's own adjacency records leads into the
//   replaced part of the mesh.
// - `is_tetrahedron_active` does no range check (it is read in the inner loops of the walks),
//   except in builds configured with TALVO_CHECKS. `updated_tetrahedron` and `updated_facet`
//   check nothing either: an index never recorded resolves to itself.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include <absl/types/span.h>

#include "talvo/basic/common.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/geometry/point.h"
#include "talvo/mesh/solid_mesh_builder.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"
#include "talvo/modifier_common/edges_modifier.h"
#include "talvo/modifier_common/vertices_modifier.h"
#include "talvo/modifier_solid/export.h"
#include "talvo/modifier_solid/modifier_records.h"
#include "talvo/modifier_solid/modifier_replacements.h"

namespace talvo {

namespace internal {
class ModifierState;
struct ModifierStateAccess;
}  // namespace internal

class TALVOCOMMON_MODIFIER_SOLID_EXPORT TetrahedralSolidModifier : public VerticesModifier,
                                                                   public EdgesModifier,
                                                                   public FacetsModifier,
                                                                   public TetrahedraModifier {
 public:
  using SplitInfo = talvo::SplitInfo;
  using SplitFacetInfo = talvo::SplitFacetInfo;
  using SplitEdgeInfo = talvo::SplitEdgeInfo;
  using CleanMappings = talvo::CleanMappings;
  using CollapseEdgeInfo = talvo::CollapseEdgeInfo;
  using SwapEdgeInfo = talvo::SwapEdgeInfo;
  using SwapFacetInfo = talvo::SwapFacetInfo;
  using SplitCollapseInfo = talvo::SplitCollapseInfo;

  // Adds the "talvo_active" attribute to the solid's polyhedra (and to its facets when facets
  // are enabled); every existing tetrahedron and facet reads active.
  TetrahedralSolidModifier(const TetrahedralSolid<3>& solid, TetrahedralSolidBuilder<3>& builder);
  TetrahedralSolidModifier(TetrahedralSolidModifier&& other) noexcept;
  // Takes the other's state. The state held before is released after cleaning its solid, so
  // that solid is never left with replaced tetrahedra it can no longer tell apart.
  TetrahedralSolidModifier& operator=(TetrahedralSolidModifier&& other) noexcept;
  TetrahedralSolidModifier(const TetrahedralSolidModifier&) = delete;
  TetrahedralSolidModifier& operator=(const TetrahedralSolidModifier&) = delete;

  // The virtual operations below are declared in their fixed slot order; derived modifiers
  // override them and the compound operations call them.

  // Cleans the solid (as clean() with this class's own clean operations) and removes the
  // "talvo_active" attributes, unless the state was moved out.
  ~TetrahedralSolidModifier() override;

  // 1-to-4 split of `tetrahedron` at a new vertex at `point`: four tetrahedra (facet f of the
  // old one, new vertex), in facet order. Throws, before creating anything, when the
  // tetrahedron is inactive.
  virtual SplitInfo split_tetrahedron(index_t tetrahedron, const Point<3>& point);

  // Split of a facet of the facet store or of a polyhedron facet at a new vertex: the one or
  // two tetrahedra sharing it become three each. The index overload throws, before creating
  // anything, when the index is not in the facet store (always so when facets are disabled).
  virtual SplitFacetInfo split_facet(index_t facet, const Point<3>& point);
  virtual SplitFacetInfo split_facet(const PolyhedronFacet& facet, const Point<3>& point);

  // Split of an edge of the edge store or of a polyhedron facet edge at a new vertex: every
  // tetrahedron around the edge becomes two. The index overload throws, before creating
  // anything, when the index is not in the edge store (always so when edges are disabled).
  virtual SplitEdgeInfo split_edge(index_t edge, const Point<3>& point);
  virtual SplitEdgeInfo split_edge(const PolyhedronFacetEdge& edge, const Point<3>& point);

  virtual CollapseEdgeInfo collapse_edge(const PolyhedronFacetEdge& edge, const Point<3>& point);
  virtual CollapseEdgeInfo collapse_edge(index_t edge, const Point<3>& point);
  virtual SwapFacetInfo swap_facet(const PolyhedronFacet& facet);
  virtual SwapEdgeInfo swap_edge(const PolyhedronFacetEdge& edge, index_t apex);
  virtual std::array<index_t, 2> remove_double_adjacency(const PolyhedronFacetEdge& edge);
  virtual std::array<index_t, 2> remove_triple_adjacency(const PolyhedronVertex& vertex);
  virtual SplitCollapseInfo split_collapse_edge(const PolyhedronFacetEdge& edge, index_t apex);
  virtual SplitCollapseInfo split_collapse_edge(const PolyhedronFacetEdge& edge, index_t apex,
                                                const Point<3>& point);
  virtual SplitCollapseInfo split_collapse_facet(const PolyhedronFacet& facet);
  virtual SplitCollapseInfo split_collapse_facet(const PolyhedronFacet& facet,
                                                 const Point<3>& point);
  virtual SplitCollapseInfo split_split_collapse(const PolyhedronFacetEdge& edge0,
                                                 const PolyhedronFacetEdge& edge1,
                                                 const Point<3>& point);
  virtual void move_point(index_t vertex, const Point<3>& point);
  virtual ReplaceVertexInfo replace_vertex(index_t old_vertex, index_t new_vertex);

  // The four pieces of clean(), each returning its old-to-new vector.
  // Deletes the inactive tetrahedra and re-associates the vertices left without a tetrahedron.
  virtual std::vector<index_t> clean_tetrahedra();
  // Deletes the vertices that no tetrahedron uses.
  virtual std::vector<index_t> clean_vertices();
  // Deletes the edges that no tetrahedron uses; empty when edges are not enabled.
  virtual std::vector<index_t> clean_edges();
  // Deletes the facets that no tetrahedron uses; empty when facets are not enabled.
  virtual std::vector<index_t> clean_facets();

  const TetrahedralSolid<3>& solid() const;
  TetrahedralSolidBuilder<3>& builder();

  // REQUIRES: `tetrahedron` < solid().nb_polyhedra() (checked only with TALVO_CHECKS).
  bool is_tetrahedron_active(index_t tetrahedron) const;
  // Creates the facet flags from the active tetrahedra on first use when facets were enabled
  // after construction; throws when facets are not enabled.
  bool is_facet_active(index_t facet) const;

  // Deactivates the listed tetrahedra: vertices are re-associated away from them, their
  // adjacencies are cut both ways and their flags set to false. Inactive ones are skipped;
  // facet flags and replacement records are not touched.
  void inactive_tetrahedra(absl::Span<const index_t> tetrahedra);

  // Calls clean_tetrahedra(), clean_edges(), clean_facets(), clean_vertices() in this order.
  CleanMappings clean();
  // Wrapping sum of the four clean stamps: it changes with every clean.
  index_t clean_stamp() const;

 private:
  friend struct internal::ModifierStateAccess;

  std::unique_ptr<internal::ModifierState> state_;
};

}  // namespace talvo
