// The translation service: at most one catalogue in force, read from
// i18n\<code>.hit below the working folder, and the lookup of a program text
// in it. Texts are CP1252 bytes, looked up exactly ("&" marks, case and
// blanks included).
#pragma once

#include <string>
#include <string_view>

namespace quorvat {

// The base language code: SETLANGUAGE with it drops the catalogue in force.
inline constexpr std::string_view kBaseLanguage = "en_US";

// Sets the interface language. "en_US" (exactly) discards the catalogue in
// force and returns true without reading a file. Any other code loads the
// catalogue i18n\<code>.hit; true when it is now in force. A catalogue that
// is missing or cannot be read gives false and leaves the one in force as it
// was.
bool SETLANGUAGE(std::string_view code);

// The translation of a text in the catalogue in force, or the text itself when
// no catalogue is in force, the catalogue lacks the text or its entry has no
// translation. An empty translation is returned as the empty text.
std::string I18N(std::string_view text);

// Loads the catalogue named by the environment's language (LANG, or LC_ALL
// when LANG is not set), without the base-code rule of SETLANGUAGE. Called by
// the program's main before anything else; a failed load changes nothing.
void loadEnvironmentLanguage();

}  // namespace quorvat
