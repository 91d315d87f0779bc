// The work area's positions and moves, its filter and its key counts.
#include "app/data/engine/work_area.h"

#include "app/data/engine/work_area_internal.h"

namespace quorvat::engine {

using detail::PositionGuard;
using detail::resizeFresh;

// Takes ownership of the table; every position, move and count below reads its record count and
// deleted marks through it.
WorkArea::WorkArea(std::unique_ptr<DbfTable> table, std::string alias, std::string tablePath)
    : m_table(std::move(table)), m_alias(std::move(alias)), m_tablePath(std::move(tablePath)) {}

WorkArea::~WorkArea() = default;


// ---- Positions ---------------------------------------------------------------

std::size_t WorkArea::orderSize() const {
  // With a tag's order, m_records lists record numbers by position; without one, the order is the
  // table itself, one position per record.
  return m_records ? m_records->size() : m_table->recordCount();
}

// Positions are 0-based and records 1-based, so in table order position 0 is record 1. There is no
// bounds check: position must be below orderSize().
std::uint32_t WorkArea::recordAt(std::size_t position) const {
  return m_records ? (*m_records)[position] : static_cast<std::uint32_t>(position + 1);
}

// m_positions is indexed by record number and holds position + 1, with 0 for a record the tag
// leaves out. For example, (*m_positions)[7] == 3 gives position 2, and 0 gives -1.
long WorkArea::positionOf(std::uint32_t record) const {
  if (record < 1 || record > m_table->recordCount()) return -1;
  if (!m_positions) return static_cast<long>(record) - 1;
  return static_cast<long>((*m_positions)[record]) - 1;
}

// Makes the record current only while the condition runs, so the condition's field reads see that
// record. The guard takes m_recno and m_eof before they change.
bool WorkArea::evaluateAt(std::uint32_t record, const Condition& condition) {
  PositionGuard guard(m_recno, m_eof);
  m_recno = record;
  m_eof = false;
  return condition();
}

// A cached bitmap answers only if it was built under the same SET DELETED setting. Otherwise
// records are tested one at a time until the count of tests passes a quarter of the table plus
// 1024. For 100000 records that is 26024 tests; after that one full pass builds the bitmap.
bool WorkArea::visible(std::uint32_t record) {
  if (record < 1 || record > m_table->recordCount()) return false;
  const bool hide = SETDELETED();
  if (m_visibleValid && m_visibleHidesDeleted == hide) return m_visible[record] != 0;
  if (m_filter && ++m_lazyTests > m_table->recordCount() / 4 + 1024) {
    // Moves have tested a good part of the table one record at a time: one
    // pass in record order is cheaper from here on.
    ensureVisibility();
    return m_visible[record] != 0;
  }
  // Deleted records are ruled out before the filter runs, so a hidden record never calls the
  // filter.
  if (hide && m_table->deleted(record)) return false;
  return !m_filter || evaluateAt(record, m_filter);
}

void WorkArea::setCurrent(std::uint32_t record) {
  m_recno = record;
  m_eof = false;
  m_bof = false;
}

// Leaves m_bof alone; goTop and goBottom set it themselves when nothing is visible.
void WorkArea::goEof() {
  m_recno = m_table->recordCount() + 1;
  m_eof = true;
}

// ---- Moves -------------------------------------------------------------------

void WorkArea::goTop() {
  // With no visible record in the order (an empty table, or everything filtered or deleted), the
  // area ends at EOF with BOF set too.
  const std::size_t n = orderSize();
  for (std::size_t p = 0; p < n; ++p) {
    if (visible(recordAt(p))) {
      setCurrent(recordAt(p));
      return;
    }
  }
  goEof();
  m_bof = true;
}

void WorkArea::goBottom() {
  // Counting with p-- > 0 walks from size - 1 down to 0 without the unsigned value wrapping.
  for (std::size_t p = orderSize(); p-- > 0;) {
    if (visible(recordAt(p))) {
      setCurrent(recordAt(p));
      return;
    }
  }
  goEof();
  m_bof = true;
}

// A record in range becomes current even if a filter or SET DELETED would hide it; an out-of-range
// record goes to EOF.
void WorkArea::goTo(std::uint32_t record) {
  m_bof = false;
  if (record >= 1 && record <= m_table->recordCount()) {
    setCurrent(record);
  } else {
    goEof();
  }
}

// Each step of n moves to the next visible position in the order. At EOF a forward skip does
// nothing, and a current record the order leaves out sends the area to EOF. Backward from EOF
// starts at size, so the first step lands on the last visible record. Zero does nothing.
void WorkArea::skip(long n) {
  const std::size_t size = orderSize();
  if (n > 0) {
    if (m_eof) return;
    long p = positionOf(m_recno);
    if (p < 0) {
      goEof();
      return;
    }
    m_bof = false;
    for (; n > 0; --n) {
      std::size_t q = static_cast<std::size_t>(p) + 1;
      while (q < size && !visible(recordAt(q))) ++q;
      if (q >= size) {
        goEof();
        return;
      }
      p = static_cast<long>(q);
    }
    setCurrent(recordAt(static_cast<std::size_t>(p)));
  } else if (n < 0) {
    long p = m_eof ? static_cast<long>(size) : positionOf(m_recno);
    if (p < 0) p = static_cast<long>(size);
    for (; n < 0; ++n) {
      long q = p - 1;
      while (q >= 0 && !visible(recordAt(static_cast<std::size_t>(q)))) --q;
      // A backward step past the first visible record lands on that record via goTop, with BOF
      // set.
      if (q < 0) {  // back past the first visible record: stay on it
        goTop();
        m_bof = true;
        return;
      }
      p = q;
    }
    setCurrent(recordAt(static_cast<std::size_t>(p)));
  }
}

// Without a controlling tag the seek fails at EOF. lowerBound gives the first position whose key
// is not below `key`, and hidden records after it are skipped. The match is a prefix match: "SMI"
// finds a stored "SMITH". A soft seek stays on the next key even when it does not match.
bool WorkArea::seek(std::string_view key, bool soft) {
  m_bof = false;
  m_found = false;
  if (m_file < 0) {
    goEof();
    return false;
  }
  CdxIndex& index = *m_indexes[static_cast<std::size_t>(m_file)].index;
  const std::size_t size = orderSize();
  std::size_t p = index.lowerBound(m_tag, key);
  while (p < size && !visible(recordAt(p))) ++p;
  if (p >= size) {
    goEof();
    return false;
  }
  const std::string stored = index.keyAt(m_tag, p);
  m_found = key.size() <= stored.size() && stored.compare(0, key.size(), key) == 0;
  if (m_found || soft) {
    setCurrent(recordAt(p));
  } else {
    goEof();
  }
  return m_found;
}

// `after` is a position, and -1 means the start of the order. In table order the scan starts at
// record after + 2, so -1 starts at record 1.
void WorkArea::locateAfter(long after) {
  m_bof = false;
  m_found = false;
  const std::uint32_t count = m_table->recordCount();
  if (!m_positions) {
    for (std::uint32_t r = static_cast<std::uint32_t>(after + 2); r <= count; ++r) {
      if (visible(r) && evaluateAt(r, m_locate)) {
        m_found = true;
        setCurrent(r);
        return;
      }
    }
    goEof();
    return;
  }
  // In a tag's order: scan in record order (sequential reads) and keep the
  // hit with the lowest position after `after`.
  const std::vector<std::uint32_t>& positions = *m_positions;
  std::uint32_t best = 0;  // position + 1 of the best hit so far, 0 for none
  for (std::uint32_t r = 1; r <= count; ++r) {
    const std::uint32_t p1 = positions[r];
    // Skips records outside the order or at or before `after`. It also skips records no earlier
    // than the best hit so far, so the condition runs only where it could win.
    if (p1 == 0 || static_cast<long>(p1) - 1 <= after) continue;
    if (best != 0 && p1 >= best) continue;
    if (visible(r) && evaluateAt(r, m_locate)) best = p1;
  }
  if (best == 0) {
    goEof();
    return;
  }
  m_found = true;
  setCurrent(recordAt(best - 1));
}

// Keeps the condition for continueLocate.
void WorkArea::locate(Condition condition) {
  m_locate = std::move(condition);
  locateAfter(-1);
}

// Continues from the current record's position; without a previous locate, or at EOF, it only
// clears m_found.
void WorkArea::continueLocate() {
  if (!m_locate || m_eof) {
    m_found = false;
    return;
  }
  const long p = positionOf(m_recno);
  if (p < 0) {
    m_found = false;
    goEof();
    return;
  }
  locateAfter(p);
}

// Without a while condition the whole order is scanned from the top. With one, the scan starts at
// the current record, moving forward first if that record is hidden. It stops at EOF or at the
// first record that fails the while condition, and the for condition only chooses which records
// get the action.
void WorkArea::eval(const Action& action, const Condition& forCondition,
                    const Condition& whileCondition) {
  if (!whileCondition) {
    goTop();
  } else if (!m_eof && !visible(m_recno)) {
    skip(1);
  }
  while (!m_eof) {
    if (whileCondition && !whileCondition()) break;
    if (!forCondition || forCondition()) action();
    skip(1);
  }
}

// ---- Filter and counts -------------------------------------------------------

void WorkArea::setFilter(Condition condition) {
  // A new filter voids both caches and restarts the lazy test count in visible().
  m_filter = std::move(condition);
  m_lazyTests = 0;
  m_visibleValid = false;
  m_prefixValid = false;
}

void WorkArea::clearFilter() { setFilter({}); }

bool WorkArea::passesFilter() {
  if (!m_filter) return true;
  // At EOF the filter runs against whatever is current, without moving the area.
  return m_eof ? m_filter() : evaluateAt(m_recno, m_filter);
}

bool WorkArea::hasKey() const { return !m_eof && positionOf(m_recno) >= 0; }

// Builds a bitmap indexed by record number, with slot 0 unused. The table is prefetched only when
// a filter will read every record.
void WorkArea::ensureVisibility() {
  const bool hide = SETDELETED();
  if (m_visibleValid && m_visibleHidesDeleted == hide) return;
  m_visibleValid = false;
  m_prefixValid = false;
  const std::uint32_t count = m_table->recordCount();
  if (m_filter) m_table->prefetch();
  resizeFresh(m_visible, static_cast<std::size_t>(count) + 1, std::uint8_t{0});
  for (std::uint32_t r = 1; r <= count; ++r)
    m_visible[r] = (!(hide && m_table->deleted(r)) && (!m_filter || evaluateAt(r, m_filter))) ? 1 : 0;
  m_visibleHidesDeleted = hide;
  m_visibleValid = true;
}

// m_prefix[p] counts the visible records before position p, and m_prefix[size] is their total. A
// visible pattern 1,0,1 gives 0,1,1,2.
void WorkArea::ensurePrefix() {
  ensureVisibility();
  if (m_prefixValid) return;
  const std::size_t size = orderSize();
  const std::uint32_t count = m_table->recordCount();
  // Keeps the allocation when the order's size has not changed.
  if (m_prefix.size() != size + 1) resizeFresh(m_prefix, size + 1, 0u);
  std::uint32_t seen = 0;
  for (std::size_t p = 0; p < size; ++p) {
    m_prefix[p] = seen;
    const std::uint32_t r = recordAt(p);
    if (r >= 1 && r <= count && m_visible[r]) ++seen;
  }
  m_prefix[size] = seen;
  m_prefixValid = true;
}

// Gives the 1-based place of the current record among the visible records of the order. It is 0 at
// EOF, for a record outside the order, or for a hidden record. Without a filter the place is
// position + 1, counting every record of the order.
std::uint32_t WorkArea::keyNo() {
  if (m_eof) return 0;
  const long p = positionOf(m_recno);
  if (p < 0) return 0;
  if (!m_filter) return static_cast<std::uint32_t>(p + 1);
  ensurePrefix();
  if (!m_visible[m_recno]) return 0;
  return m_prefix[static_cast<std::size_t>(p)] + 1;
}

std::uint32_t WorkArea::keyCount() {
  if (!m_filter) return static_cast<std::uint32_t>(orderSize());
  ensurePrefix();
  return m_prefix[orderSize()];
}

}  // namespace quorvat::engine
