/*
 * Checks the catalogue reader against files built by hit_bytes.h: a 172-byte header with
 * signature, language name and entry count, then source and translation records, each an 8-byte
 * length field, the text and a zero byte. readCatalogue takes either the whole byte string or a
 * ReadSome callback; Stream serves that callback in limited pieces, with a repeated tail, an end
 * or a read error, and counts the bytes taken so tests can bound how far the reader goes.
 * readAllWays requires piece-wise reads to match whole-string results. Lookups go through
 * findEntry in textBefore's unsigned-byte order.
 */
#include "logic/translation/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "unit/translation/hit_bytes.h"

namespace quorvat::translation {
namespace {

using quorvat::testing::hitFile;
using quorvat::testing::hitHeader;
using quorvat::testing::lengthField;
using quorvat::testing::noTextRecord;
using quorvat::testing::textRecord;

// Bytes for the reader as a file gives them: `start`, then `rest` over and
// over (nothing more when it is empty) up to `end` bytes in all, at most
// `piece` bytes a call; a read error once `failAt` bytes have been taken.
// Counts the bytes taken.
struct Stream {
  std::string start;
  std::string rest;
  std::size_t piece = SIZE_MAX;
  std::size_t failAt = SIZE_MAX;
  std::size_t end = SIZE_MAX;
  std::size_t taken = 0;

  ReadSome reader() {
    // Captures this, so the Stream must outlive every call of the returned reader.
    return [this](char* out, std::size_t size) -> std::ptrdiff_t {
      if (taken >= failAt) return -1;
      // A call never passes the piece size, the error point or the end; e.g. taken 5, piece 7 and
      // end 9 give at most 4 bytes. The check above keeps failAt - taken from wrapping.
      size = std::min({size, piece, failAt - taken, end - taken});
      std::size_t n = 0;
      while (n < size) {
        char c;
        // Past start, rest is indexed modulo its size, so it repeats: a 172-byte start and a
        // 1-byte rest give rest[0] at every later position; with no rest the call returns what it
        // has, and 0 once at the end.
        if (taken < start.size()) c = start[taken];
        else if (!rest.empty()) c = rest[(taken - start.size()) % rest.size()];
        else break;
        out[n++] = c;
        ++taken;
      }
      return static_cast<std::ptrdiff_t>(n);
    };
  }
};

// Reads the bytes whole; read in small pieces, they must give the same.
std::optional<Catalogue> readAllWays(const std::string& bytes) {
  auto whole = readCatalogue(bytes);
  // Pieces of 1 and 7 are smaller than a length field, so every field is split across calls.
  for (std::size_t piece : {1, 7}) {
    Stream stream{bytes, "", piece};
    // Equality of the optionals: both failed, or both loaded with equal content.
    EXPECT_TRUE(readCatalogue(stream.reader(), 0) == whole) << "in pieces of " << piece;
  }
  return whole;
}

TEST(Catalogue, ReadsEntriesAndLanguageName) {
  const auto catalogue = readCatalogue(hitFile({{"&Ayuda", "&Help"}, {"Jugador", "Player"}}, "English"));
  ASSERT_TRUE(catalogue);
  EXPECT_EQ(catalogue->languageName, "English");
  ASSERT_EQ(catalogue->entries.size(), 2u);
  EXPECT_EQ(catalogue->entries[0].source, "&Ayuda");
  EXPECT_EQ(catalogue->entries[0].translation, "&Help");
  EXPECT_EQ(catalogue->entries[1].source, "Jugador");
  EXPECT_EQ(catalogue->entries[1].translation, "Player");
}

TEST(Catalogue, LanguageNameFillingItsWholeFieldEndsAtTheField) {
  std::string file = hitHeader(0);
  // Fills the name field from offset 55 to 104 with no zero byte; the name must end at the field's
  // end rather than run into the bytes that follow.
  file.replace(55, 50, std::string(50, 'x'));
  const auto catalogue = readCatalogue(file);
  ASSERT_TRUE(catalogue);
  EXPECT_EQ(catalogue->languageName, std::string(50, 'x'));
}

TEST(Catalogue, ChecksTheHeader) {
  struct Case { const char* what; std::string file; bool loads; };
  std::string fifthByte = hitHeader(0);
  fifthByte[4] = 'X';
  std::string firstByte = hitHeader(0);
  firstByte[0] = '\x04';
  std::string otherLetter = hitHeader(0);
  otherLetter[3] = 'X';
  const Case cases[] = {
      {"HIT", hitHeader(0), true},
      {"HIL", hitHeader(0, "English", quorvat::testing::kHilSignature), true},
      {"fifth byte not zero", fifthByte, false},
      {"first byte not 03", firstByte, false},
      {"HIX", otherLetter, false},
      {"one byte short of the header", hitHeader(0).substr(0, 171), false},
      {"empty file", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(readAllWays(c.file).has_value(), c.loads) << c.what;
}

TEST(Catalogue, BothSignaturesReadTheSameEntries) {
  std::string hil = hitFile({{"Pais", "Country"}});
  hil[3] = 'L';
  const auto catalogue = readCatalogue(hil);
  ASSERT_TRUE(catalogue);
  ASSERT_EQ(catalogue->entries.size(), 1u);
  EXPECT_EQ(catalogue->entries[0].translation, "Country");
}

// One entry "Pais" whose translation record is given raw: what it reads as.
TEST(Catalogue, ReadsLengthFieldsAndTextRecords) {
  enum Outcome { kText, kAbsent, kFails };
  struct Case { const char* what; std::string record; Outcome outcome; std::string text; };
  // Built with an explicit length so the zero byte stays; from a plain literal the string would
  // stop before it.
  const std::string abc("abc\0", 4);
  // Length rules shown: leading white space is skipped, a sign is allowed, digits stop at the
  // first other byte and no digits reads as 0; L counts the closing zero, so L = 1 is the empty
  // text, L ≤ 0 an absent translation with no bytes, and L above 65534 fails. E.g. "  4x9   "
  // reads 4, then "abc" and its zero.
  const Case cases[] = {
      {"right-aligned", "       4" + abc, kText, "abc"},
      {"left-aligned, blanks after the digits", "4       " + abc, kText, "abc"},
      {"leading white space of every kind", "\t\n\v\f\r  4" + abc, kText, "abc"},
      {"plus sign", "      +4" + abc, kText, "abc"},
      {"digits end at another character", "  4x9   " + abc, kText, "abc"},
      {"leading zeros", "00000004" + abc, kText, "abc"},
      {"one: the empty text", lengthField(1) + std::string(1, '\0'), kText, ""},
      {"zero: absent", noTextRecord(), kAbsent, ""},
      {"negative: absent, no bytes", "      -4", kAbsent, ""},
      {"blank field reads as zero", "        ", kAbsent, ""},
      {"no digits reads as zero", "   abc  ", kAbsent, ""},
      {"sign without digits reads as zero", "   - 4  ", kAbsent, ""},
      {"longest text", lengthField(65534) + std::string(65533, 'y') + std::string(1, '\0'), kText,
       std::string(65533, 'y')},
      {"65535 is too long", lengthField(65535) + std::string(65534, 'y') + std::string(1, '\0'), kFails, ""},
      {"too long, and nothing follows", "99999999", kFails, ""},
      {"last byte not zero", "       4abcd", kFails, ""},
      {"zero byte not last", "       4a\0bc", kFails, ""},
      {"text cut short", "       4ab", kFails, ""},
      {"length field cut short", "     ", kFails, ""},
  };
  for (const auto& c : cases) {
    // A header announcing one entry, the fixed source "Pais", then the record under test as its
    // translation.
    const auto catalogue = readAllWays(hitHeader(1) + textRecord("Pais") + c.record);
    if (c.outcome == kFails) {
      EXPECT_FALSE(catalogue) << c.what;
      continue;
    }
    ASSERT_TRUE(catalogue) << c.what;
    ASSERT_EQ(catalogue->entries.size(), 1u) << c.what;
    EXPECT_EQ(catalogue->entries[0].source, "Pais") << c.what;
    // An absent translation is an empty optional, unlike L = 1, which gives the empty string.
    if (c.outcome == kAbsent)
      EXPECT_FALSE(catalogue->entries[0].translation) << c.what;
    else
      EXPECT_EQ(catalogue->entries[0].translation, c.text) << c.what;
  }
}

TEST(Catalogue, SourceRecordWithoutTextIsTheEmptyText) {
  // For a source, L = 0 and a negative L both give the empty string rather than nothing.
  for (const std::string& record : {noTextRecord(), std::string("      -1")}) {
    const auto catalogue = readCatalogue(hitHeader(1) + record + textRecord("nada"));
    ASSERT_TRUE(catalogue);
    ASSERT_EQ(catalogue->entries.size(), 1u);
    EXPECT_EQ(catalogue->entries[0].source, "");
    EXPECT_EQ(catalogue->entries[0].translation, "nada");
  }
}

TEST(Catalogue, SourceLengthAboveTheLimitFails) {
  EXPECT_FALSE(readCatalogue(hitHeader(1) + lengthField(65535) + std::string(65535, 'a') + noTextRecord()));
}

TEST(Catalogue, ReadsAsManyEntriesAsTheCountSays) {
  const std::string one = textRecord("a") + textRecord("A");
  const std::string two = textRecord("b") + textRecord("B");
  const std::string three = textRecord("c") + textRecord("C");
  const std::string halfOfFour = textRecord("d");
  struct Case { const char* what; std::string file; std::optional<std::size_t> entries; };
  // Count rules: a positive N reads exactly N entries and ignores what follows, and too few fails;
  // N = 0 or any negative but -1 loads empty; N = -1 reads entries to the end, dropping a source
  // left without translation but failing when the end falls inside a record or a record is
  // damaged.
  const Case cases[] = {
      {"N = 1, bytes after the entry ignored", hitHeader(1) + one + two + "junk", 1},
      {"N = 3 with three", hitHeader(3) + one + two + three, 3},
      {"N = 3 with two", hitHeader(3) + one + two, std::nullopt},
      {"N = 3, the third lacks its translation", hitHeader(3) + one + two + halfOfFour, std::nullopt},
      {"N = 0 loads empty", hitHeader(0) + one + two, 0},
      {"N = -2 loads empty", hitHeader(-2) + one + two, 0},
      {"lowest N loads empty", hitHeader(INT_MIN) + one, 0},
      {"N = -1, up to the end", hitHeader(-1) + one + two + three, 3},
      {"N = -1, no entries", hitHeader(-1), 0},
      {"N = -1, a last half entry dropped", hitHeader(-1) + one + two + halfOfFour, 2},
      {"N = -1, the end inside a length field", hitHeader(-1) + one + "     ", std::nullopt},
      {"N = -1, the end inside a text", hitHeader(-1) + one + "       3x", std::nullopt},
      {"N = -1, a damaged record", hitHeader(-1) + one + "       2xx", std::nullopt},
      {"huge N in a short file", hitHeader(INT_MAX) + one, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto catalogue = readAllWays(c.file);
    ASSERT_EQ(catalogue.has_value(), c.entries.has_value()) << c.what;
    if (catalogue) {
      EXPECT_EQ(catalogue->entries.size(), *c.entries) << c.what;
    }
  }
}

// The reader takes the header and the entries that the count announces, and
// nothing after them, however much follows.
TEST(Catalogue, ReadsNoFurtherThanTheCountedEntries) {
  const std::string entry = textRecord("Jugador") + textRecord("Player");
  struct Case { const char* what; std::string rest; };
  const Case cases[] = {{"zeros", std::string(1, '\0')}, {"more entries", entry}, {"junk", "junk"}};
  for (const auto& c : cases) {
    // With end left at SIZE_MAX the rest repeats without end, so only stopping after the counted
    // entries lets the read finish.
    Stream stream{hitHeader(2) + entry + entry, c.rest};
    const auto catalogue = readCatalogue(stream.reader(), 0);
    ASSERT_TRUE(catalogue) << c.what;
    EXPECT_EQ(catalogue->entries.size(), 2u) << c.what;
    // The reader may take one kReadPiece beyond the last counted entry, but no more.
    EXPECT_LE(stream.taken, kHeaderSize + 2 * entry.size() + kReadPiece) << c.what;
  }
}

// Entries without end: a file of zeros after the header reads as empty
// entries that keep no text, but each still counts against the bound, so the
// load fails after a bounded read; so does a file that grows as it is read.
// (The streams end at four times the bound, so that a reader without one
// fails here rather than hangs.)
TEST(Catalogue, EntriesWithoutEndFailAtTheBound) {
  const std::string longest = lengthField(65534) + std::string(65534, '\0');
  struct Case { const char* what; std::int32_t count; std::string rest; };
  const Case cases[] = {
      {"N = -1, zeros", -1, std::string(1, '\0')},
      {"N = -1, empty entries", -1, noTextRecord()},
      {"N = -1, short entries", -1, textRecord("a") + textRecord("A")},
      {"N = -1, longest texts", -1, longest},
      {"largest N, zeros", INT32_MAX, std::string(1, '\0')},
      {"largest N, longest texts", INT32_MAX, longest},
  };
  for (const auto& c : cases) {
    Stream stream{hitHeader(c.count), c.rest};
    stream.end = 4 * kMaxCatalogueBytes;
    EXPECT_FALSE(readCatalogue(stream.reader(), 0)) << c.what;
    // The bound may be passed by at most two read pieces.
    EXPECT_LE(stream.taken, kHeaderSize + kMaxCatalogueBytes + 2 * kReadPiece) << c.what;
  }
}

// The bound holds every text the program looks up at the longest length; a
// catalogue of four times as many such entries is refused.
TEST(Catalogue, BoundKeepsTheLongestCatalogueThatCanBeUsed) {
  auto longEntries = [](int n) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < n; ++i) {
      std::string source(65533, 'a');
      // Putting 100 + i in the first three characters gives 100, 101, … up to 295 for 196 entries,
      // all three digits, so sources stay distinct and ascending at 65533 bytes each.
      source.replace(0, 3, std::to_string(100 + i));  // distinct, ascending
      entries.push_back({source, std::string(65533, 'b')});
    }
    return hitFile(entries);
  };
  // 49 such entries, each two records of 8 + 65534 bytes, load; four times as many fail.
  const auto fits = readCatalogue(longEntries(49));
  ASSERT_TRUE(fits);
  EXPECT_EQ(fits->entries.size(), 49u);
  EXPECT_FALSE(readCatalogue(longEntries(4 * 49)));
}

TEST(Catalogue, ReadErrorFails) {
  const std::string file = hitFile({{"Pais", "Country"}});
  struct Case { const char* what; std::int32_t count; std::size_t failAt; };
  const Case cases[] = {
      {"in the header", 1, 100},
      {"in a text", 1, kHeaderSize + 10},
      {"where N = -1 could end", -1, file.size()},
  };
  for (const auto& c : cases) {
    std::string bytes = file;
    bytes.replace(0, kHeaderSize, hitHeader(c.count));
    Stream stream{bytes, "", SIZE_MAX, c.failAt};
    EXPECT_FALSE(readCatalogue(stream.reader(), 0)) << c.what;
  }
  Stream whole{file, "", SIZE_MAX, file.size()};  // the error only after the last entry
  // With N = 1 the reader needs nothing past the entry's bytes, so it never meets the error after
  // them.
  EXPECT_TRUE(readCatalogue(whole.reader(), 0));
}

TEST(Catalogue, FindsEveryTextInUnsignedByteOrder) {
  // Bytes above 0x7F sort after ASCII; a prefix sorts before the longer text.
  std::vector<std::string> texts = {
      "\xBF",  "\xA1Introduzca...!", "&Ayuda",   "&Buscar",  "Buscar",  "Buscar &Texto",
      "Buscar &Siguiente", "C\xF3" "digo del pa\xEDs (tres letras)", "ELO", "ESP", "Es este?",
      "Jugador", "Pais", "Pa\xEDs", "Zona", "a", "\xFF",
  };
  // Sorting first writes the file in textBefore order.
  std::sort(texts.begin(), texts.end(), textBefore);
  // '&' is 0x26, below every other first byte here; 0xFF is the highest byte.
  EXPECT_EQ(texts.front(), "&Ayuda");
  EXPECT_EQ(texts.back(), "\xFF");
  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& t : texts) entries.push_back({t, "<" + t + ">"});
  const auto catalogue = readCatalogue(hitFile(entries));
  ASSERT_TRUE(catalogue);
  for (const auto& t : texts) {
    const CatalogueEntry* entry = findEntry(*catalogue, t);
    ASSERT_NE(entry, nullptr) << t;
    EXPECT_EQ(entry->translation, "<" + t + ">");
  }
  // The misses include the empty text, a longer or differently cased text, a doubled byte, a bare
  // prefix and a byte between two stored ones.
  for (const char* missing : {"", "Buscar ", "buscar", "Jugadores", "\xBF\xBF", "&", "\xFE"})
    EXPECT_EQ(findEntry(*catalogue, missing), nullptr) << missing;
}

TEST(Catalogue, TextOrderComparesUnsignedBytes) {
  // 0xE1 sorts after 'z' (0x7A) only when compared unsigned; as a signed char it would be negative
  // and come first.
  EXPECT_TRUE(textBefore("z", "\xE1"));
  EXPECT_FALSE(textBefore("\xE1", "z"));
  EXPECT_TRUE(textBefore("Buscar", "Buscar "));
  EXPECT_FALSE(textBefore("Buscar", "Buscar"));
  EXPECT_TRUE(textBefore("", "\x01"));
}

TEST(Catalogue, FileThatCannotBeReadFails) {
  EXPECT_FALSE(loadCatalogueFile("/nonexistent-quorvat-folder/sp_SP.hit"));
  EXPECT_FALSE(loadCatalogueFile("/"));  // a folder, not a file
}

}  // namespace
}  // namespace quorvat::translation
