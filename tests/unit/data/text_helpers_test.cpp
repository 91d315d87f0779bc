/*
 * Table-driven tests of three text helpers: MAYMINS name casing, INVCADENA reversal, and
 * NOOEMANSI, which must hand back every argument unchanged.
 */
#include "logic/text_helpers.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/workspace.h"

namespace quorvat {
namespace {

TEST(TextHelpers, CapitalInitials) {
  struct Case { std::string text; std::string result; };
  // Each word is capitalised and the rest lower-cased. A blank is added after a comma or period
  // that is followed directly by a character. Bytes above 0x7F keep their case, and letters after
  // an apostrophe, hyphen, parenthesis or digit stay lowercase.
  const Case cases[] = {
      {"", ""},
      {"a", "A"},
      {"JUAN PEREZ", "Juan Perez"},
      {"perez,juan", "Perez, Juan"},
      {"perez, juan", "Perez, Juan"},
      {"a.b.c", "A. B. C"},
      {"3.5", "3. 5"},
      {"...", ". . ."},
      {"x,", "X,"},
      {"o'brien", "O'brien"},
      {"vitoria-gasteiz", "Vitoria-gasteiz"},
      {"MU\xD1OZ", "Mu\xD1oz"},
      {"GARC\xCD" "A", "Garc\xCD" "a"},
      {"\xF1" "andu", "\xF1" "andu"},
      {"  ana  ", "  Ana  "},
      {"a,\tb", "A,\tB"},
      {"a\nb\rc", "A\nB\rC"},
      {"a,\nb. c", "A,\nB. C"},
      {"(ana) 2x", "(ana) 2x"},
  };
  for (const auto& c : cases) EXPECT_EQ(MAYMINS(c.text), c.result) << c.text;
}

TEST(TextHelpers, ReversesText) {
  struct Case { std::string text; std::string result; };
  // Reversal works byte by byte, so blanks and high bytes move like any other character.
  const Case cases[] = {{"", ""}, {"a", "a"}, {"abc", "cba"}, {"ab  ", "  ba"}, {"\xF1x\xBF", "\xBFx\xF1"}};
  for (const auto& c : cases) EXPECT_EQ(INVCADENA(c.text), c.result) << c.text;
}

TEST(TextHelpers, NoConversionHandsEveryValueBack) {
  EXPECT_EQ(NOOEMANSI(std::string("Mu\xF1oz \x80\x9F")), "Mu\xF1oz \x80\x9F");
  const engine::Value values[] = {engine::Value{}, engine::Value{std::string("GARC\xCD" "A ")}, engine::Value{2700.0},
                                  engine::Value{true}};
  // Values of every kind shown, including an empty Value, compare equal to what went in.
  for (const auto& v : values) EXPECT_EQ(NOOEMANSI(v), v);
  EXPECT_EQ(NOOEMANSI(42), 42);
}

}  // namespace
}  // namespace quorvat
