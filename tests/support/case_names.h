// Readable names for the cases of value-parameterized GoogleTest suites:
// the test's name and what ctest lists come from them, instead of a dump of
// the case's bytes.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace quorvat::testing {

// The text as a test name: every character but a letter or digit becomes '_'.
inline std::string caseName(std::string_view text) {
  std::string name(text);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

}  // namespace quorvat::testing
