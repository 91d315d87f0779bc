/*
 * Tests the paged list and two helpers: cellText, which turns a field into a cell's text, and
 * placeScrollBar, which sizes the vertical bar next to a sideways one. The list tests build a
 * PagedList through ListTest::make over a FakeTableState and a FakeView. They drive it with open,
 * setValue, refresh, key and activated, then read back the view's rows, selection and scroll
 * position. Several tests also check that the table's current record and selected area are
 * unchanged after each operation, even when a field read throws.
 */
#include "logic/list/paged_list.h"

#include <gtest/gtest.h>

#include "engine/dates.h"

#include "unit/list/list_fixture.h"

namespace quorvat::list::testing {
namespace {

// The date rows depend on the global century and date format set here. Each case gives type
// letter, width, decimals and value. Numbers round half away from zero and become stars when wider
// than their width; text loses trailing blanks only; memo, 'T' and 'G' fields show fixed words.
TEST(CellText, WritesEachFieldTypeAsTheListShowsIt) {
  engine::SETCENTURY(true);
  engine::SETDATEFORMAT("dd-mm-yyyy");
  struct Case { FieldValue field; const char* text; };
  const Case cases[] = {
      {{'N', 4, 0, 2650.0}, "2650"},
      {{'N', 8, 0, 2650.0}, "2650"},
      {{'N', 8, 2, 3.14159}, "3.14"},
      {{'N', 5, 1, -2.25}, "-2.3"},        // half away from zero
      {{'N', 6, 2, 0.125}, "0.13"},
      {{'N', 3, 0, 12345.0}, "***"},       // does not fit its width
      {{'N', 10, 0, {}}, "0"},             // blank number
      {{'N', 4, 0, -0.2}, "0"},            // no "-0"
      {{'F', 7, 3, 1.5}, "1.500"},
      {{'I', 4, 0, -42.0}, "-42"},
      {{'C', 10, 0, std::string("Kasparov  ")}, "Kasparov"},
      {{'C', 6, 0, std::string("  ESP ")}, "  ESP"},
      {{'C', 3, 0, std::string("   ")}, ""},
      {{'D', 8, 0, std::string("20060701")}, "01-07-2006"},
      {{'D', 8, 0, std::string("        ")}, "  -  -    "},
      {{'L', 1, 0, true}, ".T."},
      {{'L', 1, 0, false}, ".F."},
      {{'M', 10, 0, std::string("0000000012")}, "<Memo>"},
      {{'T', 8, 0, {}}, "Nil"},
      {{'G', 10, 0, {}}, "Nil"},
  };
  for (const auto& c : cases) EXPECT_EQ(cellText(c.field), c.text) << "type " << c.field.type;
}

// The arguments are list height, list width, summed column widths, vertical bar width and sideways
// bar height. With width 654 and bar 17, the columns fit up to 654 - 17 - 4 = 633. At 634 the
// vertical bar loses the sideways bar's 17 (180 becomes 163), and that 17 becomes the corner. A
// height below the sideways bar gives the bar 0 and the corner all 10.
TEST(ScrollBarPlace, ShortensTheBarOnlyWhenTheColumnsNeedASidewaysBar) {
  struct Case { int height, width, sum, bar, hbar; ScrollBarPlace place; };
  const Case cases[] = {
      {180, 654, 630, 17, 17, {180, 0}},  // the players list
      {180, 654, 633, 17, 17, {180, 0}},  // exactly width - W - 4
      {180, 654, 634, 17, 17, {163, 17}},
      {300, 680, 880, 17, 15, {285, 15}},  // the tournaments list
      {10, 100, 500, 17, 17, {0, 10}},     // no room for both
  };
  for (const auto& c : cases) {
    const auto p = placeScrollBar(c.height, c.width, c.sum, c.bar, c.hbar);
    EXPECT_EQ(p.height, c.place.height) << c.sum;
    EXPECT_EQ(p.cornerHeight, c.place.cornerHeight) << c.sum;
  }
}

// ---- Filling pages --------------------------------------------------------------

TEST_F(ListTest, FillStopsAtTheEndOfTheOrderAndSetsTheEndMark) {
  // from is the table record the list opens at; end says whether the page reached the last record.
  // Eleven records fill rows 1..10 with record 11 still unread, so there is no end mark.
  struct Case { std::uint32_t count; std::uint32_t from; std::vector<std::uint32_t> page; bool end; };
  const Case cases[] = {
      {4, 1, {1, 2, 3, 4}, true},            // fewer records than rows
      {10, 1, range(1, 10), true},           // exactly one page
      {11, 1, range(1, 10), false},          // one more than a page
      {50, 45, range(45, 50), true},
      {0, 1, {}, true},                      // empty table
  };
  for (const auto& c : cases) {
    make(c.count);
    table.current = c.from;
    list->open();
    EXPECT_EQ(shown(), c.page) << c.count;
    EXPECT_EQ(list->rowRecords(), c.page) << c.count;
    EXPECT_EQ(list->endMark(), c.end) << c.count;
    EXPECT_EQ(table.current, c.from) << "fill moved the table";
  }
}

// Deleted 502 and 503 and filtered 505 are passed over without reading their fields. Ten shown
// rows cost exactly ten field reads, on open and again on a later setValue.
TEST_F(ListTest, FillSkipsDeletedAndFilteredRecordsAndReadsOnlyItsRows) {
  make(1000);
  table.deleted = {502, 503};
  table.filter = [](std::uint32_t r) { return r != 505; };
  table.current = 500;
  list->open();
  EXPECT_EQ(shown(), (std::vector<std::uint32_t>{500, 501, 504, 506, 507, 508, 509, 510, 511, 512}));
  EXPECT_EQ(table.fieldReads, 10);
  table.fieldReads = 0;
  list->setValue(900);
  EXPECT_EQ(table.fieldReads, 10);
}

// table.order lists records in the controlling order, here 30 down to 1, and the list pages in
// that order. End therefore shows 10..1 with row 10 selected.
TEST_F(ListTest, FollowsTheControllingOrder) {
  make(30);
  for (std::uint32_t r = 30; r >= 1; --r) table.order.push_back(r);  // descending
  table.current = 30;
  list->open();
  EXPECT_EQ(shown(), (std::vector<std::uint32_t>{30, 29, 28, 27, 26, 25, 24, 23, 22, 21}));
  list->key(Key::End);
  EXPECT_EQ(shown(), (std::vector<std::uint32_t>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(view.selected, 10);
}

TEST_F(ListTest, ColoursAreComputedWithTheRowsRecordCurrent) {
  // The second column's colour function reads table.current, so the colours alternate only if each
  // row's record is current when it is called. Row i holds record i+1, so odd records land on even
  // rows. Column 1's empty ColourFunction gives no colour.
  make(5, 10, 1, {ColourFunction(), [this] { return table.current % 2 ? 16777215L : 16443619L; }});
  table.current = 1;
  list->open();
  ASSERT_EQ(view.shown.size(), 5u);
  for (size_t i = 0; i < view.shown.size(); ++i) {
    EXPECT_FALSE(view.shown[i][0].hasColour);
    EXPECT_TRUE(view.shown[i][1].hasColour);
    EXPECT_EQ(view.shown[i][1].colour, i % 2 ? 16443619L : 16777215L) << i;
    EXPECT_EQ(view.shown[i][1].text, "R" + std::to_string(i + 1));
  }
}

// ---- The frame ----------------------------------------------------------------------

TEST_F(ListTest, EveryOperationLeavesTheTableRecordAndSelectedAreaAsFound) {
  // Record 7 is deleted, so no page shows it. Even so, every operation, including setValue(201)
  // past the end, must put it back as the current record.
  make(200);
  table.deleted = {7, 8};
  table.current = 7;  // even a hidden record is restored
  table.selectedArea = 1;
  const std::vector<std::function<void()>> operations = {
      [&] { list->open(); },          [&] { list->setValue(120); },  [&] { list->refresh(); },
      [&] { list->key(Key::Home); },  [&] { list->key(Key::End); },  [&] { list->key(Key::PageUp); },
      [&] { list->key(Key::Up); },    [&] { list->key(Key::Down); }, [&] { list->key(Key::PageDown); },
      [&] { list->wheel(120); },      [&] { list->scrollReleased(50); }, [&] { list->setValue(201); },
      [&] { list->activated(); },
  };
  for (size_t i = 0; i < operations.size(); ++i) {
    operations[i]();
    EXPECT_EQ(table.current, 7u) << "operation " << i;
    EXPECT_EQ(table.selectedArea, 1) << "operation " << i;
  }
}

// The fake fails on record 33, which is on the page 26..35 that setValue(30) builds. The exception
// reaches the test, and the table is still restored.
TEST_F(ListTest, AnErrorPartWayStillLeavesTheTableAsFound) {
  make(50);
  table.current = 9;
  table.failOn = 33;
  list->open();
  EXPECT_THROW(list->setValue(30), std::runtime_error);
  EXPECT_EQ(table.current, 9u);
  EXPECT_EQ(table.selectedArea, 1);
}

// Once the work area is closed, a refresh empties the view and every later call leaves it empty
// with no selection. The stored value stays the 1 given to make.
TEST_F(ListTest, WithoutItsWorkAreaTheListStaysEmptyAndIgnoresEverything) {
  make(50);
  table.current = 20;
  list->open();
  ASSERT_FALSE(view.shown.empty());
  table.open = false;
  list->refresh();
  EXPECT_TRUE(view.shown.empty());
  EXPECT_EQ(list->value(), 0u);
  for (Key k : {Key::Home, Key::End, Key::PageUp, Key::PageDown, Key::Up, Key::Down}) list->key(k);
  list->wheel(-120);
  list->scrollReleased(40);
  list->setValue(10);
  list->activated();
  EXPECT_TRUE(view.shown.empty());
  EXPECT_EQ(view.selected, 0);
  EXPECT_EQ(list->value(), 0u);
  EXPECT_EQ(list->storedValue(), 1u);
  EXPECT_EQ(table.selectedArea, 1);
}

// ---- Value setting --------------------------------------------------------------------

struct ValueCase {
  const char* name;
  long n;
  std::vector<std::uint32_t> page;  // expected page; empty for an empty list
  int selected;
  std::uint32_t stored;
};
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class ValueSetting : public ListTest, public ::testing::WithParamInterface<ValueCase> {};

// 50 records, 10 rows, record 5 deleted, filter rejecting 40; the list
// starts with value 30 (page 26..35, row 5 selected).
TEST_P(ValueSetting, PlacesTheRecordOnTheMiddleRow) {
  const auto& c = GetParam();
  make(50);
  table.deleted = {5};
  table.filter = [](std::uint32_t r) { return r != 40; };
  list->open();
  list->setValue(30);
  ASSERT_EQ(shown(), (std::vector<std::uint32_t>{26, 27, 28, 29, 30, 31, 32, 33, 34, 35}));
  list->setValue(c.n);
  EXPECT_EQ(shown(), c.page);
  EXPECT_EQ(view.selected, c.selected);
  EXPECT_EQ(list->storedValue(), c.stored);
  // value() is the record on the selected row, or 0 when no row is selected.
  EXPECT_EQ(list->value(), c.selected ? c.page.at(static_cast<size_t>(c.selected - 1)) : 0u);
}

const std::vector<std::uint32_t> kUnchanged = {26, 27, 28, 29, 30, 31, 32, 33, 34, 35};

// Zero, negatives, 52 and a filtered record are ignored. 51, one past the last record, empties the
// list but is still stored. Deleted record 5 is stored, yet the page built round its place selects
// nothing. 3 has only two records before it and sits on row 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValueSetting,
    ::testing::Values(
        ValueCase{"Zero", 0, kUnchanged, 5, 30}, ValueCase{"Negative", -3, kUnchanged, 5, 30},
        ValueCase{"PastTheEnd", 52, kUnchanged, 5, 30},
        ValueCase{"FilterRejects", 40, kUnchanged, 5, 30},
        ValueCase{"EndOfTableEmpties", 51, {}, 0, 51},
        ValueCase{"Middle", 20, {16, 17, 18, 19, 20, 21, 22, 23, 24, 25}, 5, 20},
        ValueCase{"FirstRecord", 1, {1, 2, 3, 4, 6, 7, 8, 9, 10, 11}, 1, 1},
        ValueCase{"FewerBefore", 3, {1, 2, 3, 4, 6, 7, 8, 9, 10, 11}, 3, 3},
        ValueCase{"LastRecordEndsThePageEarly", 50, {46, 47, 48, 49, 50}, 5, 50},
        ValueCase{"DeletedIsNotShown", 5, {1, 2, 3, 4, 6, 7, 8, 9, 10, 11}, 0, 5}),
    [](const auto& p) { return std::string(p.param.name); });

// The cases fit middle row = rows / 2, at least 1. Seven rows put 30 on row 3 with 28 on top;
// twelve put it on row 6 with 25 on top.
TEST_F(ListTest, MiddleRowFollowsTheRowsPerPage) {
  struct Case { int rows; std::uint32_t top; int selected; };
  for (const Case c : {Case{7, 28, 3}, Case{12, 25, 6}, Case{3, 30, 1}, Case{1, 30, 1}}) {
    make(100, c.rows);
    list->setValue(30);
    EXPECT_EQ(top(), c.top) << c.rows;
    EXPECT_EQ(view.shown.size(), static_cast<size_t>(c.rows));
    EXPECT_EQ(view.selected, c.selected) << c.rows;
  }
}

// Down and PageDown leave an empty list empty; Home and End start over from the first or the last
// page.
TEST_F(ListTest, HomeAndEndRefillAListEmptiedByTheEndValue) {
  make(50);
  list->setValue(51);
  EXPECT_TRUE(view.shown.empty());
  list->key(Key::Down);
  list->key(Key::PageDown);
  EXPECT_TRUE(view.shown.empty());
  list->key(Key::Home);
  EXPECT_EQ(shown(), range(1, 10));
  EXPECT_EQ(view.selected, 1);
  list->setValue(51);
  list->key(Key::End);
  EXPECT_EQ(shown(), range(41, 50));
  EXPECT_EQ(view.selected, 10);
}

// ---- Refresh --------------------------------------------------------------------------

struct RefreshCase {
  const char* name;
  int row;                                    // selected before the refresh; 0 none
  std::function<bool(std::uint32_t)> filter;  // set before the refresh
  std::vector<std::uint32_t> page;
  int selected;
  int position;  // of the scroll box
};
void PrintTo(const RefreshCase& c, std::ostream* os) { *os << c.name; }

class Refresh : public ListTest, public ::testing::WithParamInterface<RefreshCase> {};

// 100 records; value 30 gives the page 26..35; the table's record is 60.
TEST_P(Refresh, KeepsTheSelectedRecordOnItsRowWhenTheFilterKeepsIt) {
  // The table's record is 60 while the list shows 26..35, so the cases with no selection show that
  // the refresh starts from the table's record.
  const auto& c = GetParam();
  make(100);
  table.current = 60;
  list->setValue(30);
  view.selected = c.row;
  table.filter = c.filter;
  list->refresh();
  EXPECT_EQ(shown(), c.page);
  EXPECT_EQ(view.selected, c.selected);
  EXPECT_EQ(view.scrollPos, c.position);
  EXPECT_EQ(table.current, 60u);
}

bool even(std::uint32_t r) { return r % 2 == 0; }
bool odd(std::uint32_t r) { return r % 2 == 1; }

// Positions count kept records: with r % 3 == 0, 27 is the 9th; with even, 26 is the 13th, and 22
// on top keeps 30 on row 5 at position 15. When the selected record is rejected, the page is built
// round its place and no row is selected.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refresh,
    ::testing::Values(
        RefreshCase{"SamePageAfterValue", 5, {}, {26, 27, 28, 29, 30, 31, 32, 33, 34, 35}, 5, 30},
        RefreshCase{"TopRowRejectedStartsAtTheNextKept", 1, [](std::uint32_t r) { return r % 3 == 0; },
                    {27, 30, 33, 36, 39, 42, 45, 48, 51, 54}, 0, 9},
        RefreshCase{"TopRowKept", 1, even, {26, 28, 30, 32, 34, 36, 38, 40, 42, 44}, 1, 13},
        RefreshCase{"KeptRecordStaysOnItsRow", 5, even, {22, 24, 26, 28, 30, 32, 34, 36, 38, 40}, 5, 15},
        RefreshCase{"FewerKeptBeforeIt", 5, [](std::uint32_t r) { return r >= 29; }, range(29, 38), 2, 2},
        RefreshCase{"RejectedRecordShowsItsPlace", 5, odd, {23, 25, 27, 29, 31, 33, 35, 37, 39, 41}, 0, 0},
        RefreshCase{"FilterKeepsNothing", 5, [](std::uint32_t) { return false; }, {}, 0, 30},
        RefreshCase{"NoRowStartsAtTheTableRecord", 0, {}, range(60, 69), 1, 60},
        RefreshCase{"NoRowRejectedRecord", 0, [](std::uint32_t r) { return r > 63; }, range(64, 73), 0, 1}),
    [](const auto& p) { return std::string(p.param.name); });

// Record 21 is past the last of 20. With a controlling order the list starts at the top; in record
// order it stays empty. A current record that is deleted also starts at the top.
TEST_F(ListTest, RefreshWithoutSelectionFromAnInvisibleRecordStartsAtTheTop) {
  const std::vector<std::uint32_t> first = {1, 2, 3, 5, 6, 7, 8, 9, 10, 11};
  struct Case { const char* name; bool ordered; std::uint32_t current; std::vector<std::uint32_t> page; };
  const Case cases[] = {
      {"end of table, ordered", true, 21, first},
      {"end of table, record order", false, 21, {}},
      {"deleted record", false, 4, first},
  };
  for (const auto& c : cases) {
    make(20);
    table.order = c.ordered ? range(1, 20) : std::vector<std::uint32_t>{};
    table.deleted = {4};
    table.current = c.current;
    list->refresh();
    EXPECT_EQ(shown(), c.page) << c.name;
    EXPECT_EQ(view.selected, 0) << c.name;
    EXPECT_EQ(table.current, c.current) << c.name;
  }
}

// With nothing kept, Home and End find no first or last record to show.
TEST_F(ListTest, FilterKeepingNothingLeavesHomeAndEndEmpty) {
  make(40);
  list->setValue(20);
  table.filter = [](std::uint32_t) { return false; };
  list->refresh();
  EXPECT_TRUE(view.shown.empty());
  list->key(Key::Home);
  EXPECT_TRUE(view.shown.empty());
  list->key(Key::End);
  EXPECT_TRUE(view.shown.empty());
  EXPECT_EQ(list->value(), 0u);
}

// ---- Opening position -------------------------------------------------------------------

TEST_F(ListTest, OpensAtTheTableRecordThenMovesToTheStoredValueWhenActivated) {
  // The third argument, 1, is the stored value. open shows table record 12 on row 1 of the
  // descending order, and activated then moves to record 1.
  make(30, 10, 1);
  for (std::uint32_t r = 30; r >= 1; --r) table.order.push_back(r);
  table.current = 12;
  list->open();
  EXPECT_EQ(shown(), (std::vector<std::uint32_t>{12, 11, 10, 9, 8, 7, 6, 5, 4, 3}));
  EXPECT_EQ(view.selected, 1);
  list->activated();
  // Record 1 is last in this order: it stands on row 5 with nothing below.
  EXPECT_EQ(shown(), (std::vector<std::uint32_t>{5, 4, 3, 2, 1}));
  EXPECT_EQ(view.selected, 5);
  EXPECT_EQ(list->value(), 1u);
  EXPECT_EQ(table.current, 12u);
}

}  // namespace
}  // namespace quorvat::list::testing
