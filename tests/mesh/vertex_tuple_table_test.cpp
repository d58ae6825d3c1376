#include "talvo/mesh/vertex_tuple_table.h"

#include <absl/container/flat_hash_map.h>
#include <absl/strings/str_cat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

namespace talvo {
namespace {

template <std::size_t N>
using Key = std::array<index_t, N>;

// Keys drawn so that repeats and clusters come in every shape: `nb_vertices` bounds the
// vertices, and with `star` every other key starts from vertex 0 (a vertex of very high degree,
// whose keys share their first element).
template <std::size_t N>
Key<N> random_key(std::mt19937& rng, index_t nb_vertices, bool star) {
  std::uniform_int_distribution<index_t> vertex{0, nb_vertices - 1};
  Key<N> key;
  for (index_t& v : key) {
    v = vertex(rng);
  }
  std::sort(key.begin(), key.end());
  if (star && rng() % 2 == 0) {
    key[0] = 0;
  }
  return key;
}

// The table against a plain hash map through a seeded sequence of insertions, compactions
// (dropping a random third and renumbering the rest in order) and refills from the list.
template <std::size_t N>
void check_against_map(index_t nb_vertices, bool star, int nb_rounds, unsigned seed) {
  std::mt19937 rng{seed};
  detail::VertexTupleTable<N> table;
  std::vector<Key<N>> keys;  // keys[id]
  absl::flat_hash_map<Key<N>, index_t> ids;
  const auto expect_same = [&]() {
    ASSERT_EQ(table.size(), keys.size());
    for (index_t id = 0; id < keys.size(); ++id) {
      ASSERT_EQ(table.find(keys[id]), id);
    }
    for (int i = 0; i < 200; ++i) {
      const Key<N> key = random_key<N>(rng, nb_vertices, star);
      const auto found = ids.find(key);
      ASSERT_EQ(table.find(key), found == ids.end() ? NO_ID : found->second);
    }
  };
  for (int round = 0; round < nb_rounds; ++round) {
    SCOPED_TRACE(absl::StrCat("round ", round));
    for (int i = 0; i < 300; ++i) {
      const Key<N> key = random_key<N>(rng, nb_vertices, star);
      const auto [id, inserted] = table.find_or_insert(key, static_cast<index_t>(keys.size()));
      const auto [reference, new_key] = ids.try_emplace(key, static_cast<index_t>(keys.size()));
      ASSERT_EQ(inserted, new_key);
      ASSERT_EQ(id, reference->second);
      if (new_key) {
        keys.push_back(key);
      }
    }
    expect_same();
    if (round % 3 == 1) {
      std::vector<index_t> old_to_new(keys.size(), NO_ID);
      std::vector<Key<N>> kept;
      for (index_t id = 0; id < keys.size(); ++id) {
        if (rng() % 3 != 0) {
          old_to_new[id] = static_cast<index_t>(kept.size());
          kept.push_back(keys[id]);
        }
      }
      table.compact(old_to_new);
      keys = kept;
    } else if (round % 3 == 2) {
      table.assign(keys.size(), [&keys](std::size_t id) { return keys[id]; });
    }
    ids.clear();
    for (index_t id = 0; id < keys.size(); ++id) {
      ids[keys[id]] = id;
    }
    expect_same();
  }
}

struct TableCase {
  const char* name;
  index_t nb_vertices;
  bool star;
};

// Few vertices: most insertions find a key already stored; many vertices: most are new; star:
// half the keys start from one vertex.
const TableCase TABLE_CASES[] = {{"few_vertices", 12, false},
                                 {"many_vertices", 5000, false},
                                 {"star", 3000, true}};

class VertexTupleTableTest : public testing::TestWithParam<TableCase> {};

TEST_P(VertexTupleTableTest, AnswersAsAHashMapThroughInsertionsCompactionsAndRefills) {
  const TableCase& c = GetParam();
  for (const unsigned seed : {1u, 2u}) {
    SCOPED_TRACE(absl::StrCat("seed ", seed));
    check_against_map<2>(c.nb_vertices, c.star, 12, seed);
    check_against_map<3>(c.nb_vertices, c.star, 12, seed);
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, VertexTupleTableTest, testing::ValuesIn(TABLE_CASES),
                         [](const testing::TestParamInfo<TableCase>& info) {
                           return info.param.name;
                         });

// Once room is reserved, insertions up to it allocate nothing, also after a refill.
TEST(VertexTupleTableReserveTest, InsertionsUpToTheReservationAllocateNothing) {
  detail::VertexTupleTable<3> table;
  std::vector<Key<3>> keys;
  for (index_t v = 0; v < 100; ++v) {
    keys.push_back({v, v + 1, v + 2});
  }
  table.assign(keys.size(), [&keys](std::size_t i) { return keys[i]; });
  table.reserve(keys.size() + 2000);
  const std::size_t bytes = table.memory_bytes();
  std::mt19937 rng{7};
  index_t next = static_cast<index_t>(keys.size());
  while (next < keys.size() + 2000) {
    const index_t smallest = rng() % 150;
    const index_t second = smallest + 1 + rng() % 40;
    const Key<3> key{smallest, second, second + 1 + static_cast<index_t>(rng() % 40)};
    if (table.find_or_insert(key, next).second) {
      ++next;
    }
  }
  EXPECT_EQ(table.memory_bytes(), bytes);
}

}  // namespace
}  // namespace talvo
