// The paged list over the engine's work areas: real orders, deleted records,
// filters, key positions and the frame around two work areas.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "logic/list/engine_list_table.h"
#include "logic/list/paged_list.h"
#include "platform/runtime_error.h"
#include "support/error_text.h"
#include "support/players_table.h"
#include "unit/list/fake_list.h"

namespace quorvat::list::testing {
namespace {

using quorvat::testing::PlayersTableTest;

// Fixture over a real engine table: the base class opens the players table and supplies `open`,
// `createPlayersTags`, `oracle` and `m_players`, while this class adds a FakeView and a PagedList
// built on an EngineListTable, so each test reads what the list showed from `view`.
class EngineList : public PlayersTableTest<::testing::Test> {
 protected:
  // Receives everything the list shows; tests read its rows, 1-based selected row and scroll range
  // instead of a real widget.
  FakeView view;
  std::unique_ptr<PagedList> list;

  // The three field expressions mix letter case in alias and field names, so every list built here
  // also checks that both are matched whatever their case. `colours` is padded with empty
  // functions up to one per field, so the default gives three.
  void makeList(std::vector<ColourFunction> colours = {}, const std::string& alias = "listaelo") {
    const std::vector<std::string> fields = {"listaelo->Cod_Fide", "LISTAELO->jug", "Listaelo->ELO"};
    colours.resize(fields.size());
    list = std::make_unique<PagedList>(std::make_unique<EngineListTable>(alias, fields), view, colours, 1);
  }
  // Returns up to `n` records of `order` from index `from`, clamped at the end: with 205 records,
  // `from` 200 and `n` 10 give the last 5. `from` must not pass `order.size()`.
  std::vector<std::uint32_t> slice(const std::vector<std::uint32_t>& order, size_t from, size_t n) {
    return {order.begin() + static_cast<long>(from), order.begin() + static_cast<long>(std::min(order.size(), from + n))};
  }
  // Opens a second table, which becomes the selected area.
  void openOther() {
    // Opened with a new area, so the list's table is no longer the selected area; the tests then
    // check that the list leaves this selection alone.
    writeDemoPlayers(m_dir.file("other.dbf"), 5, 3, 0);
    engine::DBUSEAREA(true, "DBFCDX", m_dir.path().string() + "\\other", "otra");
  }
};

// Text before "->" is the alias and text after it the field; with no arrow, the second argument
// becomes the alias.
TEST(FieldExpression, SplitsAliasAndFieldAtTheArrow) {
  const auto a = parseFieldExpression("listaelo->Jug", "x");
  EXPECT_EQ(a.alias, "listaelo");
  EXPECT_EQ(a.field, "Jug");
  const auto b = parseFieldExpression("Elo", "torneos");
  EXPECT_EQ(b.alias, "torneos");
  EXPECT_EQ(b.field, "Elo");
}

// Opening starts the page at the current record, order[100], on row 1. Afterwards neither the
// selected area nor listaelo's record may have moved.
TEST_F(EngineList, PagesFollowTheOrderAndNeverMoveTheTableOrTheSelectedArea) {
  open(300, 30);
  createPlayersTags();
  engine::ORDSETFOCUS("Jug");
  const auto order = oracle(byName, visible);
  ASSERT_GT(order.size(), 200u);
  engine::DBGOTO(order[100]);
  openOther();
  const int other = engine::SELECT();

  makeList();
  list->open();
  EXPECT_EQ(list->rowRecords(), slice(order, 100, 10));
  EXPECT_EQ(view.selected, 1);
  // The chosen record is placed fifth rather than at the top: rows start at order[146] and the
  // 1-based selection is 5, matching shown[4].
  list->setValue(order[150]);
  EXPECT_EQ(list->rowRecords(), slice(order, 146, 10));
  EXPECT_EQ(view.selected, 5);
  // Records are numbered from 1, hence the -1. Code and rating show as whole numbers and the name
  // with its trailing blanks trimmed.
  const DemoPlayer& p = m_players[order[150] - 1];
  EXPECT_EQ(view.shown[4][0].text, std::to_string(static_cast<long>(p.code)));
  EXPECT_EQ(view.shown[4][1].text, engine::RTRIM(pad(p.name)));
  EXPECT_EQ(view.shown[4][2].text, std::to_string(static_cast<long>(p.rating)));
  list->key(Key::End);
  EXPECT_EQ(list->rowRecords(), slice(order, order.size() - 10, 10));
  EXPECT_EQ(list->value(), order.back());
  list->key(Key::Down);  // the end of the order: nothing
  EXPECT_EQ(list->value(), order.back());

  EXPECT_EQ(engine::SELECT(), other);
  engine::DBSELECTAREA("listaelo");
  EXPECT_EQ(engine::RECNO(), order[100]);
}

// The colour function calls ORDKEYNO, so the list must make each row's record current before
// calling it. The expected colour comes from the record's 1-based place in the rating order.
TEST_F(EngineList, ColoursComeFromKeyPositionsWithTheRowsRecordCurrent) {
  open(120, 100);  // a tenth deleted: key positions skip over them
  createPlayersTags();
  engine::ORDSETFOCUS("ELO");
  const auto all = oracle(byRating, [](const DemoPlayer&) { return true; });
  // An even key number gives the first value and an odd one the second, so adjacent rows
  // alternate.
  auto bk1 = [] { return engine::ORDKEYNO() % 2 == 0 ? 16443619L : 16777215L; };
  makeList({bk1, bk1, bk1});
  list->key(Key::Home);
  ASSERT_EQ(view.shown.size(), 10u);
  for (size_t i = 0; i < view.shown.size(); ++i) {
    const auto record = list->rowRecords()[i];
    const auto place = std::find(all.begin(), all.end(), record) - all.begin() + 1;
    EXPECT_EQ(view.shown[i][1].colour, place % 2 == 0 ? 16443619L : 16777215L) << i;
  }
  EXPECT_EQ(view.shown[0][0].colour, 16777215L);  // the first of the order is white
}

TEST_F(EngineList, FilterKeepingFewPlayersScalesTheBarToThem) {
  open(1000, 0);
  createPlayersTags();
  engine::ORDSETFOCUS("Jug");
  auto keep = [](const DemoPlayer& p) { return static_cast<long>(p.code) % 33 == 0; };
  const auto kept = oracle(byName, keep);
  // More than one page of kept players but far fewer than the 1000 records, so a bar scaled to the
  // record count would show.
  ASSERT_GE(kept.size(), 11u);
  ASSERT_LT(kept.size(), 100u);
  const engine::FieldRef code("listaelo", "Cod_Fide");
  engine::DBSETFILTER([code] { return static_cast<long>(code.number()) % 33 == 0; });
  makeList();
  list->open();
  list->refresh();
  // The bar runs over the kept players only, and a release at position 10 lands on the tenth of
  // them, kept[9].
  EXPECT_EQ(view.scrollMax, static_cast<int>(kept.size()));
  list->scrollReleased(10);
  EXPECT_EQ(list->value(), kept[9]);
  EXPECT_EQ(view.scrollPos, 10);
  list->scrollReleased(static_cast<int>(kept.size()));
  EXPECT_EQ(list->value(), kept.back());
  list->setValue(kept[0] == 1 ? 2 : 1);  // a rejected record: nothing happens
  EXPECT_EQ(list->value(), kept.back());
}

// A seek for a key above every name fails and leaves the table at end of file, record 51 of 50.
TEST_F(EngineList, EndOfTableValueEmptiesTheList) {
  open(50, 0);
  createPlayersTags();
  engine::ORDSETFOCUS("Jug");
  makeList();
  list->open();
  ASSERT_FALSE(view.shown.empty());
  EXPECT_FALSE(engine::DBSEEK("\xFF\xFF", true));
  // Setting the end-of-table record clears the view but is still stored; Home then refills from
  // the first of the order.
  list->setValue(engine::RECNO());
  EXPECT_TRUE(view.shown.empty());
  EXPECT_EQ(list->storedValue(), 51u);
  list->key(Key::Home);
  EXPECT_EQ(list->rowRecords(), slice(oracle(byName, visible), 0, 10));
}

// "Nada" is no field of the table: open throws, yet the selected area and listaelo's record 7 are
// put back.
TEST_F(EngineList, FieldTheTableLacksIsAnErrorThatMovesNothing) {
  open(20, 0);
  engine::DBGOTO(7);
  openOther();
  const int other = engine::SELECT();
  list = std::make_unique<PagedList>(
      std::make_unique<EngineListTable>("listaelo", std::vector<std::string>{"listaelo->Jug", "listaelo->Nada"}),
      view, std::vector<ColourFunction>(2), 1);
  EXPECT_THROW(list->open(), RuntimeError);
  EXPECT_EQ(engine::SELECT(), other);
  engine::DBSELECTAREA("listaelo");
  EXPECT_EQ(engine::RECNO(), 7u);
}

// A table that another program cuts by a few bytes makes no fault where the
// bytes were (they read as zeros): the page read from it ends with the read
// error before the view gets it, and the rows shown stay as they were.
TEST_F(EngineList, APageReadFromATableCutShortIsNeverShown) {
  open(50, 0);
  makeList();
  list->open();
  const auto names = [this] {
    std::vector<std::string> r;
    for (const Row& row : view.shown) r.push_back(row.at(1).text);
    return r;
  };
  const std::vector<std::string> before = names();
  ASSERT_EQ(before.size(), 10u);
  // Cutting 20 bytes removes the tail of the last records, which the End page has to read.
  ASSERT_EQ(::truncate(dbf().c_str(), static_cast<off_t>(std::filesystem::file_size(dbf())) - 20), 0);
  EXPECT_EQ(quorvat::testing::errorText([this] { list->key(Key::End); }),
            "Error DBFCDX/1010  Read error: " + base() + ".dbf");
  EXPECT_EQ(names(), before);
}

// "torneos" is not open: every call is a quiet no-op, the value stays 0 and the selected area
// stays listaelo.
TEST_F(EngineList, ListWithoutItsTableIsEmptyAndQuiet) {
  open(20, 0);
  makeList({}, "torneos");
  EXPECT_NO_THROW({
    list->open();
    list->activated();
    list->setValue(3);
    list->key(Key::End);
    list->scrollReleased(5);
    list->refresh();
  });
  EXPECT_TRUE(view.shown.empty());
  EXPECT_EQ(list->value(), 0u);
  EXPECT_EQ(engine::ALIAS(), "listaelo");
}

}  // namespace
}  // namespace quorvat::list::testing
