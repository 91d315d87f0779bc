// The work areas over tables and indexes that other programs wrote, our
// tags read back by another reader, and moves under a filter on a larger table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "engine/workspace.h"
#include "support/players_table.h"

using namespace quorvat::engine;
using quorvat::testing::PlayersTableTest;

using Workspace = PlayersTableTest<::testing::Test>;

// ---- Tables and indexes written by other programs ------------------------------

namespace {

std::vector<std::uint32_t> walkOrder() {
  std::vector<std::uint32_t> r;
  for (DBGOTOP(); !DBEOF(); DBSKIP(1)) r.push_back(RECNO());
  return r;
}

}  // namespace

TEST_F(Workspace, UsesTheProductionIndexOfAFoxProTable) {
  const std::string dir = std::string(QUORVAT_FIXTURES_DIR) + "/dbd-xbase";
  DBUSEAREA(true, "DBFCDX", dir + "\\ROOMS", "rooms", true, true);
  EXPECT_EQ(ORDSETFOCUS(), "");
  ORDSETFOCUS("roomname");
  const auto names = walkOrder();
  ASSERT_EQ(names.size(), 42u);
  EXPECT_EQ(std::vector<std::uint32_t>(names.begin(), names.begin() + 5),
            (std::vector<std::uint32_t>{42, 1, 23, 40, 41}));
  EXPECT_EQ(std::vector<std::uint32_t>(names.end() - 5, names.end()),
            (std::vector<std::uint32_t>{34, 35, 39, 32, 25}));
  EXPECT_TRUE(DBSEEK("Mix", true));
  EXPECT_EQ(RECNO(), 18u);
  ORDSETFOCUS("FACILITY");
  const auto facilities = walkOrder();
  EXPECT_EQ(std::vector<std::uint32_t>(facilities.begin(), facilities.begin() + 5),
            (std::vector<std::uint32_t>{1, 42, 18, 19, 20}));
  // The tags with a condition hold only some records: the others have no key.
  ORDSETFOCUS("AUDIO");
  EXPECT_EQ(ORDKEYCOUNT(), 13u);
  DBGOTO(1);
  EXPECT_FALSE(DBHASKEY());
  EXPECT_EQ(ORDKEYNO(), 0u);
  DBGOTO(23);
  EXPECT_TRUE(DBHASKEY());
  EXPECT_EQ(ORDKEYNO(), 1u);
  // Under a filter every record passes, but only the keyed ones count.
  DBSETFILTER([] { return true; });
  EXPECT_EQ(ORDKEYCOUNT(), 13u);
  DBSETFILTER([] { return RECNO() != 23; });
  EXPECT_EQ(ORDKEYCOUNT(), 12u);
}

TEST_F(Workspace, AStaleIndexShowsOnlyTheRecordsItHasKeysFor) {
  const std::string dir = std::string(QUORVAT_FIXTURES_DIR) + "/php-xbase";
  DBUSEAREA(true, "DBFCDX", dir + "\\issue115", "cont", true, true);
  EXPECT_EQ(RECCOUNT(), 9u);
  ORDSETFOCUS("DENUMIRE");
  EXPECT_EQ(walkOrder(), std::vector<std::uint32_t>{1});
  EXPECT_EQ(ORDKEYCOUNT(), 1u);
  DBGOTO(5);
  EXPECT_FALSE(DBHASKEY());
  DBSKIP(1);
  EXPECT_TRUE(DBEOF());
  DBSETFILTER([] { return true; });
  EXPECT_EQ(ORDKEYCOUNT(), 1u);
}

TEST_F(Workspace, MovesUnderAFilterAgreeBeforeAndAfterTheyTurnToTheVisibilityMap) {
  open(3000, 100);
  createPlayersTags();
  ORDSETFOCUS("Jug");
  const FieldRef pais("listaelo", "PAIS");
  DBSETFILTER([pais] { return pais.text() == "ESP"; });
  const auto spanish = oracle(byName, [](const quorvat::DemoPlayer& p) { return !p.deleted && p.country == "ESP"; });
  // The first walk starts with tests record by record and ends on the map.
  EXPECT_EQ(walk(), spanish);
  EXPECT_EQ(walk(), spanish);
  std::vector<std::uint32_t> back;
  for (DBGOBOTTOM(); !DBBOF(); DBSKIP(-1)) back.push_back(RECNO());
  EXPECT_EQ(std::vector<std::uint32_t>(back.rbegin(), back.rend()), spanish);
  // A new filter starts again from tests record by record.
  DBSETFILTER([pais] { return pais.text() == "FRA"; });
  EXPECT_EQ(walk(), oracle(byName, [](const quorvat::DemoPlayer& p) { return !p.deleted && p.country == "FRA"; }));
}

// ---- Our tags as another reader sees them --------------------------------------

TEST_F(Workspace, ThePlayersTagsReadBackByXBaseIndexInOurOrder) {
  if (std::system("command -v index_dump >/dev/null 2>&1") != 0) GTEST_SKIP() << "index_dump missing";
  open(400, 100);
  createPlayersTags();
  struct Tag { const char* name; const char* type; std::vector<std::uint32_t> order; };
  const auto all = [](const quorvat::DemoPlayer&) { return true; };
  const Tag tags[] = {{"JUG", "char", oracle(byName, all)},
                      {"ELO", "num", oracle(byRating, all)},
                      {"NPAR", "num", oracle(byGames, all)}};
  for (const Tag& tag : tags) {
    const std::string command = std::string("index_dump --type=") + tag.type + " '" + cdx() + "' " + tag.name;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::uint32_t> records;
    std::vector<std::string> keys;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
      std::string s(line);
      while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
      const std::size_t space = s.rfind(' ');
      ASSERT_NE(space, std::string::npos) << s;
      records.push_back(static_cast<std::uint32_t>(std::stoul(s.substr(space + 1))));
      keys.push_back(s.substr(0, space));
    }
    ::pclose(pipe);
    EXPECT_EQ(records, tag.order) << tag.name;
    // The numeric keys are 5000 minus the rating and 500 minus the games.
    for (std::size_t i = 0; i < records.size() && *tag.type == 'n'; ++i) {
      const quorvat::DemoPlayer& p = m_players[records[i] - 1];
      const double expected = *tag.name == 'E' ? 5000 - p.rating : 500 - p.games;
      EXPECT_EQ(std::stod(keys[i]), expected) << tag.name << " " << records[i];
    }
  }
}
