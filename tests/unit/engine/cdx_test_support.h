// Helpers shared by the index tests: a scratch folder, index files made from
// (key, record) pairs, and an independent model of the key order.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/data/engine/cdx_index.h"

namespace quorvat::engine::testing {

// A fresh folder under the system's temporary folder, removed afterwards.
class ScratchDir {
 public:
  ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("quorvat_cdx_") + (info ? info->name() : "x");
    for (char& c : name)
      if (c == '/') c = '_';
    static int serial = 0;
    m_path = std::filesystem::temp_directory_path() /
             (name + "_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  std::string file(const std::string& name) const { return (m_path / name).string(); }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(m_path)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path m_path;
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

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
