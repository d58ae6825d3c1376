/*
 * Joins the configured test data directory and a file name.
 */
#include "support/test_data.h"

namespace talvo::test {

std::string test_data_path(std::string_view file_name) {
  return std::string(TALVO_TEST_DATA_DIR) + "/" + std::string(file_name);
}

}  // namespace talvo::test
