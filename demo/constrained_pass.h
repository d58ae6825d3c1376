// The constrained pass: short-edge collapses on the L-shaped mesh under protections (a planar
// border, immuable vertices and edges), each applied only when the validity check and the
// constraint predicate allow it; afterwards every protection is verified.
#pragma once

#include <string>

namespace talvo::demo {

// Returns whether the mesh stayed consistent and every protection held.
bool run_constrained_pass(const std::string& data_directory);

}  // namespace talvo::demo
