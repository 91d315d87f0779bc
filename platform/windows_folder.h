// Where the program's Windows folder lies on this system: the folder that
// holds its settings file.
#pragma once

#include <string>

namespace quorvat::platform {

// $WINDIR when it is set and not empty, else $XDG_CONFIG_HOME, else the
// user's ~/.config. Trailing slashes are removed (the root stays "/"), so the
// program can append "\qz.ini" as it would to a Windows folder.
std::string windowsFolder();

}  // namespace quorvat::platform
