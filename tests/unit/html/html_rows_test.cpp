/*
 * Checks the helpers that turn player data into HTML table text: fixed-width numbers, escaping,
 * reading a leading number, and the table head and player rows. The head and rows are handed to a
 * PieceSink one piece at a time. Pieces records each piece, so the tests check both the text and
 * how it is split.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "logic/html/html_rows.h"

using namespace quorvat::html;

namespace {

// Keeps each piece as its own string, so the boundaries the writer chose stay visible.
struct Pieces : PieceSink {
  std::vector<std::string> all;
  void piece(std::string_view text) override { all.emplace_back(text); }
};

// The leading "|" shows that appendFixedNumber appends to existing text, and it makes leading
// blanks visible.
std::string fixed(double value, int width) {
  std::string out = "|";
  appendFixedNumber(out, value, width);
  return out;
}

}  // namespace

TEST(HtmlRows, FixedWidthNumbersRoundHalfAwayAndOverflowToAsterisks) {
  struct Case { double value; int width; const char* expected; };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. 9999.5 rounds to 10000, which
  // needs 5 places, so width 4 overflows to asterisks. -0.4 rounds to 0 with no sign. NaN and
  // infinities also fill the width with asterisks.
  const Case cases[] = {
      {2650, 4, "|2650"},         {950, 4, "| 950"},          {0, 4, "|   0"},
      {10000, 4, "|****"},        {9999.5, 4, "|****"},       {9999.49, 4, "|9999"},
      {999, 3, "|999"},           {1000, 3, "|***"},          {2.5, 3, "|  3"},
      {-2.5, 3, "| -3"},          {-0.4, 3, "|  0"},          {-99, 3, "|-99"},
      {-100, 3, "|***"},          {12345678, 8, "|12345678"}, {123456789, 8, "|********"},
      {-1234567, 8, "|-1234567"}, {-12345678, 8, "|********"}, {1, 10, "|         1"},
      {1e300, 8, "|********"},    {nan, 4, "|****"},          {-inf, 3, "|***"},
  };
  for (const auto& c : cases) EXPECT_EQ(fixed(c.value, c.width), c.expected) << c.value;
}

TEST(HtmlRows, EscapesOnlyAmpersandAndAngleBracketsKeepingEveryOtherByte) {
  std::string out = "x";
  appendEscaped(out, "A&B <C>\xF1\"'\t  ");
  EXPECT_EQ(out, "xA&amp;B &lt;C&gt;\xF1\"'\t  ");
  out.clear();
  appendEscaped(out, "&&>");
  EXPECT_EQ(out, "&amp;&amp;&gt;");
  out.clear();
  appendEscaped(out, "");
  EXPECT_EQ(out, "");
}

TEST(HtmlRows, ReadsTheNumberAtTheStartOfAnAnswer) {
  struct Case { const char* text; double expected; };
  // Blanks and tabs before the number are skipped, but a newline is not. A sign must be followed
  // at once by digits or a dot. Only one dot is read, and there is no exponent or hex, so "5e3"
  // gives 5 and "0x10" gives 0. Text with no number gives 0.
  const Case cases[] = {
      {"100", 100},    {"2.5", 2.5},  {"12abc", 12},  {"abc", 0},     {"", 0},
      {" \t 7", 7},    {"-3", -3},    {"+4", 4},      {"- 3", 0},     {"1,5", 1},
      {"1.2.3", 1.2},  {".5", 0.5},   {"5.", 5},      {".", 0},       {"-", 0},
      {"5e3", 5},      {"0x10", 0},   {"3 4", 3},     {"\n5", 0},     {"-.25", -0.25},
      {"123456789012345678901234567890", 1.2345678901234568e29},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(readNumber(c.text), c.expected) << '"' << c.text << '"';
}

TEST(HtmlRows, HeadIsOnePiecePerCellAndNumberedHeadLeadsWithHash) {
  Pieces plain, numbered;
  writeTableHead(plain, false);
  writeTableHead(numbered, true);
  ASSERT_EQ(plain.all.size(), 11u);
  EXPECT_EQ(plain.all[0],
            "<FONT FACE=\"Arial\" SIZE=\"1\"><TABLE border=1 align=\"center\" cellspacing=0>");
  EXPECT_EQ(plain.all[1], "<TR>\r\n");
  EXPECT_EQ(plain.all[2], "<TD align=center><font size=\"1\"><B>COD.FIDE</B></TD>\r\n");
  EXPECT_EQ(plain.all[9], "<TD align=center><font size=\"1\"><B>SEXO/INACTIVO</B></TD>\r\n");
  EXPECT_EQ(plain.all[10], "</TR>");
  ASSERT_EQ(numbered.all.size(), 12u);
  EXPECT_EQ(numbered.all[2], "<TD align=center><font size=\"1\"><B>#</B></TD>\r\n");
  // The numbered head is the plain head with a "#" cell inserted as the first cell.
  EXPECT_EQ(std::vector(numbered.all.begin() + 3, numbered.all.end()),
            std::vector(plain.all.begin() + 2, plain.all.end()));
}

TEST(HtmlRows, RowIsOnePiecePerLineWithStoredTextsAndFixedNumbers) {
  PlayerCells p;
  p.code = 2200167;
  // The name keeps its four trailing blanks, and the cell adds one more. Its &, < and > are
  // escaped.
  p.name = "O'Neil & <Sons>    ";
  p.title = "GM ";
  p.country = "ESP";
  p.rating = 950;
  p.games = 12;
  p.birth = "1975";
  p.mark = "wi";
  std::string scratch;
  Pieces plain, numbered;
  writePlayerRow(plain, scratch, p);
  writeNumberedPlayerRow(numbered, scratch, p, 1);
  // The number cells match a blank-padded width followed by one blank: " 2200167" is 8 places, "
  // 950" is 4 and " 12" is 3.
  const std::vector<std::string> expected = {
      "<TR>\r\n",
      "<TD align=left><font size=\"1\"> 2200167 </TD>\r\n",
      "<TD align=left><font size=\"1\">O'Neil &amp; &lt;Sons&gt;     </TD>\r\n",
      "<TD align=left><font size=\"1\">GM  </TD>\r\n",
      "<TD align=left><font size=\"1\">ESP </TD>\r\n",
      "<TD align=left><font size=\"1\"> 950 </TD>\r\n",
      "<TD align=right><font size=\"1\"> 12 </TD>\r\n",
      "<TD align=right><font size=\"1\">1975 </TD>\r\n",
      "<TD align=right><font size=\"1\">wi </TD>\r\n",
      "</TR>\r\n",
  };
  EXPECT_EQ(plain.all, expected);
  ASSERT_EQ(numbered.all.size(), 11u);
  EXPECT_EQ(numbered.all[0], "<TR>\r\n");
  // The running number is right-aligned in 10 places with no trailing blank.
  EXPECT_EQ(numbered.all[1], "<TD align=right><font size=\"1\">         1</TD>\r\n");
  EXPECT_EQ(std::vector(numbered.all.begin() + 2, numbered.all.end()),
            std::vector(expected.begin() + 1, expected.end()));
}
