// One page of a compound index file: the 1024-byte header of a tag (or of the
// tag directory), an interior node and a leaf node with its packed entries
// and compressed keys. Pure functions over bytes; the file around the pages
// lives in cdx_index.cpp. The byte layout is drawn at the top of cdx_page.cpp.
#pragma once

#include <array>
#include <bit>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bytes.h"

namespace quorvat::engine::cdx {

inline constexpr std::size_t kPageSize = 512;
inline constexpr std::size_t kHeaderSize = 1024;
inline constexpr std::uint32_t kNoPage = 0xFFFFFFFF;
inline constexpr std::uint16_t kMaxKeyLength = 240;
inline constexpr std::size_t kLeafSpace = 488;      // bytes 24..511 of a leaf
inline constexpr std::size_t kInteriorSpace = 500;  // bytes 12..511 of an interior node
inline constexpr std::size_t kDirectoryKeyLength = 10;

// Options byte of a header.
inline constexpr std::uint8_t kOptionUnique = 0x01;
inline constexpr std::uint8_t kOptionFor = 0x08;
inline constexpr std::uint8_t kOptionCompact = 0x20;
inline constexpr std::uint8_t kOptionCompound = 0x40;
inline constexpr std::uint8_t kOptionDirectory = 0x80;
inline constexpr std::uint8_t kPlainTagOptions = kOptionCompact | kOptionCompound;  // 0x60
inline constexpr std::uint8_t kDirectoryOptions = kPlainTagOptions | kOptionDirectory;  // 0xE0

// Attributes of a node.
inline constexpr std::uint16_t kAttributeRoot = 0x01;
inline constexpr std::uint16_t kAttributeLeaf = 0x02;

// A page or header whose fields cannot be right. The index file turns it
// into the program's corruption error, naming the file.
class PageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---- header -----------------------------------------------------------------

struct TagHeader {
  std::uint32_t root = 0;
  std::uint32_t freeList = 0;
  std::uint16_t keyLength = 0;
  std::uint8_t options = kPlainTagOptions;
  std::uint8_t signature = 1;
  bool descending = false;
  std::string keyExpr;  // without its 0x00
  std::string forExpr;  // "" when none
};

// REQUIRES: header.size() >= kHeaderSize. Reads the fields as stored; checks
// nothing but the bounds (the index file judges the values).
TagHeader decodeTagHeader(ByteView header);
// Writes all 1024 bytes. Throws PageError when the two expressions and their
// 0x00 bytes do not fit the 512-byte pool.
void encodeTagHeader(const TagHeader& header, MutableByteView out);

// ---- interior node ----------------------------------------------------------

struct InteriorEntry {
  std::string key;  // full key length, fill included
  std::uint32_t record = 0;
  std::uint32_t child = 0;
};

struct InteriorNode {
  std::uint16_t attributes = 0;
  std::uint32_t left = kNoPage;
  std::uint32_t right = kNoPage;
  std::vector<InteriorEntry> entries;
};

inline std::size_t interiorCapacity(std::uint16_t keyLength) {
  return kInteriorSpace / (static_cast<std::size_t>(keyLength) + 8);
}

// The checked shape of an interior page: entry i's key starts at
// 12 + i * (keyLength + 8), its big-endian record and child follow the key.
struct InteriorLayout {
  std::uint16_t attributes = 0;
  std::uint16_t count = 0;
  std::uint32_t left = kNoPage;
  std::uint32_t right = kNoPage;
};
// Throws PageError for a node without entries or with more than fit.
InteriorLayout checkInterior(ByteView page, std::uint16_t keyLength);
std::string_view interiorKey(ByteView page, std::uint16_t keyLength, std::size_t i);
std::uint32_t interiorRecord(ByteView page, std::uint16_t keyLength, std::size_t i);
std::uint32_t interiorChild(ByteView page, std::uint16_t keyLength, std::size_t i);

InteriorNode decodeInterior(ByteView page, std::uint16_t keyLength);
// Throws PageError when the entries do not fit or a key is not keyLength long.
void encodeInterior(const InteriorNode& node, std::uint16_t keyLength, MutableByteView page);

// ---- leaf node --------------------------------------------------------------

// How each packed leaf entry splits: record number in the low bits, then the
// duplicate count, then the trailing count; entrySize bytes, little-endian.
struct LeafFormat {
  std::uint8_t recordBits = 0;
  std::uint8_t duplicateBits = 0;
  std::uint8_t trailingBits = 0;
  std::uint8_t entrySize = 0;
  bool operator==(const LeafFormat&) const = default;
};

// Visual FoxPro's widths: both counts get the bit length of the key length;
// the entry is the fewest bytes that leave room for highestRecord; the record
// number takes the remaining bits (at most 32).
LeafFormat leafFormatFor(std::uint16_t keyLength, std::uint32_t highestRecord);

struct LeafEntry {
  std::uint32_t record = 0;
  std::string key;  // full key length, fill restored
  bool operator==(const LeafEntry&) const = default;
};

struct LeafNode {
  std::uint16_t attributes = kAttributeLeaf;
  std::uint32_t left = kNoPage;
  std::uint32_t right = kNoPage;
  LeafFormat format;
  std::vector<LeafEntry> entries;
};

// The checked shape of a leaf page.
struct LeafLayout {
  std::uint16_t attributes = 0;
  std::uint16_t count = 0;
  std::uint32_t left = kNoPage;
  std::uint32_t right = kNoPage;
  LeafFormat format;
};

// Checks a leaf page completely: bit widths against the masks and the entry
// size, the entries and key bytes against the 488 bytes of room, each
// entry's duplicate + trailing count against the key length, duplicate 0 on
// the first entry. Writes the record numbers to `records` (count of them)
// when it is not null. Throws PageError on any fault.
LeafLayout checkLeaf(ByteView page, std::uint16_t keyLength, std::uint32_t* records = nullptr);

// Rebuilds the keys of a leaf checked by checkLeaf, calling
// visit(index, record, key) in order; `key` is valid during the call only.
// visit returns false to stop early.
template <class Visit>
void forEachLeafKey(ByteView page, const LeafLayout& layout, std::uint16_t keyLength, char fill,
                    Visit&& visit);

LeafNode decodeLeaf(ByteView page, std::uint16_t keyLength, char fill);
// Throws PageError when the entries do not fit one page.
void encodeLeaf(const LeafNode& node, std::uint16_t keyLength, char fill, MutableByteView page);

// The length of the common start of a and b, n bytes each, compared eight
// bytes at a time (keys in order share long starts).
inline std::size_t commonStart(const char* a, const char* b, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) {
      if constexpr (std::endian::native == std::endian::little)
        return i + static_cast<std::size_t>(std::countr_zero(x ^ y) / 8);
      else
        return i + static_cast<std::size_t>(std::countl_zero(x ^ y) / 8);
    }
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// The length of key without its trailing fill bytes.
inline std::size_t withoutTrailing(const char* key, std::size_t n, char fill) {
  std::uint64_t fills;
  std::memset(&fills, static_cast<unsigned char>(fill), 8);
  while (n >= 8) {
    std::uint64_t x;
    std::memcpy(&x, key + n - 8, 8);
    if (x != fills) break;
    n -= 8;
  }
  while (n > 0 && key[n - 1] == fill) --n;
  return n;
}

// Fills one leaf page entry by entry, compressing each key against the one
// before it. The builder of a tag uses it directly; encodeLeaf goes through it.
class LeafWriter {
 public:
  LeafWriter(std::uint16_t keyLength, char fill, LeafFormat format);
  // Starts an empty page.
  void reset();
  // Adds a key of keyLength bytes; false (page unchanged) when it does not fit.
  // Throws PageError when the record does not fit the record bits.
  bool add(std::string_view key, std::uint32_t record);
  std::size_t count() const { return m_count; }
  std::string_view lastKey() const { return {m_last.data(), m_keyLength}; }
  std::uint32_t lastRecord() const { return m_lastRecord; }
  // Writes the node header and the entries into a 512-byte page.
  void finish(std::uint16_t attributes, std::uint32_t left, std::uint32_t right,
              MutableByteView page) const;

 private:
  std::uint16_t m_keyLength;
  char m_fill;
  LeafFormat m_format;
  std::array<std::byte, kPageSize> m_page{};
  std::size_t m_count = 0;
  std::size_t m_keyBytes = 0;  // key bytes stored so far, from the page's end
  std::size_t m_lastKept = 0;  // last key's length without its trailing fill
  std::uint32_t m_lastRecord = 0;
  std::array<char, kMaxKeyLength> m_last{};
};

// ---- template body ----------------------------------------------------------

template <class Visit>
void forEachLeafKey(ByteView page, const LeafLayout& layout, std::uint16_t keyLength, char fill,
                    Visit&& visit) {
  const LeafFormat& f = layout.format;
  const std::uint64_t recordMask = (std::uint64_t{1} << f.recordBits) - 1;
  const std::uint64_t duplicateMask = (std::uint64_t{1} << f.duplicateBits) - 1;
  const std::uint64_t trailingMask = (std::uint64_t{1} << f.trailingBits) - 1;
  std::array<char, kMaxKeyLength> key;
  std::size_t end = kPageSize;
  for (std::size_t i = 0; i < layout.count; ++i) {
    const std::uint64_t v = loadLeN(page, 24 + i * f.entrySize, f.entrySize);
    const auto record = static_cast<std::uint32_t>(v & recordMask);
    const std::size_t duplicate = (v >> f.recordBits) & duplicateMask;
    const std::size_t trailing = (v >> (f.recordBits + f.duplicateBits)) & trailingMask;
    if (duplicate + trailing > keyLength) throw PageError("leaf entry longer than its key");
    const std::size_t stored = keyLength - duplicate - trailing;
    if (stored > end || end - stored < 24 + layout.count * std::size_t{f.entrySize})
      throw PageError("leaf key bytes overlap the entries");
    const std::string_view bytes = asChars(page.subspan(end - stored, stored));
    end -= stored;
    bytes.copy(key.data() + duplicate, stored);
    for (std::size_t k = keyLength - trailing; k < keyLength; ++k) key[k] = fill;
    if (!visit(i, record, std::string_view(key.data(), keyLength))) return;
  }
}

}  // namespace quorvat::engine::cdx
