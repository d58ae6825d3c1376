// libFuzzer entry point: the first byte of the input picks a configuration (plain, with the
// facet and edge stores, or under constraints with one of the border rules), the rest decodes
// into at most MAX_OPERATIONS operations (see stress_operations.h), which run on cube_1e3 with
// the invariants of stress_harness.h checked after each. A broken invariant prints the failure
// and the decoded sequence, then aborts, so that libFuzzer keeps the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "stress_harness.h"
#include "stress_operations.h"
#include "talvo/mesh/mesh_io.h"

namespace {

using talvo::BorderConstraint;
using talvo::stress::StressConfig;

// Every operation runs the full consistency checker over the mesh: longer inputs only slow the
// fuzzer down without reaching new states faster.
constexpr std::size_t MAX_OPERATIONS = 48;

const talvo::TetrahedralMeshArrays& mesh() {
  static const talvo::TetrahedralMeshArrays arrays = talvo::read_tetgen_arrays(
      TALVO_FUZZ_MESH_DIR "/cube_1e3.1.node", TALVO_FUZZ_MESH_DIR "/cube_1e3.1.ele");
  return arrays;
}

StressConfig config_of(std::uint8_t selector) {
  switch (selector % 5) {
    case 0:
      return {};
    case 1:
      return {true, false, BorderConstraint::none, 0};
    case 2:
      return {false, true, BorderConstraint::fixed, selector};
    case 3:
      return {false, true, BorderConstraint::planar, selector};
    default:
      return {true, true, BorderConstraint::none, selector};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) {
    return 0;
  }
  const StressConfig config = config_of(data[0]);
  const talvo::stress::SequenceMix mix =
      config.constrained ? talvo::stress::constrained_mix()
                         : (config.stores ? talvo::stress::stores_mix()
                                          : talvo::stress::unconstrained_mix());
  talvo::stress::Sequence sequence = talvo::stress::decode_sequence(data + 1, size - 1, mix);
  if (sequence.size() > MAX_OPERATIONS) {
    sequence.resize(MAX_OPERATIONS);
  }
  talvo::stress::StressRun run{mesh(), config};
  for (std::size_t step = 0; step < sequence.size(); ++step) {
    const std::string failure = run.apply(sequence[step]);
    if (!failure.empty()) {
      std::fprintf(stderr, "configuration %u, step %zu: %s\nsequence:\n%s", data[0] % 5, step,
                   failure.c_str(), talvo::stress::sequence_to_string(sequence).c_str());
      std::abort();
    }
  }
  return 0;
}
