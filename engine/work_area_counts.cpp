// The work area's filter, its visibility map and its key counts.
#include "engine/work_area.h"

#include "engine/text.h"
#include "engine/work_area_internal.h"

namespace quorvat::engine {

using detail::PositionGuard;
using detail::resizeFresh;

// ---- Filter and counts -------------------------------------------------------

void WorkArea::setFilter(Condition condition) {
  m_filter = std::move(condition);
  m_lazyTests = 0;
  m_visibleValid = false;
  dropPrefixes();
}

void WorkArea::clearFilter() { setFilter({}); }

bool WorkArea::passesFilter() {
  if (!m_filter) return true;
  return m_eof ? m_filter() : evaluateAt(m_recno, m_filter);
}

bool WorkArea::hasKey() { return !m_eof && positionOf(m_recno) >= 0; }

void WorkArea::dropPrefixes() {
  m_prefixes.clear();
  m_prefix = nullptr;
  m_keyCounts.clear();
}

void WorkArea::ensureVisibility() {
  const bool hide = SETDELETED();
  if (m_visibleValid && m_visibleHidesDeleted == hide) return;
  m_visibleValid = false;
  dropPrefixes();
  const std::uint32_t count = m_table->recordCount();
  if (m_filter) m_table->prefetch();
  // The map of the last filter is overwritten in place: fresh pages cost more
  // than the pass.
  if (m_visible.size() != static_cast<std::size_t>(count) + 1)
    resizeFresh(m_visible, static_cast<std::size_t>(count) + 1, std::uint8_t{0});
  // The records a little ahead are asked for while the condition runs: the
  // pass waits on memory more than it computes.
  constexpr std::uint32_t kAhead = 24;
  // The area stands on each record while the condition runs on it.
  PositionGuard guard(m_recno, m_eof);
  std::uint32_t shownCount = 0;
  for (std::uint32_t r = 1; r <= count; ++r) {
    m_table->readAhead(r + kAhead);
    bool shown = !(hide && m_table->deleted(r));
    if (shown && m_filter) {
      m_recno = r;
      m_eof = false;
      shown = m_filter();
    }
    m_visible[r] = shown ? 1 : 0;
    shownCount += shown ? 1 : 0;
  }
  // A map made of zeros where another program cut the file is no map.
  m_table->checkWhole();
  m_visibleCount = shownCount;
  m_visibleHidesDeleted = hide;
  m_visibleValid = true;
}

// The prefix counts of the controlling order: built once per order while the
// visibility map stands, kept across changes of order.
void WorkArea::ensurePrefix() {
  ensureVisibility();
  if (m_prefix) return;
  std::vector<std::uint32_t>& prefix = m_prefixes[{m_focusIndex, m_tag}];
  const std::size_t size = orderSize();
  if (prefix.size() != size + 1) {
    const std::uint32_t count = m_table->recordCount();
    resizeFresh(prefix, size + 1, 0u);
    std::uint32_t seen = 0;
    for (std::size_t p = 0; p < size; ++p) {
      prefix[p] = seen;
      const std::uint32_t r = recordAt(p);
      if (r >= 1 && r <= count && m_visible[r]) ++seen;
    }
    prefix[size] = seen;
  }
  m_prefix = &prefix;
}

std::uint32_t WorkArea::keyNo() {
  if (m_eof) return 0;
  const long p = positionOf(m_recno);
  if (p < 0) return 0;
  if (!m_filter) return static_cast<std::uint32_t>(p + 1);
  ensurePrefix();
  if (!m_visible[m_recno]) return 0;
  return (*m_prefix)[static_cast<std::size_t>(p)] + 1;
}

std::uint32_t WorkArea::keyCount() {
  if (!m_filter) return static_cast<std::uint32_t>(orderSize());
  ensureVisibility();
  if (m_prefix) return (*m_prefix)[orderSize()];
  // An order of every record once counts what the map counted.
  if (wholeOrder()) return m_visibleCount;
  // Until a key position is asked for, the count needs no prefix counts: one
  // pass over the order's records, kept while the visibility map stands.
  const auto [it, fresh] = m_keyCounts.try_emplace({m_focusIndex, m_tag}, 0u);
  if (fresh) {
    const std::uint32_t count = m_table->recordCount();
    const std::size_t size = orderSize();
    std::uint32_t seen = 0;
    for (std::size_t p = 0; p < size; ++p) {
      const std::uint32_t r = recordAt(p);
      if (r >= 1 && r <= count && m_visible[r]) ++seen;
    }
    it->second = seen;
  }
  return it->second;
}

}  // namespace quorvat::engine
