// A table and a view for exercising the paged list without the engine or Qt.
//
// FakeTable keeps the engine's moving rules: an order (a permutation of the
// record numbers), records marked deleted (hidden), a filter, and the end of
// the table at record count + 1. It counts the records whose fields are read.
#pragma once

#include <algorithm>
#include <functional>
#include <numeric>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "logic/list/list_table.h"
#include "logic/list/list_view.h"

namespace quorvat::list::testing {

// Held by reference in FakeTable, so a test can change count, order, filter or failOn while the
// list holds the table, and read current, selectedArea and fieldReads afterwards.
struct FakeTableState {
  std::uint32_t count = 0;
  // When not empty it must list each of 1..count once; `place` returns order.size() for a record
  // missing from it.
  std::vector<std::uint32_t> order;  // record numbers in the order; empty = record order
  std::set<std::uint32_t> deleted;
  // An empty function means no filter; keyNo and keyCount then count every record, deleted ones
  // included.
  std::function<bool(std::uint32_t)> filter;
  bool open = true;
  // count + 1 stands for end of table.
  std::uint32_t current = 1;
  int selectedArea = 1;  // the list's own area is 2
  // Counts reads of column 0 only, so it grows once per row read.
  long fieldReads = 0;
  std::uint32_t failOn = 0;  // reading this record's fields throws
};

class FakeTable : public ListTable {
 public:
  explicit FakeTable(FakeTableState& s) : m(s) {}

  bool isOpen() override { return m.open; }
  // enter saves the selected area and current record and selects area 2; leave restores both,
  // undoing any move the list made in between. A second enter before leave overwrites the saved
  // values.
  void enter() override {
    m_savedArea = m.selectedArea;
    m_savedRecord = m.current;
    m.selectedArea = 2;
  }
  void leave() override {
    m.current = m_savedRecord;
    m.selectedArea = m_savedArea;
  }
  // Any record outside 1..count goes to end of table; visibility is not checked, so a deleted or
  // filtered record can become current.
  void goTo(std::uint32_t record) override { m.current = record >= 1 && record <= m.count ? record : end(); }
  void goTop() override { m.current = firstVisibleFrom(0); }
  void goBottom() override { m.current = lastVisibleUpTo(static_cast<long>(m.count) - 1); }
  // Backward from end starts at the last place. With nothing visible before, it stops on the first
  // visible record: for records 1..5 with 1 deleted, skip(-1) from 2 keeps 2.
  void skip(long n) override {
    if (n > 0) {
      for (long i = 0; i < n && m.current != end(); ++i) m.current = firstVisibleFrom(place(m.current) + 1);
    } else if (n < 0) {
      for (long i = 0; i < -n; ++i) {
        const long from = m.current == end() ? static_cast<long>(m.count) - 1 : place(m.current) - 1;
        const std::uint32_t back = lastVisibleUpTo(from);
        if (back == end()) {  // before the first: stop on the first
          if (m.current == end() || !visible(m.current)) m.current = firstVisibleFrom(0);
          break;
        }
        m.current = back;
      }
    }
  }
  bool eof() override { return m.current == end(); }
  std::uint32_t recNo() override { return m.current; }
  std::uint32_t recCount() override { return m.count; }
  // Without a filter the key number is place + 1, deleted records counted. With one, visible
  // records up to and including current are counted: a filter keeping even records gives 2 at
  // record 4, and 0 on a hidden record.
  std::uint32_t keyNo() override {
    if (eof()) return 0;
    if (!m.filter) return static_cast<std::uint32_t>(place(m.current)) + 1;
    if (!visible(m.current)) return 0;
    std::uint32_t k = 0;
    for (long i = 0; i <= place(m.current); ++i) k += visible(at(i)) ? 1 : 0;
    return k;
  }
  std::uint32_t keyCount() override {
    if (!m.filter) return m.count;
    std::uint32_t k = 0;
    for (std::uint32_t r = 1; r <= m.count; ++r) k += visible(r) ? 1 : 0;
    return k;
  }
  bool hasOrder() override { return !m.order.empty(); }
  bool hasKey() override { return !eof(); }
  bool hiddenDeleted() override { return !eof() && m.deleted.count(m.current) > 0; }
  bool passesFilter() override { return !m.filter || (!eof() && m.filter(m.current)); }
  // failOn throws before the read is counted. Column 0 gives 'N' with the record number; other
  // columns give 'C' text "R" plus the number and three trailing blanks, so trimming shows.
  FieldValue field(int column) override {
    if (m.failOn != 0 && m.current == m.failOn) throw std::runtime_error("damaged record");
    if (column == 0) ++m.fieldReads;
    if (column == 0) return {'N', 6, 0, static_cast<double>(m.current)};
    return {'C', 10, 0, std::string("R") + std::to_string(m.current) + "   "};
  }
  void checkWhole() override {}  // the fake's records are never cut

 private:
  std::uint32_t end() const { return m.count + 1; }
  // Maps a place in the order to its record; without an order, place i is record i + 1.
  std::uint32_t at(long i) const { return m.order.empty() ? static_cast<std::uint32_t>(i + 1) : m.order[i]; }
  long place(std::uint32_t record) const {
    if (m.order.empty()) return static_cast<long>(record) - 1;
    return std::find(m.order.begin(), m.order.end(), record) - m.order.begin();
  }
  bool visible(std::uint32_t r) const { return m.deleted.count(r) == 0 && (!m.filter || m.filter(r)); }
  // Both scans return end of table when no visible record is found.
  std::uint32_t firstVisibleFrom(long i) const {
    for (; i < static_cast<long>(m.count); ++i)
      if (visible(at(i))) return at(i);
    return end();
  }
  std::uint32_t lastVisibleUpTo(long i) const {
    for (; i >= 0; --i)
      if (visible(at(i))) return at(i);
    return end();
  }

  FakeTableState& m;
  int m_savedArea = 0;
  std::uint32_t m_savedRecord = 0;
};

// Records what the list hands over; setRows resets the selection to 0 and counts fills, while
// clear does not count.
class FakeView : public ListView {
 public:
  int rows = 10;
  std::vector<Row> shown;
  int selected = 0;
  int scrollMin = 0, scrollMax = 0, scrollPos = 0;
  int fills = 0;

  int rowsPerPage() override { return rows; }
  void setRows(const std::vector<Row>& r) override {
    shown = r;
    selected = 0;
    ++fills;
  }
  void clear() override {
    shown.clear();
    selected = 0;
  }
  void selectRow(int row) override { selected = row; }
  int selectedRow() override { return selected; }
  void setScrollRange(int lo, int hi) override {
    scrollMin = lo;
    scrollMax = hi;
  }
  void setScrollPosition(int p) override { scrollPos = p; }
};

}  // namespace quorvat::list::testing
