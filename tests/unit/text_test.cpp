/*
 * Checks that UPPER and LOWER change only ASCII letters and leave bytes above 0x7F alone, that
 * trimming takes only blanks from the end but any white space from the start, and that textEquals
 * holds when the right text starts the left.
 */
#include <gtest/gtest.h>

#include "engine/text.h"

using namespace quorvat::engine;

TEST(Text, UpperChangesOnlyAsciiLetters) {
  EXPECT_EQ(UPPER("mu\xF1oz garc\xED" "a"), "MU\xF1OZ GARC\xED" "A");
  EXPECT_EQ(LOWER("MU\xD1OZ"), "mu\xD1oz");
}

TEST(Text, TrimsBlanksAtTheEndFirstThenWhiteSpaceAtTheStart) {
  EXPECT_EQ(ALLTRIM("  \t\r\n esp  "), "esp");
  EXPECT_EQ(ALLTRIM("esp\t "), "esp\t");
  EXPECT_EQ(RTRIM("a \t  "), "a \t");
}

TEST(Text, NonExactEqualityIsAPrefixTest) {
  struct Case { const char* left; const char* right; bool equal; };
  const Case cases[] = {
      {"ESP", "", true},  {"", "E", false},   {"ESP", "ES", true},
      {"ESP", "ESPA", false}, {"EUS", "EUS", true}, {"eus", "EUS", false},
      {"\xE9SP", "\xE9", true},
  };
  for (const auto& c : cases) EXPECT_EQ(textEquals(c.left, c.right), c.equal) << c.left << "=" << c.right;
}
