/*
 * Checks FIELDINFILE against a dBase III table that the fixture writes twice into a temporary
 * working folder and opens under two aliases. SetUp runs before each test and leaves both tables
 * open; TearDown closes them. The tests cover three things: how field names are matched, that the
 * selected area and each area's record pointer are kept, and the error raised for an alias that
 * has no open table.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text.h"
#include "engine/workspace.h"
#include "logic/text_helpers.h"
#include "platform/runtime_error.h"
#include "support/temp_folder.h"

namespace quorvat {
namespace {

// A dBase III table with the fields COD_FIDE N(8), JUG C(20), PAIS C(3) and
// three records.
std::string playersTable() {
  struct Field { const char* name; char type; int length; };
  const Field fields[] = {{"COD_FIDE", 'N', 8}, {"JUG", 'C', 20}, {"PAIS", 'C', 3}};
  // The header is 32 bytes, plus one 32-byte descriptor per field, plus the 0x0D terminator: 32 +
  // 96 + 1 = 129. A record is one deletion-flag byte plus the field widths: 1 + 8 + 20 + 3 = 32,
  // which is exactly the length of each record string below.
  const int headerLength = 32 + 32 * 3 + 1, recordLength = 1 + 8 + 20 + 3, records = 3;
  std::string t(32, '\0');
  t[0] = '\x03';
  t[1] = 106, t[2] = 7, t[3] = 1;
  t[4] = static_cast<char>(records);
  // The header length is stored little-endian in bytes 8 and 9, so 129 becomes 129 and 0.
  t[8] = static_cast<char>(headerLength & 0xFF), t[9] = static_cast<char>(headerLength >> 8);
  t[10] = static_cast<char>(recordLength);
  for (const Field& f : fields) {
    std::string d(32, '\0');
    // Each descriptor holds the field name from byte 0, zero-padded, the type letter at byte 11
    // and the width at byte 16.
    d.replace(0, std::char_traits<char>::length(f.name), f.name);
    d[11] = f.type;
    d[16] = static_cast<char>(f.length);
    t += d;
  }
  t += '\x0D';
  // The leading blank is the deletion flag of a live record; the fields follow at their declared
  // widths.
  t += " 4100018KASPAROV, GARRY      RUS";
  t += " 2400001CAMPOS, ANA          ESP";
  t += " 1234567ZUBIRI, JON          ESP";
  t += '\x1A';
  return t;
}

class FieldInFile : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::writeFile(m_folder.path() / "players.dbf", playersTable());
    testing::writeFile(m_folder.path() / "other.dbf", playersTable());
    // m_folder is built as the working folder before SetUp runs, so these relative paths resolve
    // inside it. The second area lets a test have a selected area that differs from the one being
    // queried.
    engine::DBUSEAREA(true, "DBFCDX", ".\\players", "listaelo");
    engine::DBUSEAREA(true, "DBFCDX", ".\\other", "other");
  }
  void TearDown() override { engine::DBCLOSEALL(); }
  testing::TempFolder m_folder{testing::TempFolder::AsWorkingFolder};
};

TEST_F(FieldInFile, MatchesWholeFieldNamesWithoutRegardToCase) {
  struct Case { std::string name; bool found; };
  const Case cases[] = {
      {"JUG", true}, {"jug", true}, {"Jug", true}, {"cod_fide", true}, {"PAIS", true},
      {"JU", false}, {"JUG ", false}, {"", false}, {"   ", false}, {"JUGADOR", false},
      {" JUG", false}, {"JUG\t", false}, {"ELO", false},
  };
  // Only the whole name matches: prefixes, longer names, and any added blank or tab all fail. The
  // name is printed in quotes so that blanks show up in a failure.
  for (const auto& c : cases) EXPECT_EQ(FIELDINFILE(c.name, "listaelo"), c.found) << '"' << c.name << '"';
}

TEST_F(FieldInFile, LeavesTheSelectedAreaAndRecordAsTheyWere) {
  engine::DBSELECTAREA("listaelo");
  engine::DBGOTO(2);
  const int listaelo = engine::SELECT();
  engine::DBSELECTAREA("other");
  engine::DBGOTO(3);
  const int other = engine::SELECT();
  // The two areas must differ, or the check that the selection is kept would prove nothing.
  ASSERT_NE(listaelo, other);

  // The alias is given in capitals although the table was opened as "listaelo".
  EXPECT_TRUE(FIELDINFILE("pais", "LISTAELO"));
  EXPECT_EQ(engine::SELECT(), other);
  EXPECT_EQ(engine::RECNO(), 3u);
  engine::DBSELECTAREA("listaelo");
  EXPECT_EQ(engine::RECNO(), 2u);
}

TEST_F(FieldInFile, AliasWithoutTableRaisesTheMissingAliasError) {
  const int selected = engine::SELECT();
  try {
    FIELDINFILE("JUG", "torneos");
    FAIL() << "no error raised";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code(), errors::kNoAlias);
    // The text is upper-cased before the search, so the alias may appear in any case.
    EXPECT_NE(engine::UPPER(e.text()).find("TORNEOS"), std::string::npos) << e.text();
  }
  // The selection must be unchanged even when the call throws.
  EXPECT_EQ(engine::SELECT(), selected);
}

}  // namespace
}  // namespace quorvat
