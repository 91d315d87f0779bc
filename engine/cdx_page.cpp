// Pages of a compound index file (FoxPro compact layout). All fields are
// little-endian unless marked BE. Offsets are from the start of the page.
//
// Header (1024 bytes; the tag directory's at file offset 0, a tag's anywhere):
//   0    u32  root node offset
//   4    u32  first free page (written 0)
//   8    u32  change counter (ignored, written 0)
//   12   u16  key length (directory: 10)
//   14   u8   options: 0x01 unique, 0x08 FOR expression, 0x20 compact,
//             0x40 compound, 0x80 directory
//   15   u8   signature (1)
//   16   486  reserved, zero
//   502  u16  0 ascending, 1 descending
//   504  u16  same as 510
//   506  u16  FOR expression length with its 0x00 (1 when none)
//   508  u16  0
//   510  u16  key expression length with its 0x00
//   512  512  key expression, 0x00, FOR expression, 0x00, zeros
//
// Interior node (512 bytes):
//   0    u16  attributes: 0x01 root (0x02 clear)
//   2    u16  entry count
//   4    u32  left neighbour, 0xFFFFFFFF none
//   8    u32  right neighbour, 0xFFFFFFFF none
//   12   ...  entries of keyLength + 8 bytes: the key in full, then the
//             record number (BE u32) and the child's offset (BE u32), both of
//             the last key below that child
//
// Leaf node (512 bytes):
//   0    u16  attributes: 0x02 leaf, | 0x01 root (Visual FoxPro also sets 0x04)
//   2    u16  entry count
//   4    u32  left neighbour          8   u32  right neighbour
//   12   u16  free bytes: 488 - count * entry size - key bytes
//   14   u32  record mask             18  u8   duplicate-count mask
//   19   u8   trailing-count mask     20  u8   record bits
//   21   u8   duplicate bits          22  u8   trailing bits
//   23   u8   entry size in bytes
//   24   ...  entries growing up: each one little-endian integer holding, from
//             the low bits, record | duplicate count | trailing count
//   ...  511  key bytes growing down: the first entry's bytes end the page,
//             each next entry's sit right before them
//
// A leaf key is rebuilt as: <duplicate> bytes of the previous key, then the
// stored bytes, then <trailing> fill bytes (blank for text, 0x00 otherwise).
// The duplicate count never reaches into the previous key's trailing fill,
// and the first entry of each leaf has duplicate 0.
#include "engine/cdx_page.h"

#include <bit>
#include <cstring>

namespace quorvat::engine::cdx {

// ---- header -----------------------------------------------------------------

namespace {
std::string cString(ByteView b, std::size_t from) {
  std::string s;
  for (std::size_t i = from; i < b.size() && b[i] != std::byte{0}; ++i)
    s.push_back(static_cast<char>(b[i]));
  return s;
}
}  // namespace

TagHeader decodeTagHeader(ByteView header) {
  if (header.size() < kHeaderSize) throw PageError("header shorter than 1024 bytes");
  TagHeader h;
  h.root = loadLe32(header, 0);
  h.freeList = loadLe32(header, 4);
  h.keyLength = loadLe16(header, 12);
  h.options = load8(header, 14);
  h.signature = load8(header, 15);
  h.descending = loadLe16(header, 502) != 0;
  const ByteView pool = header.subspan(512, 512);
  h.keyExpr = cString(pool, 0);
  if (h.keyExpr.size() < pool.size()) h.forExpr = cString(pool, h.keyExpr.size() + 1);
  return h;
}

void encodeTagHeader(const TagHeader& h, MutableByteView out) {
  if (out.size() < kHeaderSize) throw PageError("header buffer shorter than 1024 bytes");
  if (h.keyExpr.size() + h.forExpr.size() + 2 > 512) throw PageError("expressions too long");
  std::memset(out.data(), 0, kHeaderSize);
  storeLe32(out, 0, h.root);
  storeLe32(out, 4, h.freeList);
  storeLe16(out, 12, h.keyLength);
  store8(out, 14, h.options);
  store8(out, 15, h.signature);
  const auto keyLen = static_cast<std::uint16_t>(h.keyExpr.size() + 1);
  storeLe16(out, 502, h.descending ? 1 : 0);
  storeLe16(out, 504, keyLen);
  storeLe16(out, 506, static_cast<std::uint16_t>(h.forExpr.size() + 1));
  storeLe16(out, 508, 0);
  storeLe16(out, 510, keyLen);
  storeBytes(out, 512, h.keyExpr);
  storeBytes(out, 512 + keyLen, h.forExpr);
}

// ---- interior node ----------------------------------------------------------

InteriorLayout checkInterior(ByteView page, std::uint16_t keyLength) {
  if (page.size() < kPageSize) throw PageError("short page");
  InteriorLayout l;
  l.attributes = loadLe16(page, 0);
  l.count = loadLe16(page, 2);
  l.left = loadLe32(page, 4);
  l.right = loadLe32(page, 8);
  if (l.attributes & kAttributeLeaf) throw PageError("leaf where an interior node belongs");
  if (l.count == 0) throw PageError("interior node without entries");
  if (l.count > interiorCapacity(keyLength)) throw PageError("interior node overfull");
  return l;
}

std::string_view interiorKey(ByteView page, std::uint16_t keyLength, std::size_t i) {
  const std::size_t at = 12 + i * (keyLength + 8);
  if (at + keyLength + 8 > page.size()) throw BytesOutOfRange();
  return asChars(page.subspan(at, keyLength));
}

std::uint32_t interiorRecord(ByteView page, std::uint16_t keyLength, std::size_t i) {
  return loadBe32(page, 12 + i * (keyLength + 8) + keyLength);
}

std::uint32_t interiorChild(ByteView page, std::uint16_t keyLength, std::size_t i) {
  return loadBe32(page, 12 + i * (keyLength + 8) + keyLength + 4);
}

InteriorNode decodeInterior(ByteView page, std::uint16_t keyLength) {
  const InteriorLayout l = checkInterior(page, keyLength);
  InteriorNode n;
  n.attributes = l.attributes;
  n.left = l.left;
  n.right = l.right;
  for (std::size_t i = 0; i < l.count; ++i)
    n.entries.push_back({std::string(interiorKey(page, keyLength, i)),
                         interiorRecord(page, keyLength, i), interiorChild(page, keyLength, i)});
  return n;
}

void encodeInterior(const InteriorNode& n, std::uint16_t keyLength, MutableByteView page) {
  if (page.size() < kPageSize) throw PageError("short page");
  if (n.entries.size() > interiorCapacity(keyLength)) throw PageError("too many interior entries");
  std::memset(page.data(), 0, kPageSize);
  storeLe16(page, 0, n.attributes);
  storeLe16(page, 2, static_cast<std::uint16_t>(n.entries.size()));
  storeLe32(page, 4, n.left);
  storeLe32(page, 8, n.right);
  std::size_t at = 12;
  for (const InteriorEntry& e : n.entries) {
    if (e.key.size() != keyLength) throw PageError("interior key of the wrong length");
    storeBytes(page, at, e.key);
    storeBe32(page, at + keyLength, e.record);
    storeBe32(page, at + keyLength + 4, e.child);
    at += keyLength + 8;
  }
}

// ---- leaf node --------------------------------------------------------------

LeafFormat leafFormatFor(std::uint16_t keyLength, std::uint32_t highestRecord) {
  const int countBits = std::bit_width(keyLength);
  const int recordNeed = std::max(1, static_cast<int>(std::bit_width(highestRecord)));
  int size = 1;
  while (8 * size - 2 * countBits < recordNeed) ++size;
  LeafFormat f;
  f.duplicateBits = static_cast<std::uint8_t>(countBits);
  f.trailingBits = static_cast<std::uint8_t>(countBits);
  f.recordBits = static_cast<std::uint8_t>(std::min(32, 8 * size - 2 * countBits));
  f.entrySize = static_cast<std::uint8_t>(size);
  return f;
}

LeafLayout checkLeaf(ByteView page, std::uint16_t keyLength, std::uint32_t* records) {
  if (page.size() < kPageSize) throw PageError("short page");
  LeafLayout l;
  l.attributes = loadLe16(page, 0);
  l.count = loadLe16(page, 2);
  l.left = loadLe32(page, 4);
  l.right = loadLe32(page, 8);
  if (!(l.attributes & kAttributeLeaf)) throw PageError("interior node where a leaf belongs");
  LeafFormat& f = l.format;
  const std::uint32_t recordMask = loadLe32(page, 14);
  const std::uint8_t duplicateMask = load8(page, 18);
  const std::uint8_t trailingMask = load8(page, 19);
  f.recordBits = load8(page, 20);
  f.duplicateBits = load8(page, 21);
  f.trailingBits = load8(page, 22);
  f.entrySize = load8(page, 23);
  if (f.entrySize < 1 || f.entrySize > 8) throw PageError("leaf entry size out of range");
  if (f.recordBits < 1 || f.recordBits > 32 || f.duplicateBits > 8 || f.trailingBits > 8 ||
      f.recordBits + f.duplicateBits + f.trailingBits > 8 * f.entrySize)
    throw PageError("leaf bit widths do not fit the entry");
  if (recordMask != static_cast<std::uint32_t>((std::uint64_t{1} << f.recordBits) - 1) ||
      duplicateMask != (1u << f.duplicateBits) - 1 || trailingMask != (1u << f.trailingBits) - 1)
    throw PageError("leaf masks disagree with the bit widths");
  if (std::size_t{l.count} * f.entrySize > kLeafSpace) throw PageError("leaf entries overflow");

  // One pass over the packed entries: counts within the key, key bytes within
  // the room the entries leave.
  const std::size_t room = kLeafSpace - std::size_t{l.count} * f.entrySize;
  const std::uint64_t recordMask64 = recordMask;
  std::size_t keyBytes = 0;
  const ByteView entries = page.subspan(24, std::size_t{l.count} * f.entrySize);
  for (std::size_t i = 0; i < l.count; ++i) {
    const std::uint64_t v = loadLeN(entries.subspan(i * f.entrySize, f.entrySize), 0, f.entrySize);
    const std::size_t duplicate = (v >> f.recordBits) & duplicateMask;
    const std::size_t trailing = (v >> (f.recordBits + f.duplicateBits)) & trailingMask;
    if (duplicate + trailing > keyLength) throw PageError("leaf entry longer than its key");
    if (i == 0 && duplicate != 0) throw PageError("first leaf entry refers to a previous key");
    keyBytes += keyLength - duplicate - trailing;
    if (records) records[i] = static_cast<std::uint32_t>(v & recordMask64);
  }
  if (keyBytes > room) throw PageError("leaf key bytes overflow");
  return l;
}

LeafNode decodeLeaf(ByteView page, std::uint16_t keyLength, char fill) {
  const LeafLayout l = checkLeaf(page, keyLength);
  LeafNode n;
  n.attributes = l.attributes;
  n.left = l.left;
  n.right = l.right;
  n.format = l.format;
  n.entries.reserve(l.count);
  forEachLeafKey(page, l, keyLength, fill, [&](std::size_t, std::uint32_t record, std::string_view key) {
    n.entries.push_back({record, std::string(key)});
    return true;
  });
  return n;
}

void encodeLeaf(const LeafNode& n, std::uint16_t keyLength, char fill, MutableByteView page) {
  LeafWriter w(keyLength, fill, n.format);
  for (const LeafEntry& e : n.entries) {
    if (e.key.size() != keyLength) throw PageError("leaf key of the wrong length");
    if (!w.add(e.key, e.record)) throw PageError("leaf entries do not fit one page");
  }
  w.finish(n.attributes, n.left, n.right, page);
}

LeafWriter::LeafWriter(std::uint16_t keyLength, char fill, LeafFormat format)
    : m_keyLength(keyLength), m_fill(fill), m_format(format) {
  if (keyLength < 1 || keyLength > kMaxKeyLength) throw PageError("key length out of range");
  if (format.entrySize < 1 || format.entrySize > 8 || format.recordBits < 1 || format.recordBits > 32 ||
      format.duplicateBits > 8 || format.trailingBits > 8 ||
      format.recordBits + format.duplicateBits + format.trailingBits > 8 * format.entrySize ||
      (std::size_t{1} << format.duplicateBits) <= keyLength ||
      (std::size_t{1} << format.trailingBits) <= keyLength)
    throw PageError("leaf format cannot hold the key's counts");
}

void LeafWriter::reset() {
  m_page.fill(std::byte{0});
  m_count = 0;
  m_keyBytes = 0;
  m_lastKept = 0;
  m_lastRecord = 0;
}

bool LeafWriter::add(std::string_view key, std::uint32_t record) {
  if (key.size() != m_keyLength) throw PageError("key of the wrong length");
  if (m_format.recordBits < 32 && (record >> m_format.recordBits) != 0)
    throw PageError("record number wider than the record bits");
  const std::size_t kept = withoutTrailing(key.data(), m_keyLength, m_fill);
  std::size_t duplicate = 0;
  if (m_count > 0) duplicate = commonStart(key.data(), m_last.data(), std::min(kept, m_lastKept));
  const std::size_t stored = kept - duplicate;
  if ((m_count + 1) * m_format.entrySize + m_keyBytes + stored > kLeafSpace) return false;

  const MutableByteView page(m_page);
  const std::uint64_t trailing = m_keyLength - kept;
  const std::uint64_t v = record | (std::uint64_t{duplicate} << m_format.recordBits) |
                          (trailing << (m_format.recordBits + m_format.duplicateBits));
  storeLeN(page, 24 + m_count * m_format.entrySize, m_format.entrySize, v);
  storeBytes(page, kPageSize - m_keyBytes - stored, key.substr(duplicate, stored));
  m_keyBytes += stored;
  ++m_count;
  key.copy(m_last.data(), m_keyLength);
  m_lastKept = kept;
  m_lastRecord = record;
  return true;
}

void LeafWriter::finish(std::uint16_t attributes, std::uint32_t left, std::uint32_t right,
                        MutableByteView page) const {
  if (page.size() < kPageSize) throw PageError("short page");
  std::memcpy(page.data(), m_page.data(), kPageSize);
  const LeafFormat& f = m_format;
  storeLe16(page, 0, attributes);
  storeLe16(page, 2, static_cast<std::uint16_t>(m_count));
  storeLe32(page, 4, left);
  storeLe32(page, 8, right);
  storeLe16(page, 12, static_cast<std::uint16_t>(kLeafSpace - m_count * f.entrySize - m_keyBytes));
  storeLe32(page, 14, static_cast<std::uint32_t>((std::uint64_t{1} << f.recordBits) - 1));
  store8(page, 18, static_cast<std::uint8_t>((1u << f.duplicateBits) - 1));
  store8(page, 19, static_cast<std::uint8_t>((1u << f.trailingBits) - 1));
  store8(page, 20, f.recordBits);
  store8(page, 21, f.duplicateBits);
  store8(page, 22, f.trailingBits);
  store8(page, 23, f.entrySize);
}

}  // namespace quorvat::engine::cdx
