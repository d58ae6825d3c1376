// A set of points in 2D or 3D: vertices with coordinates and vertex attributes, nothing else.
//
//   PointSet<3> points;
//   PointSetBuilder<3> builder{points};
//   const index_t v = builder.create_point(Point<3>{{0, 0, 0}});
#pragma once

#include <vector>

#include "talvo/basic/common.h"
#include "talvo/geometry/point.h"
#include "talvo/mesh/coordinate_reference_system.h"
#include "talvo/mesh/export.h"
#include "talvo/mesh/vertex_set.h"

namespace talvo {

template <index_t D>
class KESMAR_MESH_EXPORT PointSet : public VertexSet, public CoordinateReferenceSystemManagers<D> {
 public:
  PointSet();
  ~PointSet() override;
};

template <index_t D>
class KESMAR_MESH_EXPORT PointSetBuilder : public VertexSetBuilder,
                                           public CoordinateReferenceSystemManagersBuilder<D> {
 public:
  explicit PointSetBuilder(PointSet<D>& point_set);
  ~PointSetBuilder() override;

  // Appends a vertex at `point` (vertex attributes grow with their defaults) and returns its
  // index, the former nb_vertices(). Earlier point references stay valid.
  index_t create_point(Point<D> point);

 private:
  void update_vertices_deletion(const std::vector<index_t>& old_to_new) override;

  PointSet<D>& point_set_;
};

extern template class PointSet<2>;
extern template class PointSet<3>;
extern template class PointSetBuilder<2>;
extern template class PointSetBuilder<3>;

}  // namespace talvo
