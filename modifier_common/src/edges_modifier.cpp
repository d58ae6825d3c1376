/*
 * Forwards edge records and lookups to a ReplacementMap built on first use, and counts cleans
 * beside it in a stamp that moves copy along.
 */
#include "talvo/modifier_common/edges_modifier.h"

#include <utility>

#include "talvo/modifier_common/replacement_map.h"

namespace talvo {

EdgesModifier::EdgesModifier() = default;
EdgesModifier::EdgesModifier(EdgesModifier&& other) noexcept
    : records_(std::move(other.records_)), clean_stamp_(other.clean_stamp_) {}
EdgesModifier& EdgesModifier::operator=(EdgesModifier&& other) noexcept {
  records_ = std::move(other.records_);
  clean_stamp_ = other.clean_stamp_;
  return *this;
}
// Defaulted here, where ReplacementMap is complete, because destroying the unique_ptr needs the
// full type.
EdgesModifier::~EdgesModifier() = default;

ReplacementMap& EdgesModifier::records() const {
  if (!records_) {
    records_ = std::make_unique<ReplacementMap>();
  }
  return *records_;
}

const SmallSet<index_t, 10>& EdgesModifier::updated_edge(index_t edge) const {
  return records().updated(edge);
}

void EdgesModifier::set_updated_edge(const Mapping<index_t>& mapping) {
  records().set_updated(mapping);
}

void EdgesModifier::clean_edges_modifier() {
  // With no map yet there is nothing to forget, but the stamp still rises.
  if (records_) {
    records_->clear();
  }
  ++clean_stamp_;
}

index_t EdgesModifier::edges_clean_stamp() const { return clean_stamp_; }

}  // namespace talvo
