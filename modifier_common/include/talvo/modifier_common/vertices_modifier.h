// VerticesModifier: which vertex replaced an old vertex since the last clean.
//
// A modifier that merges, removes or re-inserts vertices records each change as "these old
// vertices now live on as this new vertex" (or as NO_ID: removed). `updated_vertex` follows the
// records from an old index to the vertex that currently stands for it, so an index taken before
// an edit can be used after it. Records are kept until `clean_vertices_modifier()`, which the
// owning modifier calls when the mesh is compacted (indices renumbered); every clean adds 1 to a
// wrapping 32-bit stamp, which callers compare to learn whether a clean happened in between.
//
// Rules of the record book:
// - The last record of a vertex wins: a vertex first removed (-> NO_ID) and then re-inserted as p
//   (-> p) resolves to p.
// - A vertex named as the new element of a record is alive again, so its own earlier record is
//   dropped. Records therefore never form a cycle, even when a vertex is replaced back and forth.
//
// It is a base of the solid and point-set modifiers; movable, not copyable. A moved-from book is
// empty: every vertex resolves to itself.
#pragma once

#include <memory>
#include <optional>

#include <absl/container/inlined_vector.h>

#include "talvo/basic/common.h"
#include "talvo/basic/mapping.h"
#include "talvo/modifier_common/export.h"

namespace talvo {

class TALVOCOMMON_MODIFIER_COMMON_EXPORT VerticesModifier {
 public:
  // Vertices that share one current vertex: usually just that vertex.
  using VertexList = absl::InlinedVector<index_t, 4>;

  VerticesModifier();
  VerticesModifier(VerticesModifier&& other) noexcept;
  VerticesModifier& operator=(VerticesModifier&& other) noexcept;
  VerticesModifier(const VerticesModifier&) = delete;
  VerticesModifier& operator=(const VerticesModifier&) = delete;
  virtual ~VerticesModifier();

  // The vertex that currently stands for `vertex`: itself when never replaced, the end of its
  // replacement chain otherwise, nothing when the chain ends in a removal.
  std::optional<index_t> updated_vertex(index_t vertex) const;

  // Every vertex whose `updated_vertex` is `vertex`, `vertex` first when it is current itself.
  // Costs the number of vertices found, not the size of the book; constraint sets use it to
  // match their stored (old) indices against a current vertex.
  VertexList vertices_updated_to(index_t vertex) const;

  // Records that every vertex of `mapping.old_elements` now lives on as `mapping.new_element`
  // (NO_ID: they were removed).
  void set_updated_vertex(const MultiMapping<index_t>& mapping);

  // Forgets every record and adds 1 to the stamp.
  void clean_vertices_modifier();
  index_t vertices_clean_stamp() const;

 private:
  class Records;
  std::unique_ptr<Records> records_;
  index_t clean_stamp_{0};
};

}  // namespace talvo
