// Umbrella header of Kesmar_geometry: points and vectors, elements, positions, exact
// predicates, measures, distances, intersections and safe barycentric coordinates.
#pragma once

#include "talvo/geometry/barycentric.h"
#include "talvo/geometry/basic_objects.h"
#include "talvo/geometry/distances.h"
#include "talvo/geometry/intersections.h"
#include "talvo/geometry/measures.h"
#include "talvo/geometry/point.h"
#include "talvo/geometry/position.h"
#include "talvo/geometry/predicates.h"
