// Damaged index files: one field of a good file patched at a named offset
// must give the corruption error naming the file, never a crash or a hang.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/bytes.h"
#include "engine/cdx_index.h"
#include "engine/cdx_page.h"
#include "platform/runtime_error.h"
#include "tests/unit/engine/cdx_test_support.h"

namespace quorvat::engine {
namespace {

const char* const kName = "C:\\QZ\\FIDEJL06.CDX";

// Two tags: JUG, 3000 names of 33 bytes in a tree of three levels, at 0x600
// (leaves from 0xA00, root last); ELO, one leaf of numbers.
const std::string& goodFile() {
  static const std::string bytes = [] {
    testing::TempFolder dir;
    const std::string path = dir.file("good.cdx");
    testing::Pairs names, elo;
    for (std::uint32_t r = 1; r <= 3000; ++r) {
      std::string n = "NAME " + std::to_string((r * 7919) % 3000);
      n.resize(33, ' ');
      names.emplace_back(n, r);
    }
    for (std::uint32_t r = 1; r <= 20; ++r) elo.emplace_back(encodeNumericKey(5000.0 - r * 10), r);
    writeIndexWithTag(path, kName, nullptr, "JUG", "upper(listaelo->Jug)",
                      testing::toKeys(testing::sortedModel(names), 33, KeyType::Character), 3000);
    auto one = CdxIndex::open(path, kName);
    writeIndexWithTag(path, kName, one.get(), "ELO", "5000-listaelo->Elo",
                      testing::toKeys(testing::sortedModel(elo), 8, KeyType::Numeric), 3000);
    return testing::readFile(path);
  }();
  return bytes;
}

constexpr std::size_t kTag = 0x600, kFirstLeaf = 0xA00, kSecondLeaf = 0xC00, kKey = 33;

std::uint32_t le32(const std::string& f, std::size_t at) { return loadLe32(asBytes(f), at); }
void setLe16(std::string& f, std::size_t at, std::uint16_t v) { storeLe16(asMutableBytes(f), at, v); }
void setLe32(std::string& f, std::size_t at, std::uint32_t v) { storeLe32(asMutableBytes(f), at, v); }
void setBe32(std::string& f, std::size_t at, std::uint32_t v) { storeBe32(asMutableBytes(f), at, v); }
std::uint32_t root(const std::string& f) { return le32(f, kTag); }
// Offset of the child pointer of entry i of the interior node at `node`.
std::size_t childAt(std::size_t node, std::size_t i) { return node + 12 + i * (kKey + 8) + kKey + 4; }
std::uint32_t firstChild(const std::string& f, std::size_t node) {
  return loadBe32(asBytes(f), childAt(node, 0));
}

// Opens the bytes and reads every tag completely.
void readAll(const std::string& bytes) {
  auto index = CdxIndex::fromBytes(bytes, kName);
  for (int t = 0; t < static_cast<int>(index->tags().size()); ++t) {
    const auto& records = index->records(t);
    for (std::size_t i = 0; i < records.size(); ++i) index->keyAt(t, i);
    index->lowerBound(t, "NAME 5");
  }
}

struct Damage {
  const char* name;
  std::function<void(std::string&)> patch;
};
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class CdxDamage : public ::testing::TestWithParam<Damage> {};

TEST(CdxDamageBaseline, GoodFileReadsWithThreeLevels) {
  const std::string& f = goodFile();
  EXPECT_NO_THROW(readAll(f));
  // The patches below rely on this shape: root -> interior -> leaves.
  const std::uint32_t r = root(f);
  EXPECT_EQ(f[r] & 3, 1) << "root is an interior node";
  EXPECT_EQ(f[firstChild(f, r)] & 3, 0) << "second level is interior";
  EXPECT_EQ(firstChild(f, firstChild(f, r)), kFirstLeaf);
}

TEST_P(CdxDamage, GivesCorruptionErrorNamingTheFile) {
  std::string bytes = goodFile();
  GetParam().patch(bytes);
  try {
    readAll(bytes);
    FAIL() << "damage not detected";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.subsystem(), "DBFCDX");
    EXPECT_EQ(e.code(), 1012);
    EXPECT_EQ(e.description(), "Corruption detected");
    EXPECT_NE(e.text().find(kName), std::string::npos) << e.text();
  }
}

const Damage kDamages[] = {
    {"SizeOf1024", [](std::string& f) { f.resize(1024); }},
    {"SizeNotAMultipleOf512", [](std::string& f) { f.push_back('\0'); }},
    {"DirectoryRootPastEnd", [](std::string& f) { setLe32(f, 0, static_cast<std::uint32_t>(f.size())); }},
    {"TagRootPastEnd", [](std::string& f) { setLe32(f, kTag, static_cast<std::uint32_t>(f.size())); }},
    {"TagRootOffPage", [](std::string& f) { setLe32(f, kTag, root(f) + 4); }},
    {"TagRootInsideDirectoryHeader", [](std::string& f) { setLe32(f, kTag, 512); }},
    {"KeyLengthZero", [](std::string& f) { setLe16(f, kTag + 12, 0); }},
    {"KeyLengthPast240", [](std::string& f) { setLe16(f, kTag + 12, 241); }},
    {"NotCompact", [](std::string& f) { f[kTag + 14] = 0x40; }},
    {"DirectoryLeafCountTooBig", [](std::string& f) { setLe16(f, 0x400 + 2, 200); }},
    {"LeafSiblingLoop", [](std::string& f) { setLe32(f, kFirstLeaf + 8, kFirstLeaf); }},
    {"LeafLeftNeighbourWrong", [](std::string& f) { setLe32(f, kSecondLeaf + 4, kSecondLeaf); }},
    {"LastLeafPointsOn",
     [](std::string& f) {
       // ELO, added last, is its header and one leaf at the end of the file.
       const std::size_t eloHeader = f.size() - 1024 - 512;
       setLe32(f, le32(f, eloHeader) + 8, kFirstLeaf);
     }},
    {"ChildLoopToRoot", [](std::string& f) { setBe32(f, childAt(firstChild(f, root(f)), 1), root(f)); }},
    {"ChildLoopToItself", [](std::string& f) { setBe32(f, childAt(root(f), 0), root(f)); }},
    {"ChildOutsideFile", [](std::string& f) { setBe32(f, childAt(root(f), 1), 0x7FFFFE00); }},
    {"ChildToDirectoryHeader", [](std::string& f) { setBe32(f, childAt(root(f), 1), 0); }},
    {"LeavesAtTwoDepths", [](std::string& f) { setBe32(f, childAt(root(f), 0), kFirstLeaf); }},
    {"InteriorWithoutEntries", [](std::string& f) { setLe16(f, root(f) + 2, 0); }},
    {"InteriorOverfull", [](std::string& f) { setLe16(f, root(f) + 2, 13); }},
    {"LeafCountTooBig", [](std::string& f) { setLe16(f, kFirstLeaf + 2, 489); }},
    {"LeafKeyBytesPastItsRoom",
     [](std::string& f) {
       // Every entry claims all 33 bytes of its key as stored.
       const std::size_t count = loadLe16(asBytes(f), kFirstLeaf + 2);
       const std::size_t size = static_cast<unsigned char>(f[kFirstLeaf + 23]);
       const std::uint32_t mask = le32(f, kFirstLeaf + 14);
       for (std::size_t i = 0; i < count; ++i) {
         const std::size_t at = kFirstLeaf + 24 + i * size;
         storeLeN(asMutableBytes(f), at, size, loadLeN(asBytes(f), at, size) & mask);
       }
     }},
    {"RecordBitsTooMany", [](std::string& f) { f[kFirstLeaf + 20] = 40; }},
    {"BitsWiderThanEntry", [](std::string& f) { f[kFirstLeaf + 23] = 1; }},
    {"EntrySizeZero", [](std::string& f) { f[kFirstLeaf + 23] = 0; }},
    {"MaskDisagreesWithBits", [](std::string& f) { f[kFirstLeaf + 18] = 0x0F; }},
    {"DuplicateAndTrailingPastKey",
     [](std::string& f) {
       const std::size_t size = static_cast<unsigned char>(f[kFirstLeaf + 23]);
       f[kFirstLeaf + 24 + size + size - 1] = '\xFF';  // top byte of entry 1: both counts high
     }},
    {"FirstEntryRefersBack",
     [](std::string& f) {
       const unsigned recordBits = static_cast<unsigned char>(f[kFirstLeaf + 20]);
       f[kFirstLeaf + 24 + recordBits / 8] |= static_cast<char>(1u << (recordBits % 8));
     }},
    {"LeafWhereInteriorBelongs", [](std::string& f) { setLe16(f, firstChild(f, root(f)), 2); }},
    {"TagHeaderOffPage",
     [](std::string& f) {
       // Directory entries are 3 bytes; ELO sorts first and its header is
       // the last one; patch its record number's low byte.
       f[0x400 + 24] = static_cast<char>(f[0x400 + 24] | 0x10);
     }},
};

INSTANTIATE_TEST_SUITE_P(Patches, CdxDamage, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& p) { return p.param.name; });

// Damage that makes a tag unreadable from its first page on is found by the
// opening itself, before any tag is read and whichever tag is damaged.
class CdxDamageAtOpening : public ::testing::TestWithParam<Damage> {};

TEST_P(CdxDamageAtOpening, OpeningGivesTheCorruptionError) {
  std::string bytes = goodFile();
  GetParam().patch(bytes);
  try {
    CdxIndex::fromBytes(bytes, kName);
    FAIL() << "the opening took the damaged tag";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.text(), std::string("Error DBFCDX/1012  Corruption detected: ") + kName);
  }
}

// ELO's header and its one leaf, the root, end the file.
std::size_t eloRoot(const std::string& f) { return le32(f, f.size() - 1024 - 512); }

const Damage kDamagesAtOpening[] = {
    {"RootLeafCountFFFF", [](std::string& f) { setLe16(f, eloRoot(f) + 2, 0xFFFF); }},
    {"RootLeafEntrySizeZero", [](std::string& f) { f[eloRoot(f) + 23] = 0; }},
    {"RootLeafWithANeighbour", [](std::string& f) { setLe32(f, eloRoot(f) + 8, kFirstLeaf); }},
    {"RootInteriorCountFFFF", [](std::string& f) { setLe16(f, root(f) + 2, 0xFFFF); }},
    {"RootInteriorWithoutEntries", [](std::string& f) { setLe16(f, root(f) + 2, 0); }},
    {"RootChildOutsideFile", [](std::string& f) { setBe32(f, childAt(root(f), 1), 0x7FFFFE00); }},
    {"RootChildOffPage", [](std::string& f) { setBe32(f, childAt(root(f), 0), kFirstLeaf + 8); }},
};

INSTANTIATE_TEST_SUITE_P(Patches, CdxDamageAtOpening, ::testing::ValuesIn(kDamagesAtOpening),
                         [](const ::testing::TestParamInfo<Damage>& p) { return p.param.name; });

TEST(CdxOpen, FileErrorsOnDisk) {
  testing::TempFolder dir;
  try {
    CdxIndex::open(dir.file("missing.cdx"), ".\\missing.cdx");
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code(), 1003);
    EXPECT_EQ(e.text(), "Error DBFCDX/1003  Open error: .\\missing.cdx (DOS Error 2)");
  }
  try {
    CdxIndex::open(dir.file(""), ".\\");
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code(), 1003);
  }
  testing::writeFile(dir.file("short.cdx"), goodFile().substr(0, 1024));
  try {
    CdxIndex::open(dir.file("short.cdx"), ".\\short.cdx");
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.text(), "Error DBFCDX/1012  Corruption detected: .\\short.cdx");
  }
}

}  // namespace
}  // namespace quorvat::engine
