/*
 * Composes the HTML table of the player lists and sends each cell or tag to a PieceSink as soon as
 * it is complete. Cell text is built in a scratch string owned by the caller; each helper
 * overwrites it, so the sink has to use a piece before the next cell replaces it. Numbers go
 * through appendFixedNumber and texts through appendEscaped. writeTableHead comes first, then one
 * row per player, each closed by playerCells with </TR>, and the caller ends with kTableEnd.
 */
#include "logic/html/html_rows.h"

#include <charconv>
#include <cmath>

namespace quorvat::html {

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kHeadCellOpen = "<TD align=center><font size=\"1\"><B>";
constexpr std::string_view kHeadCellClose = "</B></TD>\r\n";
constexpr std::string_view kLeftCell = "<TD align=left><font size=\"1\">";
constexpr std::string_view kRightCell = "<TD align=right><font size=\"1\">";
// Player cells end with a blank before </TD>; the row-number cell closes without it.
constexpr std::string_view kCellClose = " </TD>\r\n";

constexpr std::string_view kHeadings[] = {"COD.FIDE", "JUGADOR",    "TITULO",
                                          "PAIS",     "ELO",        "PARTIDAS",
                                          "NACIMIENTO", "SEXO/INACTIVO"};

void numberCell(PieceSink& sink, std::string& scratch, std::string_view open, double value,
                int width) {
  scratch.assign(open);
  appendFixedNumber(scratch, value, width);
  scratch.append(kCellClose);
  sink.piece(scratch);
}

void textCell(PieceSink& sink, std::string& scratch, std::string_view open,
              std::string_view text) {
  scratch.assign(open);
  appendEscaped(scratch, text);
  scratch.append(kCellClose);
  sink.piece(scratch);
}

// Code and rating use left cells, the last three use right cells; the cell order matches
// kHeadings.
void playerCells(PieceSink& sink, std::string& scratch, const PlayerCells& p) {
  numberCell(sink, scratch, kLeftCell, p.code, 8);
  textCell(sink, scratch, kLeftCell, p.name);
  textCell(sink, scratch, kLeftCell, p.title);
  textCell(sink, scratch, kLeftCell, p.country);
  numberCell(sink, scratch, kLeftCell, p.rating, 4);
  numberCell(sink, scratch, kRightCell, p.games, 3);
  textCell(sink, scratch, kRightCell, p.birth);
  textCell(sink, scratch, kRightCell, p.mark);
  sink.piece("</TR>\r\n");
}

}  // namespace

void appendFixedNumber(std::string& out, double value, int width) {
  // Halves move away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
  const double rounded = std::round(value);  // halves away from zero
  // Any width the lists use is far below 15 digits: beyond that, or for a
  // value that is not a number at all, the field overflows.
  if (!std::isfinite(rounded) || std::fabs(rounded) >= 1e15) {
    out.append(static_cast<size_t>(width), '*');
    return;
  }
  char digits[24];
  long long whole = static_cast<long long>(rounded);
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, whole);
  const auto length = static_cast<int>(end - digits);
  // The sign counts toward the width: -7 in width 3 gives " -7", 2345.6 in width 4 gives "2346"
  // and 12345 in width 4 gives "****".
  if (ec != std::errc() || length > width) {
    out.append(static_cast<size_t>(width), '*');
    return;
  }
  out.append(static_cast<size_t>(width - length), ' ');
  out.append(digits, end);
}

// The text between special bytes is copied in runs: "A&B" goes out as "A", "&amp;", "B".
void appendEscaped(std::string& out, std::string_view text) {
  size_t from = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    std::string_view entity;
    switch (text[i]) {
      case '&': entity = "&amp;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      default: continue;
    }
    out.append(text.substr(from, i - from));
    out.append(entity);
    from = i + 1;
  }
  out.append(text.substr(from));
}

double readNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  // The sign is handled here because std::from_chars takes no leading '+'.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  const size_t start = i;
  bool point = false, digit = false;
  // Scanning stops at the second point or at any other byte: " -12.5kg" gives -12.5, "1.2.3" gives
  // 1.2, and "-" or "." give 0.
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digit) return 0;
  // Only digits and one point reach the converter: no exponent, no locale.
  double value = 0;
  std::from_chars(text.data() + start, text.data() + i, value, std::chars_format::fixed);
  return negative ? -value : value;
}

void writeTableHead(PieceSink& sink, bool numbered) {
  sink.piece("<FONT FACE=\"Arial\" SIZE=\"1\"><TABLE border=1 align=\"center\" cellspacing=0>");
  sink.piece("<TR>\r\n");
  std::string cell;
  // The "#" heading keeps the column count equal to that of the numbered rows.
  if (numbered) {
    cell.assign(kHeadCellOpen).append("#").append(kHeadCellClose);
    sink.piece(cell);
  }
  for (std::string_view heading : kHeadings) {
    cell.assign(kHeadCellOpen).append(heading).append(kHeadCellClose);
    sink.piece(cell);
  }
  // The header row closes without CR LF, still ending in '>'.
  sink.piece("</TR>");
}

void writePlayerRow(PieceSink& sink, std::string& scratch, const PlayerCells& player) {
  sink.piece("<TR>\r\n");
  playerCells(sink, scratch, player);
}

void writeNumberedPlayerRow(PieceSink& sink, std::string& scratch, const PlayerCells& player,
                            long rowNumber) {
  sink.piece("<TR>\r\n");
  scratch.assign(kRightCell);
  // Ten characters hold any row count below 10^10; larger numbers show as asterisks.
  appendFixedNumber(scratch, static_cast<double>(rowNumber), 10);
  scratch.append("</TD>").append(kCrLf);
  sink.piece(scratch);
  playerCells(sink, scratch, player);
}

}  // namespace quorvat::html
