/*
 * Carries earlier vertex mappings through a later collapse: with 4 -> 7 recorded, collapsing 7 and
 * 8 into 12 turns it into 4 -> 12.
 */
#include "talvo/modifier_common/vertex_mappings.h"

#include <algorithm>

#include "talvo/basic/common.h"

namespace talvo {

void update_vertex_mappings(std::vector<MultiMapping<index_t>>& mappings,
                            const MultiMapping<index_t>& collapse) {
  const auto& merged = collapse.old_elements;
  for (MultiMapping<index_t>& mapping : mappings) {
    // A mapping to a removed vertex stays so, whatever the collapse lists.
    if (mapping.new_element == NO_ID) {
      continue;
    }
    if (std::find(merged.begin(), merged.end(), mapping.new_element) != merged.end()) {
      mapping.new_element = collapse.new_element;
    }
  }
}

}  // namespace talvo
