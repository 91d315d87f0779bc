// The work area's positions and moves (its filter and key counts are in
// work_area_counts.cpp).
#include "engine/work_area.h"

#include <unistd.h>

#include "engine/work_area_internal.h"

namespace quorvat::engine {

using detail::PositionGuard;
using detail::resizeFresh;

namespace {
std::uint64_t g_areasOpened = 0;
}  // namespace

WorkArea::WorkArea(std::unique_ptr<DbfTable> table, std::string alias, std::string tablePath)
    : m_table(std::move(table)),
      m_serial(++g_areasOpened),
      m_alias(std::move(alias)),
      m_tablePath(std::move(tablePath)) {}

WorkArea::~WorkArea() {
  // A build that never published: its file goes with the area.
  if (const IndexFile* f = pendingProduction()) ::unlink(f->pending.c_str());
}


// ---- Positions ---------------------------------------------------------------

std::size_t WorkArea::orderSize() const {
  return m_records ? m_records->size() : m_table->recordCount();
}

std::uint32_t WorkArea::recordAt(std::size_t position) const {
  return m_records ? (*m_records)[position] : static_cast<std::uint32_t>(position + 1);
}

const std::vector<std::uint32_t>* WorkArea::positions() {
  if (m_positionsPending) {
    m_positions = &positionsOf(m_positionsPending, m_tag);
    m_positionsPending = nullptr;
  }
  return m_positions;
}

bool WorkArea::wholeOrder() {
  const auto* p = positions();
  return !p || (*p)[0] == 1;
}

long WorkArea::positionOf(std::uint32_t record) {
  if (record < 1 || record > m_table->recordCount()) return -1;
  const auto* p = positions();
  if (!p) return static_cast<long>(record) - 1;
  return static_cast<long>((*p)[record]) - 1;
}

bool WorkArea::evaluateAt(std::uint32_t record, const Condition& condition) {
  PositionGuard guard(m_recno, m_eof);
  m_recno = record;
  m_eof = false;
  return condition();
}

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
  if (hide && m_table->deleted(record)) return false;
  return !m_filter || evaluateAt(record, m_filter);
}

void WorkArea::setCurrent(std::uint32_t record) {
  m_recno = record;
  m_eof = false;
  m_bof = false;
}

void WorkArea::goEof() {
  m_recno = m_table->recordCount() + 1;
  m_eof = true;
}

// ---- Moves -------------------------------------------------------------------

void WorkArea::goTop() {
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
  for (std::size_t p = orderSize(); p-- > 0;) {
    if (visible(recordAt(p))) {
      setCurrent(recordAt(p));
      return;
    }
  }
  goEof();
  m_bof = true;
}

void WorkArea::goTo(std::uint32_t record) {
  m_bof = false;
  if (record >= 1 && record <= m_table->recordCount()) {
    setCurrent(record);
  } else {
    goEof();
  }
}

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

// One pass in record order (sequential reads) in either case: in record
// order it stops at the first hit after `after`; in a tag's order it keeps
// the hit with the lowest position after `after`. The per-record work is a
// look at the position, the deleted flag or visibility map, and the
// condition, called on the record in place.
void WorkArea::locateAfter(long after) {
  m_bof = false;
  m_found = false;
  const std::uint32_t count = m_table->recordCount();
  const std::uint32_t* positions = this->positions() ? this->positions()->data() : nullptr;
  const bool hide = SETDELETED();
  std::uint32_t best = 0;  // the hit: its record in record order, position + 1 in a tag's
  {
    PositionGuard guard(m_recno, m_eof);
    const std::uint32_t first = positions ? 1 : static_cast<std::uint32_t>(after + 2);
    for (std::uint32_t r = first; r <= count; ++r) {
      std::uint32_t p1 = 0;
      if (positions) {
        p1 = positions[r];
        if (p1 == 0 || static_cast<long>(p1) - 1 <= after || (best != 0 && p1 >= best)) continue;
      }
      // Without a filter the deleted flag decides; with one, visible() tests
      // it (and turns to the visibility map when that pays).
      if (m_filter ? !visible(r) : hide && m_table->deleted(r)) continue;
      m_recno = r;
      m_eof = false;
      if (!m_locate()) continue;
      if (!positions) {
        best = r;
        break;
      }
      best = p1;
    }
  }
  // The hit, or the lack of one, stands only on records that are the file's.
  m_table->checkWhole();
  if (best == 0) {
    goEof();
    return;
  }
  m_found = true;
  setCurrent(positions ? recordAt(best - 1) : best);
}

void WorkArea::locate(Condition condition) {
  m_locate = std::move(condition);
  locateAfter(-1);
}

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
  // What the actions made of the records (a page, a count) stands only on
  // records that are the file's.
  m_table->checkWhole();
}

}  // namespace quorvat::engine
