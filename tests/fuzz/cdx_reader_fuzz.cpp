// The index reader on arbitrary bytes: every tag's record order, every key
// and a few seeks. Damage may only ever raise the corruption error.
//
// An input of 1536 bytes or more is taken as a whole index file. A shorter
// one is a list of patches (3-byte offset, 1-byte value) applied to a good
// file of two tags, one of them three levels deep, so that the fuzzer starts
// from a valid tree instead of having to find one.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/cdx_index.h"
#include "platform/runtime_error.h"

using namespace quorvat::engine;

namespace {

const std::string& goodFile() {
  static const std::string bytes = [] {
    const std::string path = "/tmp/quorvat_cdx_fuzz_" + std::to_string(::getpid()) + ".cdx";
    // 100-byte keys that hardly compress: five to a leaf, four leaves to an
    // interior node, so 80 keys make three levels.
    SortedKeys names;
    names.keyLength = 100;
    std::uint32_t seed = 1;
    for (std::uint32_t r = 1; r <= 80; ++r) {
      std::string n(100, ' ');
      for (std::size_t i = 0; i < 90; ++i) n[i] = static_cast<char>('A' + (seed = seed * 1103515245 + 12345) % 26);
      names.keys.insert(names.keys.end(), n.begin(), n.end());
      names.records.push_back(r);
    }
    sortKeys(names);
    writeIndexWithTag(path, "FUZZ.CDX", nullptr, "NAME", "name", names, 80);
    SortedKeys numbers;
    numbers.keyLength = 8;
    numbers.type = KeyType::Numeric;
    for (std::uint32_t r = 1; r <= 40; ++r) {
      const std::string k = encodeNumericKey(20.0 - r);
      numbers.keys.insert(numbers.keys.end(), k.begin(), k.end());
      numbers.records.push_back(r);
    }
    sortKeys(numbers);
    {
      auto one = CdxIndex::open(path, "FUZZ.CDX");
      writeIndexWithTag(path, "FUZZ.CDX", one.get(), "ELO", "5000-elo", numbers, 80);
    }
    std::ifstream in(path, std::ios::binary);
    std::string b{std::istreambuf_iterator<char>(in), {}};
    std::remove(path.c_str());
    return b;
  }();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string file;
  if (size >= 1536) {
    file.assign(reinterpret_cast<const char*>(data), size);
  } else {
    file = goodFile();
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
      const std::size_t at = (data[i] | data[i + 1] << 8 | data[i + 2] << 16) % file.size();
      file[at] = static_cast<char>(data[i + 3]);
    }
  }
  try {
    auto index = CdxIndex::fromBytes(std::move(file), "FUZZ.CDX");
    for (int t = 0; t < static_cast<int>(index->tags().size()); ++t) {
      const auto& records = index->records(t);
      for (std::size_t i = 0; i < records.size(); ++i) index->keyAt(t, i);
      const std::size_t length = index->tags()[t].keyLength;
      for (const std::string& key : {std::string(), std::string(length, ' '), std::string(length + 1, '\xFF'),
                                     std::string("M")})
        if (index->lowerBound(t, key) > records.size()) __builtin_trap();
    }
  } catch (const quorvat::RuntimeError& e) {
    if (e.code() != quorvat::errors::kCorruption) __builtin_trap();
  }
  return 0;
}
