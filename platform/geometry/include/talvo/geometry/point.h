// Points and vectors of dimension 2 or 3, stored as plain doubles.
//
// `Point<D>` is a position, `Vector<D>` a displacement. Arithmetic is floating point; only the
// predicates of predicates.h are exact. `inexact_equal` is the platform's coincidence test: every
// coordinate differs by at most GLOBAL_EPSILON (an inclusive L-infinity box).
#pragma once

#include <array>
#include <cmath>
#include <string>
#include <utility>

#include <absl/strings/str_cat.h>

#include "talvo/basic/common.h"

namespace talvo {

template <index_t D>
class Point {
  // A Point holds just the array values_, and equality, ordering and hashing all go through it.
  // Point and Vector are separate types: subtracting two points yields another Point, so a
  // displacement between two positions is built with the two-point constructor of Vector.
  static_assert(D == 2 || D == 3, "points are of dimension 2 or 3");

 public:
  static constexpr index_t dimension = D;

  Point() = default;  // the origin
  explicit Point(const std::array<double, D>& values) : values_(values) {}

  // The index is not checked here and must be below D; the same holds for set_value and for the
  // accessors of Vector.
  double value(local_index_t i) const { return values_[i]; }
  void set_value(local_index_t i, double v) { values_[i] = v; }
  const std::array<double, D>& values() const { return values_; }

  // Adding positions is meant for weighted sums: (0, 0) + (2, 4), then divided by 2, gives the
  // midpoint (1, 2).
  Point operator+(const Point& other) const {
    Point result{*this};
    for (local_index_t i = 0; i < D; ++i) result.values_[i] += other.values_[i];
    return result;
  }
  Point operator-(const Point& other) const {
    Point result{*this};
    for (local_index_t i = 0; i < D; ++i) result.values_[i] -= other.values_[i];
    return result;
  }
  Point operator*(double factor) const {
    Point result{*this};
    for (local_index_t i = 0; i < D; ++i) result.values_[i] *= factor;
    return result;
  }
  Point operator/(double divisor) const {
    Point result{*this};
    for (local_index_t i = 0; i < D; ++i) result.values_[i] /= divisor;
    return result;
  }
  // The compound operators compute the whole result before assigning it, so p += p doubles p even
  // though both operands are the same object.
  Point& operator+=(const Point& other) { return *this = *this + other; }
  Point& operator-=(const Point& other) { return *this = *this - other; }
  Point& operator*=(double factor) { return *this = *this * factor; }
  Point& operator/=(double divisor) { return *this = *this / divisor; }

  // Exact coordinate equality.
  bool operator==(const Point& other) const { return values_ == other.values_; }
  bool operator!=(const Point& other) const { return !(*this == other); }
  // Lexicographic order on the coordinates.
  bool operator<(const Point& other) const { return values_ < other.values_; }

  // True when every coordinate differs by at most GLOBAL_EPSILON (symmetric, inclusive).
  bool inexact_equal(const Point& other) const {
    // Each axis is tested alone, so two equal 3D points may be up to sqrt(3) * GLOBAL_EPSILON
    // apart. The relation is not transitive: on one axis 0 matches 0.8 epsilon and 0.8 matches
    // 1.6, but 0 does not match 1.6.
    for (local_index_t i = 0; i < D; ++i) {
      if (std::fabs(values_[i] - other.values_[i]) > GLOBAL_EPSILON) return false;
    }
    return true;
  }

  // The coordinates joined by single spaces, each formatted by absl::StrCat ("1 0.5 2").
  std::string string() const {
    std::string result = absl::StrCat(values_[0]);
    for (local_index_t i = 1; i < D; ++i) absl::StrAppend(&result, " ", values_[i]);
    return result;
  }

  template <typename H>
  friend H AbslHashValue(H h, const Point& p) {
    // Hashing follows the exact operator==. Points that are only inexact_equal usually hash
    // differently, so a hash container cannot find a point by tolerance.
    return H::combine(std::move(h), p.values_);
  }

 private:
  // The empty braces zero the array; without them a default-constructed point would hold
  // indeterminate values instead of the origin.
  std::array<double, D> values_{};
};

template <index_t D>
Point<D> operator*(double factor, const Point<D>& p) {
  return p * factor;
}

// A displacement has the metric operations that Point lacks: length, dot and cross. The free
// operators at the end of the header move a Point by a Vector and return a Point.
template <index_t D>
class Vector {
  static_assert(D == 2 || D == 3, "vectors are of dimension 2 or 3");

 public:
  static constexpr index_t dimension = D;

  Vector() = default;  // the zero vector
  explicit Vector(const std::array<double, D>& values) : values_(values) {}
  // The displacement `to - from`.
  Vector(const Point<D>& from, const Point<D>& to) {
    // From (1, 1) to (4, 5) this gives (3, 4), whose length is 5. Swapping the arguments flips
    // every sign.
    for (local_index_t i = 0; i < D; ++i) values_[i] = to.value(i) - from.value(i);
  }

  double value(local_index_t i) const { return values_[i]; }
  void set_value(local_index_t i, double v) { values_[i] = v; }
  const std::array<double, D>& values() const { return values_; }

  // Comparing squared lengths saves the square root, but the squares overflow to infinity once a
  // coordinate passes about 1e154.
  double length2() const { return dot(*this); }
  double length() const { return std::sqrt(length2()); }
  // REQUIRES: a non-zero vector (a zero vector gives NaN coordinates).
  Vector normalize() const { return *this / length(); }

  double dot(const Vector& other) const {
    double result = 0;
    for (local_index_t i = 0; i < D; ++i) result += values_[i] * other.values_[i];
    return result;
  }
  // Only for D == 3.
  Vector cross(const Vector& other) const {
    // The condition depends on D, so it fires only when cross is instantiated; Vector<2> still
    // compiles as long as nobody calls it.
    static_assert(D == 3, "the cross product is defined in 3D only");
    // Right-handed: (1, 0, 0) x (0, 1, 0) is (0, 0, 1), and swapping the operands negates it. The
    // length is twice the area of the triangle spanned by the two vectors.
    return Vector{{{values_[1] * other.values_[2] - values_[2] * other.values_[1],
                    values_[2] * other.values_[0] - values_[0] * other.values_[2],
                    values_[0] * other.values_[1] - values_[1] * other.values_[0]}}};
  }

  Vector operator+(const Vector& other) const {
    Vector result{*this};
    for (local_index_t i = 0; i < D; ++i) result.values_[i] += other.values_[i];
    return result;
  }
  Vector operator-(const Vector& other) const {
    Vector result{*this};
    for (local_index_t i = 0; i < D; ++i) result.values_[i] -= other.values_[i];
    return result;
  }
  Vector operator-() const { return *this * -1.0; }
  Vector operator*(double factor) const {
    Vector result{*this};
    for (local_index_t i = 0; i < D; ++i) result.values_[i] *= factor;
    return result;
  }
  Vector operator/(double divisor) const {
    Vector result{*this};
    for (local_index_t i = 0; i < D; ++i) result.values_[i] /= divisor;
    return result;
  }
  Vector& operator+=(const Vector& other) { return *this = *this + other; }
  Vector& operator-=(const Vector& other) { return *this = *this - other; }
  Vector& operator*=(double factor) { return *this = *this * factor; }
  Vector& operator/=(double divisor) { return *this = *this / divisor; }

  bool operator==(const Vector& other) const { return values_ == other.values_; }
  bool operator!=(const Vector& other) const { return !(*this == other); }

  // The tolerance is absolute, as for points. Two very short vectors can therefore match while
  // pointing in opposite directions, so normalize first when comparing directions.
  bool inexact_equal(const Vector& other) const {
    for (local_index_t i = 0; i < D; ++i) {
      if (std::fabs(values_[i] - other.values_[i]) > GLOBAL_EPSILON) return false;
    }
    return true;
  }

  std::string string() const {
    std::string result = absl::StrCat(values_[0]);
    for (local_index_t i = 1; i < D; ++i) absl::StrAppend(&result, " ", values_[i]);
    return result;
  }

 private:
  std::array<double, D> values_{};
};

template <index_t D>
Vector<D> operator*(double factor, const Vector<D>& v) {
  return v * factor;
}

template <index_t D>
Point<D> operator+(const Point<D>& p, const Vector<D>& v) {
  Point<D> result{p};
  for (local_index_t i = 0; i < D; ++i) result.set_value(i, p.value(i) + v.value(i));
  return result;
}

template <index_t D>
Point<D> operator+(const Vector<D>& v, const Point<D>& p) {
  return p + v;
}

template <index_t D>
Point<D> operator-(const Point<D>& p, const Vector<D>& v) {
  Point<D> result{p};
  for (local_index_t i = 0; i < D; ++i) result.set_value(i, p.value(i) - v.value(i));
  return result;
}

}  // namespace talvo
