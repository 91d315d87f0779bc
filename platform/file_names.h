// Windows file names as the program forms them, mapped to files on this
// system: "\" separates folders, a leading drive ("C:") means the root, and a
// name whose case differs from the file's is still found, as on Windows.
#pragma once

#include <string>
#include <string_view>

namespace quorvat::platform {

// The host path for a Windows path. Each folder and the last name are matched
// exactly when they exist, else without regard to case; a part that exists in
// neither form is kept as written (so a new file gets the name as given).
std::string hostPath(std::string_view windowsPath);

// True when a file (not a folder) of that name exists; a name of 255
// characters or more gives false.
bool fileExists(std::string_view windowsPath);

// The DOS error number for an errno value: 2 file not found, 3 path not found,
// 5 access denied, 32 held by another process, 39 disk full ...
int dosError(int errnoValue);
// The DOS error number for a failed open of `hostPath`: as dosError, except
// that a missing name whose folder does not exist either is 3 (path not
// found) and not 2 (file not found).
int dosError(int errnoValue, const std::string& hostPath);

}  // namespace quorvat::platform
