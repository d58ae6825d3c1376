// Insertion-ordered hash map and set: a flat hash map from key to position plus a vector of
// entries. Iteration follows insertion order; erase keeps the order of the others (linear in the
// number of entries after the erased one, as the callers erase rarely).
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

namespace talvo {

template <typename Key, typename Value>
class OrderedHashMap {
 public:
  using value_type = std::pair<Key, Value>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  // Inserts (key, value) unless the key exists; returns the entry and whether it was inserted.
  std::pair<iterator, bool> emplace(const Key& key, Value value) {
    const auto found = positions_.find(key);
    if (found != positions_.end()) {
      return {entries_.begin() + found->second, false};
    }
    positions_.emplace(key, entries_.size());
    entries_.emplace_back(key, std::move(value));
    return {entries_.end() - 1, true};
  }
  Value& operator[](const Key& key) { return emplace(key, Value{}).first->second; }

  iterator find(const Key& key) {
    const auto found = positions_.find(key);
    return found == positions_.end() ? entries_.end() : entries_.begin() + found->second;
  }
  const_iterator find(const Key& key) const {
    const auto found = positions_.find(key);
    return found == positions_.end() ? entries_.end() : entries_.begin() + found->second;
  }
  bool contains(const Key& key) const { return positions_.contains(key); }

  bool erase(const Key& key) {
    const auto found = positions_.find(key);
    if (found == positions_.end()) {
      return false;
    }
    const std::size_t position = found->second;
    positions_.erase(found);
    entries_.erase(entries_.begin() + position);
    for (std::size_t i = position; i < entries_.size(); ++i) {
      positions_[entries_[i].first] = i;
    }
    return true;
  }
  void clear() {
    positions_.clear();
    entries_.clear();
  }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }

 private:
  absl::flat_hash_map<Key, std::size_t> positions_;
  std::vector<value_type> entries_;
};

template <typename Key>
class OrderedHashSet {
 public:
  using const_iterator = typename std::vector<Key>::const_iterator;

  // Appends `key` unless present; returns whether it was appended.
  bool insert(const Key& key) {
    if (!positions_.emplace(key, keys_.size()).second) {
      return false;
    }
    keys_.push_back(key);
    return true;
  }
  bool contains(const Key& key) const { return positions_.contains(key); }
  bool erase(const Key& key) {
    const auto found = positions_.find(key);
    if (found == positions_.end()) {
      return false;
    }
    const std::size_t position = found->second;
    positions_.erase(found);
    keys_.erase(keys_.begin() + position);
    for (std::size_t i = position; i < keys_.size(); ++i) {
      positions_[keys_[i]] = i;
    }
    return true;
  }
  void clear() {
    positions_.clear();
    keys_.clear();
  }

  std::size_t size() const { return keys_.size(); }
  bool empty() const { return keys_.empty(); }
  const_iterator begin() const { return keys_.begin(); }
  const_iterator end() const { return keys_.end(); }
  const Key& operator[](std::size_t i) const { return keys_[i]; }

 private:
  absl::flat_hash_map<Key, std::size_t> positions_;
  std::vector<Key> keys_;
};

}  // namespace talvo
