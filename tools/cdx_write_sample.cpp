// Writes a sample compound index with our writer, for reading back by other
// readers, and the listing they must produce:
//   quorvat_cdx_write_sample <index.cdx> <listing folder>
// Tags: NAME (33-byte CP1252 names with duplicates, three levels or more),
// RATING (numbers, negative ones and minus zero among them), CODE (short text).
// Listing files: tags.txt (tag names in directory order), <TAG>.txt (one line
// per key in tag order: the key without trailing blanks or the number, a
// blank, the record number), seeks.txt (tag, start text, first line found).
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/cdx_index.h"
#include "engine/text.h"

using namespace quorvat::engine;

namespace {

SortedKeys names(std::uint32_t n) {
  const char* surnames[] = {"GARC\xCD" "A", "MU\xD1OZ", "IBA\xD1" "EZ", "ZUBIZARRETA", "ETXEBERRIA", "KARPOV",
                            "\xC1LVAREZ", "\xD6ZT\xDCRK", "SMITH", "GARCIA"};
  const char* given[] = {"JON", "MIKEL", "ANE", "\xC9" "MILE", "IKER", ""};
  SortedKeys k;
  k.keyLength = 33;
  for (std::uint32_t r = 1; r <= n; ++r) {
    std::string s = surnames[(r * 7) % 10];
    // Every 50th player shares a name with another: duplicates.
    const std::uint32_t id = r % 50 == 0 ? r - 1 : r;
    s += ", " + std::string(given[(id / 10) % 6]) + " " + std::to_string(id % 997);
    s = UPPER(s);
    s.resize(33, ' ');
    k.keys.insert(k.keys.end(), s.begin(), s.end());
    k.records.push_back(r);
  }
  return k;
}

SortedKeys ratings(std::uint32_t n) {
  SortedKeys k;
  k.keyLength = 8;
  k.type = KeyType::Numeric;
  for (std::uint32_t r = 1; r <= n; ++r) {
    // 5000 - rating with ratings from 4200 to 5399: negative keys from 5001 up.
    double v = 5000.0 - (4200 + (r * 7919) % 1200);
    if (r % 97 == 0) v = -0.0;
    if (r % 89 == 0) v = -2.5;
    const std::string key = encodeNumericKey(v);
    k.keys.insert(k.keys.end(), key.begin(), key.end());
    k.records.push_back(r);
  }
  return k;
}

SortedKeys codes(std::uint32_t n) {
  SortedKeys k;
  k.keyLength = 3;
  const char* c[] = {"ESP", "FRA", "ENG", "EUS", "   ", "NAV"};
  for (std::uint32_t r = 1; r <= n; ++r) k.keys.insert(k.keys.end(), c[r % 6], c[r % 6] + 3);
  k.records.resize(n);
  for (std::uint32_t r = 1; r <= n; ++r) k.records[r - 1] = r;
  return k;
}

KeyType sampleTypes(const CdxTagInfo& tag, void*) {
  return tag.name == "RATING" ? KeyType::Numeric : KeyType::Character;
}

std::string line(const std::string& key, KeyType type, std::uint32_t record) {
  std::string shown;
  if (type == KeyType::Numeric) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", decodeNumericKey(key));
    shown = text;
  } else {
    shown = RTRIM(key);
  }
  return shown + " " + std::to_string(record) + "\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <index.cdx> <listing folder>\n", argv[0]);
    return 2;
  }
  const std::string path = argv[1], out = argv[2];
  try {
    const std::uint32_t n = 20000;
    SortedKeys tags[] = {names(n), ratings(n), codes(n)};
    const char* tagNames[] = {"Name", "RATING", "code"};
    const char* exprs[] = {"UPPER(name)", "5000-rating", "code"};
    for (int t = 0; t < 3; ++t) {
      sortKeys(tags[t]);
      std::unique_ptr<CdxIndex> existing;
      if (t > 0) existing = CdxIndex::open(path, path, sampleTypes);
      writeIndexWithTag(path, path, existing.get(), tagNames[t], exprs[t], tags[t], n);
    }

    auto index = CdxIndex::open(path, path, sampleTypes);
    std::vector<std::string> sorted;
    for (const auto& t : index->tags()) sorted.push_back(t.name);
    std::sort(sorted.begin(), sorted.end());
    std::ofstream list(out + "/tags.txt");
    for (const auto& s : sorted) list << s << "\n";

    std::ofstream seeks(out + "/seeks.txt");
    const std::pair<const char*, const char*> starts[] = {{"NAME", "GARCIA, I"}, {"NAME", "SMITH"},
                                                          {"NAME", "ZUBIZARRETA, JON 5"}, {"CODE", "EU"}};
    for (int t = 0; t < static_cast<int>(index->tags().size()); ++t) {
      const auto& info = index->tags()[t];
      std::ofstream keys(out + "/" + info.name + ".txt", std::ios::binary);
      const auto& records = index->records(t);
      for (std::size_t i = 0; i < records.size(); ++i)
        keys << line(index->keyAt(t, i), index->keyType(t), records[i]);
      for (const auto& [tag, start] : starts) {
        if (info.name != tag) continue;
        const std::size_t at = index->lowerBound(t, start);
        seeks << tag << "\t" << start << "\t"
              << (at < records.size() ? line(index->keyAt(t, at), index->keyType(t), records[at]) : "\n");
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
