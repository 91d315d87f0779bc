// Field values: the raw bytes of one field in a record, turned into the
// program's values by the field's type letter. Texts stay CP1252 bytes.
#pragma once

#include <string>
#include <string_view>

#include "engine/dbf_header.h"
#include "engine/workspace.h"

namespace quorvat::engine {

// The value of a field, from exactly field.length raw bytes:
//   C            text, full width, trailing blanks kept
//   N, F         number (blanks, or a value written as asterisks: 0)
//   D            "YYYYMMDD" as stored ("        " when empty)
//   L            true for T/t/Y/y, false otherwise (blank or ? included)
//   I            signed 32-bit little-endian integer
//   B            IEEE double, little-endian
//   Y            currency: signed 64-bit little-endian / 10000
//   T            "YYYYMMDDhhmmss" from the Julian day and milliseconds; "" when zero
//   M, G, W      memo text: "" (memo files are not read)
//   others       the raw bytes as text
Value decodeField(const DbfField& field, std::string_view raw);

// The number in a field of type N, F, I, B or Y; 0 for any other type.
double fieldNumber(const DbfField& field, std::string_view raw);

// Parses an N/F field's text: blanks around the number allowed; all blanks,
// asterisks or anything unreadable give 0.
double parseNumericText(std::string_view text);

// Formats a number for an N/F field of the given width and decimals,
// right-aligned; a number too wide for the field gives asterisks.
std::string formatNumericField(double value, int length, int decimals);

}  // namespace quorvat::engine
