// Text rules of the xBase runtime, on CP1252 bytes.
#pragma once

#include <string>
#include <string_view>

#include "platform/names.h"

namespace quorvat::engine {

// Upper-cases a..z only; every other byte (accents, ñ) stays.
std::string UPPER(std::string_view s);
// Lower-cases A..Z only.
std::string LOWER(std::string_view s);
// Removes trailing blanks (0x20 only).
std::string RTRIM(std::string_view s);
// Removes leading blanks, tabs, CR and LF.
std::string LTRIM(std::string_view s);
// RTRIM, then LTRIM: the program's trimming of typed answers.
std::string ALLTRIM(std::string_view s);
// Non-exact equality "left = right": right empty -> true; left empty -> false;
// otherwise left begins with right (unsigned bytes).
// Inline: a filter compares once per record of a pass.
inline bool textEquals(std::string_view left, std::string_view right) {
  if (right.empty()) return true;
  if (right.size() > left.size()) return false;
  // Byte by byte: the texts compared are short (a country code against a
  // field), shorter than a library call.
  for (std::size_t i = 0; i < right.size(); ++i)
    if (left[i] != right[i]) return false;
  return true;
}
// Aliases, tags and fields match as names do (platform/names.h).
using platform::sameName;

}  // namespace quorvat::engine
