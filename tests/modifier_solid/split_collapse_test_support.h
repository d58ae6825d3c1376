// Helpers of the split-collapse tests: a derived modifier that records the inner operations the
// compound ones call, and the comparison of what an operation created with its prediction.
#pragma once

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "modifier_test_fixtures.h"
#include "talvo/modifier_solid/tetrahedra_after_records.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"
#include "tetrahedra_after_test_support.h"

namespace talvo::test {

// Records every split and collapse it performs, and what each returned.
class RecordingModifier : public TetrahedralSolidModifier {
 public:
  using TetrahedralSolidModifier::collapse_edge;
  using TetrahedralSolidModifier::split_edge;
  using TetrahedralSolidModifier::split_facet;
  using TetrahedralSolidModifier::TetrahedralSolidModifier;

  SplitEdgeInfo split_edge(const PolyhedronFacetEdge& edge, const Point<3>& point) override {
    edge_splits.push_back(TetrahedralSolidModifier::split_edge(edge, point));
    return edge_splits.back();
  }
  SplitFacetInfo split_facet(const PolyhedronFacet& facet, const Point<3>& point) override {
    facet_splits.push_back(TetrahedralSolidModifier::split_facet(facet, point));
    return facet_splits.back();
  }
  CollapseEdgeInfo collapse_edge(const PolyhedronFacetEdge& edge, const Point<3>& point) override {
    collapses.push_back(TetrahedralSolidModifier::collapse_edge(edge, point));
    return collapses.back();
  }

  std::vector<SplitEdgeInfo> edge_splits;
  std::vector<SplitFacetInfo> facet_splits;
  std::vector<CollapseEdgeInfo> collapses;
};

// The corner coordinates of every tetrahedron and which ones are active, before an operation.
struct GeometryBefore {
  explicit GeometryBefore(const TetrahedralSolidModifier& modifier) {
    const TetrahedralSolid<3>& solid = modifier.solid();
    for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
      corners.push_back(corners_of(solid, t));
      active.push_back(modifier.is_tetrahedron_active(t));
    }
  }

  static std::array<std::array<double, 3>, 4> corners_of(const TetrahedralSolid<3>& solid,
                                                         index_t t) {
    std::array<std::array<double, 3>, 4> result;
    const Tetrahedron tetrahedron = solid.tetrahedron(t);
    for (local_index_t i = 0; i < 4; ++i) {
      result[i] = tetrahedron.vertex(i).values();
    }
    return result;
  }

  index_t nb_tetrahedra() const { return static_cast<index_t>(corners.size()); }

  std::vector<std::array<std::array<double, 3>, 4>> corners;
  std::vector<bool> active;
};

// What a prediction says, flattened from its record.
struct PredictedChange {
  std::vector<Tetrahedron> new_tetrahedra;
  std::vector<ModifiedTetrahedron> modified;
  std::set<index_t> removed;
};

template <typename Record>
PredictedChange predicted_change(const Record& after) {
  PredictedChange change;
  change.new_tetrahedra.assign(after.tetrahedra.begin(), after.tetrahedra.end());
  change.modified.assign(after.modified_tetrahedra.begin(), after.modified_tetrahedra.end());
  change.removed.insert(after.removed_tetrahedra.begin(), after.removed_tetrahedra.end());
  return change;
}

// The operation created exactly the predicted new tetrahedra (as active tetrahedra appended
// after `before`), reshaped exactly the predicted ones, deactivated exactly the predicted ones and
// left every other tetrahedron's geometry alone; `info` reports those same removed tetrahedra and
// a final vertex at `target`.
inline void expect_created_as_predicted(const TetrahedralSolidModifier& modifier,
                                        const GeometryBefore& before,
                                        const PredictedChange& predicted,
                                        const SplitCollapseInfo& info, const Point<3>& target) {
  const TetrahedralSolid<3>& solid = modifier.solid();
  const index_t nb_before = before.nb_tetrahedra();

  std::vector<index_t> created;
  for (index_t t = nb_before; t < solid.nb_polyhedra(); ++t) {
    if (modifier.is_tetrahedron_active(t)) {
      created.push_back(t);
    }
  }
  ASSERT_EQ(created.size(), predicted.new_tetrahedra.size());
  for (const Tetrahedron& expected : predicted.new_tetrahedra) {
    const auto match = std::find_if(created.begin(), created.end(), [&](index_t t) {
      return static_cast<bool>(same_tetrahedron(expected, solid.tetrahedron(t)));
    });
    ASSERT_NE(match, created.end()) << "a predicted new tetrahedron was not created";
    created.erase(match);
  }

  std::set<index_t> reshaped;
  for (const ModifiedTetrahedron& expected : predicted.modified) {
    ASSERT_LT(expected.origin, nb_before);
    EXPECT_TRUE(modifier.is_tetrahedron_active(expected.origin)) << expected.origin;
    EXPECT_TRUE(same_tetrahedron(expected.tetrahedron, solid.tetrahedron(expected.origin)))
        << expected.origin;
    reshaped.insert(expected.origin);
  }

  std::set<index_t> deactivated;
  for (index_t t = 0; t < nb_before; ++t) {
    if (!before.active[t]) {
      continue;
    }
    if (!modifier.is_tetrahedron_active(t)) {
      deactivated.insert(t);
    } else if (reshaped.count(t) == 0) {
      EXPECT_EQ(GeometryBefore::corners_of(solid, t), before.corners[t]) << "tetrahedron " << t;
    }
  }
  EXPECT_EQ(deactivated, predicted.removed);

  std::set<index_t> reported_old;
  for (const index_t t : info.removed_tetrahedra) {
    EXPECT_FALSE(modifier.is_tetrahedron_active(t)) << t;
    if (t < nb_before) {
      reported_old.insert(t);
    }
  }
  EXPECT_EQ(reported_old, predicted.removed);
  for (const index_t t : info.modified_tetrahedra) {
    EXPECT_TRUE(modifier.is_tetrahedron_active(t)) << t;
  }
  EXPECT_EQ(solid.point(info.vertex).values(), target.values());
}

}  // namespace talvo::test
