/*
 * Keeps one metric per tetrahedron in an attribute stored on the solid itself, so asking again
 * about an unchanged tetrahedron costs only a lookup. Constructing a simulator creates the
 * attribute, metric() fills an entry on first use, reset_metric() empties it, and destruction
 * deletes the attribute. The solid must therefore outlive the simulator, and an entry stays as it
 * is until it is reset, even if the tetrahedron has changed shape meanwhile.
 */
#include <optional>
#include <utility>

#include "talvo/mesh/attribute.h"
#include "talvo/mesh/attribute_manager.h"
#include "talvo/modifier_solid/tetrahedral_solid_improvement_simulator.h"

namespace talvo {

namespace {

constexpr char METRIC_ATTRIBUTE_NAME[] = "improvement simulator metric";

using MetricCache = VariableAttribute<std::optional<double>>;

}  // namespace

class TetrahedralSolidImprovementSimulator3D::Impl {
 public:
  explicit Impl(const TetrahedralSolid<3>& solid)
      : solid_(solid), cache_(create_cache(solid, id_)) {}
  // A copy would share the id and delete the same attribute a second time on destruction.
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() { solid_.polyhedron_attribute_manager().delete_attribute(id_); }

  const TetrahedralSolid<3>& solid() const { return solid_; }
  const uuid& id() const { return id_; }
  MetricCache& cache() const { return *cache_; }

 private:
  // The manager creates under its exclusive lock and finds under its shared one; an existing id
  // is the manager's error.
  static std::shared_ptr<MetricCache> create_cache(const TetrahedralSolid<3>& solid,
                                                   const uuid& id) {
    AttributeManager& manager = solid.polyhedron_attribute_manager();
    // Entries start as std::nullopt, meaning not measured yet, so a real metric of 0.0 is not
    // mistaken for a missing one.
    manager.create_attribute<std::optional<double>>(id, METRIC_ATTRIBUTE_NAME, std::nullopt);
    return manager.find_attribute<std::optional<double>>(id);
  }

  const TetrahedralSolid<3>& solid_;
  // Declared before the cache: the cache is created under this id.
  const uuid id_;
  std::shared_ptr<MetricCache> cache_;
};

TetrahedralSolidImprovementSimulator3D::TetrahedralSolidImprovementSimulator3D(
    const TetrahedralSolid<3>& solid)
    : impl_(std::make_unique<Impl>(solid)) {}

TetrahedralSolidImprovementSimulator3D::TetrahedralSolidImprovementSimulator3D(
    TetrahedralSolidImprovementSimulator3D&& other) noexcept = default;

// The overwritten simulator gives up its old Impl, which deletes that attribute; the moved-from
// one has no Impl left and may only be destroyed or assigned to.
TetrahedralSolidImprovementSimulator3D& TetrahedralSolidImprovementSimulator3D::operator=(
    TetrahedralSolidImprovementSimulator3D&& other) noexcept = default;

TetrahedralSolidImprovementSimulator3D::~TetrahedralSolidImprovementSimulator3D() = default;

const TetrahedralSolid<3>& TetrahedralSolidImprovementSimulator3D::solid() const {
  return impl_->solid();
}

double TetrahedralSolidImprovementSimulator3D::metric(index_t tetrahedron) const {
  // A reference into the cache: assigning through it below is what stores the metric for the next
  // call.
  std::optional<double>& cached = impl_->cache().modifiable_value(tetrahedron);
  if (!cached) {
    cached = tetrahedron_metric(impl_->solid().tetrahedron(tetrahedron));
  }
  return *cached;
}

void TetrahedralSolidImprovementSimulator3D::reset_metric(index_t tetrahedron) const {
  impl_->cache().set_value(tetrahedron, std::nullopt);
}

const uuid& TetrahedralSolidImprovementSimulator3D::metric_attribute_id() const {
  return impl_->id();
}

}  // namespace talvo
