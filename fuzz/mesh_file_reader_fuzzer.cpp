// libFuzzer entry point of the Medit (text and binary), gmsh, VTK and TetGen readers: the first
// byte chooses the format, the rest is the file (binary `.msh` and `.vtu` files are told apart by
// their contents). A TetGen input is split at its first NUL byte into the `.node` and `.ele`
// files. Any input must either read or throw the readers' own exception: another
// exception, a sanitizer report or a crash is a fault. A small mesh that reads is also built into
// a solid with its references and run through the consistency checker.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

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
  static const char* const extensions[] = {".mesh", ".msh", ".vtu", ".vtk", ".meshb", ".node"};
  // The readers take paths: one file per fuzzing process.
  const std::string base = "/tmp/talvo_mesh_file_fuzz_" + std::to_string(getpid());
  const std::string path = base + extensions[data[0] % 6];
  const std::string_view contents{reinterpret_cast<const char*>(data + 1), size - 1};
  if (data[0] % 6 == 5) {
    const std::size_t split = std::min(contents.find('\0'), contents.size());
    std::ofstream{path, std::ios::binary} << contents.substr(0, split);
    std::ofstream{base + ".ele", std::ios::binary}
        << contents.substr(std::min(split + 1, contents.size()));
    std::remove((base + ".face").c_str());
  } else {
    std::ofstream{path, std::ios::binary} << contents;
  }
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
