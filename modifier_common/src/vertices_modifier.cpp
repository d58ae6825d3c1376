#include "talvo/modifier_common/vertices_modifier.h"

#include <algorithm>
#include <utility>

#include <absl/container/flat_hash_map.h>

namespace talvo {

class VerticesModifier::Records {
 public:
  std::optional<index_t> resolve(index_t vertex) const {
    index_t current = vertex;
    // Records never form a cycle (see set()); the bound only keeps a broken book from hanging.
    for (std::size_t step = 0; step <= next_.size(); ++step) {
      const auto found = next_.find(current);
      if (found == next_.end()) {
        return current;
      }
      if (found->second == NO_ID) {
        return std::nullopt;
      }
      current = found->second;
    }
    return std::nullopt;
  }

  VertexList sources_of(index_t vertex) const {
    VertexList found;
    if (vertex == NO_ID || next_.contains(vertex)) {
      return found;
    }
    found.push_back(vertex);
    // Breadth-first over the recorded predecessors. A predecessor whose own record was
    // overwritten later points elsewhere now and is skipped; since each vertex has one record,
    // nobody is reached twice.
    for (std::size_t next = 0; next < found.size(); ++next) {
      const auto previous = previous_.find(found[next]);
      if (previous == previous_.end()) {
        continue;
      }
      for (const index_t candidate : previous->second) {
        const auto record = next_.find(candidate);
        if (record != next_.end() && record->second == found[next]) {
          found.push_back(candidate);
        }
      }
    }
    return found;
  }

  void set(const MultiMapping<index_t>& mapping) {
    const index_t new_vertex = mapping.new_element;
    if (new_vertex != NO_ID) {
      // The new vertex is alive: an older record saying it was replaced is out of date, and
      // keeping it could close a cycle.
      next_.erase(new_vertex);
    }
    for (const index_t old_vertex : mapping.old_elements) {
      if (old_vertex == NO_ID) {
        continue;
      }
      if (old_vertex == new_vertex) {
        continue;
      }
      next_[old_vertex] = new_vertex;
      if (new_vertex == NO_ID) {
        continue;
      }
      auto& previous = previous_[new_vertex];
      if (std::find(previous.begin(), previous.end(), old_vertex) == previous.end()) {
        previous.push_back(old_vertex);
      }
    }
  }

 private:
  // old vertex -> the vertex (or NO_ID) its last record names
  absl::flat_hash_map<index_t, index_t> next_;
  // new vertex -> every old vertex ever recorded into it; entries go stale when an old vertex
  // is recorded again, which `sources_of` checks against `next_`
  absl::flat_hash_map<index_t, absl::InlinedVector<index_t, 2>> previous_;
};

VerticesModifier::VerticesModifier() = default;
VerticesModifier::VerticesModifier(VerticesModifier&& other) noexcept
    : records_(std::move(other.records_)), clean_stamp_(other.clean_stamp_) {}
VerticesModifier& VerticesModifier::operator=(VerticesModifier&& other) noexcept {
  records_ = std::move(other.records_);
  clean_stamp_ = other.clean_stamp_;
  return *this;
}
VerticesModifier::~VerticesModifier() = default;

std::optional<index_t> VerticesModifier::updated_vertex(index_t vertex) const {
  if (!records_) {
    return vertex;
  }
  return records_->resolve(vertex);
}

VerticesModifier::VertexList VerticesModifier::vertices_updated_to(index_t vertex) const {
  if (!records_) {
    return vertex == NO_ID ? VertexList{} : VertexList{vertex};
  }
  return records_->sources_of(vertex);
}

void VerticesModifier::set_updated_vertex(const MultiMapping<index_t>& mapping) {
  if (!records_) {
    records_ = std::make_unique<Records>();
  }
  records_->set(mapping);
}

void VerticesModifier::clean_vertices_modifier() {
  records_.reset();
  ++clean_stamp_;
}

index_t VerticesModifier::vertices_clean_stamp() const { return clean_stamp_; }

}  // namespace talvo
