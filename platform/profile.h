// Reading a Windows private-profile (INI) file the way GetPrivateProfileString
// does. Paths are Windows paths as the program forms them (see file_names.h).
//
// The rules: a section starts at a line "[name]"; an entry is a line
// "key=value". Section and key names match without regard to case and with
// blanks around them ignored; the first matching section and, within it, the
// first matching key count. The value is trimmed of blanks and tabs at both
// ends, and one pair of matching quotes ('...' or "...") around it is removed.
// Lines starting with ';' are comments, and lines without '=' are ignored.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvat::platform {

// Opens the file for reading, shared, and closes it at once. Returns 0 when it
// could be opened, else the DOS error number (2 missing, 5 access denied, 32
// held by another process).
int probeProfile(std::string_view path);

// The value of `key` in `section`, or `defaultValue` when the file, the
// section or the key is missing. As with a buffer of `bufferSize` bytes, at
// most bufferSize - 1 bytes come back.
std::string profileString(std::string_view path, std::string_view section, std::string_view key,
                          std::string_view defaultValue, std::size_t bufferSize = 1024);

}  // namespace quorvat::platform
