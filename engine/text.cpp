/*
 * Case changes and trims for single-byte text, each returning a new string.
 */
#include "engine/text.h"

namespace quorvat::engine {

std::string UPPER(std::string_view s) {
  std::string r(s);
  // Without a branch per byte, so the loop runs on whole vectors.
  for (char& c : r) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes below 'a' wrap to 159 or more as unsigned, so only a..z give less than 26: 'c' gives 2
    // and drops by 32 to 'C'.
    c = static_cast<char>(u - (static_cast<unsigned char>(u - 'a') < 26 ? 'a' - 'A' : 0));
  }
  return r;
}

std::string LOWER(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

std::string RTRIM(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s.substr(0, n));
}

std::string LTRIM(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
  return std::string(s.substr(i));
}

// RTRIM strips blanks only, so "\tab\t" becomes "ab\t".
std::string ALLTRIM(std::string_view s) { return LTRIM(RTRIM(s)); }

}  // namespace quorvat::engine
