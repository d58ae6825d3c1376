// TetrahedralSolidImprovementSimulator3D: the application's quality model of a tetrahedral solid.
//
// The application derives from it to say what the quality of one tetrahedron is
// (`tetrahedron_metric`), how qualities add up over several tetrahedra (`combine_metrics`) and
// when a change from an old quality to a new one is worth making (`is_improvement`). The
// simulator caches the metric of the existing tetrahedra; the does_*_improve_metric predicates
// (improvement_predicates.h) use it to decide whether an operation would improve the mesh, without
// changing the mesh.
//
// The cache is a polyhedron attribute of the solid named "improvement simulator metric", of type
// std::optional<double>, created by the constructor under a fresh uuid and deleted by the
// destructor. An empty entry means "not computed yet". The attribute grows with the polyhedra, so
// tetrahedra created later start empty. Nothing invalidates an entry on its own: when a
// tetrahedron keeps its index but changes shape (a moved point, a collapse rewriting it in place),
// call `reset_metric` for it.
//
// Lifetime: the solid must outlive the simulator. Movable, not copyable; a moved-from simulator
// holds nothing, its destructor leaves the solid alone and every other member is then forbidden.
//
// Threads: `metric` is const but writes the cache without a lock. Concurrent calls on one
// simulator must not touch the same tetrahedron, and the solid must not change meanwhile.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "talvo/basic/common.h"
#include "talvo/basic/uuid.h"
#include "talvo/geometry/basic_objects.h"
#include "talvo/mesh/tetrahedral_solid.h"
#include "talvo/modifier_solid/export.h"

namespace talvo {

class TALVOCOMMON_MODIFIER_SOLID_EXPORT TetrahedralSolidImprovementSimulator3D {
 public:
  // Adds the cache attribute to the solid's polyhedra, every entry empty.
  explicit TetrahedralSolidImprovementSimulator3D(const TetrahedralSolid<3>& solid);
  TetrahedralSolidImprovementSimulator3D(TetrahedralSolidImprovementSimulator3D&& other) noexcept;
  // Takes over the other's cache; the cache held before is removed from its solid.
  TetrahedralSolidImprovementSimulator3D& operator=(
      TetrahedralSolidImprovementSimulator3D&& other) noexcept;
  TetrahedralSolidImprovementSimulator3D(const TetrahedralSolidImprovementSimulator3D&) = delete;
  TetrahedralSolidImprovementSimulator3D& operator=(const TetrahedralSolidImprovementSimulator3D&) =
      delete;
  // Removes the cache attribute from the solid, unless the simulator was moved from.
  virtual ~TetrahedralSolidImprovementSimulator3D();

  // A short human-readable name of the metric, for reports. The library never calls it.
  virtual std::string metric_name() const = 0;
  // Folds two metric values into one. The predicates pass the running value sometimes first and
  // sometimes second: the operation must be commutative and associative (a minimum, a sum).
  virtual double combine_metrics(double first, double second) const = 0;
  // Whether going from old_and_new[0] (the tetrahedra an operation replaces) to old_and_new[1]
  // (those it would produce) improves the mesh. An empty side is reported as 0.0.
  virtual bool is_improvement(const std::array<double, 2>& old_and_new) const = 0;
  // The metric of one tetrahedron, existing or predicted.
  virtual double tetrahedron_metric(const Tetrahedron& tetrahedron) const = 0;

  const TetrahedralSolid<3>& solid() const;

  // The cached metric of an existing tetrahedron, computed by `tetrahedron_metric` on first use.
  // REQUIRES: tetrahedron < solid().nb_polyhedra().
  double metric(index_t tetrahedron) const;
  // Forgets the cached metric of the tetrahedron: the next `metric` call recomputes it.
  // REQUIRES: tetrahedron < solid().nb_polyhedra().
  void reset_metric(index_t tetrahedron) const;

  // The uuid of the cache attribute in the solid's polyhedron attribute manager.
  const uuid& metric_attribute_id() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace talvo
