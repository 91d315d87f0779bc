// The HTML writer helpers: plain-text HTML pages written through a page
// handle that the caller keeps from the opening call to HTML_END.
//
// Texts are CP1252 bytes, written unchanged (no escaping, no character-set
// conversion); the line ends these procedures add are CR LF. Each call hands
// its bytes to the operating system in one write before it returns: nothing
// is buffered, so a page that is never ended still holds everything written.
//
// Names are Windows paths as the program forms them ("EloFIDE.htm",
// "sub\page.htm"); a relative name is taken in the working folder.
//
// A page that cannot be created or opened, or a file of that name without
// write permission bits (read-only for every user, root too), gives the
// handle -1 (kNoPage):
// every write and the close on it do nothing. No procedure reports a failure,
// and every write returns true whether or not its bytes reached the file.
#pragma once

#include <string_view>

namespace quorvat::html {

// An open page: the file descriptor, or -1 when no file is open.
using PageHandle = int;
inline constexpr PageHandle kNoPage = -1;

// Creates the page (an existing file is emptied) and writes its head with the
// inline style sheet, the heading and the subheading. The page is held without
// sharing until HTML_END: another open of the same file fails meanwhile.
PageHandle HTML_INI1(std::string_view name, std::string_view title, std::string_view subheading);
// The same, with a link to the style sheet "wendrapo.css" in place of the
// inline style sheet.
PageHandle HTML_INI(std::string_view name, std::string_view title, std::string_view subheading);
// Opens the page in the working folder at its end, shared, writing nothing;
// a missing page is created through HTML_INI (empty subheading) and receives
// a rule line.
PageHandle HTML_FILE(std::string_view name, std::string_view title);
// Opens the existing page in the working folder at its end, shared, writing
// nothing; -1 when the page is missing or cannot be opened.
PageHandle HTML_NEW(std::string_view name);

// The text without its trailing blanks (code 32 only).
bool HTML_TEXT(PageHandle page, std::string_view text);
// The text without its trailing blanks, then "<BR>" and CR LF.
bool HTML_LINETEXT(PageHandle page, std::string_view text);
// The text without its trailing blanks, then CR LF.
bool HTML_LINETEXTK(PageHandle page, std::string_view text);
// "<HR>" and CR LF.
bool HTML_LINE(PageHandle page);
// "</BODY></HTML>", then closes the page.
bool HTML_END(PageHandle page);

}  // namespace quorvat::html
