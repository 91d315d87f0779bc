// Keys, wheel and scroll bar of the paged list.
#include <gtest/gtest.h>

#include "logic/list/paged_list.h"
#include "unit/list/list_fixture.h"

namespace quorvat::list::testing {
namespace {

// Markers for KeyCase::start. setValue ignores zero and negative values (see the ValueSetting
// cases), so no real start value is mistaken for one.
constexpr long kHome = 0;
constexpr long kEnd = -1;

// Each case is one key press. start and rowBefore set the scene; top, rows and selected are what
// the view must show after the key, with selected 0 meaning no row. refills says whether the key
// made the view fill again.
struct KeyCase {
  const char* name;
  std::uint32_t count;
  long start;      // a value to set first, or kHome / kEnd
  int rowBefore;   // row selected before the key; -1 keeps the start's selection
  Key key;
  std::uint32_t top;
  size_t rows;
  int selected;
  bool refills;
};
// Lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class Navigation : public ListTest, public ::testing::WithParamInterface<KeyCase> {};

// Ten rows per page; a value of 30 shows 26..35 with 30 on row 5.
TEST_P(Navigation, FollowsTheKeyTable) {
  const auto& c = GetParam();
  make(c.count);
  // Set so that the last check can show the key left the table's own record where it was.
  table.current = 3;
  if (c.start == kHome) list->key(Key::Home);
  else if (c.start == kEnd) list->key(Key::End);
  else list->setValue(c.start);
  // Written straight into the view, as a click would be, without telling the list.
  if (c.rowBefore >= 0) view.selected = c.rowBefore;
  // Fills made while setting the scene are not counted against the key.
  const int fillsBefore = view.fills;
  list->key(c.key);
  EXPECT_EQ(top(), c.top);
  EXPECT_EQ(view.shown.size(), c.rows);
  EXPECT_EQ(view.selected, c.selected);
  EXPECT_EQ(view.fills > fillsBefore, c.refills);
  EXPECT_EQ(table.current, 3u);
}

// Worked example: PageUpOnRow1 starts on 26..35 with row 1 selected and moves back nine records,
// so 26 becomes the bottom row of 17..26. PageDownOnRowRNearTheEnd starts at 38, on the page
// 34..43; only 43..50 are left, so it shows eight rows and selects the last.
INSTANTIATE_TEST_SUITE_P(
    Keys, Navigation,
    ::testing::Values(
        KeyCase{"Home", 50, 30, 7, Key::Home, 1, 10, 1, true},
        KeyCase{"End", 50, 30, 2, Key::End, 41, 10, 10, true},
        KeyCase{"PageUpOnRow1", 50, 30, 1, Key::PageUp, 17, 10, 1, true},
        KeyCase{"PageUpOnRow1NearTheStart", 50, 5, 1, Key::PageUp, 1, 10, 1, true},
        KeyCase{"PageUpElsewhere", 50, 30, 6, Key::PageUp, 26, 10, 1, false},
        KeyCase{"PageUpNoRow", 50, 30, 0, Key::PageUp, 26, 10, 1, false},
        KeyCase{"PageDownOnRowR", 50, 30, 10, Key::PageDown, 35, 10, 10, true},
        KeyCase{"PageDownOnRowRAtTheEnd", 50, kEnd, 10, Key::PageDown, 41, 10, 10, false},
        KeyCase{"PageDownOnRowRNearTheEnd", 50, 38, 10, Key::PageDown, 43, 8, 8, true},
        KeyCase{"PageDownElsewhere", 50, 30, 3, Key::PageDown, 26, 10, 10, false},
        KeyCase{"PageDownNoRow", 50, 30, 0, Key::PageDown, 26, 10, 10, false},
        KeyCase{"PageDownShortPage", 5, kHome, 2, Key::PageDown, 1, 5, 5, false},
        KeyCase{"UpOnRow1", 50, 30, 1, Key::Up, 25, 10, 1, true},
        KeyCase{"UpOnTheFirstRecord", 50, kHome, 1, Key::Up, 1, 10, 1, true},
        KeyCase{"UpElsewhere", 50, 30, 5, Key::Up, 26, 10, 4, false},
        KeyCase{"UpNoRow", 50, 30, 0, Key::Up, 26, 10, 0, false},
        KeyCase{"DownOnRowR", 50, 30, 10, Key::Down, 27, 10, 10, true},
        KeyCase{"DownOnRowRAtTheEnd", 50, kEnd, 10, Key::Down, 41, 10, 10, false},
        KeyCase{"DownElsewhere", 50, 30, 5, Key::Down, 26, 10, 6, false},
        KeyCase{"DownOnTheLastRowOfAShortPage", 50, 50, 5, Key::Down, 46, 5, 5, false},
        KeyCase{"DownShortTable", 5, kHome, 5, Key::Down, 1, 5, 5, false},
        KeyCase{"DownNoRow", 50, 30, 0, Key::Down, 26, 10, 1, false},
        KeyCase{"EmptyListPageDown", 50, 51, -1, Key::PageDown, 0, 0, 0, false},
        KeyCase{"EmptyListUp", 50, 51, -1, Key::Up, 0, 0, 0, false}),
    [](const auto& p) { return std::string(p.param.name); });

// Record 25 is deleted and 16 filtered out. Up from row 1 brings in 14, the nearest kept record
// before 15. Down from row 10 then steps from 24 over 25 to 26, which gives back the first page.
TEST_F(ListTest, KeysStepOverDeletedAndFilteredRecords) {
  make(40);
  table.deleted = {25};
  table.filter = [](std::uint32_t r) { return r != 16; };
  list->setValue(20);  // back over 19, 18, 17, 15
  EXPECT_EQ(shown(), (std::vector<std::uint32_t>{15, 17, 18, 19, 20, 21, 22, 23, 24, 26}));
  view.selected = 1;
  list->key(Key::Up);
  EXPECT_EQ(top(), 14u);
  view.selected = 10;
  list->key(Key::Down);
  EXPECT_EQ(shown(), (std::vector<std::uint32_t>{15, 17, 18, 19, 20, 21, 22, 23, 24, 26}));
  EXPECT_EQ(view.selected, 10);
}

// Only the sign decides the step: -360 moves the selection down from row 5 to 6, 720 and 15 each
// move it up one row to 4, and 0 does nothing. Every move stays inside 26..35, so the page never
// scrolls.
TEST_F(ListTest, EachWheelMessageMovesOneRowWhateverItsAmount) {
  make(50);
  list->setValue(30);
  list->wheel(-360);
  EXPECT_EQ(view.selected, 6);
  list->wheel(720);
  list->wheel(15);
  EXPECT_EQ(view.selected, 4);
  list->wheel(0);
  EXPECT_EQ(view.selected, 4);
  EXPECT_EQ(top(), 26u);
}

// ---- Scroll bar ----------------------------------------------------------------------

TEST_F(ListTest, SmallScaleShowsEveryRecordAndFollowsRowMoves) {
  // With 50 records the bar runs 1..50, and its position is the selected record's place in the
  // order. Two Downs from 30 give 32, and a click on row 2 of 26..35 gives 27.
  make(50);
  list->setValue(30);
  EXPECT_EQ(view.scrollMin, 1);
  EXPECT_EQ(view.scrollMax, 50);
  EXPECT_EQ(view.scrollPos, 30);
  list->key(Key::Down);
  list->key(Key::Down);
  EXPECT_EQ(view.scrollPos, 32);
  const int before = view.selected;
  view.selected = 2;  // a click on row 2
  list->selectionChanged(before);
  EXPECT_EQ(view.scrollPos, 27);
  list->key(Key::Home);
  EXPECT_EQ(view.scrollPos, 1);
  list->key(Key::End);
  EXPECT_EQ(view.scrollPos, 50);
}

// All three cases fit position = place * 100 / count, cut down: 500 of 1000 gives 50, 617 of 12345
// gives 4, and the first of 1000 gives 0. With 100 records the scale is still 1..100. Row moves
// inside the page leave the position as it was.
TEST_F(ListTest, LargeScaleUsesPercentsAndIgnoresMovesWithinThePage) {
  struct Case { std::uint32_t count; long value; int position; int home; int end; };
  for (const Case c : {Case{100, 30, 30, 1, 100}, Case{1000, 500, 50, 0, 100}, Case{12345, 617, 4, 0, 100}}) {
    make(c.count);
    list->setValue(c.value);
    EXPECT_EQ(view.scrollMax, 100) << c.count;
    EXPECT_EQ(view.scrollPos, c.position) << c.count;
    list->key(Key::Down);
    view.selected = 9;
    list->selectionChanged(6);
    EXPECT_EQ(view.scrollPos, c.position) << c.count;
    list->key(Key::Home);
    EXPECT_EQ(view.scrollPos, c.home) << c.count;
    list->key(Key::End);
    EXPECT_EQ(view.scrollPos, c.end) << c.count;
  }
}

// Thirty records pass, few enough for the bar to count them one by one, so 330 (the 10th) is at
// position 10. Once the filter is gone, the 1000 records use percents and 330 lands on 33.
TEST_F(ListTest, PositionsCountOnlyWhatTheFilterKeeps) {
  make(1000);
  table.filter = [](std::uint32_t r) { return r % 33 == 0; };  // 30 records: 33 .. 990
  list->setValue(330);
  EXPECT_EQ(view.scrollMax, 30);
  EXPECT_EQ(view.scrollPos, 10);
  table.filter = {};
  list->refresh();
  EXPECT_EQ(view.scrollMax, 100);
  EXPECT_EQ(view.scrollPos, 33);
}

// position is where the scroll box is let go; value is the record the list must then hold and
// store.
struct ReleaseCase {
  const char* name;
  std::uint32_t count;
  std::function<bool(std::uint32_t)> filter;
  int position;
  std::uint32_t value;
};
void PrintTo(const ReleaseCase& c, std::ostream* os) { *os << c.name; }

class ScrollRelease : public ListTest, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(ScrollRelease, LandsWhereTheFormulaSays) {
  const auto& c = GetParam();
  make(c.count);
  table.filter = c.filter;
  // The release must choose a record without leaving the table on it.
  table.current = 2;
  list->key(Key::Home);
  list->scrollReleased(c.position);
  EXPECT_EQ(list->value(), c.value);
  EXPECT_EQ(list->storedValue(), c.value);
  EXPECT_EQ(table.current, 2u);
}

// Keeps 30 records, 33 to 990, so positions count kept records: 10 is 330 and 30 is 990.
bool every33rd(std::uint32_t r) { return r % 33 == 0; }

INSTANTIATE_TEST_SUITE_P(
    Cases, ScrollRelease,
    ::testing::Values(
        ReleaseCase{"SmallFirst", 50, {}, 1, 1},
        ReleaseCase{"SmallTenth", 50, {}, 10, 10},  // t - 0.5 steps, cut to 9
        ReleaseCase{"SmallLast", 50, {}, 50, 50},
        ReleaseCase{"HundredFirst", 100, {}, 1, 1},
        ReleaseCase{"HundredHalf", 100, {}, 50, 50},
        ReleaseCase{"HundredLast", 100, {}, 100, 100},
        ReleaseCase{"LargeFirst", 1000, {}, 1, 1},
        ReleaseCase{"LargeHalf", 1000, {}, 50, 491},        // 500 - 10 steps from the first
        ReleaseCase{"LargePastHalf", 1000, {}, 51, 510},    // 1000 - 510 back from the last
        ReleaseCase{"LargeLast", 1000, {}, 100, 1000},
        ReleaseCase{"OddScaleFraction", 1234, {}, 30, 358},  // t = 370; 370 - 12.34 -> 357 steps
        ReleaseCase{"FilteredTenth", 1000, every33rd, 10, 330},
        ReleaseCase{"FilteredLast", 1000, every33rd, 30, 990},
        ReleaseCase{"FilteredFirst", 1000, every33rd, 1, 33}),
    [](const auto& p) { return std::string(p.param.name); });

// Position 50 of 1000 gives record 491. On the middle row 5 that puts 487 on top, and the box
// moves to 49 because 491 * 100 / 1000 is cut down to 49.
TEST_F(ListTest, ReleasingTheBoxPutsTheRecordOnTheMiddleRow) {
  make(1000);
  list->key(Key::Home);
  list->scrollReleased(50);
  EXPECT_EQ(top(), 487u);
  EXPECT_EQ(view.selected, 5);
  EXPECT_EQ(view.scrollPos, 49);
}

}  // namespace
}  // namespace quorvat::list::testing
