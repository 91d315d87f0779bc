// The module's general text and table helpers. Texts are CP1252 bytes; only
// the ASCII letters change case.
#pragma once

#include <string>
#include <string_view>

namespace quorvat {

// True when the table open under `alias` has a field named `name`, compared
// without regard to case; a name with trailing spaces, the empty text and a
// text of spaces match no field. The selected work area is selected again
// afterwards and no record pointer moves. An alias with no table open raises
// the engine's missing-alias error (BASE/1002).
bool FIELDINFILE(std::string_view name, std::string_view alias);

// Capital initials: the first character and every character after a space,
// tab, LF, CR, comma or full stop is upper-cased, every other one lower-cased;
// one space is inserted after a comma or full stop that a non-blank character
// follows.
std::string MAYMINS(std::string_view text);

// Code-page conversion hook that converts nothing: the argument, unchanged.
template <typename T>
T NOOEMANSI(T value) {
  return value;
}

// The characters of the text in reverse order.
std::string INVCADENA(std::string_view text);

}  // namespace quorvat
