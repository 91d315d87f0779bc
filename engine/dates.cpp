/*
 * Keeps the century switch and the date format as process-wide settings and uses them to write
 * stored "YYYYMMDD" dates as text.
 */
#include "engine/dates.h"

#include <cstdio>
#include <ctime>

namespace quorvat::engine {
namespace {
bool g_century = false;
std::string g_format = "mm/dd/yy";
}  // namespace

void SETCENTURY(bool on) { g_century = on; }
bool SETCENTURY() { return g_century; }
void SETDATEFORMAT(std::string_view format) { g_format = std::string(format); }
std::string SETDATEFORMAT() { return g_format; }

std::string DTOC(std::string_view d) {
  // Text shorter than 8 bytes, or all blanks, is written as blanks in the format's shape.
  const bool blank = d.size() < 8 || d.find_first_not_of(' ') == std::string_view::npos;
  std::string out;
  for (size_t i = 0; i < g_format.size();) {
    // OR-ing with 0x20 lowercases letters, so "DD" and "dd" are read alike.
    const char c = static_cast<char>(g_format[i] | 0x20);
    size_t run = 1;
    while (i + run < g_format.size() && static_cast<char>(g_format[i + run] | 0x20) == c) ++run;
    std::string_view part;
    // A run's length is ignored: any run of d or m gives two characters, and the year's width
    // follows the century switch, so "yyyy" with the switch off gives two digits.
    if (c == 'd') part = blank ? "  " : d.substr(6, 2);
    else if (c == 'm') part = blank ? "  " : d.substr(4, 2);
    else if (c == 'y') {
      const bool four = g_century;
      part = blank ? (four ? "    " : "  ") : (four ? d.substr(0, 4) : d.substr(2, 2));
    } else {
      // Characters other than d, m and y are copied as they stand.
      out.append(g_format, i, run);
      i += run;
      continue;
    }
    out.append(part);
    i += run;
  }
  return out;
}

std::string todayText() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return DTOC(buf);
}

}  // namespace quorvat::engine
