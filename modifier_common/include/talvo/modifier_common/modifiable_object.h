// ModifiableObject: a mesh paired with the modifier that edits it.
//
// Operations and predicates that work "through the modifier" take one of these instead of two
// loose references, so the mesh they read and the modifier whose records they follow cannot come
// from different edits. It holds references only: the mesh and the modifier must outlive it.
// Copyable and movable; copies refer to the same mesh and modifier.
//
// The modifier type of a mesh is given by the trait `ModifierOfTrait<Mesh>`. The modifier classes
// live in libraries that depend on this one, so they are only declared here: this header is
// header-only on purpose, and a library adding a modifier specialises the trait next to it.
#pragma once

#include "talvo/mesh/tetrahedral_solid.h"

namespace talvo {

class TetrahedralSolidModifier;

// Specialised for each mesh type that has a modifier.
template <typename Mesh>
struct ModifierOfTrait;

template <>
struct ModifierOfTrait<TetrahedralSolid<3>> {
  using type = TetrahedralSolidModifier;
};

template <typename Mesh>
using ModifierOf = typename ModifierOfTrait<Mesh>::type;

template <typename Mesh>
class ModifiableObject {
 public:
  using MeshType = Mesh;
  using ModifierType = ModifierOf<Mesh>;

  // REQUIRES: `modifier` edits `mesh`.
  ModifiableObject(const Mesh& mesh, ModifierType& modifier) : mesh_(&mesh), modifier_(&modifier) {}

  const Mesh& mesh() const { return *mesh_; }
  ModifierType& modifier() { return *modifier_; }
  // Read-only users (predicates) see a const modifier.
  const ModifierType& modifier() const { return *modifier_; }

 private:
  const Mesh* mesh_;
  ModifierType* modifier_;
};

}  // namespace talvo
