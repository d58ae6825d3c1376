/*
 * Stores points alongside the vertices of a set, for dimensions 2 and 3, and keeps both numberings
 * in step when points are added or vertices deleted.
 */
#include "talvo/mesh/point_set.h"

namespace talvo {

template <index_t D>
PointSet<D>::PointSet() = default;
template <index_t D>
PointSet<D>::~PointSet() = default;

template <index_t D>
PointSetBuilder<D>::PointSetBuilder(PointSet<D>& point_set)
    : VertexSetBuilder(point_set),
      CoordinateReferenceSystemManagersBuilder<D>(point_set),
      point_set_(point_set) {}

template <index_t D>
PointSetBuilder<D>::~PointSetBuilder() = default;

template <index_t D>
index_t PointSetBuilder<D>::create_point(Point<D> point) {
  // The count before the addition is the index of the new vertex: the first point gets 0.
  const index_t vertex = point_set_.nb_vertices();
  this->append_point(std::move(point));
  create_vertices(1);
  return vertex;
}

template <index_t D>
void PointSetBuilder<D>::update_vertices_deletion(const std::vector<index_t>& old_to_new) {
  this->compact_points(old_to_new);
}

// The template members are defined here, so only the dimensions instantiated here can be linked
// from elsewhere.
template class PointSet<2>;
template class PointSet<3>;
template class PointSetBuilder<2>;
template class PointSetBuilder<3>;

}  // namespace talvo
