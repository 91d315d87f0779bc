// Names of things (aliases, tags, fields, windows, controls, properties,
// settings sections and keys) match without regard to case: A..Z and a..z
// are the same letters; every other byte matches only itself.
#pragma once

#include <cstddef>
#include <string_view>

namespace quorvat::platform {

inline bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

}  // namespace quorvat::platform
