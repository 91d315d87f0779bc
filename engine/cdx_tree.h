// One tag's B+ tree inside the bytes of an index file: walked once to check
// every page and to learn the record order, then searched by key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bytes.h"
#include "engine/cdx_page.h"

namespace quorvat::engine::cdx {

struct TagTree {
  std::uint16_t keyLength = 0;
  char fill = ' ';
  std::uint32_t root = 0;
  std::size_t levels = 0;                // 1 when the root is a leaf
  std::vector<std::uint32_t> records;    // every key's record number, in order
  std::vector<std::uint32_t> leaves;     // leaf offsets, in order
  std::vector<std::size_t> leafStart;    // position of each leaf's first key, then records.size()
  std::vector<std::uint32_t> leafOfPage; // per page of the file: leaf index + 1, 0 for none
};

// True when `offset` can be the offset of a node: a multiple of 512, past
// the directory header, with the whole page inside the file.
bool validNodeOffset(std::uint64_t offset, std::size_t fileSize);

// Walks the tree from `root`: every page once (a page reached twice is a
// loop or a shared subtree), interior nodes down to leaves that all lie at
// the same depth, each leaf checked completely and chained to its
// neighbours in tree order. Throws PageError on any fault.
TagTree walkTree(ByteView file, std::uint32_t root, std::uint16_t keyLength, char fill);

// Compares a stored key with a sought one under the rule of lowerBound:
// only the first sought.size() bytes count, and a sought key longer than the
// stored one sorts after it when the stored bytes match.
int compareKeyPrefix(std::string_view stored, std::string_view sought);

// Position of the first key >= `key` (compareKeyPrefix), found by descending
// from the root; tree.records.size() when none.
std::size_t treeLowerBound(ByteView file, const TagTree& tree, std::string_view key);

// The full key at a position. REQUIRES: position < tree.records.size().
std::string treeKeyAt(ByteView file, const TagTree& tree, std::size_t position);

// Calls visit(record, key) for every key in order, leaf by leaf.
template <class Visit>
void forEachTreeKey(ByteView file, const TagTree& tree, Visit&& visit) {
  for (std::uint32_t offset : tree.leaves) {
    const ByteView page = file.subspan(offset, kPageSize);
    const LeafLayout layout = checkLeaf(page, tree.keyLength);
    forEachLeafKey(page, layout, tree.keyLength, tree.fill,
                   [&](std::size_t, std::uint32_t record, std::string_view key) {
                     visit(record, key);
                     return true;
                   });
  }
}

}  // namespace quorvat::engine::cdx
