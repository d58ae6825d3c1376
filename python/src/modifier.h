// The Python owner of a modifier: it holds the solid's handle, so the solid outlives it.
#pragma once

#include "bindings.h"
#include "talvo/modifier_solid/tetrahedral_solid_modifier.h"

namespace talvo::python {

struct ModifierHandle {
  explicit ModifierHandle(SolidPtr owner)
      : solid(std::move(owner)), modifier(solid->solid, solid->builder) {
    ++solid->nb_modifiers;
  }
  ModifierHandle(const ModifierHandle&) = delete;
  ModifierHandle& operator=(const ModifierHandle&) = delete;
  // The modifier (declared last) is destroyed first: it cleans the solid the handle still holds.
  ~ModifierHandle() { --solid->nb_modifiers; }

  SolidPtr solid;
  TetrahedralSolidModifier modifier;
};

}  // namespace talvo::python
