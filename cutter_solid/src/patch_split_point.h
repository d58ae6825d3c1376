// Where the prepare stage of a patch cut splits a crossing edge, decided from the intersection
// of the edge with the macro triangle. Kept apart from the stage so that every branch, including
// those the platform's intersection never takes, can be exercised on its own.
#pragma once

#include <absl/strings/str_cat.h>

#include "talvo/basic/common.h"
#include "talvo/cutter_solid/cutter_solid_exception.h"
#include "talvo/geometry/basic_objects.h"
#include "talvo/geometry/distances.h"
#include "talvo/geometry/intersections.h"
#include "talvo/geometry/point.h"
#include "talvo/geometry/position.h"

namespace talvo::internal {

struct PatchSplitPoint {
  enum class Kind {
    split,            // split the edge at `point`
    skip,             // nothing to split (the edge lies in the patch, or misses it)
    incorrect,        // the intersection could not be computed: the cut stops
    parallel_outside  // the edge lies in the plane but off the patch: the cut stops
  };
  Kind kind{Kind::skip};
  Point<3> point;
};

// Fails (type internal, data: the point) when the computed point is off the edge or off the
// macro triangle.
inline void check_split_point(const Point<3>& point, const Segment<3>& edge,
                              const Triangle<3>& macro, const char* message_start) {
  if (point_segment_distance(point, edge) > GLOBAL_EPSILON ||
      point_triangle_distance(point, macro) > GLOBAL_EPSILON) {
    throw TalvoCommonCutterSolidException{point, ExceptionType::internal,
                                          absl::StrCat(message_start, point.string(), ")")};
  }
}

// The middle of the closest points of `edge` to the two sides of the macro triangle nearest to
// it: where an edge parallel to the plane but off it is closest to the patch border.
inline Point<3> closest_to_nearest_sides(const Segment<3>& edge, const Triangle<3>& macro) {
  const Segment<3> sides[3] = {{macro.vertex(0), macro.vertex(1)},
                               {macro.vertex(1), macro.vertex(2)},
                               {macro.vertex(2), macro.vertex(0)}};
  const auto [d0, p0, q0] = segment_segment_distance(edge, sides[0]);
  const auto [d1, p1, q1] = segment_segment_distance(edge, sides[1]);
  const auto [d2, p2, q2] = segment_segment_distance(edge, sides[2]);
  const Point<3> closest[3] = {p0, p1, p2};
  int first = 0;
  int second = 1;
  if (d1 <= d0) {
    if (!(d0 < d2)) {
      first = 1;
      second = 2;
    }
  } else if (!(d1 < d2)) {
    second = 2;
  }
  return (closest[first] + closest[second]) / 2.0;
}

// REQUIRES: `intersection` is segment_triangle_intersection(edge, macro) and `macro` has a
// normal.
inline PatchSplitPoint patch_split_point(const IntersectionResult<Point<3>>& intersection,
                                         const Segment<3>& edge, const Triangle<3>& macro) {
  using Kind = PatchSplitPoint::Kind;
  switch (intersection.type) {
    case INTERSECTION_TYPE::intersect: {
      const Point<3> point = intersection.result.value();
      check_split_point(point, edge, macro, "[CutAlongFacet::prepare] Incorrect computation of point (");
      return {Kind::split, point};
    }
    case INTERSECTION_TYPE::incorrect: {
      if (!intersection.result) {
        return {Kind::incorrect, {}};
      }
      const Point<3> point = *intersection.result;
      check_split_point(point, edge, macro, "[CutAlongFacet::prepare] Incorrect computation of point(");
      return {Kind::split, point};
    }
    case INTERSECTION_TYPE::parallel: {
      if (point_triangle_distance(edge.vertex(0), macro) > GLOBAL_EPSILON ||
          point_triangle_distance(edge.vertex(1), macro) > GLOBAL_EPSILON) {
        return {Kind::parallel_outside, {}};
      }
      return {Kind::skip, {}};
    }
    case INTERSECTION_TYPE::none:
      break;
  }
  const std::optional<Vector<3>> normal = macro.normal();
  if (!normal) {
    throw TalvoCommonCutterSolidException{macro.barycenter(), ExceptionType::data,
                                          "[CutAlongPatch::process_prepare] MacroTriangle has no normal"};
  }
  const IntersectionResult<Point<3>> in_plane =
      segment_plane_intersection(edge, Plane{*normal, macro.vertex(0)});
  if (in_plane.type == INTERSECTION_TYPE::intersect) {
    const Point<3> point = in_plane.result.value();
    if (point_triangle_distance(point, macro) > GLOBAL_EPSILON) {
      throw TalvoCommonCutterSolidException{
          macro.barycenter(), ExceptionType::data,
          "[CutAlongPatch::process_prepare] Segment-Plane intersection point is too far from "
          "MacroTriangle"};
    }
    return {Kind::split, point};
  }
  if (in_plane.type == INTERSECTION_TYPE::parallel &&
      point_triangle_distance(edge.vertex(0), macro) > GLOBAL_EPSILON &&
      point_triangle_distance(edge.vertex(1), macro) > GLOBAL_EPSILON) {
    return {Kind::split, closest_to_nearest_sides(edge, macro)};
  }
  return {Kind::skip, {}};
}

}  // namespace talvo::internal
