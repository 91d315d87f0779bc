// The page codec: leaf and interior nodes and headers, encoded and decoded.
#include "engine/cdx_page.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace quorvat::engine::cdx {
namespace {

// A zeroed buffer of one page for the encoders to write into.
std::string page() { return std::string(kPageSize, '\0'); }

TEST(CdxPage, LeafFormatFollowsTheVisualFoxProWidths) {
  // Worked pair from the table: key length 8 gets 16 record bits for a highest record of 65535,
  // but 24 bits for 70000, which no longer fits in 16 bits. Even a highest record of 0 gets a
  // format ({240, 0} gives 8 bits).
  struct Case { std::uint16_t keyLength; std::uint32_t highest; LeafFormat format; };
  // {record bits, duplicate bits, trailing bits, entry size}
  const Case cases[] = {
      {4, 2, {2, 3, 3, 1}},        {50, 3, {4, 6, 6, 2}},      {10, 0x1200, {16, 4, 4, 3}},
      {33, 131071, {20, 6, 6, 4}}, {8, 65535, {16, 4, 4, 3}},  {8, 70000, {24, 4, 4, 4}},
      {6, 3, {2, 3, 3, 1}},        {8, 3, {8, 4, 4, 2}},       {240, 0, {8, 8, 8, 3}},
      {240, 0xFFFFFFFF, {32, 8, 8, 6}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(leafFormatFor(c.keyLength, c.highest), c.format) << c.keyLength << "/" << c.highest;
}

TEST(CdxPage, LeafRoundTripsKeysWithDuplicatesBlanksAndHighBytes) {
  struct Case { std::uint16_t keyLength; char fill; std::vector<LeafEntry> entries; };
  const Case cases[] = {
      {6, ' ', {}},
      {6, ' ', {{3, "BROWN "}, {2, "JONES "}, {1, "SMITH "}}},
      {6, ' ', {{7, "      "}, {2, "      "}, {9, "A     "}, {4, "AB CD "}, {5, "AB CD "}, {1, "AB CDE"}}},
      {5, ' ', {{1, "\xC1LVAR"}, {2, "\xD1" "A   "}, {3, "\xFF\xFF\xFF\xFF\xFF"}}},
      {8, '\0', {{3, std::string("\x40\x0F\xFF\xFF\xFF\xFF\xFF\xFF", 8)},
                 {1, std::string("\x80\0\0\0\0\0\0\0", 8)},
                 {2, std::string("\xC0\xA1\x30\0\0\0\0\0", 8)}}},
  };
  // Each case is encoded into a zeroed page and decoded again. Every header field and every entry
  // must come back unchanged.
  for (const Case& c : cases) {
    LeafNode node;
    node.attributes = kAttributeLeaf | kAttributeRoot;
    // Sibling pointers are arbitrary here; they only have to survive the round trip.
    node.left = 0x1000;
    node.right = kNoPage;
    // A highest record of 9 covers every record number used in the cases.
    node.format = leafFormatFor(c.keyLength, 9);
    node.entries = c.entries;
    std::string bytes = page();
    // The same pad byte goes to encode and decode: blanks for the text keys, zero for the numeric
    // keys, whose encodings end in zero bytes.
    encodeLeaf(node, c.keyLength, c.fill, asMutableBytes(bytes));
    const LeafNode back = decodeLeaf(asBytes(bytes), c.keyLength, c.fill);
    EXPECT_EQ(back.attributes, node.attributes);
    EXPECT_EQ(back.left, node.left);
    EXPECT_EQ(back.right, node.right);
    EXPECT_EQ(back.format, node.format);
    EXPECT_EQ(back.entries, node.entries);
  }
}

TEST(CdxPage, LeafRefusesEntriesPastItsRoom) {
  LeafWriter w(240, ' ', leafFormatFor(240, 10));  // 3-byte entries
  const std::string a(240, 'a'), ab = std::string(239, 'a') + "b";
  EXPECT_TRUE(w.add(a, 1));                         // 3 + 240 bytes
  EXPECT_TRUE(w.add(ab, 2));                        // 3 + 1: shares 239 bytes
  EXPECT_FALSE(w.add(std::string(240, 'c'), 3));    // 247 + 243 > 488
  EXPECT_TRUE(w.add(ab, 3));                        // a duplicate costs only its entry
  EXPECT_EQ(w.count(), 3u);
  EXPECT_EQ(w.lastRecord(), 3u);
  // Running out of room is reported by returning false, but a record wider than the format's
  // record bits throws. leafFormatFor(240, 10) gives 8 record bits, and 4096 does not fit in 8
  // bits.
  EXPECT_THROW(w.add(ab, 4096), PageError);  // wider than the record bits
}

TEST(CdxPage, InteriorRoundTripsWithBigEndianPointers) {
  InteriorNode node;
  node.attributes = kAttributeRoot;
  node.entries = {{"AB", 0x01020304, 0x00000A00}, {"ZZ", 7, 0x00001E00}};
  std::string bytes = page();
  encodeInterior(node, 2, asMutableBytes(bytes));
  // The node header takes 12 bytes. Each entry is its key followed by the record and the child
  // page, four bytes each, most significant byte first.
  EXPECT_EQ(bytes.substr(12, 10), std::string("AB\x01\x02\x03\x04\0\0\x0A\0", 10));
  const InteriorNode back = decodeInterior(asBytes(bytes), 2);
  ASSERT_EQ(back.entries.size(), 2u);
  EXPECT_EQ(back.entries[1].key, "ZZ");
  EXPECT_EQ(back.entries[0].record, 0x01020304u);
  EXPECT_EQ(back.entries[1].child, 0x1E00u);
  EXPECT_EQ(back.attributes, kAttributeRoot);
  // One entry more than interiorCapacity(2) must make the encoder throw rather than write past the
  // page.
  node.entries.resize(interiorCapacity(2) + 1, node.entries[0]);
  EXPECT_THROW(encodeInterior(node, 2, asMutableBytes(bytes)), PageError);
}

TEST(CdxPage, HeaderRoundTripsExpressionsAndFlags) {
  TagHeader h;
  h.root = 0xA00;
  h.keyLength = 33;
  h.options = kPlainTagOptions | kOptionFor;
  h.descending = true;
  h.keyExpr = "upper(listaelo->Jug)";
  h.forExpr = ".NOT.DELETED()";
  // Filling the buffer with 0x55 first means the check of the reserved bytes below proves the
  // encoder clears them, rather than finding them zero already.
  std::string bytes(kHeaderSize, '\x55');
  encodeTagHeader(h, asMutableBytes(bytes));
  const TagHeader back = decodeTagHeader(asBytes(bytes));
  EXPECT_EQ(back.root, 0xA00u);
  EXPECT_EQ(back.keyLength, 33);
  EXPECT_EQ(back.options, 0x68);
  EXPECT_EQ(back.signature, 1);
  EXPECT_TRUE(back.descending);
  EXPECT_EQ(back.keyExpr, h.keyExpr);
  EXPECT_EQ(back.forExpr, h.forExpr);
  EXPECT_EQ(bytes.substr(16, 486), std::string(486, '\0'));  // reserved bytes cleared
  // A 500-byte key expression does not fit in the header and must throw.
  h.keyExpr = std::string(500, 'x');
  EXPECT_THROW(encodeTagHeader(h, asMutableBytes(bytes)), PageError);
}

}  // namespace
}  // namespace quorvat::engine::cdx

namespace quorvat::engine::cdx {
namespace {

std::string fixture(const char* name) {
  std::ifstream in(std::string(QUORVAT_FIXTURES_DIR) + "/" + name, std::ios::binary);
  // A file that cannot be opened reads as an empty string, and the size check in the caller then
  // fails.
  return {std::istreambuf_iterator<char>(in), {}};
}

// Re-encoding the root leaves that FoxPro and Visual FoxPro wrote gives their
// bytes back: same compression choices, same counts, same free space.
TEST(CdxPage, ReencodesFoxProNodesToTheirBytes) {
  struct Case { const char* file; std::uint32_t header; char fill; };
  const Case cases[] = {
      {"dbd-xbase/rooms.cdx", 0x600, ' '},     // ROOMNAME
      {"dbd-xbase/rooms.cdx", 0xC00, ' '},     // FACILITY
      {"infused-dbf/calls.CDX", 0x1200, '\0'},  // CONTACT_ID, integers
      {"go-dbase/employees.CDX", 0x1200, ' '},  // LASTNAME
      {"go-dbase/expense reports.CDX", 0x1200, '\0'},  // DATESUBMIT, datetimes
  };
  for (const Case& c : cases) {
    const std::string f = fixture(c.file);
    ASSERT_GT(f.size(), c.header + kHeaderSize) << c.file;
    // c.header is where the tag's header lies in the fixture. Its root field locates the root leaf
    // page.
    const TagHeader h = decodeTagHeader(asBytes(f).subspan(c.header, kHeaderSize));
    const ByteView original = asBytes(f).subspan(h.root, kPageSize);
    const LeafNode leaf = decodeLeaf(original, h.keyLength, c.fill);
    std::string again(kPageSize, '\0');
    encodeLeaf(leaf, h.keyLength, c.fill, asMutableBytes(again));
    // Visual FoxPro leaves stale bytes in the free middle of a page; compare
    // the node header, the entries and the key bytes.
    const std::string_view want = asChars(original);
    // `used` covers the 24-byte leaf header and the entries. The key bytes fill the end of the
    // page, and the count of free bytes stored at offset 12 is what remains between them.
    const std::size_t used = 24 + leaf.entries.size() * leaf.format.entrySize;
    const std::size_t keyBytes = kLeafSpace - (used - 24) - loadLe16(original, 12);
    EXPECT_EQ(again.substr(0, used), want.substr(0, used)) << c.file << " tag at " << c.header;
    EXPECT_EQ(again.substr(kPageSize - keyBytes), want.substr(kPageSize - keyBytes)) << c.file;
    // The re-encoded page must have zeros in the free middle, even where the original page holds
    // stale bytes.
    EXPECT_EQ(again.substr(used, kPageSize - keyBytes - used), std::string(kPageSize - keyBytes - used, '\0'));
  }
  // The two-level directory-container tags: the root is an interior node.
  for (const char* file : {"go-dbase/EXPENSES.DCX", "infused-dbf/FOXPRO-DB-TEST.DCX"}) {
    const std::string f = fixture(file);
    const TagHeader h = decodeTagHeader(asBytes(f).subspan(0x600, kHeaderSize));
    const ByteView original = asBytes(f).subspan(h.root, kPageSize);
    const InteriorNode node = decodeInterior(original, h.keyLength);
    ASSERT_GE(node.entries.size(), 2u) << file;
    std::string again(kPageSize, '\0');
    encodeInterior(node, h.keyLength, asMutableBytes(again));
    // Each interior entry takes keyLength + 8 bytes after the 12-byte node header, as laid out in
    // the big-endian test above.
    const std::size_t used = 12 + node.entries.size() * (h.keyLength + 8);
    EXPECT_EQ(again.substr(0, used), std::string(asChars(original).substr(0, used))) << file;
  }
}

}  // namespace
}  // namespace quorvat::engine::cdx
