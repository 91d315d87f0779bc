// The shell's open action (ShellExecute) on this system: the file or address
// is handed to `xdg-open`, started without a shell and not waited for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvat::platform {

// The argument vector that opens `file` with `parameters` (ShellExecute's
// arguments; folder is the working folder for a relative file, "" for the
// current one). "rundll32.exe" with "url.dll,FileProtocolHandler ADDRESS"
// gives {"xdg-open", ADDRESS}; a file name gives {"xdg-open", its host path};
// an address ("scheme:...") is passed as it is. Empty when there is nothing
// this system can open.
std::vector<std::string> shellOpenCommand(std::string_view file, std::string_view parameters,
                                          std::string_view folder);

// Starts the command of shellOpenCommand through PATH, detached: the process
// is reaped at once (no zombie) and its outcome is not waited for. Returns
// whether it could be started.
bool shellOpen(std::string_view file, std::string_view parameters, std::string_view folder);

}  // namespace quorvat::platform
