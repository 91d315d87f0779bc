// Helpers shared by the index tests: index files made from (key, record)
// pairs, and an independent model of the key order.
#pragma once


#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/cdx_index.h"
#include "support/temp_folder.h"

namespace quorvat::engine::testing {

using quorvat::testing::readFile;
using quorvat::testing::TempFolder;
using quorvat::testing::writeFile;

using Pairs = std::vector<std::pair<std::string, std::uint32_t>>;

// The pairs as the index must order them: key bytes unsigned, then record.
inline Pairs sortedModel(Pairs p) {
  std::sort(p.begin(), p.end());  // std::string compares bytes as unsigned char
  return p;
}

inline SortedKeys toKeys(const Pairs& pairs, std::uint16_t keyLength, KeyType type) {
  SortedKeys k;
  k.keyLength = keyLength;
  k.type = type;
  for (const auto& [key, record] : pairs) {
    k.keys.insert(k.keys.end(), key.begin(), key.end());
    k.records.push_back(record);
  }
  return k;
}

inline std::uint32_t highestOf(const Pairs& pairs) {
  std::uint32_t h = 0;
  for (const auto& p : pairs) h = std::max(h, p.second);
  return h;
}

// Writes a new index file holding one tag of the given (sorted) pairs.
inline void writeOneTag(const std::string& path, const std::string& tag, const std::string& expr,
                        const Pairs& sorted, std::uint16_t keyLength, KeyType type) {
  writeIndexWithTag(path, "TEST.CDX", nullptr, tag, expr, toKeys(sorted, keyLength, type),
                    highestOf(sorted));
}

inline KeyType typeFromContext(const CdxTagInfo&, void* context) {
  return *static_cast<KeyType*>(context);
}

// Where lowerBound must land, worked out from the model alone: a stored key
// is before `sought` when its first |sought| bytes are smaller, or equal
// while `sought` is longer than the key.
inline std::size_t modelLowerBound(const Pairs& sorted, const std::string& sought, std::size_t keyLength) {
  const auto before = [&](const std::pair<std::string, std::uint32_t>& p) {
    const std::size_t n = std::min(sought.size(), keyLength);
    const std::string a = p.first.substr(0, n), b = sought.substr(0, n);
    if (a != b) return a < b;
    return sought.size() > keyLength;
  };
  return static_cast<std::size_t>(std::partition_point(sorted.begin(), sorted.end(), before) - sorted.begin());
}

}  // namespace quorvat::engine::testing
