// Everything of the basic layer.
#pragma once

#include "talvo/basic/common.h"
#include "talvo/basic/exception.h"
#include "talvo/basic/library.h"
#include "talvo/basic/mapping.h"
#include "talvo/basic/ordered_hash_map.h"
#include "talvo/basic/polyhedron_elements.h"
#include "talvo/basic/small_set.h"
#include "talvo/basic/tetrahedron_conventions.h"
#include "talvo/basic/uuid.h"
#include "talvo/basic/vertex_cycle.h"
