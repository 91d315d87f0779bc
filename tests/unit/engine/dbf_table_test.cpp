/*
 * Tests the table reader and writer against sample tables from other xBase readers, damaged copies
 * of a generated table, lock modes and the index mark. Each case opens through DbfTable::open,
 * whose arguments are the path, the name that errors report, shared, read-only, and an out flag
 * set when a lock refused the open. Read cases compare header fields, record and deletion counts
 * and decoded values. Damage cases corrupt the bytes of a generated 20-record table, expect a
 * DBFCDX error with a given code, and require the file to be unchanged afterwards.
 */
#include "engine/dbf_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>

#include <ctime>

#include "generator/demo_players.h"
#include "engine/dbf_field.h"
#include "engine/dbf_writer.h"
#include "platform/runtime_error.h"
#include "support/case_names.h"
#include "support/temp_folder.h"

using namespace quorvat::engine;
using quorvat::RuntimeError;
using quorvat::testing::readFile;
using quorvat::testing::TempFolder;
using quorvat::testing::writeFile;

namespace {

// Joins the fixtures directory set at build time with a relative name, so every fixture path is
// absolute.
std::string fixture(const std::string& name) { return std::string(QUORVAT_FIXTURES_DIR) + "/" + name; }

// Opens shared and read-only, using the path as the error name too; whether a lock refused the
// open is discarded, and a refused open shows only as a null pointer.
std::unique_ptr<DbfTable> openReadOnly(const std::string& path) {
  bool locked = false;
  return DbfTable::open(path, path, true, true, &locked);
}

// Expected header values and counts for one fixture; deleted is how many records carry the
// deletion mark, and the first* members describe field 0 only.
struct FixtureCase {
  const char* file;
  int version;
  std::uint32_t records;
  std::uint32_t deleted;
  int headerLength;
  int recordLength;
  std::size_t fields;
  const char* firstField;
  char firstType;
  int firstLength;
};
// Lets gtest print a failing case as its file name instead of its raw bytes.
void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.file; }

class DbfFixtures : public ::testing::TestWithParam<FixtureCase> {};

}  // namespace

// Checks the header against the table and walks every record, numbered 1 to recordCount inclusive,
// counting deletions and checking that each field slice has exactly its declared length.
TEST_P(DbfFixtures, OpensWithTheStructureAndCountsOtherReadersSee) {
  const FixtureCase& c = GetParam();
  auto t = openReadOnly(fixture(c.file));
  ASSERT_TRUE(t);
  const DbfHeader& h = t->header();
  EXPECT_EQ(h.version, c.version);
  EXPECT_EQ(t->recordCount(), c.records);
  EXPECT_EQ(h.headerLength, c.headerLength);
  EXPECT_EQ(h.recordLength, c.recordLength);
  ASSERT_EQ(h.fields.size(), c.fields);
  EXPECT_EQ(h.fields[0].name, c.firstField);
  EXPECT_EQ(h.fields[0].type, c.firstType);
  EXPECT_EQ(h.fields[0].length, c.firstLength);
  std::uint32_t deleted = 0;
  for (std::uint32_t r = 1; r <= t->recordCount(); ++r) {
    // deleted() yields a bool, which adds as 0 or 1.
    deleted += t->deleted(r);
    // Every field of every record decodes without reading outside the record.
    for (std::size_t f = 0; f < h.fields.size(); ++f)
      EXPECT_EQ(t->field(r, static_cast<int>(f)).size(), static_cast<std::size_t>(h.fields[f].length));
  }
  EXPECT_EQ(deleted, c.deleted);
}

// Each case's test name is built by caseName from its file path.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, DbfFixtures,
    ::testing::Values(
        FixtureCase{"dbd-xbase/afox5.dbf", 0x30, 2, 0, 456, 50, 5, "ID", 'C', 10},
        FixtureCase{"dbd-xbase/rooms.dbf", 0x03, 42, 0, 97, 21, 2, "ROOMNAME", 'C', 10},
        FixtureCase{"dbd-xbase/test.dbf", 0x83, 3, 1, 193, 279, 5, "ID", 'N', 5},
        FixtureCase{"go-dbase/EXPENSES.DBC", 0x30, 59, 2, 552, 165, 8, "OBJECTID", 'I', 4},
        FixtureCase{"go-dbase/TEST.DBF", 0x32, 3, 1, 840, 365, 17, "PRODUCTID", 'I', 4},
        FixtureCase{"go-dbase/employees.dbf", 0x30, 3, 0, 808, 523, 16, "EMPLOYEEID", 'I', 4},
        FixtureCase{"go-dbase/expense categories.dbf", 0x30, 5, 0, 392, 59, 3, "EXPENSECAT", 'I', 4},
        FixtureCase{"go-dbase/expense details.dbf", 0x30, 6, 0, 488, 79, 6, "EXPENSEDET", 'I', 4},
        FixtureCase{"go-dbase/expense reports.dbf", 0x30, 3, 0, 584, 140, 9, "EXPENSEREP", 'I', 4},
        FixtureCase{"infused-dbf/FOXPRO-DB-TEST.DBC", 0x30, 58, 2, 552, 165, 8, "OBJECTID", 'I', 4},
        FixtureCase{"infused-dbf/calls.dbf", 0x30, 16, 0, 488, 283, 6, "CALL_ID", 'I', 4},
        FixtureCase{"infused-dbf/contacts.dbf", 0x30, 5, 0, 1224, 1845, 29, "CONTACT_ID", 'I', 4},
        FixtureCase{"infused-dbf/dbase_f5.dbf", 0xF5, 975, 0, 1921, 969, 59, "NF", 'N', 5},
        FixtureCase{"infused-dbf/setup.dbf", 0x30, 3, 0, 360, 55, 2, "KEY_NAME", 'C', 50},
        FixtureCase{"infused-dbf/types.dbf", 0x30, 2, 0, 360, 55, 2, "CONTACT_TY", 'I', 4},
        FixtureCase{"php-xbase/issue115.dbf", 0x30, 9, 0, 616, 123, 10, "COD", 'C', 4}),
    [](const ::testing::TestParamInfo<FixtureCase>& p) { return quorvat::testing::caseName(p.param.file); });

TEST(DbfTable, DecodesFieldValuesOfFixturesByType) {
  // Looks a field up by name and decodes its raw slice into a variant by field type; the rooms
  // lookups show names match in either case.
  auto value = [](const DbfTable& t, std::uint32_t r, const char* name) {
    const int f = t.fieldIndex(name);
    EXPECT_GE(f, 0) << name;
    return decodeField(t.header().fields[static_cast<std::size_t>(f)], t.field(r, f));
  };
  auto rooms = openReadOnly(fixture("dbd-xbase/rooms.dbf"));
  // Character values keep their padding spaces, leading ones included.
  EXPECT_EQ(std::get<std::string>(value(*rooms, 1, "roomname")), " None     ");
  EXPECT_EQ(std::get<std::string>(value(*rooms, 23, "ROOMNAME")), "ADR-Foley ");

  auto test = openReadOnly(fixture("dbd-xbase/test.dbf"));
  EXPECT_TRUE(test->deleted(2));
  EXPECT_EQ(std::get<double>(value(*test, 3, "ID")), 3);
  // Date fields decode to the stored yyyymmdd text, and datetime fields further down to
  // yyyymmddhhmmss text.
  EXPECT_EQ(std::get<std::string>(value(*test, 1, "DATES")), "19960813");
  EXPECT_EQ(std::get<bool>(value(*test, 2, "BOOLEAN")), true);
  EXPECT_EQ(std::get<bool>(value(*test, 3, "BOOLEAN")), false);

  auto types = openReadOnly(fixture("go-dbase/TEST.DBF"));
  EXPECT_EQ(std::get<double>(value(*types, 1, "PRODUCTID")), 1);
  EXPECT_DOUBLE_EQ(std::get<double>(value(*types, 1, "PRICE")), 12.3456);   // Y
  EXPECT_DOUBLE_EQ(std::get<double>(value(*types, 1, "DOUBLE")), 78.9);     // B
  EXPECT_DOUBLE_EQ(std::get<double>(value(*types, 1, "INTEGER")), 4.56);    // F
  EXPECT_EQ(std::get<double>(value(*types, 1, "FLOAT")), 123);              // I
  EXPECT_EQ(std::get<std::string>(value(*types, 1, "DATETIME")), "20220410000000");
  EXPECT_EQ(std::get<std::string>(value(*types, 2, "DATETIME")), "20221010210425");
  EXPECT_TRUE(types->deleted(3));

  auto reports = openReadOnly(fixture("go-dbase/expense reports.dbf"));
  EXPECT_EQ(std::get<std::string>(value(*reports, 1, "DATESUBMIT")), "19950301000000");
  EXPECT_EQ(std::get<std::string>(value(*reports, 2, "DATESUBMIT")), "19950131000000");
}

// parseNumericText reads a field's text as a number, giving 0 for blanks, star fill, embedded
// spaces or a lone sign; values longer than 15 digits must equal the double their literal rounds
// to.
TEST(DbfField, ParsesNumericTextAndTreatsUnreadableAsZero) {
  struct Case { const char* text; double value; };
  const Case cases[] = {{"2800", 2800}, {"   7", 7}, {"   -3.50", -3.5}, {"    ", 0},
                        {"****", 0},   {"1 2", 0},  {"-", 0},           {"  +12", 12},
                        {"-42", -42},  {"999999999999999", 999999999999999.0},
                        {"12345678901234567", 12345678901234567.0}, {"-9007199254740993", -9007199254740993.0}};
  for (const Case& c : cases) EXPECT_EQ(parseNumericText(c.text), c.value) << c.text;
  // EXPECT_EQ cannot tell -0 from 0, so the sign bit is checked directly.
  EXPECT_TRUE(std::signbit(parseNumericText("-0")));
  // formatNumericField(value, width, decimals) right-aligns in width; a value that does not fit
  // fills the width with '*', e.g. 12345 in 4 gives "****".
  EXPECT_EQ(formatNumericField(7, 3, 0), "  7");
  EXPECT_EQ(formatNumericField(-3.5, 8, 2), "   -3.50");
  EXPECT_EQ(formatNumericField(12345, 4, 0), "****");
}

// ---- Damaged tables ----------------------------------------------------------

namespace {

// One way to damage a table: apply edits the file bytes in place, code is the expected error
// number.
struct Damage {
  const char* what;
  int code;  // 1010 read error (file too short), 1012 corruption
  void (*apply)(std::string& bytes);
};
void PrintTo(const Damage& d, std::ostream* os) { *os << d.what; }

// Stores v as a 16-bit little-endian value, e.g. 70 becomes bytes 70 and 0.
void setLe16(std::string& b, std::size_t at, int v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

class DamagedTables : public ::testing::TestWithParam<Damage> {};

}  // namespace

// Each damage must fail the open rather than yield a table, and the failed open must not write to
// the file.
TEST_P(DamagedTables, FailWithAClearErrorAndStayUnchanged) {
  TempFolder dir;
  const std::string path = dir.file("players.dbf");
  quorvat::writeDemoPlayers(path, 20, 7, 0);
  std::string bytes = readFile(path);
  GetParam().apply(bytes);
  writeFile(path, bytes);
  bool locked = false;
  try {
    // Opened exclusive and writable, the mode most likely to touch the file; the error's operation
    // must be this name, not the real path.
    DbfTable::open(path, ".\\players.dbf", false, false, &locked);
    FAIL() << GetParam().what << ": opened";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.subsystem(), "DBFCDX") << GetParam().what;
    EXPECT_EQ(e.code(), GetParam().code) << GetParam().what;
    EXPECT_EQ(e.operation(), ".\\players.dbf");
  }
  EXPECT_EQ(readFile(path), bytes) << GetParam().what;
}

// The edits rely on the header layout the code shows: byte 4 is the low byte of the record count,
// offsets 8 and 10 hold the header and record lengths, 32-byte field descriptors start at 32, so
// the terminator of the nine fields sits at 32 + 32 * 9 and byte 32 + 16 is the first field's
// length.
INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedTables,
    ::testing::Values(
        Damage{"empty file", 1010, [](std::string& b) { b.clear(); }},
        Damage{"short header", 1010, [](std::string& b) { b.resize(20); }},
        Damage{"cut inside the descriptors", 1010, [](std::string& b) { b.resize(100); }},
        Damage{"record count beyond the file", 1010,
               [](std::string& b) { b[4] = 21; }},
        Damage{"truncated records", 1010, [](std::string& b) { b.resize(b.size() - 40); }},
        Damage{"zero record length", 1012, [](std::string& b) { setLe16(b, 10, 0); }},
        Damage{"record length not the sum of the fields", 1012,
               [](std::string& b) { setLe16(b, 10, 70); }},
        // One byte more per record than the fields hold, with one record
        // fewer so that the file is long enough for the records it claims.
        Damage{"record length longer than the fields", 1012,
               [](std::string& b) {
                 // Reads the current record length little-endian and stores it plus one, e.g. a
                 // length of 70 becomes 71.
                 setLe16(b, 10, static_cast<unsigned char>(b[10]) + 256 * static_cast<unsigned char>(b[11]) + 1);
                 b[4] = 19;
               }},
        Damage{"descriptor past the header", 1012,
               [](std::string& b) { setLe16(b, 8, 32 + 32 * 3); }},
        Damage{"no terminator", 1012, [](std::string& b) { b[32 + 32 * 9] = 'X'; }},
        Damage{"zero field length", 1012, [](std::string& b) { b[32 + 16] = 0; }},
        Damage{"header length beyond the file", 1010,
               [](std::string& b) { setLe16(b, 8, 0xFFF0); }}),
    [](const ::testing::TestParamInfo<Damage>& p) { return quorvat::testing::caseName(p.param.what); });

// A 0x0A byte in the terminator position still ends the field list after nine fields, and the
// records are read normally.
TEST(DbfTable, AcceptsALineFeedAsTheFieldListEnd) {
  TempFolder dir;
  const std::string path = dir.file("lf.dbf");
  quorvat::writeDemoPlayers(path, 3, 1, 0);
  std::string bytes = readFile(path);
  bytes[32 + 32 * 9] = 0x0A;
  writeFile(path, bytes);
  auto t = openReadOnly(path);
  EXPECT_EQ(t->header().fields.size(), 9u);
  EXPECT_EQ(t->recordCount(), 3u);
}

// ---- Opening for writing, locks ----------------------------------------------

TEST(DbfTable, OpenErrorsCarryTheDosErrorNumber) {
  // The name passed to open, not the path, appears in the message, followed by the operating error
  // number: 2 for a missing file, 5 for a writable open of a file without write permission.
  TempFolder dir;
  bool locked = false;
  try {
    DbfTable::open(dir.file("missing.dbf"), ".\\fidejl06.dbf", false, false, &locked);
    FAIL();
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.text(), "Error DBFCDX/1001  Open error: .\\fidejl06.dbf (DOS Error 2)");
  }
  const std::string path = dir.file("ro.dbf");
  quorvat::writeDemoPlayers(path, 2, 1, 0);
  ::chmod(path.c_str(), 0444);
  try {
    DbfTable::open(path, "ro.dbf", false, false, &locked);
    FAIL();
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code(), 1001);
    EXPECT_EQ(e.osError(), 5);
  }
  // Read-only use of a read-only file is fine.
  EXPECT_TRUE(DbfTable::open(path, "ro.dbf", false, true, &locked));
}

// An exclusive, writable holder makes every other open return null with locked set; after it
// closes, shared opens coexist but refuse an exclusive one.
TEST(DbfTable, AnExclusiveHolderLocksOutEveryOtherOpen) {
  TempFolder dir;
  const std::string path = dir.file("t.dbf");
  quorvat::writeDemoPlayers(path, 2, 1, 0);
  bool locked = false;
  auto first = DbfTable::open(path, "t.dbf", false, false, &locked);
  ASSERT_TRUE(first);
  EXPECT_FALSE(locked);
  EXPECT_FALSE(DbfTable::open(path, "t.dbf", true, true, &locked));
  EXPECT_TRUE(locked);
  // Closing the table releases the exclusive hold, which the shared opens below need.
  first.reset();
  // Shared users admit each other but not an exclusive one.
  auto a = DbfTable::open(path, "t.dbf", true, false, &locked);
  auto b = DbfTable::open(path, "t.dbf", true, false, &locked);
  EXPECT_TRUE(a && b);
  EXPECT_FALSE(DbfTable::open(path, "t.dbf", false, false, &locked));
  EXPECT_TRUE(locked);
}

// markIndexed sets kIndexFlag in byte 28 and writes today's local date into bytes 1 to 3 as year
// minus 1900, month and day, without changing the size or any other byte.
TEST(DbfTable, IndexMarkWritesOnlyTheFlagAndTodaysDateOnce) {
  TempFolder dir;
  const std::string path = dir.file("t.dbf");
  quorvat::writeDemoPlayers(path, 5, 1, 0);
  const std::string before = readFile(path);
  bool locked = false;
  {
    auto t = DbfTable::open(path, "t.dbf", false, false, &locked);
    t->markIndexed();
    EXPECT_TRUE(t->header().flags & kIndexFlag);
  }
  const std::string after = readFile(path);
  ASSERT_EQ(after.size(), before.size());
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  EXPECT_EQ(static_cast<unsigned char>(after[1]), local.tm_year);  // 2026 -> 126
  EXPECT_EQ(static_cast<unsigned char>(after[2]), local.tm_mon + 1);
  EXPECT_EQ(static_cast<unsigned char>(after[3]), local.tm_mday);
  // Only the low bit of byte 28 may change; its other bits must survive the OR.
  EXPECT_EQ(static_cast<unsigned char>(after[28]), static_cast<unsigned char>(before[28]) | 1);
  // Bytes 1 to 3 and 28 are the only ones allowed to differ.
  for (std::size_t i = 0; i < before.size(); ++i)
    if (i < 1 || (i > 3 && i != 28)) {
      ASSERT_EQ(after[i], before[i]) << "byte " << i;
    }

  // Already marked: nothing is written, not even the date.
  std::string marked = after;
  // A year byte that today's date cannot produce shows whether the date is rewritten.
  marked[1] = 90;
  writeFile(path, marked);
  {
    auto t = DbfTable::open(path, "t.dbf", false, false, &locked);
    t->markIndexed();
  }
  // A table already flagged is left byte for byte as it was.
  EXPECT_EQ(readFile(path), marked);
}

// DbfWriter takes the field specs (name, type, length, decimals) and the header date; append's
// second argument marks the record deleted with '*', and closing adds the 0x1A end mark.
TEST(DbfWriter, WritesAPlainTableOtherReadersAccept) {
  TempFolder dir;
  const std::string path = dir.file("w.dbf");
  const std::uint8_t date[3] = {106, 7, 6};
  {
    DbfWriter w(path, {{"name", 'C', 5, 0}, {"n", 'N', 6, 2}, {"ok", 'L', 1, 0}}, date);
    // The text is ten bytes long and only its first five, the \xF1 byte counted as one, fit the
    // field.
    w.append({std::string("Mu\xF1oz long"), 3.5, true});
    w.append({std::string("ab"), -12.0, false}, true);
  }
  const std::string b = readFile(path);
  // 32 + 3 * 32 + 1 header bytes, 2 records of 1 + 5 + 6 + 1 bytes, the end mark.
  ASSERT_EQ(b.size(), 129u + 2 * 13 + 1);
  // The first byte is the version 0x03, followed by the given date bytes unchanged: 106, 7 and 6
  // are 0x6A, 0x07, 0x06.
  EXPECT_EQ(b.substr(0, 4), std::string("\x03\x6A\x07\x06", 4));
  EXPECT_EQ(b[29], '\x03');
  // Each record is the deletion flag (' ' or '*'), text padded right, the number right-aligned
  // with two decimals, and T or F.
  EXPECT_EQ(b.substr(129, 13), " Mu\xF1oz  3.50T");
  EXPECT_EQ(b.substr(142, 13), "*ab   -12.00F");
  EXPECT_EQ(b.back(), '\x1A');
  auto t = openReadOnly(path);
  EXPECT_EQ(t->recordCount(), 2u);
  // Field names are stored in upper case.
  EXPECT_EQ(t->header().fields[0].name, "NAME");
}
