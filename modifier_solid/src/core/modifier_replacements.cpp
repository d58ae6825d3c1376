/*
 * Keeps, for tetrahedra and for facets, a record of which elements replaced which, plus a counter
 * that changes at each clean. Both modifier classes forward to their own book, which pairs a
 * replacement map with the counter and is allocated the first time it is needed. Updates and
 * lookups go to the map; a clean empties it and advances the counter. A caller that stored the
 * counter can compare it later to learn whether its indices predate a clean.
 */
#include "talvo/modifier_solid/modifier_replacements.h"

#include <memory>
#include <utility>

#include "talvo/modifier_common/replacement_map.h"

namespace talvo {
namespace {

// One replacement book: the shared chain resolution plus the clean stamp.
class ReplacementBook {
 public:
  const SmallSet<index_t, 10>& updated(index_t element) const { return chains_.updated(element); }
  void set_updated(const Mapping<index_t>& mapping) { chains_.set_updated(mapping); }
  void set_updated_all(index_t element, absl::Span<const index_t> replacements) {
    chains_.set_updated_all(element, replacements);
  }

  // Recorded chains name indices from before the clean, so they are dropped together with the
  // stamp change: a stamp of 3 becomes 4 and lookups start from an empty map.
  void clean() {
    chains_.clear();
    ++stamp_;  // unsigned: wraps
  }

  index_t stamp() const { return stamp_; }

 private:
  ReplacementMap chains_;
  index_t stamp_{0};
};

// The book, created on first use. A local template rather than the exported book() members:
// those are interposable, so every record would pay a call into them.
template <typename Book>
Book& created_book(std::unique_ptr<Book>& book) {
  // A moved-from modifier has a null pointer here too, so its next use starts a fresh book with
  // stamp 0.
  if (!book) {
    book = std::make_unique<Book>();
  }
  return *book;
}

}  // namespace

// Defined ahead of the special members below, because destroying or moving a unique_ptr to Book
// needs the complete type.
class TetrahedraModifier::Book : public ReplacementBook {};

TetrahedraModifier::TetrahedraModifier() = default;
TetrahedraModifier::TetrahedraModifier(TetrahedraModifier&& other) noexcept = default;
TetrahedraModifier& TetrahedraModifier::operator=(TetrahedraModifier&& other) noexcept = default;
TetrahedraModifier::~TetrahedraModifier() = default;

// Const queries come through here as well, so a first lookup or stamp read may allocate the book.
TetrahedraModifier::Book& TetrahedraModifier::book() const { return created_book(book_); }

const SmallSet<index_t, 10>& TetrahedraModifier::updated_tetrahedron(index_t tetrahedron) const {
  return book().updated(tetrahedron);
}

void TetrahedraModifier::set_updated_tetrahedron(const Mapping<index_t>& mapping) {
  created_book(book_).set_updated(mapping);
}

void TetrahedraModifier::set_updated_tetrahedra(index_t tetrahedron,
                                                absl::Span<const index_t> replacements) {
  created_book(book_).set_updated_all(tetrahedron, replacements);
}

void TetrahedraModifier::clean_tetrahedra_modifier() { book().clean(); }

index_t TetrahedraModifier::tetrahedra_clean_stamp() const { return book().stamp(); }

class FacetsModifier::Book : public ReplacementBook {};

FacetsModifier::FacetsModifier() = default;
FacetsModifier::FacetsModifier(FacetsModifier&& other) noexcept = default;
FacetsModifier& FacetsModifier::operator=(FacetsModifier&& other) noexcept = default;
FacetsModifier::~FacetsModifier() = default;

FacetsModifier::Book& FacetsModifier::book() const { return created_book(book_); }

const SmallSet<index_t, 10>& FacetsModifier::updated_facet(index_t facet) const {
  return book().updated(facet);
}

void FacetsModifier::set_updated_facet(const Mapping<index_t>& mapping) {
  created_book(book_).set_updated(mapping);
}

void FacetsModifier::clean_facets_modifier() { book().clean(); }

index_t FacetsModifier::facets_clean_stamp() const { return book().stamp(); }

}  // namespace talvo
