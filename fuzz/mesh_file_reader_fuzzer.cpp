// libFuzzer entry point of the Medit, gmsh and VTK readers: the first byte chooses the format,
// the rest is the file. Any input must either read or throw the readers' own exception: another
// exception, a sanitizer report or a crash is a fault. A small mesh that reads is also built into
// a solid with its references and run through the consistency checker.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "talvo/basic/exception.h"
#include "talvo/mesh/consistency_check.h"
#include "talvo/mesh/mesh_formats.h"
#include "talvo/mesh/tetrahedral_solid.h"

namespace {

// Large enough for every shape of small mesh, small enough to keep each run fast.
constexpr std::size_t MAX_BUILT_ELEMENTS = 512;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  static const char* const extensions[] = {".mesh", ".msh", ".vtu", ".vtk"};
  // The readers take paths: one file per fuzzing process.
  const std::string path = "/tmp/talvo_mesh_file_fuzz_" + std::to_string(getpid()) +
                           extensions[data[0] % 4];
  std::ofstream{path, std::ios::binary}.write(reinterpret_cast<const char*>(data + 1),
                                              static_cast<std::streamsize>(size - 1));
  try {
    const talvo::ReferencedMeshArrays mesh = talvo::read_mesh_file(path);
    if (mesh.points.size() <= MAX_BUILT_ELEMENTS && mesh.tetrahedra.size() <= MAX_BUILT_ELEMENTS &&
        mesh.triangles.size() <= MAX_BUILT_ELEMENTS) {
      talvo::TetrahedralSolid<3> solid;
      talvo::read_solid(path, solid);
      talvo::check_solid_consistency(solid);
    }
  } catch (const talvo::KesmarException&) {
  }
  return 0;
}
