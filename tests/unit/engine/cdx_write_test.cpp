// Adding tags to an index file one at a time, and writes that fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "engine/bytes.h"
#include "engine/cdx_index.h"
#include "engine/cdx_page.h"
#include "engine/text.h"
#include "platform/runtime_error.h"
#include "support/file_size_limit.h"
#include "tests/unit/engine/cdx_test_support.h"

namespace quorvat::engine {
namespace {

using testing::Pairs;

// n players: a 33-byte upper-cased name, and 5000 - rating as a number.
Pairs names(std::uint32_t n) {
  // 7919 is prime and divides none of the counts used, so (r * 7919) % n gives n distinct numbers
  // and every name is unique. Names stay under 33 bytes and are padded with blanks. The result is
  // already in model order.
  Pairs p;
  for (std::uint32_t r = 1; r <= n; ++r) {
    std::string name = "PLAYER " + std::to_string((r * 7919) % n) + ", \xC1" "NGEL";
    name.resize(33, ' ');
    p.emplace_back(name, r);
  }
  return testing::sortedModel(p);
}
Pairs ratings(std::uint32_t n) {
  Pairs p;
  // Ratings run from 1200 to 2799, stored as 5000 minus the rating; r = 1 gives 5000 - 1231 =
  // 3769. Past 1600 players the keys repeat.
  for (std::uint32_t r = 1; r <= n; ++r) p.emplace_back(encodeNumericKey(5000 - (1200 + (r * 31) % 1600)), r);
  return testing::sortedModel(p);
}

KeyType players(const CdxTagInfo& tag, void*) {
  // Picks each tag's key type from its key length alone: the 8-byte tags hold numbers, and every
  // other tag holds text.
  return tag.keyLength == 8 ? KeyType::Numeric : KeyType::Character;
}

// Tag names are found without regard to case (findTag("Elo") finds ELO). Every record and every
// key must then match the model at the same position.
void expectTag(CdxIndex& index, const std::string& name, const Pairs& model) {
  const int tag = index.findTag(name);
  ASSERT_GE(tag, 0) << name;
  const auto& records = index.records(tag);
  ASSERT_EQ(records.size(), model.size()) << name;
  for (std::size_t i = 0; i < model.size(); ++i) {
    ASSERT_EQ(records[i], model[i].second) << name << " " << i;
    ASSERT_EQ(index.keyAt(tag, i), model[i].first) << name << " " << i;
  }
}

TEST(CdxWrite, AddingTagsKeepsEarlierTagsAndTheirPages) {
  testing::TempFolder dir;
  const std::string path = dir.file("fidejl06.cdx");
  const std::uint32_t n = 3000;
  const Pairs jug = names(n), elo = ratings(n);
  writeIndexWithTag(path, "FIDEJL06.CDX", nullptr, "Jug", "upper(listaelo->Jug)",
                    testing::toKeys(jug, 33, KeyType::Character), n);
  const std::string first = testing::readFile(path);

  // The open index is passed as the existing file, so the new file is written with this tag kept.
  auto one = CdxIndex::open(path, "FIDEJL06.CDX", players);
  writeIndexWithTag(path, "FIDEJL06.CDX", one.get(), "ELO", "5000-listaelo->Elo",
                    testing::toKeys(elo, 8, KeyType::Numeric), n);
  auto two = CdxIndex::open(path, "FIDEJL06.CDX", players);
  writeIndexWithTag(path, "FIDEJL06.CDX", two.get(), "NPar", "500-listaelo->NPar",
                    testing::toKeys(elo, 8, KeyType::Numeric), n);
  const std::string third = testing::readFile(path);

  auto index = CdxIndex::open(path, "FIDEJL06.CDX", players);
  ASSERT_EQ(index->tags().size(), 3u);
  EXPECT_EQ(index->tags()[0].name, "JUG");
  EXPECT_EQ(index->tags()[1].name, "ELO");
  EXPECT_EQ(index->tags()[2].name, "NPAR");
  EXPECT_EQ(index->tags()[2].keyExpr, "500-listaelo->NPar");
  EXPECT_EQ(index->findTag("Elo"), 1);
  EXPECT_EQ(index->findTag("npar"), 2);
  expectTag(*index, "Jug", jug);
  expectTag(*index, "ELO", elo);
  expectTag(*index, "NPar", elo);
  // Only the directory changed: the first tag's header and pages are where
  // and what they were.
  ASSERT_GT(third.size(), first.size());
  // Every byte from 0x600 to the end of the first file must be unchanged in the third. Only the
  // directory before 0x600 and the pages added after the old end may differ.
  EXPECT_TRUE(third.compare(0x600, first.size() - 0x600, first, 0x600) == 0);
  // No temporary file may be left beside the index.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"fidejl06.cdx"});
}

TEST(CdxWrite, DirectoryPastSixtyFourKilobytesUsesWiderRecordNumbers) {
  testing::TempFolder dir;
  const std::string path = dir.file("big.cdx");
  const std::uint32_t n = 9000;  // about 100 KB of name keys
  const Pairs jug = names(n), elo = ratings(n);
  writeIndexWithTag(path, "BIG.CDX", nullptr, "JUG", "upper(listaelo->Jug)",
                    testing::toKeys(jug, 33, KeyType::Character), n);
  auto one = CdxIndex::open(path, "BIG.CDX", players);
  writeIndexWithTag(path, "BIG.CDX", one.get(), "ELO", "5000-listaelo->Elo",
                    testing::toKeys(elo, 8, KeyType::Numeric), n);
  auto index = CdxIndex::open(path, "BIG.CDX", players);
  ASSERT_EQ(index->tags().size(), 2u);
  // The second tag's header lies past 0xFFFF. The directory stores that offset as a record number,
  // so its leaf needs more record bits than the 16 used in the one-tag layout.
  EXPECT_GT(index->tags()[1].headerOffset, 0xFFFFu);
  const std::string f = testing::readFile(path);
  EXPECT_GT(f[0x400 + 20], 16) << "record bits of the directory leaf";
  expectTag(*index, "JUG", jug);
  expectTag(*index, "ELO", elo);
}

// Keys left in record order and written through their sorted order, in
// several batches with a short last one, over a first tag and as a second one.
TEST(CdxWrite, KeysTakenThroughTheirOrderWriteTheSameFileAsSortedKeys) {
  testing::TempFolder dir;
  const std::uint32_t n = 300000;  // past the size from which keys are gathered in batches
  Pairs jug = names(n), elo = ratings(n);
  std::mt19937 rng(5);
  // Shuffled, so both sorting paths have real work to do.
  std::shuffle(jug.begin(), jug.end(), rng);
  std::shuffle(elo.begin(), elo.end(), rng);
  const std::string sortedPath = dir.file("sorted.cdx"), orderPath = dir.file("order.cdx");
  for (const std::string& path : {sortedPath, orderPath}) {
    SortedKeys first = testing::toKeys(jug, 33, KeyType::Character);
    SortedKeys second = testing::toKeys(elo, 8, KeyType::Numeric);
    const bool throughOrder = path == orderPath;
    // The sort is called only for its effect; the thread counts it returns are not needed here.
    for (SortedKeys* k : {&first, &second}) throughOrder ? sortKeyOrder(*k) : sortKeys(*k);
    writeIndexWithTag(path, "T.CDX", nullptr, "JUG", "upper(listaelo->Jug)", first, n);
    auto one = CdxIndex::open(path, "T.CDX", players);
    writeIndexWithTag(path, "T.CDX", one.get(), "ELO", "5000-listaelo->Elo", second, n);
  }
  // Both ways of sorting must produce the same file, byte for byte, including the second tag
  // written over the first.
  EXPECT_EQ(testing::readFile(orderPath), testing::readFile(sortedPath));
  auto index = CdxIndex::open(orderPath, "T.CDX", players);
  expectTag(*index, "JUG", testing::sortedModel(jug));
  expectTag(*index, "ELO", testing::sortedModel(elo));
}

// Past some 37 tags of long names the directory needs two leaves; it then moves behind
// the newest tag, and every later write keeps it there.
TEST(CdxWrite, DirectoryGrowingPastOneLeafMovesToTheEnd) {
  testing::TempFolder dir;
  const std::string path = dir.file("many.cdx");
  const int tags = 60;
  // Ten-letter names that share little, so each costs the leaf 13 bytes.
  const auto name = [](int t) {
    // The first two letters come from t % 26 and t / 26, so each of the 60 names differs; t = 27
    // starts with "BB".
    std::string n = {static_cast<char>('A' + t % 26), static_cast<char>('A' + t / 26)};
    for (int i = 2; i < 10; ++i) n += static_cast<char>('A' + (t * 7 + i * 5) % 26);
    return n;
  };
  for (int t = 0; t < tags; ++t) {
    std::unique_ptr<CdxIndex> existing;
    // The index is reopened before each write so that every later tag is added to the file as it
    // stands. t = 0 creates the file.
    if (t > 0) existing = CdxIndex::open(path, "MANY.CDX");
    const std::string key = "K" + std::to_string(100 + t);
    writeIndexWithTag(path, "MANY.CDX", existing.get(), name(t), "k",
                      testing::toKeys({{key, 1}, {key, 2}}, 4, KeyType::Character), 2);
  }
  const std::string f = testing::readFile(path);
  // The first four bytes hold the directory root, little-endian. A single-leaf directory has its
  // root at 0x400, as in the one-tag layout.
  const std::uint32_t root = loadLe32(asBytes(f), 0);
  EXPECT_NE(root, 0x400u);
  EXPECT_EQ(f[root] & 3, 1) << "the directory's root is an interior node";
  auto index = CdxIndex::open(path, "MANY.CDX");
  ASSERT_EQ(index->tags().size(), static_cast<std::size_t>(tags));
  for (int t = 0; t < tags; ++t) {
    EXPECT_EQ(index->tags()[t].name, name(t));  // creation order
    // Entry 1 holds the same key as entry 0; only the record differs.
    EXPECT_EQ(index->keyAt(t, 1), "K" + std::to_string(100 + t));
    EXPECT_EQ(index->records(t), (std::vector<std::uint32_t>{1, 2}));
  }
}

// The file written with one more tag takes over the orders already read from
// the old one, for the tags it keeps; a tag replaced by name is not one of them.
TEST(CdxWrite, ANewFileTakesOverTheOrdersOfTheTagsItKeeps) {
  testing::TempFolder dir;
  const std::string path = dir.file("t.cdx");
  const std::uint32_t n = 3000;
  const Pairs jug = names(n), elo = ratings(n);
  writeIndexWithTag(path, "T.CDX", nullptr, "JUG", "upper(jug)", testing::toKeys(jug, 33, KeyType::Character), n);
  auto one = CdxIndex::open(path, "T.CDX", players);
  ASSERT_EQ(one->records(0).size(), n);
  writeIndexWithTag(path, "T.CDX", one.get(), "ELO", "5000-elo", testing::toKeys(elo, 8, KeyType::Numeric), n);
  auto two = CdxIndex::open(path, "T.CDX", players);
  EXPECT_EQ(two->takeRecordsOf(*one), std::vector<int>{0});
  expectTag(*two, "JUG", jug);
  // Names are unique, so the 1235th name in order lands at position 1234.
  EXPECT_EQ(two->lowerBound(0, jug[1234].first), 1234u);
  expectTag(*two, "ELO", elo);
  // `one` still answers after its order was taken over, reading that order again from its own
  // file.
  expectTag(*one, "JUG", jug);  // the old file reads its order again

  // "jug" matches JUG without regard to case, so it replaces that tag with rating keys. JUG then
  // reads back the ratings model.
  writeIndexWithTag(path, "T.CDX", two.get(), "jug", "5000-elo", testing::toKeys(elo, 8, KeyType::Numeric), n);
  auto three = CdxIndex::open(path, "T.CDX", players);
  EXPECT_EQ(three->takeRecordsOf(*two), (std::vector<int>{-1, 0}));
  expectTag(*three, "ELO", elo);
  expectTag(*three, "JUG", elo);
}

TEST(CdxWrite, TagOfAnExistingNameReplacesIt) {
  testing::TempFolder dir;
  const std::string path = dir.file("x.cdx");
  writeIndexWithTag(path, "X.CDX", nullptr, "A", "a", testing::toKeys({{"OLD", 1}}, 3, KeyType::Character), 1);
  auto one = CdxIndex::open(path, "X.CDX");
  // "a" names the same tag as "A", so the file still holds one tag.
  writeIndexWithTag(path, "X.CDX", one.get(), "a", "a2", testing::toKeys({{"NEW", 1}}, 3, KeyType::Character), 1);
  auto index = CdxIndex::open(path, "X.CDX");
  ASSERT_EQ(index->tags().size(), 1u);
  EXPECT_EQ(index->tags()[0].keyExpr, "a2");
  EXPECT_EQ(index->keyAt(0, 0), "NEW");
}

TEST(CdxWrite, RefusesKeysOutOfOrderOrPastTheHighestRecord) {
  testing::TempFolder dir;
  const std::string path = dir.file("x.cdx");
  // Each refused write fails before any file is created; the empty folder is checked at the end.
  EXPECT_THROW(writeIndexWithTag(path, "X.CDX", nullptr, "A", "a",
                                 testing::toKeys({{"B", 1}, {"A", 2}}, 1, KeyType::Character), 2),
               std::invalid_argument);
  EXPECT_THROW(writeIndexWithTag(path, "X.CDX", nullptr, "A", "a",
                                 testing::toKeys({{"A", 2}, {"A", 1}}, 1, KeyType::Character), 2),
               std::invalid_argument);
  EXPECT_THROW(writeIndexWithTag(path, "X.CDX", nullptr, "A", "a", testing::toKeys({{"A", 3}}, 1, KeyType::Character), 2),
               std::invalid_argument);
  // An order of places that is short, points past the keys or leaves them unsorted.
  for (const std::vector<std::uint32_t>& order : {std::vector<std::uint32_t>{0}, {0, 2}, {0, 1}}) {
    SortedKeys keys = testing::toKeys({{"B", 1}, {"A", 2}}, 1, KeyType::Character);
    keys.order = order;
    EXPECT_THROW(writeIndexWithTag(path, "X.CDX", nullptr, "A", "a", keys, 2), std::invalid_argument);
  }
  EXPECT_TRUE(dir.entries().empty());
}

// The write must throw a RuntimeError with these fields. Its text must carry the display name
// passed to the write, not the real path. Any other exception type escapes and fails the test.
void expectCreateError(const std::function<void()>& write, const std::string& name) {
  try {
    write();
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.subsystem(), "DBFCDX");
    EXPECT_EQ(e.code(), 1006);
    EXPECT_EQ(e.description(), "Create error");
    EXPECT_NE(e.text().find(name), std::string::npos) << e.text();
    EXPECT_NE(e.osError(), 0);
  }
}

TEST(CdxWrite, MissingFolderGivesCreateError) {
  testing::TempFolder dir;
  expectCreateError(
      [&] {
        // The display name differs from the real path. Only the display name has to appear in the
        // error.
        writeIndexWithTag(dir.file("no/such/x.cdx"), ".\\no\\such\\x.cdx", nullptr, "A", "a",
                          testing::toKeys({{"A", 1}}, 1, KeyType::Character), 1);
      },
      ".\\no\\such\\x.cdx");
  EXPECT_TRUE(dir.entries().empty());
}

// A write that fails halfway (here: the file size limit) leaves the old
// index as it was and no temporary file behind.
TEST(CdxWrite, FailedWriteLeavesOldIndexAndNoTemporaryFile) {
  testing::TempFolder dir;
  const std::string path = dir.file("fidejl06.cdx");
  const Pairs small = names(50);
  writeIndexWithTag(path, "FIDEJL06.CDX", nullptr, "JUG", "upper(listaelo->Jug)",
                    testing::toKeys(small, 33, KeyType::Character), 50);
  const std::string before = testing::readFile(path);
  auto index = CdxIndex::open(path, "FIDEJL06.CDX");

  const Pairs big = names(20000);
  {
    // The limit allows 4096 bytes beyond the old file, far less than 20000 names need, so the
    // write fails partway through. The limit ends with the block, before the checks that follow.
    const quorvat::testing::FileSizeLimit limit(before.size() + 4096);
    expectCreateError(
        [&] {
          writeIndexWithTag(path, "C:\\DATOS\\FIDEJL06.CDX", index.get(), "ELO", "upper(listaelo->Jug)",
                            testing::toKeys(big, 33, KeyType::Character), 20000);
        },
        "C:\\DATOS\\FIDEJL06.CDX");
  }

  // Only the original file remains, with its old bytes, and it still opens with its one tag.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"fidejl06.cdx"});
  EXPECT_EQ(testing::readFile(path), before);
  auto again = CdxIndex::open(path, "FIDEJL06.CDX");
  EXPECT_EQ(again->tags().size(), 1u);
  expectTag(*again, "JUG", small);
}

}  // namespace
}  // namespace quorvat::engine
