/*
 * Reads one tag's B+ tree from the bytes of an index file. walkTree visits each node depth-first
 * from the root, validates interior nodes and leaves through the page checkers, and fills a
 * TagTree with the record numbers in key order, the leaf offsets, the key position where each leaf
 * starts, and a map from page number to leaf. treeLowerBound and treeKeyAt use that map and those
 * starts to turn a descent or a position into a key position, so they need a TagTree walked from
 * the same bytes.
 */
#include "engine/cdx_tree.h"

#include <algorithm>
#include <cstring>

namespace quorvat::engine::cdx {
namespace {

// No real tree comes near this: even 2 children per node over 64 levels
// would need more pages than a 4 GB file holds.
constexpr std::size_t kMaxDepth = 64;

ByteView pageAt(ByteView file, std::uint32_t offset) {
  // The offset is validated before subspan, so a bad child pointer throws PageError instead of
  // reading outside the file.
  if (!validNodeOffset(offset, file.size())) throw PageError("node offset outside the file");
  return file.subspan(offset, kPageSize);
}

bool isLeaf(ByteView page) { return (loadLe16(page, 0) & kAttributeLeaf) != 0; }

}  // namespace

bool validNodeOffset(std::uint64_t offset, std::size_t fileSize) {
  // The sum is computed in 64 bits so offset + kPageSize cannot wrap.
  return offset % kPageSize == 0 && offset >= kHeaderSize && offset + kPageSize <= fileSize;
}

TagTree walkTree(ByteView file, std::uint32_t root, std::uint16_t keyLength, char fill) {
  if (keyLength < 1 || keyLength > kMaxKeyLength) throw PageError("key length out of range");
  TagTree t;
  t.keyLength = keyLength;
  t.fill = fill;
  t.root = root;
  t.leafOfPage.assign(file.size() / kPageSize, 0);
  // One entry is added per leaf, so leaf i's keys occupy positions [leafStart[i], leafStart[i+1]).
  t.leafStart.push_back(0);
  std::vector<bool> seen(file.size() / kPageSize, false);

  // Depth-first, children pushed last-first so leaves come off in key order.
  struct Visit {
    std::uint32_t offset;
    std::size_t depth;
  };
  std::vector<Visit> stack{{root, 1}};
  while (!stack.empty()) {
    const Visit v = stack.back();
    stack.pop_back();
    const ByteView page = pageAt(file, v.offset);
    // pageAt runs first, so the offset is already known to lie inside the file when it indexes
    // seen.
    if (seen[v.offset / kPageSize]) throw PageError("index page reached twice");
    seen[v.offset / kPageSize] = true;
    if (v.depth > kMaxDepth) throw PageError("index tree too deep");

    if (!isLeaf(page)) {
      const InteriorLayout l = checkInterior(page, keyLength);
      // Children are pushed in reverse so child 0 is popped first.
      for (std::size_t i = l.count; i-- > 0;) stack.push_back({interiorChild(page, keyLength, i), v.depth + 1});
      continue;
    }
    // The first leaf reached fixes the tree's depth, and every later leaf must match it.
    if (t.levels == 0) t.levels = v.depth;
    if (v.depth != t.levels) throw PageError("leaves at different depths");
    const std::size_t before = t.records.size();
    // Slots are reserved using the count at page offset 2, and checkLeaf then writes the record
    // numbers into them.
    t.records.resize(before + loadLe16(page, 2));
    const LeafLayout l = checkLeaf(page, keyLength, t.records.data() + before);
    const std::uint32_t previous = t.leaves.empty() ? kNoPage : t.leaves.back();
    if (l.left != previous) throw PageError("leaf chain disagrees with the tree");
    // The previous leaf's right pointer, at offset 8, must name this leaf, mirroring the check on
    // this leaf's left pointer.
    if (!t.leaves.empty() && loadLe32(pageAt(file, previous), 8) != v.offset)
      throw PageError("leaf chain disagrees with the tree");
    t.leaves.push_back(v.offset);
    t.leafStart.push_back(t.records.size());
    t.leafOfPage[v.offset / kPageSize] = static_cast<std::uint32_t>(t.leaves.size());
  }
  if (loadLe32(pageAt(file, t.leaves.back()), 8) != kNoPage)
    throw PageError("leaf chain runs past the last leaf");
  return t;
}

int compareKeyPrefix(std::string_view stored, std::string_view sought) {
  const std::size_t n = std::min(stored.size(), sought.size());
  const int c = n ? std::memcmp(stored.data(), sought.data(), n) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  // Stored "ABC" against sought "AB" gives 0 (a match); sought "ABCD" against stored "ABC" gives
  // -1.
  return sought.size() > stored.size() ? -1 : 0;
}

std::size_t treeLowerBound(ByteView file, const TagTree& tree, std::string_view key) {
  const std::uint16_t kl = tree.keyLength;
  std::uint32_t offset = tree.root;
  for (std::size_t level = 1; level < tree.levels; ++level) {
    const ByteView page = pageAt(file, offset);
    const InteriorLayout l = checkInterior(page, kl);
    // First child whose last key is >= the sought key; past them all, the
    // last child, whose last key then answers "past the end".
    std::size_t i = 0;
    while (i + 1 < l.count && compareKeyPrefix(interiorKey(page, kl, i), key) < 0) ++i;
    offset = interiorChild(page, kl, i);
  }
  // A corrupt child pointer can lead to a page the walk never recorded as a leaf; leafOfPage being
  // 0 rejects it.
  if (!validNodeOffset(offset, file.size()) || tree.leafOfPage[offset / kPageSize] == 0)
    throw PageError("search reached a page that is not a leaf of the tag");
  const std::size_t leaf = tree.leafOfPage[offset / kPageSize] - 1;
  const ByteView page = pageAt(file, offset);
  const LeafLayout layout = checkLeaf(page, kl);
  // If every key in the leaf is smaller, the answer is the next leaf's first position, which is
  // records.size() for the last leaf.
  std::size_t found = tree.leafStart[leaf + 1];
  forEachLeafKey(page, layout, kl, tree.fill, [&](std::size_t i, std::uint32_t, std::string_view stored) {
    if (compareKeyPrefix(stored, key) < 0) return true;
    found = tree.leafStart[leaf] + i;
    return false;
  });
  return found;
}

std::string treeKeyAt(ByteView file, const TagTree& tree, std::size_t position) {
  if (position >= tree.records.size()) throw std::out_of_range("key position past the end of the tag");
  // The leaf whose range holds the position: with leafStart {0,30,55}, position 30 finds 55 and
  // steps back to leaf 1.
  const auto it = std::upper_bound(tree.leafStart.begin(), tree.leafStart.end(), position);
  const std::size_t leaf = static_cast<std::size_t>(it - tree.leafStart.begin()) - 1;
  const ByteView page = pageAt(file, tree.leaves[leaf]);
  const LeafLayout layout = checkLeaf(page, tree.keyLength);
  const std::size_t wanted = position - tree.leafStart[leaf];
  std::string key;
  forEachLeafKey(page, layout, tree.keyLength, tree.fill, [&](std::size_t i, std::uint32_t, std::string_view k) {
    if (i < wanted) return true;
    key.assign(k);
    return false;
  });
  return key;
}

}  // namespace quorvat::engine::cdx
