// libFuzzer entry point of the TetGen reader: the input is a `.node` file and an `.ele` file
// joined by one NUL byte (without it, the whole input is the `.node` file and the `.ele` file is
// empty). Any input must either read or throw the reader's own exception: another exception, a
// sanitizer report or a crash is a fault. A small mesh that reads is also built into a solid and
// run through the consistency checker, which must cope with whatever the file describes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "talvo/basic/exception.h"
#include "talvo/mesh/consistency_check.h"
#include "talvo/mesh/mesh_io.h"
#include "talvo/mesh/tetrahedral_solid.h"

namespace {

// Large enough for every shape of small mesh, small enough to keep each run fast.
constexpr std::size_t MAX_BUILT_ELEMENTS = 512;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  const void* separator = std::memchr(text, '\0', size);
  const std::size_t node_size =
      separator ? static_cast<std::size_t>(static_cast<const char*>(separator) - text) : size;
  std::string node{text, node_size};
  std::string ele =
      node_size < size ? std::string{text + node_size + 1, size - node_size - 1} : std::string{};
  talvo::TetrahedralMeshArrays arrays;
  try {
    arrays = talvo::parse_tetgen_arrays(std::move(node), std::move(ele), "fuzz.node", "fuzz.ele");
  } catch (const talvo::KesmarException&) {
    return 0;
  }
  if (arrays.points.size() <= MAX_BUILT_ELEMENTS &&
      arrays.tetrahedra.size() <= MAX_BUILT_ELEMENTS) {
    talvo::TetrahedralSolid<3> solid;
    talvo::build_tetrahedral_solid(arrays, solid);
    talvo::check_solid_consistency(solid);
  }
  return 0;
}
