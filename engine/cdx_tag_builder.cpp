/*
 * Builds the pages of one tag from (key, record) pairs added in ascending order. add checks each
 * pair against the previous one and packs it into the current leaf writer; when the leaf is full,
 * flushLeaf writes it out and keeps its last key, last record and offset as a child entry. finish
 * writes the last leaf, then groups the child entries into interior pages level by level until a
 * single node, the root, remains. Page offsets come from firstPage plus the bytes already sent
 * plus the bytes still held, so pages must be appended in exactly the order they sit in the file.
 */
#include "engine/cdx_tag_builder.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>

namespace quorvat::engine {

using namespace cdx;

namespace {
// Process-wide limit; each builder copies it once in its constructor into m_fileLimit.
std::atomic<std::uint32_t> g_fileLimit{kNoPage};

std::uint16_t checkedKeyLength(std::uint16_t keyLength) {
  if (keyLength < 1 || keyLength > kMaxKeyLength) throw std::invalid_argument("key length out of range");
  return keyLength;
}
}  // namespace

// Zero is stored as kNoPage. Builders that already exist keep the limit they copied.
void setIndexFileLimit(std::uint32_t bytes) { g_fileLimit = bytes == 0 ? kNoPage : bytes; }
std::uint32_t indexFileLimit() { return g_fileLimit; }

CdxTagBuilder::CdxTagBuilder(std::uint16_t keyLength, KeyType type, std::uint32_t highestRecord,
                             std::uint32_t firstPage)
    : m_keyLength(keyLength),
      m_fill(fillOf(type)),
      m_highestRecord(highestRecord),
      m_firstPage(firstPage),
      m_fileLimit(indexFileLimit()),
      m_leaf(checkedKeyLength(keyLength), fillOf(type), leafFormatFor(keyLength, highestRecord)) {
  if (firstPage % kPageSize != 0) throw std::invalid_argument("pages must start on a 512-byte boundary");
  m_lastKey.assign(keyLength, '\0');
}

std::uint32_t CdxTagBuilder::nextOffset() const {
  // The next page's offset is the first page plus every byte already produced, sent or held. For
  // example, firstPage 1536 with two pages held gives 2560.
  const std::uint64_t at = std::uint64_t{m_firstPage} + m_sent + m_pages.size();
  if (at + kPageSize >= m_fileLimit) throw IndexFileTooLarge();
  return static_cast<std::uint32_t>(at);
}

void CdxTagBuilder::streamTo(Sink sink, std::size_t batchBytes) {
  m_sink = std::move(sink);
  // A batch is never smaller than one page.
  m_batchBytes = std::max(batchBytes, kPageSize);
}

void CdxTagBuilder::appendPage(const std::string& page) {
  m_pages += page;
  // Without a sink, pages accumulate here until finish returns them.
  if (m_sink && m_pages.size() >= m_batchBytes) {
    m_sink(m_pages);
    m_sent += m_pages.size();
    m_pages.clear();
  }
}

void CdxTagBuilder::add(std::string_view key, std::uint32_t record) {
  if (m_spent) throw std::logic_error("tag builder already finished");
  if (key.size() != m_keyLength) throw std::invalid_argument("key of the wrong length");
  if (record > m_highestRecord) throw std::invalid_argument("record number above the highest record");
  // The first differing byte decides the order, compared unsigned. Equal keys are ordered by
  // record number, so a repeated (key, record) pair is rejected: "AB",5 after "AB",5 throws, while
  // "AB",6 is accepted.
  if (m_count > 0) {
    const std::size_t same = commonStart(key.data(), m_lastKey.data(), m_keyLength);
    const bool ascending = same < m_keyLength ? static_cast<unsigned char>(key[same]) >
                                                    static_cast<unsigned char>(m_lastKey[same])
                                              : record > m_lastRecord;
    if (!ascending) throw std::invalid_argument("keys not in ascending order");
  }
  // A full leaf refuses the pair. It is written as a non-last leaf, and the pair is retried in the
  // emptied leaf.
  if (!m_leaf.add(key, record)) {
    flushLeaf(false);
    if (!m_leaf.add(key, record)) throw std::logic_error("key does not fit an empty leaf");
  }
  std::memcpy(m_lastKey.data(), key.data(), m_keyLength);
  m_lastRecord = record;
  ++m_count;
}

// Appends the current leaf. Leaves are written one after the other, so a
// leaf that is not the last has its right neighbour in the next page.
void CdxTagBuilder::flushLeaf(bool last) {
  const std::uint32_t at = nextOffset();
  const std::uint32_t left = m_children.empty() ? kNoPage : m_children.back().offset;
  // The right neighbour is taken to be the very next page. This holds because interior pages are
  // written only in finish, after the last leaf.
  const std::uint32_t right = last ? kNoPage : at + static_cast<std::uint32_t>(kPageSize);
  // A leaf is the root only when it is the last leaf and no leaf came before it.
  const bool root = last && m_children.empty();
  std::string page(kPageSize, '\0');
  m_leaf.finish(root ? kAttributeLeaf | kAttributeRoot : kAttributeLeaf, left, right,
                asMutableBytes(page));
  appendPage(page);
  // A leaf is empty here only when the tag has no keys; its parent-level entry then uses a
  // fill-byte key and record 0.
  if (m_leaf.count() > 0)
    m_children.push_back({std::string(m_leaf.lastKey()), m_leaf.lastRecord(), at});
  else
    m_children.push_back({std::string(m_keyLength, m_fill), 0, at});
  m_leaf.reset();
}

CdxTagBuilder::Result CdxTagBuilder::finish() {
  if (m_spent) throw std::logic_error("tag builder already finished");
  m_spent = true;
  flushLeaf(true);
  Result result;
  result.levels = 1;
  // Each level up holds, per node below, that node's last key and record.
  std::vector<Child> level = std::move(m_children);
  const std::size_t capacity = interiorCapacity(m_keyLength);
  while (level.size() > 1) {
    std::vector<Child> up;
    // Nodes are rounded up: 250 children with a capacity of 100 give 3 nodes holding 100, 100 and
    // 50 entries.
    const std::size_t nodes = (level.size() + capacity - 1) / capacity;
    for (std::size_t n = 0; n < nodes; ++n) {
      InteriorNode node;
      node.attributes = nodes == 1 ? kAttributeRoot : 0;
      const std::uint32_t at = nextOffset();
      // Nodes of one level are appended one after another, so their siblings sit one page before
      // and one page after.
      node.left = n == 0 ? kNoPage : at - static_cast<std::uint32_t>(kPageSize);
      node.right = n + 1 == nodes ? kNoPage : at + static_cast<std::uint32_t>(kPageSize);
      const std::size_t end = std::min(level.size(), (n + 1) * capacity);
      for (std::size_t i = n * capacity; i < end; ++i)
        node.entries.push_back({level[i].key, level[i].record, level[i].offset});
      std::string page(kPageSize, '\0');
      encodeInterior(node, m_keyLength, asMutableBytes(page));
      appendPage(page);
      // The parent entry carries the last key and record of its group, which is what lower-bound
      // searches compare against.
      up.push_back({level[end - 1].key, level[end - 1].record, at});
    }
    level = std::move(up);
    ++result.levels;
  }
  result.root = level.front().offset;
  // size counts the bytes already sent, but pages holds only the bytes not yet sent.
  result.size = m_sent + m_pages.size();
  result.pages = std::move(m_pages);
  return result;
}

void CdxTagBuilder::abandon() {
  m_spent = true;
  m_pages.clear();
  m_pages.shrink_to_fit();
  m_children.clear();
}

}  // namespace quorvat::engine
