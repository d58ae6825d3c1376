// Everything the modifier-common library offers: the replacement books that modifiers derive
// from, the constraint sets, the mesh-and-modifier pairing, the vertex-record update after a
// collapse and the opt-in diagnostic output.
#pragma once

#include "talvo/modifier_common/constraint_modifier.h"
#include "talvo/modifier_common/edges_modifier.h"
#include "talvo/modifier_common/forbidden_elements.h"
#include "talvo/modifier_common/immuable_elements.h"
#include "talvo/modifier_common/modifiable_object.h"
#include "talvo/modifier_common/modifier_common_library.h"
#include "talvo/modifier_common/replacement_map.h"
#include "talvo/modifier_common/save_tetrahedra.h"
#include "talvo/modifier_common/talvo_common_exception.h"
#include "talvo/modifier_common/vertex_mappings.h"
#include "talvo/modifier_common/vertices_modifier.h"
