// The table-engine work the benchmarks time, written as the program does it:
// opening the players table with its index, building the three tags, a page
// of the list (12 records, 16 key positions each), the country filter and the
// any-part search's condition.
//
// Run everything with: tools/bench.sh
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text.h"
#include "engine/workspace.h"
#include "app/players.h"

namespace quorvat::bench {

inline constexpr const char* kTablePath = ".\\fidejl06";

// Every child starts as the program's start-up leaves the engine, in the
// folder of the table.
inline void enterDataFolder(const std::string& folder) {
  if (::chdir(folder.c_str()) != 0) throw std::runtime_error("cannot enter " + folder);
  engine::RDDSETDEFAULT("DBFCDX");
  engine::SETDELETED(true);
}

// The table opened without its index and the three tags built, as the
// program does when the index file is missing. REQUIRES: no index file.
inline void openAndBuildTags() {
  engine::DBUSEAREA(true, "", kTablePath, "listaelo");
  players::buildTags();
  engine::ORDSETFOCUS("Jug");
}

// Builds the index when its file is missing (the first start), then closes.
inline void ensureIndex() {
  if (::access("fidejl06.cdx", F_OK) == 0) return;
  openAndBuildTags();
  engine::DBCLOSEALL();
}

// The table opened with its index present, name order controlling.
inline void openWithIndex() {
  engine::DBUSEAREA(true, "", kTablePath, "listaelo");
  engine::ORDLISTCLEAR();
  engine::ORDLISTADD(kTablePath);
  engine::ORDSETFOCUS("Jug");
}

// The fields a row of the list shows.
struct RowFields {
  RowFields()
      : code("listaelo", "COD_FIDE"), name("listaelo", "JUG"), title("listaelo", "TIT"),
        country("listaelo", "PAIS"), rating("listaelo", "ELO"), games("listaelo", "NPAR"),
        birth("listaelo", "FEC_NAC"), mark("listaelo", "SEX_INAC_N") {}
  engine::FieldRef code, name, title, country, rating, games, birth, mark;
};

// One page as the list fills it: from the current record, 12 visible
// records, each with its cells read and 16 key positions asked.
// Returns a checksum so the work cannot be left out.
inline std::uint64_t fillPage(RowFields& f) {
  std::uint64_t sum = 0;
  for (int row = 0; row < 12 && !engine::DBEOF(); ++row) {
    sum += static_cast<std::uint64_t>(f.code.number()) + f.name.raw().size() + f.title.raw().size() +
           f.country.raw().size() + static_cast<std::uint64_t>(f.rating.number()) +
           static_cast<std::uint64_t>(f.games.number()) + f.birth.raw().size() + f.mark.raw().size();
    for (int k = 0; k < 16; ++k) sum += engine::ORDKEYNO();
    engine::DBSKIP(1);
  }
  return sum;
}

// The country filter "PAIS = code" (a prefix comparison).
inline engine::Condition countryFilter(std::string code) {
  return [field = engine::FieldRef("listaelo", "PAIS"), code = std::move(code)] {
    return engine::textEquals(field.raw(), code);
  };
}

// The any-part search's condition: the text (upper-cased) contained in
// UPPER(JUG), tested byte by byte without building the upper-cased name.
inline engine::Condition nameContains(std::string text) {
  return [field = engine::FieldRef("listaelo", "JUG"), text = std::move(text)] {
    if (text.empty()) return false;
    const std::string_view name = field.raw();
    const auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    return std::search(name.begin(), name.end(), text.begin(), text.end(),
                       [&](char n, char t) { return upper(n) == t; }) != name.end();
  };
}

// Prefixes of upper-cased names of random records (1 to 6 letters, trailing
// blanks off), the same for a given seed and table. The table must be open.
inline std::vector<std::string> randomPrefixes(std::size_t count, std::uint32_t seed) {
  std::mt19937 rng(seed);
  const std::uint32_t records = engine::RECCOUNT();
  std::uniform_int_distribution<std::uint32_t> pick(1, records);
  std::uniform_int_distribution<int> length(1, 6);
  engine::FieldRef name("listaelo", "JUG");
  std::vector<std::string> prefixes;
  for (std::size_t i = 0; i < count; ++i) {
    engine::DBGOTO(pick(rng));
    std::string upper = engine::RTRIM(engine::UPPER(name.raw()));
    upper.resize(std::min<std::size_t>(upper.size(), static_cast<std::size_t>(length(rng))));
    prefixes.push_back(upper);
  }
  return prefixes;
}

// A text found in no name of the generated tables (checked by the benchmark
// through FOUND()).
inline constexpr const char* kAbsentText = "QXZJQ";

}  // namespace quorvat::bench
