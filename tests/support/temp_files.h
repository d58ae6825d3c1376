// Temporary files named after the running test, so that tests of one executable, which ctest
// runs in parallel processes, never share a file.
#pragma once

#include <cctype>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace talvo::test {

// `text` with every character that is not a letter or a digit replaced by '_': a file name part,
// or the name of a parameterised test case.
inline std::string identifier(std::string text) {
  for (char& c : text) {
    c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return text;
}

// TempDir/<prefix>_<suite>_<test>_<name>, the test's names made identifiers.
inline std::string test_temp_path(const std::string& prefix, const std::string& name) {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  return testing::TempDir() + prefix + "_" +
         identifier(std::string{test->test_suite_name()} + "_" + test->name()) + "_" + name;
}

// Writes `content` byte for byte to test_temp_path(prefix, name) and returns that path.
inline std::string write_test_temp(const std::string& prefix, const std::string& name,
                                   const std::string& content) {
  const std::string path = test_temp_path(prefix, name);
  std::ofstream{path, std::ios::binary} << content;
  return path;
}

}  // namespace talvo::test
