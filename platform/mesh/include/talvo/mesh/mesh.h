// Everything of the mesh layer.
#pragma once

#include "talvo/mesh/attribute.h"
#include "talvo/mesh/attribute_manager.h"
#include "talvo/mesh/consistency_check.h"
#include "talvo/mesh/coordinate_reference_system.h"
#include "talvo/mesh/mesh_io.h"
#include "talvo/mesh/mesh_types.h"
#include "talvo/mesh/point_set.h"
#include "talvo/mesh/solid_edges.h"
#include "talvo/mesh/solid_facets.h"
#include "talvo/mesh/solid_mesh.h"
#include "talvo/mesh/solid_mesh_builder.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/mesh/tetrahedral_solid_builder.h"
#include "talvo/mesh/vertex_set.h"
