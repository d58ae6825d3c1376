// libFuzzer entry point: the first byte of the input picks a configuration (plain, with the
// facet and edge stores, or under constraints with one of the border rules), the rest decodes
// into at most MAX_OPERATIONS operations (see stress_operations.h), which run on cube_1e3 with
// the invariants of stress_harness.h checked after each. A broken invariant prints the failure
// and the decoded sequence, then aborts, so that libFuzzer keeps the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

bool has_flag(int argc, char** argv, const char* flag) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

// Defaults the command line can override. Without -len_control=0, libFuzzer in fork mode never
// raises its length limit above the seed inputs' length: every input stays one operation long
// and sequences are never explored.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<char*> arguments;
  static char len_control[] = "-len_control=0";
  static char max_len[] = "-max_len=625";
  arguments.assign(*argv, *argv + *argc);
  if (!has_flag(*argc, *argv, "-len_control=")) {
    arguments.push_back(len_control);
  }
  if (!has_flag(*argc, *argv, "-max_len=")) {
    arguments.push_back(max_len);
  }
  arguments.push_back(nullptr);
  *argc = static_cast<int>(arguments.size()) - 1;
  *argv = arguments.data();
  return 0;
}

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
