// Builds catalogue files byte by byte for tests, well-formed or damaged.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvat::testing {

inline const std::string kHitSignature("\x03HIT\0", 5);
inline const std::string kHilSignature("\x03HIL\0", 5);

// The 172-byte header: signature, zero-filled text fields, the language name
// at 55, the entry count at 168.
inline std::string hitHeader(std::int32_t count, std::string_view name = "English",
                             const std::string& signature = kHitSignature) {
  std::string h(172, '\0');
  h.replace(0, signature.size(), signature);
  h.replace(5, 7, "Quorvat");
  h.replace(55, name.size(), name);
  const auto v = static_cast<std::uint32_t>(count);
  for (int i = 0; i < 4; ++i) h[168 + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return h;
}

// An 8-byte length field as written: the number right-aligned, blanks left.
inline std::string lengthField(long length) {
  char field[32];
  std::snprintf(field, sizeof field, "%8ld", length);
  return field;
}

// A text record: length field, the text and a zero byte.
inline std::string textRecord(std::string_view text) {
  return lengthField(static_cast<long>(text.size()) + 1) + std::string(text) + std::string(1, '\0');
}

// A record with no text bytes (L = 0): an empty source, an absent translation.
inline std::string noTextRecord() { return lengthField(0); }

// A catalogue of (source, translation) pairs, written in the order given.
inline std::string hitFile(const std::vector<std::pair<std::string, std::string>>& entries,
                           std::string_view name = "English") {
  std::string file = hitHeader(static_cast<std::int32_t>(entries.size()), name);
  for (const auto& [source, translation] : entries) file += textRecord(source) + textRecord(translation);
  return file;
}

}  // namespace quorvat::testing
