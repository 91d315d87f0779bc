// Key positions and counts under a filter while the controlling order changes:
// the counts of each order are kept for the filter in force and must follow
// the order asked for, the filter and the hiding of deleted records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/workspace.h"
#include "support/players_table.h"

using namespace quorvat::engine;
using quorvat::DemoPlayer;
using quorvat::testing::PlayersTableTest;

namespace {

class FilteredOrders : public PlayersTableTest<::testing::Test> {
 protected:
  // The visible records of `tag`'s order ("" for record order) under `keep`.
  std::vector<std::uint32_t> expected(const std::string& tag, bool (*keep)(const DemoPlayer&)) const {
    if (tag == "Jug") return oracle(byName, keep);
    if (tag == "ELO") return oracle(byRating, keep);
    return oracle([](auto&, auto&) { return false; }, keep);
  }

  // ORDKEYCOUNT, and ORDKEYNO of every record of the table, in the order in
  // force: visible ones numbered from 1 in order, the others 0.
  void expectPositions(const std::vector<std::uint32_t>& order) {
    EXPECT_EQ(ORDKEYCOUNT(), order.size());
    std::vector<std::uint32_t> want(m_players.size() + 1, 0);
    for (std::size_t i = 0; i < order.size(); ++i) want[order[i]] = static_cast<std::uint32_t>(i + 1);
    for (std::uint32_t r = 1; r <= m_players.size(); ++r) {
      DBGOTO(r);
      ASSERT_EQ(ORDKEYNO(), want[r]) << "record " << r;
    }
  }
};

bool spanish(const DemoPlayer& p) { return !p.deleted && p.country == "ESP"; }
bool foreign(const DemoPlayer& p) { return !p.deleted && p.country != "ESP"; }
bool foreignAnyDeleted(const DemoPlayer& p) { return p.country != "ESP"; }

TEST_F(FilteredOrders, PositionsFollowEachOrderAsFocusMovesUnderOneFilter) {
  open(600, 120);
  createPlayersTags();
  const FieldRef pais("listaelo", "PAIS");
  DBSETFILTER([pais] { return pais.text() == "ESP"; });
  // Back and forth, the same tag twice in a row, record order in between.
  for (const char* tag : {"Jug", "ELO", "Jug", "Jug", "", "ELO", "", "Jug"}) {
    SCOPED_TRACE(std::string("order ") + tag);
    ORDSETFOCUS(tag);
    EXPECT_EQ(ORDSETFOCUS(), UPPER(tag));
    expectPositions(expected(tag, spanish));
  }
  // Focusing the order in force again keeps the place and the positions.
  ORDSETFOCUS("Jug");
  const auto names = expected("Jug", spanish);
  ASSERT_GT(names.size(), 10u);
  DBGOTO(names[7]);
  ORDSETFOCUS("jug");
  EXPECT_EQ(RECNO(), names[7]);
  EXPECT_EQ(ORDKEYNO(), 8u);
  DBSKIP(1);
  EXPECT_EQ(RECNO(), names[8]);
  EXPECT_EQ(ORDKEYNO(), 9u);
}

TEST_F(FilteredOrders, CountsKeptForAnOrderGoWhenTheFilterOrTheDeletedSettingChanges) {
  open(600, 120);
  createPlayersTags();
  const FieldRef pais("listaelo", "PAIS");
  DBSETFILTER([pais] { return pais.text() == "ESP"; });
  for (const char* tag : {"Jug", "ELO"}) {
    ORDSETFOCUS(tag);
    expectPositions(expected(tag, spanish));
  }
  // A new filter: both orders' counts are built again for it.
  DBSETFILTER([pais] { return pais.text() != "ESP"; });
  ASSERT_NE(expected("Jug", foreign).size(), expected("Jug", foreignAnyDeleted).size());
  for (const char* tag : {"ELO", "Jug", "ELO"}) {
    SCOPED_TRACE(std::string("not ESP, order ") + tag);
    ORDSETFOCUS(tag);
    expectPositions(expected(tag, foreign));
  }
  // Deleted records shown: the same filter counts them too.
  SETDELETED(false);
  for (const char* tag : {"Jug", "ELO"}) {
    SCOPED_TRACE(std::string("deleted shown, order ") + tag);
    ORDSETFOCUS(tag);
    expectPositions(expected(tag, foreignAnyDeleted));
  }
  SETDELETED(true);
  ORDSETFOCUS("Jug");
  expectPositions(expected("Jug", foreign));
  // Without a filter every key counts again, in its order.
  DBCLEARFILTER();
  ORDSETFOCUS("ELO");
  const auto all = expected("ELO", [](const DemoPlayer&) { return true; });
  EXPECT_EQ(ORDKEYCOUNT(), all.size());
  DBGOTO(all[41]);
  EXPECT_EQ(ORDKEYNO(), 42u);
}

}  // namespace
