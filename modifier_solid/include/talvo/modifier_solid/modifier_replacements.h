// Replacement bookkeeping of tetrahedra and of facets between two cleans.
//
// `TetrahedraModifier` and `FacetsModifier` are the same record book over two element kinds:
// each remembers which new elements replaced an old one, so that a caller holding an old index
// can ask for its current replacements (the leaves of its replacement chains, in depth-first
// order). A lookup shortens every chain it walks, which is why the const lookup still writes.
// Each book also counts its cleans: emptying the book adds 1 to a wrapping 32-bit stamp.
//
// Both are move-only bases of `TetrahedralSolidModifier`. A moved-from book is empty (every
// element resolves to itself) and its stamp restarts at 0.
#pragma once

#include <memory>

#include <absl/types/span.h>

#include "talvo/basic/common.h"
#include "talvo/basic/mapping.h"
#include "talvo/basic/small_set.h"
#include "talvo/modifier_solid/export.h"

namespace talvo {

class TALVOCOMMON_MODIFIER_SOLID_EXPORT TetrahedraModifier {
 public:
  TetrahedraModifier();
  TetrahedraModifier(TetrahedraModifier&& other) noexcept;
  TetrahedraModifier& operator=(TetrahedraModifier&& other) noexcept;
  virtual ~TetrahedraModifier();

  // The current replacements of `tetrahedron`; an untouched index gives {tetrahedron}. The
  // reference points into the book: it stays valid until the next clean, but later records and
  // lookups may change what it holds, so copy it before editing the solid.
  const SmallSet<index_t, 10>& updated_tetrahedron(index_t tetrahedron) const;
  // Records that mapping.new_element replaces mapping.old_element.
  void set_updated_tetrahedron(const Mapping<index_t>& mapping);
  // Records that each of `replacements`, in order, replaces `tetrahedron`: the same book as
  // set_updated_tetrahedron({replacement, tetrahedron}) for each, with one lookup.
  void set_updated_tetrahedra(index_t tetrahedron, absl::Span<const index_t> replacements);
  // Forgets every record and adds 1 to the stamp.
  void clean_tetrahedra_modifier();
  index_t tetrahedra_clean_stamp() const;

 private:
  class Book;
  // Created on first use, so that a moved-from book stays usable.
  Book& book() const;
  mutable std::unique_ptr<Book> book_;
};

class TALVOCOMMON_MODIFIER_SOLID_EXPORT FacetsModifier {
 public:
  FacetsModifier();
  FacetsModifier(FacetsModifier&& other) noexcept;
  FacetsModifier& operator=(FacetsModifier&& other) noexcept;
  virtual ~FacetsModifier();

  // The current replacements of `facet`; an untouched index gives {facet}. The reference points
  // into the book: it stays valid until the next clean, but later records and lookups may
  // change what it holds, so copy it before editing the solid.
  const SmallSet<index_t, 10>& updated_facet(index_t facet) const;
  // Records that mapping.new_element replaces mapping.old_element.
  void set_updated_facet(const Mapping<index_t>& mapping);
  // Forgets every record and adds 1 to the stamp.
  void clean_facets_modifier();
  index_t facets_clean_stamp() const;

 private:
  class Book;
  // Created on first use, so that a moved-from book stays usable.
  Book& book() const;
  mutable std::unique_ptr<Book> book_;
};

}  // namespace talvo
