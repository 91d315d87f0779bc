// The paged table list: one page of rows read from a table in its
// controlling order, the value (a record number), the refresh, the
// navigation keys, the wheel and the list's own vertical scroll bar.
//
// Every operation that reads the table notes the table's current record and
// the selected work area, works in the list's area and goes back to both, so
// browsing never moves the table. Without a table open under the list's
// alias, the value setting and the navigation do nothing, a fill or refresh
// leaves the list empty, and value() is 0.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "logic/list/list_table.h"
#include "logic/list/list_view.h"

namespace quorvat::list {

// Colour number of a cell, evaluated with the row's record current.
using ColourFunction = std::function<long()>;

enum class Key { Home, End, PageUp, PageDown, Up, Down };

// The text of a cell, by the type of its field: numbers with the field's
// width and decimals (leading blanks removed), characters without trailing
// blanks, dates in the date format in force (DTOC), logicals .T./.F., memos "<Memo>", else "Nil".
std::string cellText(const FieldValue& field);

// Where the list's scroll bar goes in the strip of width `barWidth` at the
// right edge of the list's rectangle.
struct ScrollBarPlace {
  int height = 0;        // of the scroll bar
  int cornerHeight = 0;  // of the blank box below it; 0 for none
};
ScrollBarPlace placeScrollBar(int rectHeight, int rectWidth, int sumOfWidths, int barWidth,
                              int horizontalBarHeight);

class PagedList {
 public:
  // `colours` has one entry per column (an empty function for none).
  PagedList(std::unique_ptr<ListTable> table, ListView& view, std::vector<ColourFunction> colours,
            std::uint32_t storedValue);

  // Definition: scroll range 1..100, then a refresh with no row selected.
  void open();
  // The owning window has been shown: refresh, then apply the stored value.
  void activated();

  void setValue(long n);
  // Record number of the selected row; 0 for none or without the table.
  std::uint32_t value();
  void refresh();
  void key(Key k);
  // One message of the mouse wheel: away from the user (delta > 0) is Up,
  // towards the user Down, whatever the amount.
  void wheel(int delta);
  // The user selected another row in the control (a click, its own keys).
  void selectionChanged(int previousRow);
  // Clicks on the scroll bar's arrows and track.
  void scrollLineUp() { key(Key::Up); }
  void scrollLineDown() { key(Key::Down); }
  void scrollPageUp() { key(Key::PageUp); }
  void scrollPageDown() { key(Key::PageDown); }
  // The scroll box was dragged and released at `position`.
  void scrollReleased(int position);

  // State, for the view and for tests.
  const std::vector<std::uint32_t>& rowRecords() const { return m_rows; }
  bool endMark() const { return m_end; }
  std::uint32_t storedValue() const { return m_stored; }
  int scrollMaximum() const { return m_scrollMax; }
  int scrollPosition() const { return m_scrollPos; }

 private:
  class Frame;

  void fill();
  void emptyList();
  void placeBox();
  void placeBoxFor(std::uint32_t record);
  void selectRecord(std::uint32_t record);
  void fillFrom(std::uint32_t record);
  void moveSelection(int row);
  int rowsPerPage();

  std::unique_ptr<ListTable> m_table;
  ListView& m_view;
  std::vector<ColourFunction> m_colours;
  std::vector<std::uint32_t> m_rows;
  bool m_end = false;
  std::uint32_t m_stored = 0;
  int m_scrollMax = 100;
  int m_scrollPos = 1;
  std::uint32_t m_scale = 0;  // c of the last scroll-bar update
};

}  // namespace quorvat::list
