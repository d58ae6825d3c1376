// The Python owner of a modifier: it holds the solid's handle, so the solid outlives it.
#pragma once

#include "bindings.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

namespace talvo::python {

struct ModifierHandle {
  explicit ModifierHandle(SolidPtr owner)
      : solid(attachable(std::move(owner))), modifier(solid->solid, solid->builder) {
    ++solid->nb_modifiers;
  }
  ModifierHandle(const ModifierHandle&) = delete;
  ModifierHandle& operator=(const ModifierHandle&) = delete;
  // The modifier (declared last) is destroyed first: it cleans the solid the handle still holds.
  ~ModifierHandle() { --solid->nb_modifiers; }

  SolidPtr solid;
  TetrahedralSolidModifier modifier;

 private:
  // Two modifiers on one solid would share its active flags and each clean the other's
  // replaced tetrahedra away: one at a time.
  static SolidPtr attachable(SolidPtr owner) {
    if (owner->nb_modifiers > 0) {
      throw pybind11::value_error("a modifier is already attached to this solid");
    }
    return owner;
  }
};

}  // namespace talvo::python
