// Field storage by type letter (see dbf_header.cpp for the record layout):
//
//   C  width bytes, text padded with blanks
//   N  width bytes, ASCII number right-aligned ("  7", "   -3.50"), blanks = empty
//   F  as N
//   D  8 bytes "YYYYMMDD"
//   L  1 byte: T t Y y true; F f N n false; ? or blank unset
//   I  4 bytes, signed, little-endian
//   B  8 bytes, IEEE 754 double, little-endian
//   Y  8 bytes, signed 64-bit little-endian, value * 10000
//   T  8 bytes: u32 Julian day number, u32 milliseconds since midnight
//   M  memo block number (10 ASCII digits, or u32 in Visual FoxPro tables)
#include "engine/dbf_field.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/bytes.h"

namespace quorvat::engine {
namespace {

// Proleptic Gregorian date of a Julian day number.
std::string julianToText(std::uint32_t jdn, std::uint32_t ms) {
  // Richards' algorithm, integer only.
  const long long f = static_cast<long long>(jdn) + 1401 + (((4LL * jdn + 274277) / 146097) * 3) / 4 - 38;
  const long long e = 4 * f + 3;
  const long long g = (e % 1461) / 4;
  const long long h = 5 * g + 2;
  const long long day = (h % 153) / 5 + 1;
  const long long month = (h / 153 + 2) % 12 + 1;
  const long long year = e / 1461 - 4716 + (12 + 2 - month) / 12;
  const std::uint32_t secs = ms / 1000;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld%02lld%02lld%02u%02u%02u", year, month, day,
                (secs / 3600) % 100, (secs / 60) % 60, secs % 60);
  return buf;
}

}  // namespace

double parseNumericText(std::string_view text) {
  std::size_t a = 0, b = text.size();
  while (a < b && text[a] == ' ') ++a;
  while (b > a && text[b - 1] == ' ') --b;
  if (a == b) return 0;
  char buf[64];
  const std::size_t n = std::min<std::size_t>(b - a, sizeof buf - 1);
  std::memcpy(buf, text.data() + a, n);
  buf[n] = '\0';
  // Only a sign, digits and one point make a number; asterisks (overflow) and
  // anything else read as 0.
  bool digit = false, point = false;
  std::uint64_t whole = 0;  // the digits' value while there is no point
  std::size_t digits = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = buf[i];
    if (c >= '0' && c <= '9') {
      digit = true;
      whole = whole * 10 + static_cast<std::uint64_t>(c - '0');
      ++digits;
    } else if (c == '.' && !point) {
      point = true;
    } else if ((c == '-' || c == '+') && i == 0) {
      continue;
    } else {
      return 0;
    }
  }
  if (!digit) return 0;
  // A whole number of up to 15 digits is exact as a double: no need to parse
  // it again (a table's key pass reads one per record).
  if (!point && digits <= 15) {
    const double v = static_cast<double>(whole);
    return buf[0] == '-' ? -v : v;
  }
  return std::strtod(buf, nullptr);
}

std::string formatNumericField(double value, int length, int decimals) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%*.*f", length, decimals, value);
  std::string s(buf);
  if (static_cast<int>(s.size()) > length) return std::string(static_cast<std::size_t>(length), '*');
  return s;
}

double fieldNumber(const DbfField& field, std::string_view raw) {
  switch (field.type) {
    case 'N':
    case 'F':
      return parseNumericText(raw);
    case 'I':
      return raw.size() >= 4 ? static_cast<double>(static_cast<std::int32_t>(loadLe32(asBytes(raw), 0))) : 0;
    case 'B': {
      if (raw.size() < 8) return 0;
      const std::uint64_t bits = loadLeN(asBytes(raw), 0, 8);
      double d;
      std::memcpy(&d, &bits, sizeof d);
      return d;
    }
    case 'Y':
      return raw.size() >= 8
                 ? static_cast<double>(static_cast<std::int64_t>(loadLeN(asBytes(raw), 0, 8))) / 10000.0
                 : 0;
    default:
      return 0;
  }
}

Value decodeField(const DbfField& field, std::string_view raw) {
  switch (field.type) {
    case 'N':
    case 'F':
    case 'I':
    case 'B':
    case 'Y':
      return fieldNumber(field, raw);
    case 'L':
      return !raw.empty() && std::strchr("TtYy", raw[0]) != nullptr && raw[0] != '\0';
    case 'T': {
      if (raw.size() < 8) return std::string();
      const auto day = static_cast<std::uint32_t>(loadLe32(asBytes(raw), 0));
      const auto ms = static_cast<std::uint32_t>(loadLe32(asBytes(raw), 4));
      if (day == 0 && ms == 0) return std::string();
      return julianToText(day, ms);
    }
    case 'M':
    case 'G':
    case 'W':
      return std::string();
    default:  // C, D and every other type: the bytes as stored
      return std::string(raw);
  }
}

}  // namespace quorvat::engine
