// Checks shared by the tests of the swaps along a path and along a patch: the solid stays
// consistent and keeps its volume, and the recorded mappings name what the swaps did.
#pragma once

#include <any>
#include <cmath>
#include <optional>
#include <vector>

#include <absl/container/flat_hash_set.h>
#include <gtest/gtest.h>

#include "modifier_solid/modifier_test_fixtures.h"
#include "talvo/cutter_solid/cutter_solid_exception.h"
#include "talvo/cutter_solid/swap_along_path.h"
#include "talvo/geometry/point.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"
#include "talvo/modifier_solid/validity.h"

namespace talvo::test {

// The vertex at exactly this point.
inline index_t vertex_at(const TetrahedralSolid<3>& solid, const Point<3>& point) {
  for (index_t v = 0; v < solid.nb_vertices(); ++v) {
    if (solid.point(v) == point) {
      return v;
    }
  }
  ADD_FAILURE() << "no vertex at " << point.string();
  return NO_ID;
}

// The first inner facet, in index order, whose 2-3 swap is valid.
inline PolyhedronFacet first_swappable_facet(const TetrahedralSolid<3>& solid) {
  for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
    for (local_index_t f = 0; f < 4; ++f) {
      if (!solid.is_polyhedron_facet_on_border({t, f}) && is_swap_facet_valid(solid, {t, f})) {
        return {t, f};
      }
    }
  }
  ADD_FAILURE() << "no swappable facet";
  return {};
}

// Runs `call`, which must throw TalvoCommonCutterSolidException of type 0 with `message`;
// returns the exception's data.
template <typename Call>
std::any expect_data_error(Call&& call, const char* message) {
  try {
    call();
    ADD_FAILURE() << "no exception";
  } catch (const TalvoCommonCutterSolidException& error) {
    EXPECT_STREQ(error.what(), message);
    EXPECT_EQ(error.type(), ExceptionType::data);
    return error.data();
  }
  return {};
}

// The checker over the active tetrahedra and their volume, which swaps never change.
inline void expect_consistent_with_volume(const TetrahedralSolidModifier& modifier,
                                          double volume) {
  expect_active_consistent(modifier);
  const double now = total_volume(modifier.solid(), [&modifier](index_t t) {
    return modifier.is_tetrahedron_active(t);
  });
  EXPECT_NEAR(now, volume, 1e-10 * std::fabs(volume));
}

// Every created tetrahedron is listed once, is active unless a later swap of the same call
// replaced it, and comes from inactive tetrahedra; every facet entry is a facet of a created
// tetrahedron, from nothing or from a facet of a replaced one; no edge entry.
template <typename Info>
void expect_mappings_name_the_swaps(const TetrahedralSolidModifier& modifier, const Info& info) {
  EXPECT_TRUE(info.edges.empty());
  absl::flat_hash_set<index_t> created;
  absl::flat_hash_set<index_t> replaced;
  for (const auto& [tetrahedron, sources] : info.tetrahedra) {
    EXPECT_TRUE(created.insert(tetrahedron).second) << tetrahedron;
    EXPECT_FALSE(sources.empty());
    for (const index_t source : sources) {
      EXPECT_FALSE(modifier.is_tetrahedron_active(source)) << source;
      replaced.insert(source);
    }
  }
  for (const index_t tetrahedron : created) {
    EXPECT_TRUE(modifier.is_tetrahedron_active(tetrahedron) || replaced.contains(tetrahedron));
  }
  for (const auto& [facet, sources] : info.facets) {
    EXPECT_TRUE(created.contains(facet.polyhedron_id)) << facet.polyhedron_id;
    ASSERT_EQ(sources.size(), 1u);
    const PolyhedronFacet& source = sources.front();
    if (source != PolyhedronFacet{NO_ID, NO_LID}) {
      EXPECT_TRUE(replaced.contains(source.polyhedron_id)) << source.polyhedron_id;
      const auto vertices = modifier.solid().polyhedron_facet_vertices(facet);
      EXPECT_EQ(modifier.solid().facet_in_polyhedron(source.polyhedron_id, vertices),
                std::optional<local_index_t>{source.facet_id});
    }
  }
}

// After a call: the solid is consistent with its volume kept, and the mappings name the swaps.
template <typename Info>
void expect_call_kept_solid(const TetrahedralSolidModifier& modifier, const Info& info,
                            double volume) {
  expect_mappings_name_the_swaps(modifier, info);
  expect_consistent_with_volume(modifier, volume);
}

// The solid is still consistent once the replaced tetrahedra are deleted.
inline void expect_consistent_after_clean(TetrahedralSolidModifier& modifier) {
  modifier.clean();
  expect_consistent(modifier.solid());
}

}  // namespace talvo::test
