// Opening the players table: the data folder from qz.ini, the index opened or
// built, the order and record each case leaves, and the errors that end it.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "generator/demo_players.h"
#include "engine/cdx_index.h"
#include "engine/text.h"
#include "engine/workspace.h"
#include "app/procedures.h"
#include "platform/runtime_error.h"
#include "support/file_size_limit.h"
#include "toolkit/box_seam.h"

namespace fs = std::filesystem;
using namespace quorvat;

namespace {

constexpr std::uint64_t kSeed = 11;
constexpr std::uint32_t kPlayers = 400;
constexpr int kDeleted = 50;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Record number of the first visible player by a key, ties by record number.
template <typename Less>
std::uint32_t firstVisible(Less less) {
  std::uint32_t best = 0;
  DemoPlayer bestPlayer;
  for (std::uint32_t i = 0; i < kPlayers; ++i) {
    DemoPlayer p = demoPlayer(kSeed, i, kDeleted);
    if (p.deleted) continue;
    if (best == 0 || less(p, bestPlayer)) {
      best = i + 1;
      bestPlayer = p;
    }
  }
  return best;
}

std::string padded(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}

class OpenFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    m_old = fs::current_path();
    m_dir = fs::temp_directory_path() / ("quorvat-open-" + std::to_string(::getpid()));
    fs::remove_all(m_dir);
    fs::create_directories(m_dir / "windows");
    fs::current_path(m_dir);
    ::setenv("WINDIR", (m_dir / "windows").c_str(), 1);
    engine::SETDELETED(true);
    writeDemoPlayers((m_dir / "fidejl06.dbf").string(), kPlayers, kSeed, kDeleted);
    toolkit::clearAnswers();
    toolkit::clearShownBoxes();
  }
  void TearDown() override {
    engine::DBCLOSEALL();
    fs::current_path(m_old);
    fs::remove_all(m_dir);
    ::unsetenv("WINDIR");
  }
  // Runs ABRIRFICHEROS and returns the error text it ended with ("" for none).
  std::string openError() {
    try {
      ABRIRFICHEROS();
    } catch (const RuntimeError& e) {
      return e.text();
    }
    return "";
  }
  // The names in the data folder, sorted.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(m_dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path m_old, m_dir;
};

std::uint32_t mostGames() {
  return firstVisible([](const DemoPlayer& a, const DemoPlayer& b) { return a.games > b.games; });
}
std::uint32_t firstByName() {
  return firstVisible([](const DemoPlayer& a, const DemoPlayer& b) {
    return engine::UPPER(padded(a.name, 33)) < engine::UPPER(padded(b.name, 33));
  });
}

}  // namespace

TEST_F(OpenFiles, FirstStartBuildsTheThreeTagsAndStandsOnTheMostGames) {
  const std::string before = readFile("fidejl06.dbf");
  ABRIRFICHEROS();
  EXPECT_TRUE(engine::sameName(engine::ALIAS(), "listaelo"));
  EXPECT_TRUE(engine::sameName(engine::ORDSETFOCUS(), "Jug"));
  EXPECT_EQ(engine::RECNO(), mostGames());
  EXPECT_FALSE(engine::DBFILTERED());
  ASSERT_TRUE(fs::exists("fidejl06.cdx"));

  // Only the header's update date and index flag changed in the table.
  const std::string after = readFile("fidejl06.dbf");
  ASSERT_EQ(before.size(), after.size());
  for (size_t i = 0; i < before.size(); ++i) {
    if (i >= 1 && i <= 3) continue;
    if (i == 28) {
      EXPECT_EQ(static_cast<unsigned char>(after[i]), static_cast<unsigned char>(before[i]) | 1u);
      continue;
    }
    ASSERT_EQ(before[i], after[i]) << "byte " << i;
  }

  // The tags in creation order, and their orders.
  engine::ORDSETFOCUS("ELO");
  engine::DBGOTOP();
  const std::uint32_t best = firstVisible([](const DemoPlayer& a, const DemoPlayer& b) { return a.rating > b.rating; });
  EXPECT_EQ(engine::RECNO(), best);
  engine::ORDSETFOCUS("npar");
  engine::DBGOTOP();
  EXPECT_EQ(engine::RECNO(), mostGames());
}

TEST_F(OpenFiles, SecondStartReusesTheIndexAndStandsOnTheFirstName) {
  ABRIRFICHEROS();
  CERRARFICHEROS();
  const std::string index = readFile("fidejl06.cdx");
  const std::string table = readFile("fidejl06.dbf");
  ABRIRFICHEROS();
  EXPECT_TRUE(engine::sameName(engine::ORDSETFOCUS(), "JUG"));
  EXPECT_EQ(engine::RECNO(), firstByName());
  CERRARFICHEROS();
  EXPECT_EQ(readFile("fidejl06.cdx"), index);
  EXPECT_EQ(readFile("fidejl06.dbf"), table);
  CERRARFICHEROS();  // nothing open: nothing happens
}

TEST_F(OpenFiles, AHeaderThatCarriesTheMarkIsNotWrittenAgain) {
  {
    std::fstream f("fidejl06.dbf", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(28);
    f.put(0x01);
  }
  const std::string before = readFile("fidejl06.dbf");
  ABRIRFICHEROS();
  EXPECT_TRUE(fs::exists("fidejl06.cdx"));
  CERRARFICHEROS();
  EXPECT_EQ(readFile("fidejl06.dbf"), before);
}

// A build that stops between two tags (here at the file size limit: the
// files of the tags before fit, the next one does not) leaves no index file,
// no temporary file and the table as it was; the next start builds the whole
// index.
TEST_F(OpenFiles, ABuildStoppedBetweenTagsLeavesNoIndexAndTheTableAsItWas) {
  const std::string pristine = readFile("fidejl06.dbf");
  ABRIRFICHEROS();
  CERRARFICHEROS();
  const std::string whole = readFile("fidejl06.cdx");
  // Each tag is written after the file of the tags before it: its header's
  // offset is that file's size.
  std::map<std::string, std::uint32_t> headerAt;
  const auto index = engine::CdxIndex::fromBytes(whole, "x");
  for (const auto& t : index->tags()) headerAt[t.name] = t.headerOffset;
  ASSERT_EQ(headerAt.size(), 3u);
  for (const std::string next : {"ELO", "NPAR"}) {
    SCOPED_TRACE("the build stops at " + next);
    fs::remove("fidejl06.cdx");
    std::ofstream("fidejl06.dbf", std::ios::binary) << pristine;
    std::string error;
    {
      // Room for the file before the tag, not for the tag's own header.
      const quorvat::testing::FileSizeLimit limit(headerAt[next] + 512);
      error = openError();
    }
    EXPECT_EQ(error.rfind("Error DBFCDX/1006  Create error: .\\fidejl06.cdx", 0), 0u) << error;
    CERRARFICHEROS();
    EXPECT_FALSE(fs::exists("fidejl06.cdx"));
    EXPECT_TRUE(readFile("fidejl06.dbf") == pristine) << "the table changed";
    EXPECT_EQ(entries(), (std::vector<std::string>{"fidejl06.dbf", "windows"}));
  }
  ABRIRFICHEROS();
  EXPECT_TRUE(engine::sameName(engine::ORDSETFOCUS(), "Jug"));
  CERRARFICHEROS();
  EXPECT_EQ(readFile("fidejl06.cdx"), whole);
}

TEST_F(OpenFiles, AnIndexWithoutTheNameTagLeavesRecordOrder) {
  engine::DBUSEAREA(true, "", ".\\fidejl06", "listaelo");
  engine::ORDCONDSET(engine::RECNO());
  engine::ORDCREATE("", "ELO", "5000-listaelo->Elo", [] {
    return engine::Value(5000.0 - engine::FieldRef("listaelo", "ELO").number());
  });
  engine::DBCLOSEALL();
  ABRIRFICHEROS();
  EXPECT_EQ(engine::ORDSETFOCUS(), "");
  EXPECT_EQ(engine::ORDNUMBER(), 0);
}

TEST_F(OpenFiles, TheDataFolderComesFromQzIni) {
  fs::create_directories("elo");
  fs::rename("fidejl06.dbf", "elo/fidejl06.dbf");
  const std::string elo = (m_dir / "elo").string();
  struct Case {
    std::string ini;
    std::string error;  // "" when the table in elo opens
  };
  const std::string inWorkingFolder = "Error DBFCDX/1001  Open error: .\\fidejl06.dbf (DOS Error 2)";
  const Case cases[] = {
      {"[Quorvat]\r\nfidejl06=" + elo + "\r\n", ""},
      // A trailing backslash gives two in a row, which still name the file.
      {"[quorvat]\nFIDEJL06 = " + elo + "\\\n", ""},
      {"[Quorvat]\nfidejl06=elo\n", ""},  // relative to the working folder
      {"[Quorvat]\nfidejl06=\n", inWorkingFolder},  // empty: the working folder
      {"[Other]\nfidejl06=elo\n", inWorkingFolder},
      // A folder that does not exist is a path not found; a folder without
      // the table is a file not found.
      {"[Quorvat]\nfidejl06=nowhere\n", "Error DBFCDX/1001  Open error: nowhere\\fidejl06.dbf (DOS Error 3)"},
      {"[Quorvat]\nfidejl06=" + elo + "\\sub\n",
       "Error DBFCDX/1001  Open error: " + elo + "\\sub\\fidejl06.dbf (DOS Error 3)"},
      {"[Quorvat]\nfidejl06=windows\n", "Error DBFCDX/1001  Open error: windows\\fidejl06.dbf (DOS Error 2)"},
  };
  for (const auto& c : cases) {
    std::ofstream(m_dir / "windows" / "qz.ini") << c.ini;
    const std::string error = openError();
    EXPECT_EQ(error, c.error) << c.ini;
    // Each row builds the index in its own folder, or none at all.
    EXPECT_EQ(fs::exists("elo/fidejl06.cdx"), c.error.empty()) << c.ini;
    EXPECT_FALSE(fs::exists("fidejl06.cdx")) << c.ini;
    CERRARFICHEROS();
    fs::remove("elo/fidejl06.cdx");
  }
  EXPECT_TRUE(toolkit::shownBoxes().empty());
}

TEST_F(OpenFiles, AMissingTableEndsWithTheOpenError) {
  fs::remove("fidejl06.dbf");
  EXPECT_EQ(openError(), "Error DBFCDX/1001  Open error: .\\fidejl06.dbf (DOS Error 2)");
}

TEST_F(OpenFiles, AnIndexOfOnePageOrLessIsCorrupt) {
  std::ofstream("fidejl06.cdx", std::ios::binary) << std::string(1024, '\0');
  EXPECT_EQ(openError(), "Error DBFCDX/1012  Corruption detected: .\\fidejl06.cdx");
}

// A tag that cannot be read from its root on ends the opening itself, even
// when it is not the tag that takes control.
TEST_F(OpenFiles, AnUnreadableTagRootEndsTheOpening) {
  ABRIRFICHEROS();
  CERRARFICHEROS();
  std::string index = readFile("fidejl06.cdx");
  const auto tags = engine::CdxIndex::fromBytes(index, "x")->tags();
  const auto npar = std::find_if(tags.begin(), tags.end(), [](const auto& t) { return t.name == "NPAR"; });
  ASSERT_NE(npar, tags.end());
  const auto le32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(index[at + static_cast<std::size_t>(i)]);
    return v;
  };
  const std::uint32_t root = le32(npar->headerOffset);
  index[root + 2] = '\xFF';  // key count 0xFFFF
  index[root + 3] = '\xFF';
  std::ofstream("fidejl06.cdx", std::ios::binary) << index;
  EXPECT_EQ(openError(), "Error DBFCDX/1012  Corruption detected: .\\fidejl06.cdx");
  EXPECT_FALSE(engine::USED("listaelo"));
}

TEST_F(OpenFiles, ATableHeldByAnotherCopyEndsOnTheEmptyArea) {
  // A second open file description with its own lock stands for the other copy.
  const int other = ::open("fidejl06.dbf", O_RDWR);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(openError(), "Error DBCMD/2001  Workarea not in use: ORDCREATE");
  EXPECT_TRUE(engine::NETERR());
  engine::DBCLOSEALL();

  // With an index file present the first index call fails instead.
  ::close(other);
  ABRIRFICHEROS();
  CERRARFICHEROS();
  const int again = ::open("fidejl06.dbf", O_RDWR);
  ASSERT_EQ(::flock(again, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(openError(), "Error DBCMD/2001  Workarea not in use: ORDLISTCLEAR");
  ::close(again);
}
