// Writes a translation catalogue (i18n\<code>.hit) for a test: the 172-byte
// header, then each entry's source text and translation as length-prefixed
// records. Entries are written in ascending byte order, as the lookup needs.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

namespace quorvat::testing {

inline std::string catalogueText(const std::string& text) {
  const std::string length = std::to_string(text.size() + 1);
  return std::string(8 - length.size(), ' ') + length + text + '\0';
}

// `translations` maps program texts to their translations; std::map keeps
// them in unsigned byte order as long as the texts compare as chars do, so
// sort explicitly by unsigned bytes.
inline void writeCatalogue(const std::filesystem::path& folder, const std::string& code,
                           const std::map<std::string, std::string>& translations) {
  std::vector<std::pair<std::string, std::string>> entries(translations.begin(), translations.end());
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return std::lexicographical_compare(
        a.first.begin(), a.first.end(), b.first.begin(), b.first.end(),
        [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
  });

  std::string bytes(172, '\0');
  bytes[0] = 0x03;
  bytes[1] = 'H';
  bytes[2] = 'I';
  bytes[3] = 'T';
  const std::string language = "Test " + code;
  language.copy(&bytes[55], language.size());
  const auto n = static_cast<unsigned>(entries.size());
  for (int i = 0; i < 4; ++i) bytes[168 + static_cast<size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xFF);
  for (const auto& [source, translation] : entries) bytes += catalogueText(source) + catalogueText(translation);

  std::filesystem::create_directories(folder / "i18n");
  std::ofstream out(folder / "i18n" / (code + ".hit"), std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write the test catalogue");
}

}  // namespace quorvat::testing
