// The order the tag builder takes its pairs in: key bytes rising, compared
// unsigned; equal keys with rising record numbers. A pair that breaks it is
// refused and leaves the builder as it was.
#include "engine/cdx_tag_builder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "support/case_names.h"

namespace quorvat::engine {
namespace {

struct Step {
  const char* what;
  const char* lastKey;
  std::uint32_t lastRecord;
  const char* key;
  std::uint32_t record;
  bool accepted;
};
void PrintTo(const Step& s, std::ostream* os) { *os << s.what; }

class TagBuilderOrder : public ::testing::TestWithParam<Step> {};

TEST_P(TagBuilderOrder, TakesOnlyAPairAfterTheLastOne) {
  const Step& s = GetParam();
  CdxTagBuilder builder(3, KeyType::Character, 10, 0xA00);
  builder.add("AAA", 1);
  builder.add(s.lastKey, s.lastRecord);
  if (s.accepted) {
    EXPECT_NO_THROW(builder.add(s.key, s.record));
    EXPECT_EQ(builder.count(), 3u);
  } else {
    EXPECT_THROW(builder.add(s.key, s.record), std::invalid_argument);
    EXPECT_EQ(builder.count(), 2u);
    // Still open for a pair that does come after.
    EXPECT_NO_THROW(builder.add("\xFF\xFF\xFF", 10));
    EXPECT_EQ(builder.count(), 3u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, TagBuilderOrder,
    ::testing::Values(
        Step{"same key, next record", "ABC", 4, "ABC", 5, true},
        Step{"same key, same record", "ABC", 4, "ABC", 4, false},
        Step{"same key, earlier record", "ABC", 4, "ABC", 3, false},
        Step{"higher key, earlier record", "ABC", 4, "ABD", 2, true},
        Step{"lower key, later record", "ABC", 4, "ABB", 9, false},
        Step{"higher in the first byte only", "ABC", 4, "BAA", 2, true},
        Step{"a byte past 127 after a letter", "ABZ", 4, "AB\xC1", 2, true},
        Step{"a letter after a byte past 127", "AB\xC1", 4, "ABZ", 5, false},
        Step{"blank after a letter", "ABC", 4, "AB ", 5, false}),
    [](const ::testing::TestParamInfo<Step>& p) { return quorvat::testing::caseName(p.param.what); });

}  // namespace
}  // namespace quorvat::engine
