// Index files written by our writer and read back, checked against a model
// of the key order; the exact bytes of small files; adding tags to a file.
#include "engine/cdx_index.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "engine/cdx_page.h"
#include "engine/cdx_tag_builder.h"
#include "platform/runtime_error.h"
#include "tests/unit/engine/cdx_test_support.h"

namespace quorvat::engine {
namespace {

using testing::Pairs;

// One parameter of the round-trip suite: the key length and type handed to the sorter, builder and
// writer, a generator of unsorted (key, record) pairs, and the fewest tree levels the built tag
// must reach. `minLevels` is only a lower bound, checked with EXPECT_GE, and defaults to 1 so
// shapes that fit in a single leaf need not give it.
struct Shape {
  const char* name;
  std::uint16_t keyLength;
  KeyType type;
  std::function<Pairs()> make;
  std::size_t minLevels = 1;
};
// gtest calls this to print a parameter, so a failing case shows the shape's name rather than a
// dump of the struct's bytes.
void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

// Each character is drawn from `alphabet` by `rng() % alphabet.size()`, so the alphabet must not
// be empty. A fixed seed in the caller gives the same text on every run.
std::string randomText(std::mt19937& rng, std::size_t length, const std::string& alphabet) {
  std::string s(length, ' ');
  for (char& c : s) c = alphabet[rng() % alphabet.size()];
  return s;
}

// As many short keys as one leaf of an 8-byte text tag takes, found with
// the leaf writer itself, plus `extra`.
Pairs leafFull(std::size_t extra) {
  // Record numbers from 4001 keep the entry at 3 bytes, as the writer picks.
  cdx::LeafWriter w(8, ' ', cdx::leafFormatFor(8, 4100));
  // The keys rise with `r`, so the pairs come out already in order and can go straight to the leaf
  // writer.
  Pairs p;
  // Formats n as "K", five digits and two blanks, cut to exactly 8 bytes: 4001 gives "K04001  ".
  // Every number up to 99999 keeps that width.
  const auto key = [](std::size_t n) {
    char k[32];
    std::snprintf(k, sizeof k, "K%05zu  ", n);
    return std::string(k, 8);
  };
  // The loop stops at the first pair the leaf refuses, and that pair is not kept, so `p` holds
  // exactly one leaf's worth. The extra pairs continue from 4001 + p.size(), which is the refused
  // record, so the first extra key is the one that did not fit.
  for (std::uint32_t r = 4001; w.add(key(r), r); ++r) p.emplace_back(key(r), r);
  for (std::size_t i = 0; i < extra; ++i) {
    const auto r = static_cast<std::uint32_t>(4001 + p.size());
    p.emplace_back(key(r), r);
  }
  return p;
}

// Records are numbered 1, 2, 3… in input order, so {2200, -1} gives (encode(2200), 1) and
// (encode(-1), 2).
Pairs numbers(const std::vector<double>& values) {
  Pairs p;
  std::uint32_t r = 0;
  for (double v : values) p.emplace_back(encodeNumericKey(v), ++r);
  return p;
}

// The list is a function-local static, built on the first call when the suite is instantiated.
// Each generator runs only when a test calls `make`.
const std::vector<Shape>& shapes() {
  static const std::vector<Shape> all = {
      {"EmptyTag", 10, KeyType::Character, [] { return Pairs{}; }},
      {"OneKey", 10, KeyType::Character, [] { return Pairs{{"ONLY      ", 1}}; }},
      {"ExactlyOneLeaf", 8, KeyType::Character, [] { return leafFull(0); }},
      {"OneKeyPastALeaf", 8, KeyType::Character, [] { return leafFull(1); }, 2},
      {"LongKeysManyLevels", 240, KeyType::Character,
       [] {
         std::mt19937 rng(7);
         Pairs p;
         for (std::uint32_t r = 1; r <= 300; ++r) p.emplace_back(randomText(rng, 240, "abcdefghij"), r);
         return p;
       },
       5},
      {"NamesThreeLevels", 33, KeyType::Character,
       [] {
         // Six characters from letters, comma and blank, padded with 27 blanks to 33 bytes: 20000
         // keys that share long blank tails, with short starts that repeat.
         std::mt19937 rng(11);
         Pairs p;
         for (std::uint32_t r = 1; r <= 20000; ++r)
           p.emplace_back(randomText(rng, 6, "ABCDEFGHIJKLMNOPQRSTUVWXYZ, ") + std::string(27, ' '), r);
         return p;
       },
       3},
      {"ManyDuplicates", 12, KeyType::Character,
       [] {
         Pairs p;
         const char* values[] = {"GARCIA      ", "LOPEZ       ", "            ", "GARCIA LOPEZ"};
         // (r * 7) % 4 gives 3, 2, 1, 0 for r = 1…4 and then repeats. Each of the four keys
         // therefore gets 750 records, and record order alone separates equal keys.
         for (std::uint32_t r = 1; r <= 3000; ++r) p.emplace_back(values[(r * 7) % 4], r);
         return p;
       },
       2},
      {"LongSharedPrefixes", 60, KeyType::Character,
       [] {
         Pairs p;
         for (std::uint32_t r = 1; r <= 900; ++r) {
           std::string k(55, 'P');
           // The 55 'P's are followed by 10000 + (r * 37) % 1000, a five-digit number; r = 1 gives
           // "…P10037". Because 37 and 1000 share no factor, the 900 records get 900 different
           // suffixes. The 60-byte keys differ only in their last five bytes.
           k += std::to_string(10000 + (r * 37) % 1000);
           p.emplace_back(k, r);
         }
         return p;
       },
       2},
      {"AllBlank", 20, KeyType::Character,
       [] {
         Pairs p;
         // 700 identical keys, so the order comes from the record numbers alone.
         for (std::uint32_t r = 1; r <= 700; ++r) p.emplace_back(std::string(20, ' '), r);
         return p;
       },
       2},
      {"Cp1252HighBytes", 6, KeyType::Character,
       [] {
         Pairs p;
         const char* values[] = {"\xC1LVARO", "ALVAR ", "\xD1" "A    ", "NU\xD1" "EZ ", "ZZZZZZ", "\x80\x9F\xFF   ",
                                 "MU\xF1OZ "};
         // r % 7 cycles through the seven 6-byte values, 20 records each. The bytes above 127 must
         // sort after the letters, because keys compare as unsigned.
         for (std::uint32_t r = 1; r <= 140; ++r) p.emplace_back(values[r % 7], r);
         return p;
       }},
      {"NegativeNumbersAndMinusZero", 8, KeyType::Numeric,
       [] {
         // -0.0 and 0.0 encode to the same key (checked in the numeric-key test below), so records
         // 3, 4, 12 and 15 form one run of equal keys, ordered by record. 5001 - 5000.0 is simply
         // 1.
         return numbers({2200, -1, -0.0, 0.0, 5001 - 5000.0, -4999, 3.5, -3.5, 1e300, -1e300, 2800, -0.0,
                         0.001, -2200, 0.0});
       }},
      {"ManyNumbers", 8, KeyType::Numeric,
       [] {
         std::vector<double> v;
         // The values run from 2201 (remainder 1799) to 4000 (remainder 0): 5000 values over at
         // most 1800 distinct keys, so keys repeat.
         for (int r = 1; r <= 5000; ++r) v.push_back(5000 - (1000 + (r * 7919) % 1800));
         return numbers(v);
       },
       2},
      {"Integers", 4, KeyType::Integer,
       [] {
         Pairs p;
         // The minimum is written as -2147483647 - 1 because the literal 2147483648 does not fit
         // in an int.
         const std::int32_t values[] = {1, -1, 0, 2147483647, -2147483647 - 1, 300, -300};
         for (std::uint32_t r = 1; r <= 7; ++r) p.emplace_back(encodeIntegerKey(values[r - 1]), r);
         return p;
       }},
  };
  return all;
}

class CdxRoundTrip : public ::testing::TestWithParam<Shape> {};

TEST_P(CdxRoundTrip, WrittenTagReadsBackInModelOrder) {
  const Shape& shape = GetParam();
  const Pairs input = shape.make();
  // The model is ordered by std::sort alone, independent of the engine. Every check below compares
  // against it.
  const Pairs model = testing::sortedModel(input);

  SortedKeys keys = testing::toKeys(input, shape.keyLength, shape.type);
  // sortKeys moves both the key bytes and the records into order. The next checks read key i at
  // offset i * keyLength.
  sortKeys(keys);
  ASSERT_EQ(keys.records.size(), model.size());
  for (std::size_t i = 0; i < model.size(); ++i) {
    ASSERT_EQ(keys.records[i], model[i].second) << i;
    ASSERT_EQ(std::string(keys.keys.data() + i * shape.keyLength, shape.keyLength), model[i].first) << i;
  }

  CdxTagBuilder builder(shape.keyLength, shape.type, testing::highestOf(model), 0xA00);
  // The builder is fed the pairs already in model order, as its own tests require.
  for (const auto& [k, r] : model) builder.add(k, r);
  const CdxTagBuilder::Result held = builder.finish();
  EXPECT_GE(held.levels, shape.minLevels);
  EXPECT_EQ(held.size, held.pages.size());
  // Pages handed out a page at a time as they are built: the same bytes.
  CdxTagBuilder streaming(shape.keyLength, shape.type, testing::highestOf(model), 0xA00);
  std::string sent;
  // The callback appends every chunk it is handed. Whatever the builder has not yet sent comes
  // back in `streamed.pages`.
  streaming.streamTo([&sent](std::string_view pages) { sent += pages; }, 1);
  for (const auto& [k, r] : model) streaming.add(k, r);
  const CdxTagBuilder::Result streamed = streaming.finish();
  // Streamed bytes plus the rest must equal the held pages exactly, so sending pages early must
  // not change a single byte.
  EXPECT_EQ(sent + streamed.pages, held.pages);
  EXPECT_EQ(streamed.size, held.size);
  EXPECT_EQ(streamed.root, held.root);

  testing::TempFolder dir;
  const std::string path = dir.file("t.cdx");
  // nullptr as the existing index makes a new file holding only this tag.
  writeIndexWithTag(path, "T.CDX", nullptr, "Shape", "expr", keys, testing::highestOf(model));
  // The keys left in their places and written through their order: the same file.
  SortedKeys inPlace = testing::toKeys(input, shape.keyLength, shape.type);
  // sortKeyOrder leaves keys and records where they were and fills `order`. The writer must then
  // give the same bytes as it does from physically sorted keys.
  sortKeyOrder(inPlace);
  const std::string viaOrder = dir.file("order.cdx");
  writeIndexWithTag(viaOrder, "T.CDX", nullptr, "Shape", "expr", inPlace, testing::highestOf(model));
  EXPECT_EQ(testing::readFile(viaOrder), testing::readFile(path));
  KeyType type = shape.type;
  // typeFromContext returns `*context` for every tag, so `type` must outlive the opened index's
  // reads.
  auto index = CdxIndex::open(path, "T.CDX", testing::typeFromContext, &type);
  ASSERT_EQ(index->tags().size(), 1u);
  // The tag name "Shape" reads back upper-cased.
  EXPECT_EQ(index->tags()[0].name, "SHAPE");
  EXPECT_EQ(index->tags()[0].keyExpr, "expr");
  const auto& records = index->records(0);
  ASSERT_EQ(records.size(), model.size());
  for (std::size_t i = 0; i < model.size(); ++i) {
    ASSERT_EQ(records[i], model[i].second) << i;
    ASSERT_EQ(index->keyAt(0, i), model[i].first) << i;
  }

  // Seeks: every key, its prefixes, one past it, and keys beyond both ends.
  std::vector<std::string> probes = {"", std::string(shape.keyLength, '\0'), std::string(shape.keyLength, '\xFF'),
                                     std::string(shape.keyLength + 3, '\xFF')};
  // The step 1 + size / 300 checks about 300 keys per shape: 20000 keys gives a step of 67, and
  // small shapes check every key.
  for (std::size_t i = 0; i < model.size(); i += 1 + model.size() / 300) {
    const std::string& k = model[i].first;
    probes.push_back(k);
    probes.push_back(k.substr(0, 1));
    probes.push_back(k.substr(0, k.size() / 2));
    probes.push_back(k + "x");
    std::string after = k;
    // Raises the last byte by one, so "ONLY      " becomes "ONLY     !".
    after.back() = static_cast<char>(static_cast<unsigned char>(after.back()) + 1);
    probes.push_back(after);
  }
  // modelLowerBound compares only the first min(|q|, keyLength) bytes and puts a probe longer than
  // the key length after a key it matches. The probes of keyLength + 3 bytes and k + "x" test that
  // rule.
  for (const std::string& q : probes)
    ASSERT_EQ(index->lowerBound(0, q), testing::modelLowerBound(model, q, shape.keyLength))
        << "probe of " << q.size() << " bytes: " << q;
}

// gtest takes the shape's name as the test's name, so every name must be letters, digits or
// underscores, and unique.
INSTANTIATE_TEST_SUITE_P(Shapes, CdxRoundTrip, ::testing::ValuesIn(shapes()),
                         [](const ::testing::TestParamInfo<Shape>& p) { return p.param.name; });

TEST(CdxKey, NumericAndIntegerKeysSortAsNumbers) {
  const double values[] = {-1e300, -4999, -2200, -1, -0.5, 0, 0.5, 1, 2200, 2800, 1e300};
  // The values rise strictly, so each encoding must compare lower than the next as a byte string.
  for (std::size_t i = 0; i + 1 < std::size(values); ++i)
    EXPECT_LT(encodeNumericKey(values[i]), encodeNumericKey(values[i + 1])) << values[i];
  // The decode must give back each value exactly, not just something close.
  for (double v : values) EXPECT_EQ(decodeNumericKey(encodeNumericKey(v)), v);
  EXPECT_EQ(encodeNumericKey(-0.0), encodeNumericKey(0.0));
  // The exact bytes pin down the encoding itself, beyond the order that the loop above checks.
  EXPECT_EQ(encodeNumericKey(0), std::string("\x80\0\0\0\0\0\0\0", 8));
  EXPECT_EQ(encodeNumericKey(2200), std::string("\xC0\xA1\x30\0\0\0\0\0", 8));
  EXPECT_EQ(encodeNumericKey(-1), std::string("\x40\x0F\xFF\xFF\xFF\xFF\xFF\xFF", 8));
  EXPECT_EQ(encodeNumericKey(-4999), std::string("\x3F\x4C\x78\xFF\xFF\xFF\xFF\xFF", 8));
  EXPECT_EQ(encodeIntegerKey(1), std::string("\x80\0\0\x01", 4));
  // Integer keys must sort as numbers too: negatives below 0, and the int32 minimum below -1.
  EXPECT_LT(encodeIntegerKey(-1), encodeIntegerKey(0));
  EXPECT_LT(encodeIntegerKey(-2147483647 - 1), encodeIntegerKey(-1));
}

// Small files byte for byte: the reference layout of a one-tag file.
TEST(CdxLayout, OneTagFileHasTheReferenceBytes) {
  testing::TempFolder dir;
  const std::string path = dir.file("names.cdx");
  // Names come in sorted order with records 3, 2, 1, so the records fall as the keys rise.
  testing::writeOneTag(path, "name", "name", {{"BROWN ", 3}, {"JONES ", 2}, {"SMITH ", 1}}, 6,
                       KeyType::Character);
  const std::string f = testing::readFile(path);
  ASSERT_EQ(f.size(), 3072u);
  // Directory header: root 0x400, key length 10, options 0xE0, signature 1, 0,1,1,0,1 at 502.
  EXPECT_EQ(f.substr(0, 16), std::string("\0\x04\0\0\0\0\0\0\0\0\0\0\x0A\0\xE0\x01", 16));
  EXPECT_EQ(f.substr(502, 10), std::string("\0\0\x01\0\x01\0\0\0\x01\0", 10));
  EXPECT_EQ(f.substr(512, 512), std::string(512, '\0'));
  // Directory leaf: one entry, 3 bytes of 16+4+4 bits, record = header 0x600.
  EXPECT_EQ(f.substr(0x400, 24), std::string("\x03\0\x01\0\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xE1\x01"
                                              "\xFF\xFF\0\0\x0F\x0F\x10\x04\x04\x03", 24));
  EXPECT_EQ(f.substr(0x418, 3), std::string("\0\x06\x60", 3));  // dup 0, trailing 6
  EXPECT_EQ(f.substr(0x600 - 4, 4), "NAME");
  // Tag header: root 0xA00, key length 6, options 0x60; expression "name".
  EXPECT_EQ(f.substr(0x600, 16), std::string("\0\x0A\0\0\0\0\0\0\0\0\0\0\x06\0\x60\x01", 16));
  EXPECT_EQ(f.substr(0x600 + 502, 10), std::string("\0\0\x05\0\x01\0\0\0\x05\0", 10));
  EXPECT_EQ(f.substr(0x800, 6), std::string("name\0\0", 6));
  // The root leaf, as in the worked example of the format notes.
  EXPECT_EQ(f.substr(0xA00, 27), std::string("\x03\0\x03\0\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xD6\x01"
                                             "\x03\0\0\0\x07\x07\x02\x03\x03\x01\x23\x22\x21", 27));
  // The key bytes fill the page's end backward in entry order, each without its trailing blank:
  // BROWN (first entry) sits last, and 3 × 5 bytes end exactly at 0xC00.
  EXPECT_EQ(f.substr(0xBF1), "SMITHJONESBROWN");
}

TEST(CdxLayout, NumericLeafMatchesTheReference) {
  testing::TempFolder dir;
  const std::string path = dir.file("elo.cdx");
  testing::writeOneTag(path, "ELO", "5000-listaelo->Elo",
                       testing::sortedModel({{encodeNumericKey(5000 - 2200), 1}, {encodeNumericKey(5000 - 2800), 2},
                                             {encodeNumericKey(5000 - 5001), 3}}),
                       8, KeyType::Numeric);
  const std::string f = testing::readFile(path);
  EXPECT_EQ(f.substr(0xA14, 10), std::string("\x08\x04\x04\x02\x03\x00\x02\x50\x01\x51", 10));
  EXPECT_EQ(f.substr(512 * 6 - 13), std::string("\xA5\xE0\xC0\xA1\x30\x40\x0F\xFF\xFF\xFF\xFF\xFF\xFF", 13));
}

}  // namespace
}  // namespace quorvat::engine
