/*
 * Keeps one page of a table on screen. fill() reads up to a page of rows from the current record
 * into the view and stores each row's record number in m_rows, which maps the view's 1-based
 * selection back to records. Each operation that reads the table wraps its work in a Frame, so the
 * table's record and the selected area come back even when a step throws. placeBox() turns the key
 * or record position into the scroll box; m_scale keeps the count it used, so moves within a page
 * can shift the box without reading the table.
 */
#include "logic/list/paged_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/dates.h"
#include "engine/text.h"

namespace quorvat::list {

// ---- Cell texts ----------------------------------------------------------------

namespace {

// The number as the xBase STR() writes it in `width` characters with
// `decimals` places: rounded half away from zero, asterisks when it does not fit.
std::string numberText(double value, int width, int decimals) {
  // A huge double printed with %f can run past 300 digits; the 400-byte buffer holds that plus 15
  // decimals, and any text wider than width then becomes asterisks: 12345.6 with width 5 and 1
  // decimal prints "12345.6", 7 characters, so "*****".
  decimals = std::clamp(decimals, 0, 15);
  width = std::clamp(width, 1, 64);
  const double scale = std::pow(10.0, decimals);
  double rounded = std::round(value * scale) / scale;
  // Catches a negative zero after rounding: -0.004 with 2 decimals would otherwise print "-0.00".
  if (rounded == 0) rounded = 0;  // no "-0"
  char buffer[400];
  const int n = std::snprintf(buffer, sizeof buffer, "%*.*f", width, decimals, rounded);
  if (n < 0 || n > width) return std::string(static_cast<size_t>(width), '*');
  return std::string(buffer, static_cast<size_t>(n));
}

}  // namespace

// A value whose variant does not match the type falls back to an empty text, zero or eight blanks,
// and never throws.
std::string cellText(const FieldValue& field) {
  const auto* text = std::get_if<std::string>(&field.value);
  const auto* number = std::get_if<double>(&field.value);
  switch (field.type) {
    case 'C':
      return text ? engine::RTRIM(*text) : std::string();
    case 'N':
    case 'F':
      return engine::LTRIM(numberText(number ? *number : 0.0, field.length, field.decimals));
    case 'I':
      return engine::LTRIM(numberText(number ? *number : 0.0, 11, 0));
    case 'Y':
      return engine::LTRIM(numberText(number ? *number : 0.0, 20, 4));
    case 'B':
      return engine::LTRIM(numberText(number ? *number : 0.0, 20, field.decimals));
    case 'D':
      return engine::DTOC(text ? *text : std::string(8, ' '));
    case 'L': {
      const auto* logical = std::get_if<bool>(&field.value);
      return logical && *logical ? ".T." : ".F.";
    }
    case 'M':
      return "<Memo>";
    default:
      return "Nil";
  }
}

// The columns fit beside the bar with 4 units spare, so the bar takes the full height. Otherwise a
// horizontal bar is assumed and a corner of its height, capped at the rectangle's, is left blank:
// height 300 with a bar of 17 gives 283 and 17.
ScrollBarPlace placeScrollBar(int rectHeight, int rectWidth, int sumOfWidths, int barWidth,
                              int horizontalBarHeight) {
  if (sumOfWidths <= rectWidth - barWidth - 4) return {rectHeight, 0};
  const int corner = std::min(horizontalBarHeight, rectHeight);
  return {rectHeight - corner, corner};
}

// ---- The frame of every operation -------------------------------------------------

class PagedList::Frame {
 public:
  // Entering here and leaving in the destructor ties the area and record restore to scope, so
  // every return path in an operation restores them.
  explicit Frame(ListTable& table) : m_table(table) { m_table.enter(); }
  ~Frame() {
    try {
      m_table.leave();
    } catch (...) {
      // Going back to a record and an area that were valid cannot fail in a
      // way the user could act on; the operation's own error, if any, wins.
    }
  }
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

 private:
  ListTable& m_table;
};

PagedList::PagedList(std::unique_ptr<ListTable> table, ListView& view,
                     std::vector<ColourFunction> colours, std::uint32_t storedValue)
    : m_table(std::move(table)), m_view(view), m_colours(std::move(colours)), m_stored(storedValue) {}

// A negative count from the view reads as 0, so fill() then adds no rows.
int PagedList::rowsPerPage() { return std::max(0, m_view.rowsPerPage()); }

// Fills a page from the current position: at most R records, each stepped
// over once. A start on a record the list may not show moves to the next
// one it may, so that a deleted or rejected record never appears.
void PagedList::fill() {
  const int r = rowsPerPage();
  m_rows.clear();
  m_end = false;
  std::vector<Row> rows;
  // A record reached by goTo may be hidden or filtered out, so the page steps once to the next
  // record before reading.
  if (!m_table->eof() && (m_table->hiddenDeleted() || !m_table->passesFilter())) m_table->skip(1);
  // With nothing to show, m_end is set and the view gets no rows. checkWhole still runs first.
  if (m_table->eof()) {
    m_end = true;
    m_table->checkWhole();
    m_view.setRows(rows);
    return;
  }
  for (int i = 0; i < r; ++i) {
    Row row;
    row.reserve(m_colours.size());
    for (size_t c = 0; c < m_colours.size(); ++c) {
      Cell cell;
      cell.text = cellText(m_table->field(static_cast<int>(c)));
      if (m_colours[c]) {
        cell.hasColour = true;
        cell.colour = m_colours[c]();
      }
      row.push_back(std::move(cell));
    }
    rows.push_back(std::move(row));
    m_rows.push_back(m_table->recNo());
    // Reaching eof sets m_end, which PageDown and Down check so they read no further; the stop
    // comes before the page is full.
    m_table->skip(1);
    if (m_table->eof()) {
      m_end = true;
      m_table->goBottom();
      break;
    }
  }
  // Rows read where another program has cut the file would show zeros.
  m_table->checkWhole();
  m_view.setRows(rows);
}

void PagedList::emptyList() {
  m_rows.clear();
  m_end = true;
  m_view.clear();
}

// keyCount 0 means the position is the record number. Example: 250 keys, key 125 gives range
// 1..100 and position 125*100/250 = 50; 40 records, record 7 gives range 1..40 and position 7; an
// empty table gives 1..1. The 64-bit product keeps p*100 from overflowing.
void PagedList::placeBox() {
  const std::uint32_t keys = m_table->keyCount();
  std::uint32_t c = keys;
  std::uint32_t p = 0;
  if (keys > 0) {
    p = m_table->keyNo();
  } else {
    c = m_table->recCount();
    p = m_table->recNo();
  }
  m_scale = c;
  if (c < 100) {
    m_scrollMax = std::max<int>(1, static_cast<int>(c));
    m_scrollPos = static_cast<int>(p);
  } else {
    m_scrollMax = 100;
    m_scrollPos = static_cast<int>(static_cast<std::uint64_t>(p) * 100 / c);
  }
  m_view.setScrollRange(1, m_scrollMax);
  m_view.setScrollPosition(m_scrollPos);
}

void PagedList::placeBoxFor(std::uint32_t record) {
  m_table->goTo(record);
  placeBox();
}

// A record not on the page clears the selection.
void PagedList::selectRecord(std::uint32_t record) {
  const auto it = std::find(m_rows.begin(), m_rows.end(), record);
  m_view.selectRow(it == m_rows.end() ? 0 : static_cast<int>(it - m_rows.begin()) + 1);
}

void PagedList::fillFrom(std::uint32_t record) {
  m_table->goTo(record);
  fill();
}

// A move of the selection within the page: no fill, and the box follows by
// the rows moved only while the scale is small enough to show single records.
void PagedList::moveSelection(int row) {
  const int previous = m_view.selectedRow();
  m_view.selectRow(row);
  selectionChanged(previous);
}

void PagedList::selectionChanged(int previousRow) {
  const int now = m_view.selectedRow();
  // Only below a scale of 100 does one box step equal one row, so moving from row 2 to row 5 moves
  // the box by 3. At 100 or more the steps are percentages, and moves within the page leave the
  // box alone.
  if (now == 0 || now == previousRow || m_scale >= 100) return;
  if (previousRow > 0) {
    m_scrollPos += now - previousRow;
    m_view.setScrollPosition(m_scrollPos);
    return;
  }
  // Nothing was selected: the box stood for no row, so read the new one's place.
  if (!m_table->isOpen() || now > static_cast<int>(m_rows.size())) return;
  Frame frame(*m_table);
  placeBoxFor(m_rows[static_cast<size_t>(now - 1)]);
}

// ---- Operations -------------------------------------------------------------------

void PagedList::open() {
  m_scrollMax = 100;
  m_scrollPos = 1;
  m_view.setScrollRange(1, 100);
  m_view.setScrollPosition(1);
  refresh();
}

// The refresh comes first so the page exists, then the stored value positions the page around its
// record.
void PagedList::activated() {
  refresh();
  setValue(static_cast<long>(m_stored));
}

std::uint32_t PagedList::value() {
  if (!m_table->isOpen()) return 0;
  const int row = m_view.selectedRow();
  if (row < 1 || row > static_cast<int>(m_rows.size())) return 0;
  return m_rows[static_cast<size_t>(row - 1)];
}

void PagedList::setValue(long n) {
  if (n <= 0 || !m_table->isOpen()) return;
  Frame frame(*m_table);
  // One past the record count counts as a value: with 50 records, n = 51 empties the list and is
  // stored, while n = 52 is ignored.
  const std::uint64_t endPosition = static_cast<std::uint64_t>(m_table->recCount()) + 1;
  const auto record = static_cast<std::uint64_t>(n);
  if (record == endPosition) {
    emptyList();
    m_stored = static_cast<std::uint32_t>(record);
    return;
  }
  if (record > endPosition) return;
  m_table->goTo(static_cast<std::uint32_t>(record));
  // A record the filter rejects changes nothing, and the stored value stays as it was.
  if (!m_table->passesFilter()) return;
  placeBox();
  // A page of one row has no row above the middle one; never step forward.
  const long back = std::max(0, rowsPerPage() / 2 - 1);
  if (back > 0) m_table->skip(-back);
  m_stored = static_cast<std::uint32_t>(record);
  fill();
  selectRecord(m_stored);
}

void PagedList::refresh() {
  if (!m_table->isOpen()) {
    emptyList();
    return;
  }
  Frame frame(*m_table);
  // A selection beyond the stored rows counts as none, and then the anchor is the table's current
  // record.
  int k = m_view.selectedRow();
  if (k > static_cast<int>(m_rows.size())) k = 0;
  const std::uint32_t n = k > 0 ? m_rows[static_cast<size_t>(k - 1)] : m_table->recNo();
  m_table->goTo(n);
  // With k 0 or 1 the anchor is the page's first row, so a record the filter now rejects is
  // stepped over.
  if (k <= 1 && !m_table->passesFilter()) m_table->skip(1);
  if (k == 0) {
    // With no row selected, an active order that reports no key, or a hidden deleted record, sends
    // the page to the top.
    if (m_table->hasOrder() && !m_table->hasKey()) m_table->goTop();
    if (m_table->hiddenDeleted()) m_table->goTop();
  }
  if (m_table->eof()) {
    emptyList();
    return;
  }
  placeBox();
  // Steps back k-1 records so the selected record stays on the same row: at k = 4 it steps back 3.
  if (k > 1) m_table->skip(-(k - 1));
  fill();
  selectRecord(n);
}

void PagedList::key(Key k) {
  if (!m_table->isOpen()) return;
  const int r = rowsPerPage();
  const int selected = m_view.selectedRow();
  const int shown = static_cast<int>(m_rows.size());
  // Only a selection on the last row of a full page makes PageDown and Down read past the page;
  // anywhere else they just move the selection.
  const bool lastOfFullPage = shown > 0 && shown >= r && selected == shown;

  switch (k) {
    case Key::Home: {
      Frame frame(*m_table);
      m_table->goTop();
      if (m_table->eof()) return emptyList();
      placeBox();
      fill();
      m_view.selectRow(m_rows.empty() ? 0 : 1);
      return;
    }
    case Key::End: {
      Frame frame(*m_table);
      m_table->goBottom();
      if (m_table->eof()) return emptyList();
      const std::uint32_t last = m_table->recNo();
      placeBox();
      // With 10 rows the page steps back 9 from the last record, so that record ends the page when
      // the table has that many.
      if (r > 1) m_table->skip(-(r - 1));
      fill();
      selectRecord(last);
      return;
    }
    case Key::PageUp:
      if (shown == 0) return;
      if (selected == 1) {
        Frame frame(*m_table);
        // The first row becomes the last row of the new page: with 10 rows the page steps back 9
        // from it.
        m_table->goTo(m_rows[0]);
        if (r > 1) m_table->skip(-(r - 1));
        fill();
        if (m_rows.empty()) return;
        m_view.selectRow(1);
        placeBoxFor(m_rows[0]);
      } else {
        moveSelection(1);
      }
      return;
    case Key::PageDown:
      if (shown == 0) return;
      if (lastOfFullPage) {
        if (m_end) return;
        Frame frame(*m_table);
        // The last row shown becomes the first row of the next page, and the selection goes to
        // that page's last row.
        fillFrom(m_rows[static_cast<size_t>(shown - 1)]);
        if (m_rows.empty()) return;
        m_view.selectRow(static_cast<int>(m_rows.size()));
        placeBoxFor(m_rows.back());
      } else {
        moveSelection(shown);
      }
      return;
    case Key::Up:
      if (selected == 1) {
        Frame frame(*m_table);
        // Steps the page back one record; the selection stays on row 1.
        m_table->goTo(m_rows[0]);
        m_table->skip(-1);
        fill();
        if (m_rows.empty()) return;
        m_view.selectRow(1);
        placeBoxFor(m_rows[0]);
      } else if (selected > 1) {
        moveSelection(selected - 1);
      }
      return;
    case Key::Down:
      if (shown == 0) return;
      if (lastOfFullPage) {
        if (m_end) return;
        Frame frame(*m_table);
        // Steps the page forward one record; the selection stays on the last row.
        m_table->goTo(m_rows[0]);
        m_table->skip(1);
        fill();
        if (m_rows.empty()) return;
        m_view.selectRow(static_cast<int>(m_rows.size()));
        placeBoxFor(m_rows.back());
      } else if (selected == 0) {
        moveSelection(1);
      } else if (selected < shown) {
        moveSelection(selected + 1);
      }
      return;
  }
}

void PagedList::wheel(int delta) {
  // A delta of 0 does nothing, and only the sign matters.
  if (delta > 0) key(Key::Up);
  if (delta < 0) key(Key::Down);
}

void PagedList::scrollReleased(int position) {
  if (!m_table->isOpen()) return;
  std::uint32_t target = 0;
  {
    Frame frame(*m_table);
    const std::uint32_t keys = m_table->keyCount();
    const std::int64_t c = keys > 0 ? keys : m_table->recCount();
    // Uses the same scale as placeBox: t = q*c/m. With 250 keys, position 80 gives t = 200, more
    // than 125, so the page goes to the bottom and steps back 50. Position 20 gives t = 50, so it
    // goes to the top and skips trunc(50 - 2.5) = 47.
    const std::int64_t m = c < 100 ? std::max<std::int64_t>(c, 1) : 100;
    const std::int64_t q = std::clamp<std::int64_t>(position, 1, m);
    const std::int64_t t = q * c / m;
    if (static_cast<double>(t) > static_cast<double>(c) / 2) {
      m_table->goBottom();
      if (c - t > 0) m_table->skip(-static_cast<long>(c - t));
    } else {
      m_table->goTop();
      if (t > 1) {
        const long steps = static_cast<long>(std::trunc(static_cast<double>(t) - static_cast<double>(c) / 100));
        if (steps != 0) m_table->skip(steps);
      }
    }
    // A skip past the last record lands on eof; stepping back one gives a real record.
    if (m_table->eof()) m_table->skip(-1);
    target = m_table->recNo();
  }
  // The Frame has already closed; setValue opens its own and builds the page around the target.
  setValue(static_cast<long>(target));
}

}  // namespace quorvat::list
