// Date display settings of the runtime: the century switch and the date
// format, and the turning of a stored date into text with them.
#pragma once

#include <string>
#include <string_view>

namespace quorvat::engine {

void SETCENTURY(bool on);
bool SETCENTURY();
// A format of "dd", "mm" and "yy"/"yyyy" with separators, e.g. "dd-mm-yyyy".
void SETDATEFORMAT(std::string_view format);
std::string SETDATEFORMAT();

// A date stored as "YYYYMMDD" in the format in force; blanks give the empty
// date written with blanks in place of the digits ("  -  -    ").
std::string DTOC(std::string_view yyyymmdd);
// Today's date in the format in force.
std::string todayText();

}  // namespace quorvat::engine
