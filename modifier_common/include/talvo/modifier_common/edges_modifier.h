// EdgesModifier: which edges replaced an old edge since the last clean.
//
// Edge splits and collapses record (new edge, old edge) pairs; an edge may get several
// replacements (a split edge lives on as two halves). `updated_edge` returns the current
// replacements, the leaves of the edge's replacement chains in depth-first order, with the
// lookup rules of `ReplacementMap`. `clean_edges_modifier()` forgets the records when the mesh is
// compacted and adds 1 to a wrapping 32-bit stamp.
//
// Base of the solid modifier; movable, not copyable. A moved-from book is empty.
#pragma once

#include <memory>

#include "talvo/basic/common.h"
#include "talvo/basic/mapping.h"
#include "talvo/basic/small_set.h"
#include "talvo/modifier_common/export.h"

namespace talvo {

class ReplacementMap;

class TALVOCOMMON_MODIFIER_COMMON_EXPORT EdgesModifier {
 public:
  EdgesModifier();
  EdgesModifier(EdgesModifier&& other) noexcept;
  EdgesModifier& operator=(EdgesModifier&& other) noexcept;
  EdgesModifier(const EdgesModifier&) = delete;
  EdgesModifier& operator=(const EdgesModifier&) = delete;
  virtual ~EdgesModifier();

  // The current replacements of `edge`; {edge} when it was never replaced. The reference stays
  // valid until the next clean, but later records and lookups may change what it holds, so copy
  // it before editing the mesh. Const, but it shortens the chains it walks.
  const SmallSet<index_t, 10>& updated_edge(index_t edge) const;
  // Records that `mapping.new_element` replaces `mapping.old_element`.
  void set_updated_edge(const Mapping<index_t>& mapping);
  // Forgets every record and adds 1 to the stamp.
  void clean_edges_modifier();
  index_t edges_clean_stamp() const;

 private:
  ReplacementMap& records() const;

  // Created on first use, so that a moved-from book stays usable.
  mutable std::unique_ptr<ReplacementMap> records_;
  index_t clean_stamp_{0};
};

}  // namespace talvo
