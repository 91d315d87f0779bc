// Builds the pages of one tag from its keys in order: leaves first, chained
// left to right, then each interior level bottom-up, the root last.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/data/engine/cdx_index.h"
#include "app/data/engine/cdx_page.h"

namespace quorvat::engine {

// The fill byte of a key type: blank for text, 0x00 for numbers.
inline char fillOf(KeyType type) { return type == KeyType::Character ? ' ' : '\0'; }

class CdxTagBuilder {
 public:
  struct Result {
    std::string pages;          // a multiple of 512 bytes, to be placed at firstPage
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
  // Throws std::invalid_argument when that does not hold.
  void add(std::string_view key, std::uint32_t record);
  std::size_t count() const { return m_count; }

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

  std::uint16_t m_keyLength;
  char m_fill;
  std::uint32_t m_highestRecord;
  std::uint32_t m_firstPage;
  cdx::LeafWriter m_leaf;
  std::string m_pages;
  std::vector<Child> m_children;  // one per finished leaf
  std::size_t m_count = 0;
  std::string m_lastKey;
  std::uint32_t m_lastRecord = 0;
  bool m_spent = false;
};

}  // namespace quorvat::engine
