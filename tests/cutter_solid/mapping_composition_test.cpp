// Composition of replacement lists: sources followed back to the elements that existed before,
// whatever the order of the entries, with merged duplicates, NO_ID, self-naming entries and long
// chains; and a randomised comparison with a plain recursive reference.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <vector>

#include <absl/strings/str_cat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "mapping_composition.h"

namespace talvo {
namespace {

using ::testing::ElementsAre;
using Multi = MultiMapping<index_t>;

std::vector<absl::InlinedVector<index_t, 1>> sources_of(const std::vector<Multi>& mappings) {
  std::vector<absl::InlinedVector<index_t, 1>> sources;
  for (const Multi& m : mappings) {
    sources.push_back(m.old_elements);
  }
  return sources;
}

TEST(MappingComposition, ChainsAreFollowedBackInAnyEntryOrder) {
  // 5 replaced 2, 7 replaced 5, 9 merged 7 and the old 3; listed newest first.
  std::vector<Multi> mappings{{9, {7, 3}}, {7, {5}}, {5, {2}}};
  internal::compose_mappings(mappings);
  EXPECT_THAT(sources_of(mappings), ElementsAre(ElementsAre(2, 3), ElementsAre(2), ElementsAre(2)));
  EXPECT_EQ(mappings[0].new_element, 9u);
}

TEST(MappingComposition, SpecialSources) {
  std::vector<Multi> mappings{
      {4, {NO_ID}},      // created from nothing
      {8, {4}},          // so its successor comes from nothing too
      {3, {3}},          // an element naming itself (a path edge along an existing edge)
      {6, {3, 12}},      // replaced it
      {10, {7, 2, 7}},   // sorted, no repeats
      {NO_ID, {NO_ID}},  // a refused split: untouched
      {5, {1}},          // two entries of one element: its successors get both sources
      {5, {2}},
      {11, {5, 5}}};
  internal::compose_mappings(mappings);
  EXPECT_THAT(sources_of(mappings),
              ElementsAre(ElementsAre(NO_ID), ElementsAre(NO_ID), ElementsAre(3), ElementsAre(3, 12),
                          ElementsAre(2, 7), ElementsAre(NO_ID), ElementsAre(1), ElementsAre(2),
                          ElementsAre(1, 2)));
}

TEST(MappingComposition, LongChainsAndLoops) {
  // 200000 successive replacements of element 0: no deep recursion, every entry reaches 0.
  const index_t n = 200000;
  std::vector<Multi> multi;
  std::vector<Mapping<index_t>> single;
  for (index_t i = n; i >= 1; --i) {
    multi.push_back({i, {i - 1}});
    single.push_back({i, i - 1});
  }
  internal::compose_mappings(multi);
  internal::compose_mappings(single);
  EXPECT_TRUE(std::all_of(multi.begin(), multi.end(), [](const Multi& m) {
    return m.old_elements.size() == 1 && m.old_elements[0] == 0;
  }));
  EXPECT_TRUE(std::all_of(single.begin(), single.end(),
                          [](const Mapping<index_t>& m) { return m.old_element == 0; }));

  // A chain that closes on itself stops where it meets the element being followed.
  std::vector<Mapping<index_t>> loop{{3, 3}, {4, 3}, {6, 5}, {5, NO_ID}, {8, 7}};
  internal::compose_mappings(loop);
  EXPECT_THAT(loop, ElementsAre(Mapping<index_t>{3, 3}, Mapping<index_t>{4, 3},
                                Mapping<index_t>{6, NO_ID}, Mapping<index_t>{5, NO_ID},
                                Mapping<index_t>{8, 7}));
}

// Random histories of replacements: element k (from 100 on) is created from a few older
// elements, earlier-created or existing before (below 100); entries are shuffled. The reference
// composes recursively through sets.
TEST(MappingComposition, RandomHistoriesMatchARecursiveReference) {
  for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(absl::StrCat("seed ", seed));
    std::mt19937 rng{seed};
    const index_t first_created = 100;
    const index_t nb_created = 400;
    std::vector<Multi> multi;
    std::vector<Mapping<index_t>> single;
    for (index_t k = first_created; k < first_created + nb_created; ++k) {
      Multi entry{k, {}};
      const int nb_sources = std::uniform_int_distribution<int>{1, 3}(rng);
      for (int s = 0; s < nb_sources; ++s) {
        const index_t source = std::uniform_int_distribution<index_t>{0, k - 1}(rng);
        entry.old_elements.push_back(source % 17 == 0 ? NO_ID : source);
      }
      single.push_back({k, entry.old_elements.front()});
      multi.push_back(entry);
    }
    std::shuffle(multi.begin(), multi.end(), rng);
    std::shuffle(single.begin(), single.end(), rng);

    std::map<index_t, std::vector<index_t>> raw;
    for (const Multi& m : multi) {
      raw[m.new_element].assign(m.old_elements.begin(), m.old_elements.end());
    }
    std::function<std::set<index_t>(index_t)> reference = [&](index_t element) {
      const auto it = raw.find(element);
      if (it == raw.end()) {
        return std::set<index_t>{element};
      }
      std::set<index_t> result;
      for (const index_t source : it->second) {
        const std::set<index_t> sub = reference(source);
        result.insert(sub.begin(), sub.end());
      }
      return result;
    };
    std::map<index_t, index_t> raw_single;
    for (const Mapping<index_t>& m : single) {
      raw_single[m.new_element] = m.old_element;
    }

    internal::compose_mappings(multi);
    internal::compose_mappings(single);
    for (const Multi& m : multi) {
      const std::set<index_t> expected = reference(m.new_element);
      EXPECT_THAT(m.old_elements, ::testing::ElementsAreArray(expected.begin(), expected.end()))
          << m.new_element;
    }
    for (const Mapping<index_t>& m : single) {
      index_t expected = raw_single.at(m.new_element);
      while (raw_single.count(expected) != 0) {
        expected = raw_single.at(expected);
      }
      EXPECT_EQ(m.old_element, expected) << m.new_element;
    }
  }
}

}  // namespace
}  // namespace talvo
