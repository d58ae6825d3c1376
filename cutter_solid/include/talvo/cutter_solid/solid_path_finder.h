// Path finders: the crossings of a straight segment through a tetrahedral solid, and the paths
// along the solid's border where a triangle cuts it.
//
// SolidPathFinder walks the segment between two mesh vertices from tetrahedron to tetrahedron and
// lists every vertex, facet interior, facet edge and facet corner it passes through, from
// SolidPath(begin) to the end vertex. The walk uses the exact segment-triangle predicates, so
// each crossing's kind is decided exactly; it is capped at nb_polyhedra + nb_vertices steps, so a
// mesh with inverted or flat tetrahedra cannot make it loop: it then answers "no path".
//
// SolidBorderPathFinder follows the border surface along the line where a triangle cuts it, from
// a border begin vertex to one of a set of border end vertices, and returns every such path.
//
// Both only read the solid; the finder keeps a reference to it, which must outlive the finder.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <absl/types/span.h>

#include "talvo/basic/common.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/cutter_solid/export.h"
#include "talvo/cutter_solid/solid_path.h"
#include "talvo/geometry/basic_objects.h"
#include "talvo/mesh/tetrahedral_solid.h"

namespace talvo {

// The last two crossings of a walk: the one to continue from and the one before it.
struct TALVOCOMMON_CUTTER_SOLID_EXPORT PreviousPaths {
  std::unique_ptr<SolidPath> previous;
  std::unique_ptr<SolidPath> current;
};

class TALVOCOMMON_CUTTER_SOLID_EXPORT SolidPathFinder {
 public:
  // REQUIRES: begin and end are vertices of `solid`.
  SolidPathFinder(const TetrahedralSolid<3>& solid, index_t begin, index_t end);

  // The whole walk from SolidPath(begin) to SolidPath(end) (or a facet-vertex crossing of end);
  // empty when the segment leaves the solid, when no way on is found, or when the step cap is
  // reached. Throws TalvoCommonCutterSolidException when no tetrahedron is around begin.
  std::optional<std::vector<SolidPath>> find_path() const;

  std::optional<SolidPath> find_first_path() const;
  // First crossing with a facet opposite `vertex` in a tetrahedron around it.
  std::optional<SolidPath> find_next_path(index_t vertex) const;
  // First crossing with one of the three other facets of `facet`'s tetrahedron.
  std::optional<SolidPath> find_next_facet(const PolyhedronFacet& facet) const;
  // The crossing of the segment with this facet; none when outside or coplanar.
  std::optional<SolidPath> find_path_intersection_with_facet(const PolyhedronFacet& facet) const;
  // Continues `paths` (at least two crossings) in place: true when the end vertex is reached.
  bool find_next_paths(std::vector<SolidPath>& paths) const;
  // The crossing that follows paths.current, never the same as paths.previous.
  std::optional<SolidPath> next_intersection(const PreviousPaths& paths) const;
  // Whether the walk ends at `path`. REQUIRES for a facet crossing: an inner facet (a border
  // facet throws std::bad_optional_access).
  bool stop_propagation(const SolidPath& path) const;

  Triangle<3> facet_triangle(const PolyhedronFacet& facet) const;
  PolyhedronFacet opposite_facet(const PolyhedronVertex& vertex) const;
  PolyhedronVertex opposite_vertex(const PolyhedronFacet& facet) const;
  // REQUIRES: an inner facet (a border facet throws std::bad_optional_access).
  PolyhedronVertex adjacent_opposite_vertex(const PolyhedronFacet& facet) const;

 private:
  std::optional<SolidPath> first_crossing_around(const PolyhedraAroundVertex& around) const;
  // A crossing through the facet opposite `vertex` in some tetrahedron around it, other than
  // `previous`: any position but outside and parallel.
  std::optional<SolidPath> next_from_vertex(index_t vertex, const SolidPath& previous) const;
  std::optional<SolidPath> next_from_edge(const SolidPath& edge, const SolidPath& previous) const;

  const TetrahedralSolid<3>& solid_;
  index_t begin_;
  index_t end_;
  Segment<3> segment_;
};

class TALVOCOMMON_CUTTER_SOLID_EXPORT SolidBorderPathFinder {
 public:
  // Copies the end vertices and the triangle. Throws TalvoCommonCutterSolidException (type 0)
  // when begin is not on the border, when no end vertex is on the border, or when the triangle
  // is degenerate, in that order.
  SolidBorderPathFinder(const TetrahedralSolid<3>& solid, index_t begin,
                        absl::Span<const index_t> end_vertices, const Triangle<3>& triangle);
  SolidBorderPathFinder(SolidBorderPathFinder&&) noexcept;
  SolidBorderPathFinder& operator=(SolidBorderPathFinder&&) noexcept;
  ~SolidBorderPathFinder();

  // Every border path found, in the order of their first crossings; each starts with
  // SolidPath(begin) and ends on an end vertex.
  std::vector<std::vector<SolidPath>> find_paths() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace talvo
