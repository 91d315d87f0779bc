// Builds the pages of one tag from its keys in order: leaves first, chained
// left to right, then each interior level bottom-up, the root last.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cdx_index.h"
#include "engine/cdx_page.h"

namespace quorvat::engine {

// The fill byte of a key type: blank for text, 0x00 for numbers.
inline char fillOf(KeyType type) { return type == KeyType::Character ? ' ' : '\0'; }

// Thrown when a page would end at or past indexFileLimit() (cdx_index.h).
class IndexFileTooLarge : public std::length_error {
 public:
  IndexFileTooLarge() : std::length_error("index file too large") {}
};

class CdxTagBuilder {
 public:
  struct Result {
    std::string pages;          // a multiple of 512 bytes, to be placed at firstPage
                                // (after what went to the sink, if any)
    std::size_t size = 0;       // bytes of all the tag's pages, those sent included
    std::uint32_t root = 0;     // file offset of the root node
    std::size_t levels = 0;     // 1 when the root is a leaf
  };

  // `firstPage` is the file offset where the pages will be written (the tag
  // header's offset + 1024); `highestRecord` sizes the record bits.
  // Throws std::invalid_argument for a key length outside 1..240 or a
  // firstPage that is not a multiple of 512.
  CdxTagBuilder(std::uint16_t keyLength, KeyType type, std::uint32_t highestRecord,
                std::uint32_t firstPage);

  // REQUIRES: key.size() == keyLength, record <= highestRecord, and (key,
  // record) after the previous pair (key bytes unsigned, then record number).
  // Throws std::invalid_argument when that does not hold, IndexFileTooLarge
  // when the pages would pass the file limit (finish() too).
  void add(std::string_view key, std::uint32_t record);
  std::size_t count() const { return m_count; }

  // From now on finished pages are handed to `sink` in file order, about
  // `batchBytes` at a time, instead of being held until finish(); finish()
  // then returns only the pages not sent yet. A sink that throws leaves the
  // builder to be abandoned.
  using Sink = std::function<void(std::string_view pages)>;
  void streamTo(Sink sink, std::size_t batchBytes = std::size_t{1} << 20);

  // Ends the tag (an empty tag is one empty root leaf). The builder is spent.
  Result finish();
  // Drops everything built so far; the builder is spent.
  void abandon();

 private:
  struct Child {
    std::string key;
    std::uint32_t record;
    std::uint32_t offset;
  };
  std::uint32_t nextOffset() const;
  void flushLeaf(bool last);
  void appendPage(const std::string& page);

  std::uint16_t m_keyLength;
  char m_fill;
  std::uint32_t m_highestRecord;
  std::uint32_t m_firstPage;
  std::uint32_t m_fileLimit;  // see indexFileLimit
  cdx::LeafWriter m_leaf;
  std::string m_pages;  // finished pages not sent to the sink yet
  Sink m_sink;
  std::size_t m_batchBytes = 0;
  std::size_t m_sent = 0;  // bytes handed to the sink
  std::vector<Child> m_children;  // one per finished leaf
  std::size_t m_count = 0;
  std::string m_lastKey;
  std::uint32_t m_lastRecord = 0;
  bool m_spent = false;
};

}  // namespace quorvat::engine
