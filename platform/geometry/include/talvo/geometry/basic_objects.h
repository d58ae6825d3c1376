// Geometric elements: planes, infinite lines, segments, triangles and tetrahedra.
//
// Each element is one template over the stored point type (detail::GenericSegment and so on),
// with two forms:
// - the reference form (`Segment<D>`, `Triangle<D>`, `Tetrahedron`) holds
//   std::reference_wrapper<const Point<D>> to points owned elsewhere, typically mesh points
//   (stable references, design rule X9). It is copyable and copy-assignable;
//   sizeof(Tetrahedron) == 32. Constructing it from temporary points does not compile, because
//   the references would dangle at once;
// - the owning form (`OwnerSegment<D>`, `OwnerTriangle<D>`, `OwnerTetrahedron`) holds copies.
// Every owning form converts implicitly to its reference form (a view of the owner's copies), so
// every function takes `const Triangle<3>&` and an `OwnerTriangle<3>` passes straight through.
// Hazard: such a view must not outlive its owner (`Triangle<3> t = make_owner_triangle();`
// dangles).
//
// `Plane` and `InfiniteLine` own their data. Normals, planes, lengths and barycenters are floating
// point; the exact predicates live in predicates.h.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <type_traits>

#include "talvo/basic/common.h"
#include "talvo/geometry/point.h"

namespace talvo {

// A plane through `origin` with a unit normal. Its equation is dot(normal, x) + plane_constant = 0.
class Plane {
 public:
  // REQUIRES: a non-zero normal; it is stored normalised.
  Plane(const Vector<3>& normal, const Point<3>& origin)
      : normal_(normal.normalize()), origin_(origin) {}

  const Vector<3>& normal() const { return normal_; }
  const Point<3>& origin() const { return origin_; }
  // -dot(normal, origin).
  double plane_constant() const {
    double constant = 0;
    for (local_index_t i = 0; i < 3; ++i) constant -= normal_.value(i) * origin_.value(i);
    return constant;
  }

 private:
  Vector<3> normal_;
  Point<3> origin_;
};

namespace detail {

template <index_t D, std::size_t N>
using PointReferences = std::array<std::reference_wrapper<const Point<D>>, N>;

// True when any of the forwarded argument types is an rvalue: used to delete the reference
// forms' constructors from temporaries.
template <typename... Args>
inline constexpr bool any_rvalue_v = (... || !std::is_lvalue_reference_v<Args>);

template <typename PointType, index_t D, std::size_t N>
class GenericElement {
 public:
  static constexpr index_t dimension = D;
  static constexpr std::size_t nb_vertices = N;

  const Point<D>& vertex(local_index_t i) const { return vertices_[i]; }
  // The vertices in order; for the owning form the wrappers refer to its own copies.
  PointReferences<D, N> vertices() const {
    return vertices_references(std::make_index_sequence<N>{});
  }
  void set_point(local_index_t i, const Point<D>& point) { vertices_[i] = point; }

  // The average of the vertices.
  Point<D> barycenter() const {
    Point<D> sum;
    for (local_index_t i = 0; i < N; ++i) sum += vertex(i);
    return sum / static_cast<double>(N);
  }

 protected:
  template <typename... P>
  explicit GenericElement(const P&... points) : vertices_{{PointType{points}...}} {}

 private:
  template <std::size_t... I>
  PointReferences<D, N> vertices_references(std::index_sequence<I...>) const {
    return {{std::cref(vertex(static_cast<local_index_t>(I)))...}};
  }

  std::array<PointType, N> vertices_;
};

template <typename PointType, index_t D>
class GenericSegment : public GenericElement<PointType, D, 2> {
 public:
  GenericSegment(const Point<D>& p0, const Point<D>& p1)
      : GenericElement<PointType, D, 2>(p0, p1) {}

  // vertex(1) - vertex(0).
  Vector<D> direction() const { return Vector<D>{this->vertex(0), this->vertex(1)}; }
  double length() const { return direction().length(); }
};

template <typename PointType, index_t D>
class GenericTriangle : public GenericElement<PointType, D, 3> {
 public:
  GenericTriangle(const Point<D>& p0, const Point<D>& p1, const Point<D>& p2)
      : GenericElement<PointType, D, 3>(p0, p1, p2) {}

  // Only for D == 3: the normalised (v1 - v0) x (v2 - v0), so it follows the vertex order;
  // empty when the norm of that cross product is at most 1e-12 (a degenerate triangle).
  std::optional<Vector<3>> normal() const {
    static_assert(D == 3, "a triangle has a normal in 3D only");
    const Vector<3> cross = Vector<3>{this->vertex(0), this->vertex(1)}.cross(
        Vector<3>{this->vertex(0), this->vertex(2)});
    const double length = cross.length();
    if (!(length > 1e-12)) return std::nullopt;
    return cross / length;
  }
  // Only for D == 3: Plane(normal(), vertex(0)); empty when the triangle is degenerate.
  std::optional<Plane> plane() const {
    const std::optional<Vector<3>> n = normal();
    if (!n) return std::nullopt;
    return Plane{*n, this->vertex(0)};
  }
};

template <typename PointType>
class GenericTetrahedron : public GenericElement<PointType, 3, 4> {
 public:
  GenericTetrahedron(const Point<3>& p0, const Point<3>& p1, const Point<3>& p2,
                     const Point<3>& p3)
      : GenericElement<PointType, 3, 4>(p0, p1, p2, p3) {}
};

}  // namespace detail

template <index_t D>
class OwnerSegment;
template <index_t D>
class OwnerTriangle;
class OwnerTetrahedron;

// A segment referring to two points owned elsewhere.
template <index_t D>
class Segment : public detail::GenericSegment<std::reference_wrapper<const Point<D>>, D> {
  using Base = detail::GenericSegment<std::reference_wrapper<const Point<D>>, D>;

 public:
  Segment(const Point<D>& p0, const Point<D>& p1) : Base(p0, p1) {}
  template <typename P0, typename P1,
            std::enable_if_t<detail::any_rvalue_v<P0, P1>, int> = 0>
  Segment(P0&&, P1&&) = delete;  // would refer to temporaries
  // A view of the owner's points.
  Segment(const OwnerSegment<D>& owner) : Base(owner.vertex(0), owner.vertex(1)) {}  // NOLINT

  void set_point(local_index_t i, const Point<D>& point) { Base::set_point(i, point); }
  void set_point(local_index_t, Point<D>&&) = delete;
};

// A segment holding copies of its two points.
template <index_t D>
class OwnerSegment : public detail::GenericSegment<Point<D>, D> {
  using Base = detail::GenericSegment<Point<D>, D>;

 public:
  OwnerSegment(const Point<D>& p0, const Point<D>& p1) : Base(p0, p1) {}
  explicit OwnerSegment(const Segment<D>& segment) : Base(segment.vertex(0), segment.vertex(1)) {}
};

// A triangle referring to three points owned elsewhere.
template <index_t D>
class Triangle : public detail::GenericTriangle<std::reference_wrapper<const Point<D>>, D> {
  using Base = detail::GenericTriangle<std::reference_wrapper<const Point<D>>, D>;

 public:
  Triangle(const Point<D>& p0, const Point<D>& p1, const Point<D>& p2) : Base(p0, p1, p2) {}
  template <typename P0, typename P1, typename P2,
            std::enable_if_t<detail::any_rvalue_v<P0, P1, P2>, int> = 0>
  Triangle(P0&&, P1&&, P2&&) = delete;  // would refer to temporaries
  // A view of the owner's points.
  Triangle(const OwnerTriangle<D>& owner)  // NOLINT
      : Base(owner.vertex(0), owner.vertex(1), owner.vertex(2)) {}

  void set_point(local_index_t i, const Point<D>& point) { Base::set_point(i, point); }
  void set_point(local_index_t, Point<D>&&) = delete;
};

// A triangle holding copies of its three points.
template <index_t D>
class OwnerTriangle : public detail::GenericTriangle<Point<D>, D> {
  using Base = detail::GenericTriangle<Point<D>, D>;

 public:
  OwnerTriangle(const Point<D>& p0, const Point<D>& p1, const Point<D>& p2) : Base(p0, p1, p2) {}
  explicit OwnerTriangle(const Triangle<D>& triangle)
      : Base(triangle.vertex(0), triangle.vertex(1), triangle.vertex(2)) {}
};

// A tetrahedron referring to four points owned elsewhere: four reference wrappers, 32 bytes.
class Tetrahedron : public detail::GenericTetrahedron<std::reference_wrapper<const Point<3>>> {
  using Base = detail::GenericTetrahedron<std::reference_wrapper<const Point<3>>>;

 public:
  Tetrahedron(const Point<3>& p0, const Point<3>& p1, const Point<3>& p2, const Point<3>& p3)
      : Base(p0, p1, p2, p3) {}
  template <typename P0, typename P1, typename P2, typename P3,
            std::enable_if_t<detail::any_rvalue_v<P0, P1, P2, P3>, int> = 0>
  Tetrahedron(P0&&, P1&&, P2&&, P3&&) = delete;  // would refer to temporaries
  // A view of the owner's points.
  inline Tetrahedron(const OwnerTetrahedron& owner);  // NOLINT

  // Replaces corner `i` by a reference to `point`.
  void set_point(local_index_t i, const Point<3>& point) { Base::set_point(i, point); }
  void set_point(local_index_t, Point<3>&&) = delete;
};

// A tetrahedron holding copies of its four points.
class OwnerTetrahedron : public detail::GenericTetrahedron<Point<3>> {
  using Base = detail::GenericTetrahedron<Point<3>>;

 public:
  OwnerTetrahedron(const Point<3>& p0, const Point<3>& p1, const Point<3>& p2,
                   const Point<3>& p3)
      : Base(p0, p1, p2, p3) {}
  explicit OwnerTetrahedron(const Tetrahedron& tetrahedron)
      : Base(tetrahedron.vertex(0), tetrahedron.vertex(1), tetrahedron.vertex(2),
             tetrahedron.vertex(3)) {}
};

inline Tetrahedron::Tetrahedron(const OwnerTetrahedron& owner)
    : Base(owner.vertex(0), owner.vertex(1), owner.vertex(2), owner.vertex(3)) {}

static_assert(sizeof(Tetrahedron) == 32, "four reference wrappers and nothing else");
static_assert(std::is_copy_assignable_v<Tetrahedron>);
static_assert(std::is_copy_assignable_v<Triangle<3>>);
static_assert(std::is_copy_assignable_v<Segment<3>>);

// A line through `origin` with a unit direction.
template <index_t D>
class InfiniteLine {
 public:
  // REQUIRES: a non-zero direction; it is stored normalised.
  InfiniteLine(const Vector<D>& direction, const Point<D>& origin)
      : origin_(origin), direction_(direction.normalize()) {}
  // The line through the segment, from vertex 0 towards vertex 1.
  // REQUIRES: a segment of non-zero length.
  explicit InfiniteLine(const Segment<D>& segment)
      : InfiniteLine(segment.direction(), segment.vertex(0)) {}

  const Point<D>& origin() const { return origin_; }
  const Vector<D>& direction() const { return direction_; }

 private:
  Point<D> origin_;
  Vector<D> direction_;
};

}  // namespace talvo
