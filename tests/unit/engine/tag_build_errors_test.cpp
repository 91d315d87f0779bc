// A tag build that cannot be finished: the index file's create error, naming
// the file as the program formed it, with the table, the old index and the
// folder as they were. The file size limit is set low for a test, memory is
// refused by a limit on the address space of a child process.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/bytes.h"
#include "engine/cdx_index.h"
#include "engine/text.h"
#include "engine/workspace.h"
#include "platform/runtime_error.h"
#include "support/error_text.h"
#include "support/memory_limit.h"
#include "support/players_table.h"

namespace quorvat::engine {
namespace {

using quorvat::testing::errorText;
using quorvat::testing::kMemoryLimitWorks;
using quorvat::testing::withMemoryLimit;
using quorvat::testing::readFile;
using quorvat::testing::writeFile;

class TagBuildErrors : public quorvat::testing::PlayersTableTest<::testing::Test> {
 protected:
  void TearDown() override {
    setIndexFileLimit(0);
    PlayersTableTest::TearDown();
  }
  std::string createError() const { return "Error DBFCDX/1006  Create error: " + base() + ".cdx"; }
  std::vector<std::string> entries() const { return m_dir.entries(); }

  static void createNameTag(const std::string& tag, const std::string& expression = "upper(listaelo->Jug)") {
    const FieldRef jug("listaelo", "Jug");
    ORDCREATE("", tag, expression, [jug] { return Value(UPPER(jug.text())); });
  }
};

// The file limit anywhere in the new part of the file: before the new tag's
// header, in its leaves, in its interior levels, in the directory behind it.
// Every one of them refuses the whole tag; one byte more and the same tag is
// written, byte for byte as without a limit.
TEST_F(TagBuildErrors, ATagPassingTheFileLimitGivesTheCreateErrorAndChangesNothing) {
  for (const int extraTags : {0, 40}) {
    SCOPED_TRACE(extraTags ? "directory behind the new tag" : "directory at the start");
    open(3000, 0);
    createPlayersTags();
    // Enough tags and the directory needs two leaves: it then goes behind the newest tag.
    for (int t = 0; t < extraTags; ++t) {
      // Ten letters that share little with the other names.
      std::string name = {static_cast<char>('A' + t % 26), static_cast<char>('A' + t / 26)};
      for (int i = 2; i < 10; ++i) name += static_cast<char>('A' + (t * 7 + i * 5) % 26);
      createNameTag(name);
    }
    const std::string before = readFile(cdx());
    const std::string table = readFile(dbf());
    createNameTag("Extra");
    const std::string written = readFile(cdx());
    ASSERT_GT(written.size(), before.size() + 4 * 1024);
    // Where the directory's root lies: the first page after the header, or behind the new tag.
    EXPECT_EQ(loadLe32(asBytes(written), 0) == 0x400, extraTags == 0);

    // The same start again, the limit somewhere in what the tag would add.
    const auto reset = [&] {
      DBCLOSEALL();
      writeFile(cdx(), before);
      reopen();
      ORDSETFOCUS("ELO");
      DBGOTO(17);
    };
    const std::vector<std::string> files = (reset(), entries());
    for (std::size_t limit = before.size() + 1; limit <= written.size(); limit += 509) {
      setIndexFileLimit(static_cast<std::uint32_t>(limit));
      EXPECT_EQ(errorText([] { createNameTag("Extra"); }), createError()) << "limit " << limit;
      ASSERT_EQ(readFile(cdx()), before) << "limit " << limit;
      EXPECT_EQ(entries(), files) << "limit " << limit;
      EXPECT_EQ(ORDSETFOCUS(), "ELO");
      EXPECT_EQ(RECNO(), 17u);
    }
    setIndexFileLimit(static_cast<std::uint32_t>(written.size()));
    EXPECT_EQ(errorText([] { createNameTag("Extra"); }), createError());
    setIndexFileLimit(static_cast<std::uint32_t>(written.size() + 1));
    createNameTag("Extra");
    EXPECT_EQ(readFile(cdx()), written);
    EXPECT_EQ(ORDKEYCOUNT(), 3000u);
    EXPECT_EQ(readFile(dbf()), table);
    setIndexFileLimit(0);
    close();
    std::filesystem::remove(cdx());
  }
}

// A name or a key expression the tag header cannot hold.
TEST_F(TagBuildErrors, ATagTheHeaderCannotHoldGivesTheCreateErrorBeforeAnyWrite) {
  open(50, 0);
  const std::string table = readFile(dbf());
  const std::vector<std::string> files = entries();
  for (const auto& [tag, expression] : std::vector<std::pair<std::string, std::string>>{
           {"", "jug"}, {"   ", "jug"}, {"Jug", std::string(511, 'j')}}) {
    EXPECT_EQ(errorText([&] { createNameTag(tag, expression); }), createError()) << "[" << tag << "]";
    EXPECT_EQ(entries(), files);
    EXPECT_EQ(readFile(dbf()), table);
  }
  createNameTag("Jug", std::string(510, 'j'));
  EXPECT_EQ(ORDKEY(), std::string(510, 'j'));
}

// Memory refused for the keys of every record, then for the sort's own
// arrays: each is the create error with the system's "insufficient memory".
TEST_F(TagBuildErrors, MemoryRefusedWhileTheTagIsBuiltGivesTheCreateError) {
  if (!kMemoryLimitWorks) GTEST_SKIP() << "no limit on the address space under the address sanitizer";
  const std::uint32_t n = 50000;
  const std::size_t keyBytes = std::size_t{n} * 33, recordBytes = std::size_t{n} * 4;
  struct Case {
    const char* name;
    std::size_t margin;
  };
  const auto build = [] {
    createNameTag("Jug");
    return std::string("no error");
  };
  for (const Case& c : {Case{"the keys", keyBytes / 2}, Case{"the sort", keyBytes + recordBytes + (1u << 20)}}) {
    SCOPED_TRACE(c.name);
    open(n, 0);
    const std::string table = readFile(dbf());
    EXPECT_EQ(withMemoryLimit(c.margin, build), createError() + " (DOS Error 8)");
    EXPECT_EQ(entries(), std::vector<std::string>{"fidejl06.dbf"});
    EXPECT_EQ(readFile(dbf()), table);
  }
  // With the room it needs the same build goes through.
  EXPECT_EQ(withMemoryLimit(std::size_t{64} << 20, build), "no error");
  EXPECT_EQ(entries(), (std::vector<std::string>{"fidejl06.cdx", "fidejl06.dbf"}));
}

// The writer's buffer for keys taken through their order, refused: the old
// file stays and the temporary one goes.
TEST(TagWriteErrors, MemoryRefusedForTheWritersBufferGivesTheCreateError) {
  if (!kMemoryLimitWorks) GTEST_SKIP() << "no limit on the address space under the address sanitizer";
  quorvat::testing::TempFolder dir;
  const std::string path = dir.file("t.cdx");
  writeIndexWithTag(path, "T.CDX", nullptr, "A", "a", [] {
    SortedKeys k;
    k.keyLength = 4;
    k.keys = {'K', 'E', 'Y', ' '};
    k.records = {1};
    return k;
  }(), 1);
  const std::string before = readFile(path);
  // Enough keys to be gathered in batches (about 9 MB of buffer), in an order of places.
  const std::uint32_t n = 300000;
  SortedKeys keys;
  keys.keyLength = 32;
  keys.keys.assign(std::size_t{n} * 32, ' ');
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t place = n - 1 - i;  // stored back to front
    for (int b = 0; b < 4; ++b) keys.keys[std::size_t{place} * 32 + b] = static_cast<char>('A' + ((i >> (6 * (3 - b))) & 63));
    keys.records.push_back(i + 1);
    keys.order.push_back(place);
  }
  std::reverse(keys.records.begin(), keys.records.end());
  const auto write = [&] {
    auto existing = CdxIndex::open(path, "T.CDX");
    writeIndexWithTag(path, "T.CDX", existing.get(), "B", "b", keys, n);
    return std::string("no error");
  };
  EXPECT_EQ(withMemoryLimit(std::size_t{4} << 20, write), "Error DBFCDX/1006  Create error: T.CDX (DOS Error 8)");
  EXPECT_EQ(readFile(path), before);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"t.cdx"});
  EXPECT_EQ(withMemoryLimit(std::size_t{256} << 20, write), "no error");
  EXPECT_EQ(CdxIndex::open(path, "T.CDX")->records(1).size(), n);
}

}  // namespace
}  // namespace quorvat::engine
