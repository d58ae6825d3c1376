// update_vertex_mappings: keeps a list of vertex records current across a collapse.
//
// A caller that accumulates (vertex, sources) records while it edits a mesh calls this after
// each collapse: every record whose vertex was merged by the collapse now names the collapse's
// new vertex. The source lists are left as they are (they name the vertices before the edit;
// composing them is the caller's business), and records whose vertex is NO_ID are untouched.
// A record may end up naming the same vertex as another one; callers detect such loops.
#pragma once

#include <vector>

#include "talvo/basic/common.h"
#include "talvo/basic/mapping.h"
#include "talvo/modifier_common/export.h"

namespace talvo {

TALVOCOMMON_MODIFIER_COMMON_EXPORT void update_vertex_mappings(
    std::vector<MultiMapping<index_t>>& mappings, const MultiMapping<index_t>& collapse);

}  // namespace talvo
