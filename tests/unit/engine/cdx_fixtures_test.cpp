// Index files written by FoxPro and Visual FoxPro: every tag in creation
// order, with the first and last entries that two other readers agree on.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/cdx_index.h"
#include "engine/text.h"
#include "support/case_names.h"
#include "tests/unit/engine/cdx_test_support.h"

namespace quorvat::engine {
namespace {

// Expected facts about one tag. The first and last entries are given in index order, with their
// keys in the form shown() produces.
struct FixtureTag {
  const char* name;
  // typeOf maps 'T', and any letter other than C or I, to KeyType::Numeric.
  char type;  // C, I or T
  std::uint16_t keyLength;
  std::size_t count;
  std::uint32_t firstRecord;
  const char* firstKey;  // text without trailing blanks, or the number
  std::uint32_t lastRecord;
  const char* lastKey;
};

struct Fixture {
  const char* file;
  std::vector<FixtureTag> tags;  // creation order
};
// Gives gtest the fixture's path to print in failure messages.
void PrintTo(const Fixture& f, std::ostream* os) { *os << f.file; }

KeyType typeOf(char c) {
  return c == 'C' ? KeyType::Character : c == 'I' ? KeyType::Integer : KeyType::Numeric;
}

// The key as the fixture list shows it.
std::string shown(const std::string& key, char type) {
  // Only trailing blanks are trimmed, so stored leading blanks, as in "         1Database", remain
  // in the expected text.
  if (type == 'C') return RTRIM(key);
  if (type == 'I') {
    // The four key bytes are read big-endian and the top bit is flipped back. For example, 80 00
    // 00 01 gives 0x80000001 ^ 0x80000000 = 1. The key must have at least four bytes.
    const auto u = (static_cast<std::uint32_t>(static_cast<unsigned char>(key[0])) << 24) |
                   (static_cast<std::uint32_t>(static_cast<unsigned char>(key[1])) << 16) |
                   (static_cast<std::uint32_t>(static_cast<unsigned char>(key[2])) << 8) |
                   static_cast<unsigned char>(key[3]);
    return std::to_string(static_cast<std::int32_t>(u ^ 0x80000000u));
  }
  char text[32];
  // Other keys are decoded to a double and printed with one decimal, which is why the date tag
  // lists "2449749.0".
  std::snprintf(text, sizeof text, "%.1f", decodeNumericKey(key));
  return text;
}

const std::vector<Fixture> kFixtures = {
    {"dbd-xbase/rooms.cdx",
     {{"ROOMNAME", 'C', 10, 42, 42, "", 25, "Transfer"},
      {"FACILITY", 'C', 10, 42, 1, "", 41, "Main"},
      {"AUDIO", 'C', 10, 13, 23, "ADR-Foley", 25, "Transfer"},
      {"MAIN", 'C', 10, 21, 40, "AVID", 38, "MacGrfx"},
      {"FILM", 'C', 10, 6, 36, "BullPen", 32, "SCANNING"}}},
    {"go-dbase/EXPENSES.DCX",
     {{"OBJECTNAME", 'C', 148, 57, 1, "         1Database  database", 57, "        34Relation  relation 1"},
      {"OBJECTTYPE", 'C', 20, 57, 1, "         1Database", 57, "        34Relation"}}},
    {"go-dbase/employees.CDX",
     {{"PRIMARYKEY", 'I', 4, 3, 1, "1", 3, "3"},
      {"DEPARTMENT", 'C', 50, 3, 3, "Marketing", 1, "Sales"},
      {"LASTNAME", 'C', 50, 3, 3, "Buchanan", 2, "Leverling"},
      {"EMAILNAME", 'C', 50, 3, 2, "Janetl", 3, "Steveb"},
      {"POSTALCODE", 'C', 20, 3, 2, "98033", 1, "98401"}}},
    {"go-dbase/expense categories.CDX", {{"PRIMARYKEY", 'I', 4, 5, 1, "1", 5, "5"}}},
    {"go-dbase/expense details.CDX",
     {{"PRIMARYKEY", 'I', 4, 6, 1, "1", 6, "6"},
      {"EXPREPID", 'I', 4, 6, 1, "1", 6, "3"},
      {"EXPENSECAT", 'I', 4, 6, 2, "1", 3, "5"}}},
    {"go-dbase/expense reports.CDX",
     {{"PRIMARYKEY", 'I', 4, 3, 1, "1", 3, "3"},
      {"DATESUBMIT", 'T', 8, 3, 2, "2449749.0", 3, "2449813.0"},
      {"EMPLOYEEID", 'I', 4, 3, 1, "1", 3, "3"}}},
    {"infused-dbf/FOXPRO-DB-TEST.DCX",
     {{"OBJECTNAME", 'C', 148, 56, 1, "         1Database  database", 58, "        42Relation  relation 1"},
      {"OBJECTTYPE", 'C', 20, 56, 1, "         1Database", 58, "        42Relation"}}},
    {"infused-dbf/calls.CDX",
     {{"CALL_ID", 'I', 4, 16, 1, "1", 16, "16"}, {"CONTACT_ID", 'I', 4, 16, 1, "1", 16, "5"}}},
    {"infused-dbf/contacts.CDX",
     {{"CONTACT_ID", 'I', 4, 5, 1, "1", 5, "5"}, {"TYPE_ID", 'I', 4, 5, 2, "1", 3, "2"}}},
    {"infused-dbf/setup.CDX", {{"KEY_NAME", 'C', 50, 3, 1, "CALLS", 3, "CONTACT_TYPES"}}},
    {"infused-dbf/types.CDX", {{"TYPE_ID", 'I', 4, 2, 1, "1", 2, "2"}}},
    {"php-xbase/issue115.cdx",
     {{"DENUMIRE", 'C', 36, 1, 1, "AGENTUL", 1, "AGENTUL"}, {"COD", 'C', 4, 1, 1, "0001", 1, "0001"}}},
};

class CdxFixture : public ::testing::TestWithParam<Fixture> {};

// The caller knows its own tags' types; here they come from the fixture list.
KeyType fixtureType(const CdxTagInfo& tag, void* context) {
  for (const FixtureTag& t : static_cast<const Fixture*>(context)->tags)
    if (tag.name == t.name) return typeOf(t.type);
  ADD_FAILURE() << "unexpected tag " << tag.name;
  return KeyType::Character;
}

TEST_P(CdxFixture, ReadsTagsInCreationOrderWithTheirFirstAndLastKeys) {
  const Fixture& fx = GetParam();
  // The const_cast only fits the void* context of the callback; fixtureType reads through it and
  // never writes.
  auto index = CdxIndex::open(std::string(QUORVAT_FIXTURES_DIR) + "/" + fx.file, fx.file, fixtureType,
                              const_cast<Fixture*>(&fx));
  // This is an ASSERT so that the loop never indexes past the shorter list.
  ASSERT_EQ(index->tags().size(), fx.tags.size());
  for (std::size_t t = 0; t < fx.tags.size(); ++t) {
    const FixtureTag& want = fx.tags[t];
    SCOPED_TRACE(want.name);
    const int tag = static_cast<int>(t);
    EXPECT_EQ(index->tags()[t].name, want.name);
    EXPECT_EQ(index->tags()[t].keyLength, want.keyLength);
    // Lookup by the lower-cased name must give the tag's position in creation order.
    EXPECT_EQ(index->findTag(LOWER(want.name)), tag);
    const auto& records = index->records(tag);
    // This is an ASSERT because front(), back() and keyAt(count - 1) below depend on the count
    // being right.
    ASSERT_EQ(records.size(), want.count);
    EXPECT_EQ(records.front(), want.firstRecord);
    EXPECT_EQ(records.back(), want.lastRecord);
    EXPECT_EQ(shown(index->keyAt(tag, 0), want.type), want.firstKey);
    EXPECT_EQ(shown(index->keyAt(tag, want.count - 1), want.type), want.lastKey);
    // Keys come back ascending, and every key is found where it stands.
    std::string previous;
    for (std::size_t i = 0; i < records.size(); ++i) {
      const std::string key = index->keyAt(tag, i);
      ASSERT_EQ(key.size(), want.keyLength);
      // std::string compares chars as unsigned char, so this checks ascending byte order.
      EXPECT_LE(previous, key) << "position " << i;
      // With duplicate keys the first equal key can come before i, so the check is "at most i",
      // followed by equality of the key found there.
      EXPECT_LE(index->lowerBound(tag, key), i);
      EXPECT_EQ(index->keyAt(tag, index->lowerBound(tag, key)), key);
      previous = key;
    }
    // A key of all 0xFF bytes, at full key length, is expected to seek to one past the last entry.
    EXPECT_EQ(index->lowerBound(tag, std::string(want.keyLength, '\xFF')), records.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CdxFixture, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<Fixture>& p) {
                           // caseName turns each fixture path into the test's name.
                           return quorvat::testing::caseName(p.param.file);
                         });

TEST(CdxFixtureDetails, RoomsKeepsBlankAndCaseOrderAndStoredTrailingBlanks) {
  auto index = CdxIndex::open(std::string(QUORVAT_FIXTURES_DIR) + "/dbd-xbase/rooms.cdx", "rooms.cdx");
  const int roomName = index->findTag("roomname");
  ASSERT_GE(roomName, 0);
  // Blank sorts before capitals, capitals before small letters.
  EXPECT_EQ(index->keyAt(roomName, 1), " None     ");
  EXPECT_EQ(RTRIM(index->keyAt(roomName, 4)), "BAY 7");
  // "BAY 7" comes before "Bay  1" because 'A' sorts below 'a'.
  EXPECT_EQ(RTRIM(index->keyAt(roomName, 5)), "Bay  1");
  // A seek for the start of a name lands on the first name that begins with it.
  EXPECT_EQ(index->lowerBound(roomName, "Bay"), 5u);
  EXPECT_EQ(index->lowerBound(roomName, "BAY"), 4u);
  // The FOR tags store their trailing blanks instead of counting them.
  const int film = index->findTag("FILM");
  EXPECT_EQ(index->tags()[film].forExpr, "TRIM(UPPER(facility))==\"FILM\"");
  // The key comes back padded to its ten bytes.
  EXPECT_EQ(index->keyAt(film, 0), "BullPen   ");
  EXPECT_EQ(index->findTag("nosuchtag"), -1);
}

TEST(CdxFixtureDetails, TagNamesMatchOnTheirFirstTenCharactersWithoutCase) {
  auto index = CdxIndex::open(std::string(QUORVAT_FIXTURES_DIR) + "/go-dbase/employees.CDX", "employees.CDX");
  // Names are compared on at most ten characters without case. "postalcodeXYZ" therefore still
  // finds POSTALCODE, while "postal" and the empty name find nothing.
  EXPECT_EQ(index->findTag("PostalCode"), 4);
  EXPECT_EQ(index->findTag("postalcodeXYZ"), 4);
  EXPECT_EQ(index->findTag("primarykey"), 0);
  EXPECT_EQ(index->findTag("postal"), -1);
  EXPECT_EQ(index->findTag(""), -1);
}

TEST(CdxFixtureDetails, DefaultKeyTypeReadsTheFixtureExpressions) {
  struct Case { const char* expr; std::uint16_t length; KeyType type; };
  // A 4-byte plain field name reads as Integer; an 8-byte plain name, or arithmetic, reads as
  // Numeric. Calls such as UPPER, DTOS and STR, and a 20-byte name, read as Character.
  const Case cases[] = {
      {"employeeid", 4, KeyType::Integer},       {"datesubmitted", 8, KeyType::Numeric},
      {"5000-listaelo->Elo", 8, KeyType::Numeric}, {"upper(listaelo->Jug)", 33, KeyType::Character},
      {"UPPER(code)", 8, KeyType::Character},     {"DTOS(fecha)", 8, KeyType::Character},
      {"postalcode", 20, KeyType::Character},     {"STR(n,4)", 4, KeyType::Character},
  };
  for (const Case& c : cases) {
    CdxTagInfo info;
    info.keyExpr = c.expr;
    info.keyLength = c.length;
    EXPECT_EQ(defaultKeyType(info), c.type) << c.expr;
  }
}

}  // namespace
}  // namespace quorvat::engine
