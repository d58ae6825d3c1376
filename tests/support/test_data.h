// Where the test meshes live.
#pragma once

#include <string>
#include <string_view>

namespace talvo::test {

std::string test_data_path(std::string_view file_name);

}  // namespace talvo::test
