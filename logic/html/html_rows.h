// The pieces of the HTML player lists: the table head, one row per player and
// the fixed-width numbers and escaped texts inside them. Nothing here touches
// a file or a table: each piece goes to a PieceSink as soon as it is composed
// (the lists hand it to HTML_TEXT), so a list of any length needs no more
// memory than one row.
#pragma once

#include <string>
#include <string_view>

namespace quorvat::html {

// Receives the pieces in page order; every piece ends in CR LF or '>'.
class PieceSink {
 public:
  virtual ~PieceSink() = default;
  virtual void piece(std::string_view text) = 0;
};

// Appends `value` rounded to a whole number (halves away from zero), right-
// aligned in `width` characters with blanks in front and '-' directly before
// the first digit of a negative number; `width` asterisks when sign and digits
// do not fit (or the value is not finite).
void appendFixedNumber(std::string& out, double value, int width);

// Appends `text` byte for byte, with "&", "<" and ">" written as "&amp;",
// "&lt;" and "&gt;". Trailing blanks are kept.
void appendEscaped(std::string& out, std::string_view text);

// The number at the start of an answer: blanks and tabs skipped, an optional
// '-' or '+', then digits with at most one decimal point among them, up to the
// first other character. No digit gives 0; no exponent, no hexadecimal form.
double readNumber(std::string_view text);

// One player as the lists show it, read from the current record. The texts
// are the stored field bytes (padded to the field width).
struct PlayerCells {
  double code = 0;           // COD_FIDE
  std::string_view name;     // JUG
  std::string_view title;    // TIT
  std::string_view country;  // PAIS
  double rating = 0;         // ELO
  double games = 0;          // NPAR
  std::string_view birth;    // FEC_NAC
  std::string_view mark;     // SEX_INAC_N
};

// The table's opening and its header row; `numbered` adds the "#" cell that
// leads the first-n list.
void writeTableHead(PieceSink& sink, bool numbered);

// One row of the all-players list: start, eight cells, end. `scratch` is
// reused from row to row, so a run allocates nothing per row once it has
// grown to the longest piece.
void writePlayerRow(PieceSink& sink, std::string& scratch, const PlayerCells& player);
// One row of the first-n list: the same with the row-number cell first.
void writeNumberedPlayerRow(PieceSink& sink, std::string& scratch, const PlayerCells& player,
                            long rowNumber);

// The piece that closes the table.
inline constexpr std::string_view kTableEnd = "</TABLE>";

}  // namespace quorvat::html
