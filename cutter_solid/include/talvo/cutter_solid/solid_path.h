// Where a straight walk or a planar patch meets the elements of a tetrahedral solid.
//
// A SolidPath is one crossing of a segment drawn between two mesh vertices: a mesh vertex, a
// point strictly inside a tetrahedron facet, a point on an edge of a facet, or a corner of a
// facet. A whole walk is an ordered std::vector<SolidPath> from the begin vertex to the end
// vertex (see solid_path_finder.h). A SolidPatch is one crossing of a patch with a mesh edge:
// strictly inside the edge, at one of its two vertices, or a plain mesh vertex.
//
// Both are plain values with no reference to the mesh; the constructors that take the solid read
// it only to fill the vertex field.
#pragma once

#include <array>

#include "talvo/basic/common.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/cutter_solid/export.h"
#include "talvo/geometry/position.h"
#include "talvo/mesh/tetrahedral_solid.h"

namespace talvo {

class TALVOCOMMON_CUTTER_SOLID_EXPORT SolidPath {
 public:
  static constexpr std::array<POSITION, 3> VERTEX_POSITION{POSITION::vertex0, POSITION::vertex1,
                                                           POSITION::vertex2};
  static constexpr std::array<POSITION, 3> EDGE_POSITION{POSITION::edge0, POSITION::edge1,
                                                         POSITION::edge2};

  // A plain vertex crossing: position outside, no facet.
  explicit SolidPath(index_t vertex);
  // A crossing of `facet` at `position` on its triangle; a facet corner (vertex0..vertex2) also
  // records the mesh vertex at that corner.
  SolidPath(const TetrahedralSolid<3>& solid, const PolyhedronFacet& facet, POSITION position);

  // True for plain vertex and facet-vertex crossings.
  bool is_vertex() const { return vertex != NO_ID; }
  bool is_facet_vertex() const;
  bool is_edge() const;
  bool is_facet() const { return position == POSITION::inside; }

  // The facet-local vertex of a facet-vertex crossing.
  local_index_t get_vertex_index() const { return detail::position_to_index(position); }
  // The facet-local edge of an edge crossing.
  local_index_t get_edge_index() const { return detail::position_to_index(position); }
  // Facet-local index of vertex v (0 or 1) of the crossed edge.
  local_index_t get_edge_vertex_id(local_index_t v) const;
  // REQUIRES nothing: an index above 2 throws std::out_of_range.
  POSITION get_vertex_position(local_index_t i) const { return VERTEX_POSITION.at(i); }
  POSITION get_edge_position(local_index_t i) const { return EDGE_POSITION.at(i); }

  // Whether both crossings denote the same place in the mesh: the same facet seen from either
  // side, the same mesh edge reached through any facet, or the same vertex.
  bool are_same_paths(const TetrahedralSolid<3>& solid, const SolidPath& other) const;

  POSITION position{POSITION::outside};
  PolyhedronFacet facet;
  index_t vertex{NO_ID};
};

class TALVOCOMMON_CUTTER_SOLID_EXPORT SolidPatch {
 public:
  static constexpr std::array<POSITION, 2> VERTEX_POSITION{POSITION::vertex0, POSITION::vertex1};

  // A plain vertex crossing: position outside, no edge.
  explicit SolidPatch(index_t vertex);
  // A crossing of edge `edge` (an index of solid.edges()) at `position` on it; vertex0/vertex1
  // also record that edge vertex. Throws TalvoCommonCutterSolidException (type 0) for those two
  // positions when the solid's edge store is not enabled.
  SolidPatch(const TetrahedralSolid<3>& solid, index_t edge, POSITION position);

  bool is_vertex() const { return vertex != NO_ID; }
  bool is_edge_vertex() const {
    return position == POSITION::vertex0 || position == POSITION::vertex1;
  }
  bool is_edge() const { return position == POSITION::inside; }
  // 0 for vertex0, 1 for vertex1, NO_ID otherwise.
  index_t get_vertex_index() const;
  POSITION get_vertex_position(index_t i) const { return VERTEX_POSITION.at(i); }
  bool are_same_paths(const SolidPatch& other) const;

  POSITION position{POSITION::outside};
  index_t edge{NO_ID};
  index_t vertex{NO_ID};
};

}  // namespace talvo
