// The index file of a table as tags are created: failures that leave the
// table and its index as they were, the leftovers of killed builds, and the
// index build that makes a new production index appear once, whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/cdx_index.h"
#include "engine/workspace.h"
#include "platform/runtime_error.h"
#include "support/error_text.h"
#include "support/players_table.h"

using namespace quorvat::engine;
using quorvat::RuntimeError;
using quorvat::testing::errorText;
using quorvat::testing::PlayersTableTest;
using quorvat::testing::readFile;
using quorvat::testing::writeFile;

using Workspace = PlayersTableTest<::testing::Test>;

TEST_F(Workspace, AnIndexThatCannotBeCreatedLeavesTheTableUnmarked) {
  open(8, 0);
  std::filesystem::create_directory(cdx());  // the index file's name is taken by a folder
  const std::string before = readFile(dbf());
  const FieldRef jug("listaelo", "JUG");
  const std::string text =
      errorText([&] { ORDCREATE("", "Jug", "upper(listaelo->Jug)", [jug] { return Value(UPPER(jug.text())); }); });
  EXPECT_EQ(text.rfind("Error DBFCDX/1006  Create error: " + base() + ".cdx", 0), 0u) << text;
  EXPECT_EQ(readFile(dbf()), before);
  EXPECT_EQ(ORDSETFOCUS(), "");
}

TEST_F(Workspace, ATableOpenedReadOnlyGetsNoNewIndexAndStaysUnchanged) {
  open(6, 0);
  DBCLOSEALL();
  const std::string before = readFile(dbf());
  DBUSEAREA(true, "DBFCDX", base(), "listaelo", false, true);
  const FieldRef jug("listaelo", "JUG");
  EXPECT_EQ(errorText([&] { ORDCREATE("", "Jug", "upper(listaelo->Jug)", [jug] { return Value(UPPER(jug.text())); }); }),
            "Error DBFCDX/1011  Write error: " + base() + ".dbf (DOS Error 5)");
  EXPECT_FALSE(std::filesystem::exists(cdx()));
  EXPECT_EQ(readFile(dbf()), before);
}

TEST_F(Workspace, AKeyThatFailsMidwayLeavesNoIndexAndTheAreaWhereItWas) {
  open(10, 0);
  const std::string before = readFile(dbf());
  DBGOTO(4);
  const FieldRef jug("listaelo", "JUG");
  int calls = 0;
  auto key = [&]() -> Value {
    if (++calls == 5) throw RuntimeError("BASE", 1081, "Argument error", "+");
    return Value(jug.text());
  };
  EXPECT_EQ(errorText([&] { ORDCREATE("", "Jug", "jug", key); }), "Error BASE/1081  Argument error: +");
  EXPECT_EQ(RECNO(), 4u);
  EXPECT_FALSE(DBEOF());
  EXPECT_FALSE(std::filesystem::exists(cdx()));
  EXPECT_EQ(readFile(dbf()), before);
  EXPECT_EQ(ORDSETFOCUS(), "");
}

// Files a killed build of the players index leaves, and names beside them
// that are not such files.
const std::vector<std::string> kLeftovers = {"fidejl06.cdx.tmp4242_0", "fidejl06.cdx.tmp7_13"};
const std::vector<std::string> kNotLeftovers = {"fidejl06.cdx.tmp",      "fidejl06.cdx.tmp12",
                                                "fidejl06.cdx.tmp12_",   "fidejl06.cdx.tmp_3",
                                                "fidejl06.cdx.tmp1_2.x", "fidejl06.cdx.tmpA_1",
                                                "other.cdx.tmp5_0",      "fidejl06.dbf.tmp5_0",
                                                "xfidejl06.cdx.tmp5_0"};

// A copy killed while it wrote the index leaves the index's temporary file
// behind; the next build of that index removes such files, and only them,
// and only while the table is held exclusively.
TEST_F(Workspace, BuildingTheIndexRemovesLeftoversOfKilledBuildsOfThatIndexOnly) {
  const std::vector<std::string>& leftovers = kLeftovers;
  const std::vector<std::string>& others = kNotLeftovers;
  const auto plant = [&] {
    for (const auto& name : leftovers) writeFile(m_dir.file(name), std::string(4096, 'x'));
    for (const auto& name : others) writeFile(m_dir.file(name), "keep");
  };
  open(20, 0);
  plant();
  createPlayersTags();
  EXPECT_EQ(ORDKEYCOUNT(), 20u);
  for (const auto& name : leftovers) EXPECT_FALSE(std::filesystem::exists(m_dir.file(name))) << name;
  for (const auto& name : others) EXPECT_EQ(readFile(m_dir.file(name)), "keep") << name;

  // Opened shared, another copy may be writing them: they stay.
  DBCLOSEALL();
  std::filesystem::remove(cdx());
  plant();
  DBUSEAREA(true, "DBFCDX", base(), "listaelo", true);
  createPlayersTags();
  EXPECT_EQ(ORDKEYCOUNT(), 20u);
  for (const auto& name : leftovers) EXPECT_TRUE(std::filesystem::exists(m_dir.file(name))) << name;
}

// Once the index file is there no build follows to remove what a killed
// build left: opening the table for exclusive use removes it, for that
// table's index only; a shared open leaves it, as another copy may be
// writing it.
TEST_F(Workspace, AnExclusiveOpenRemovesLeftoversOfItsIndexOnly) {
  open(20, 0);
  createPlayersTags();
  for (const bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared" : "exclusive");
    DBCLOSEALL();
    for (const auto& name : kLeftovers) writeFile(m_dir.file(name), std::string(4096, 'x'));
    for (const auto& name : kNotLeftovers) writeFile(m_dir.file(name), "keep");
    DBUSEAREA(true, "DBFCDX", base(), "listaelo", shared);
    for (const auto& name : kLeftovers) EXPECT_EQ(std::filesystem::exists(m_dir.file(name)), shared) << name;
    for (const auto& name : kNotLeftovers) EXPECT_EQ(readFile(m_dir.file(name)), "keep") << name;
    ORDLISTADD(base());
    EXPECT_EQ(ORDKEYCOUNT(), 20u);  // the index itself is untouched
  }
}

namespace {
// The names in the folder that start as a temporary file of the players index.
std::vector<std::string> temporaryIndexes(const quorvat::testing::TempFolder& dir) {
  std::vector<std::string> found;
  for (const std::string& name : dir.entries())
    if (name.rfind("fidejl06.cdx.tmp", 0) == 0) found.push_back(name);
  return found;
}
}  // namespace

// Within a build the three tags live in one temporary file, the area reading
// them from there, and the index file appears only at publish, the same
// bytes as the tags created one by one without a build; the table's header
// is marked after it.
TEST_F(Workspace, AnIndexBuildShowsTheIndexFileOnlyWhenPublished) {
  quorvat::testing::PlayersTable plain;
  plain.open(60, 150);
  createPlayersTags();
  const std::string expected = readFile(plain.cdx());
  DBCLOSEALL();

  open(60, 150);
  const std::string table = readFile(dbf());
  {
    IndexBuild build;
    createPlayersTags();
    EXPECT_FALSE(std::filesystem::exists(cdx()));
    EXPECT_EQ(temporaryIndexes(m_dir).size(), 1u);
    EXPECT_TRUE(readFile(dbf()) == table) << "the table changed before the index was in place";
    // Each tag creation as without a build: the last one controls, at its top.
    EXPECT_EQ(ORDSETFOCUS(), "NPAR");
    EXPECT_EQ(RECNO(), oracle(byGames, visible).front());
    EXPECT_EQ(walk(), oracle(byGames, visible));
    ORDSETFOCUS("Jug");
    EXPECT_EQ(walk(), oracle(byName, visible));
    build.publish();
  }
  EXPECT_EQ(m_dir.entries(), (std::vector<std::string>{"fidejl06.cdx", "fidejl06.dbf"}));
  EXPECT_TRUE(readFile(cdx()) == expected) << "the index differs from one built tag by tag";
  EXPECT_EQ(readFile(dbf())[28] & 1, 1);
  ORDSETFOCUS("elo");
  EXPECT_EQ(walk(), oracle(byRating, visible));
  reopen();
  ORDLISTADD(base());
  EXPECT_EQ(ORDSETFOCUS(), "JUG");
  EXPECT_EQ(ORDNUMBER(), 1);
}

// A build that ends without publish, by an error between two tags or with
// its tables closed by the error handler first, leaves no file behind and
// the table as it was; the area goes on in record order.
TEST_F(Workspace, AnIndexBuildEndedWithoutPublishLeavesNoFile) {
  open(30, 100);
  const std::string table = readFile(dbf());
  const FieldRef jug("listaelo", "JUG"), elo("listaelo", "ELO");
  const auto twoTags = [&] {
    ORDCREATE("", "Jug", "upper(listaelo->Jug)", [jug] { return Value(UPPER(jug.text())); });
    ORDCREATE("", "ELO", "5000-listaelo->Elo", [elo] { return Value(5000 - elo.number()); });
  };
  EXPECT_EQ(errorText([&] {
              IndexBuild build;
              twoTags();
              throw RuntimeError("BASE", 1081, "Argument error", "+");
            }),
            "Error BASE/1081  Argument error: +");
  EXPECT_EQ(m_dir.entries(), std::vector<std::string>{"fidejl06.dbf"});
  EXPECT_TRUE(readFile(dbf()) == table);
  EXPECT_EQ(ORDSETFOCUS(), "");
  ORDSETFOCUS("elo");
  EXPECT_EQ(ORDNUMBER(), 0);
  EXPECT_EQ(walk(), oracle([](const auto&, const auto&) { return false; }, visible));  // record order

  {
    IndexBuild build;
    twoTags();
    DBCLOSEALL();
    EXPECT_EQ(m_dir.entries(), std::vector<std::string>{"fidejl06.dbf"});
  }
  EXPECT_TRUE(readFile(dbf()) == table);
}

// A build around a tag added to an index file that is already there changes
// nothing: the file is written anew and in place at once.
TEST_F(Workspace, AnIndexBuildLeavesAnExistingIndexFileToTheUsualWrite) {
  open(25, 0);
  const FieldRef jug("listaelo", "JUG"), elo("listaelo", "ELO");
  ORDCREATE("", "Jug", "upper(listaelo->Jug)", [jug] { return Value(UPPER(jug.text())); });
  IndexBuild build;
  ORDCREATE("", "ELO", "5000-listaelo->Elo", [elo] { return Value(5000 - elo.number()); });
  EXPECT_EQ(m_dir.entries(), (std::vector<std::string>{"fidejl06.cdx", "fidejl06.dbf"}));
  EXPECT_EQ(CdxIndex::open(cdx(), "x")->tags().size(), 2u);
  EXPECT_EQ(walk(), oracle(byRating, visible));
}
