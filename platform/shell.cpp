/*
 * Turns a ShellExecute-style request into an xdg-open argument vector and starts it detached.
 * shellOpenCommand picks the target: a rundll32 URL-handler call yields its address, a scheme
 * address passes through, and a file name is joined to the folder when relative and then mapped by
 * hostPath. shellOpen runs the vector through an intermediate fork that spawns the opener and
 * reports back through a pipe.
 */
#include "platform/shell.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_names.h"

extern char** environ;

namespace quorvat::platform {
namespace {

// Only ASCII A–Z are folded; every other byte must match exactly.
bool startsWithIgnoringCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    unsigned char a = static_cast<unsigned char>(s[i]), b = static_cast<unsigned char>(prefix[i]);
    if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && startsWithIgnoringCase(a, b);
}

// "http://...", "mailto:..." and the like: a scheme of two letters or more
// (one letter followed by ':' is a drive).
bool isAddress(std::string_view s) {
  // colon < 2 rejects a drive path such as "C:\x", whose colon is at 1, so it stays a file;
  // "mailto:a" has its colon at 6 and passes.
  const auto colon = s.find(':');
  if (colon == std::string_view::npos || colon < 2) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = s[i];
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                    (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> shellOpenCommand(std::string_view file, std::string_view parameters,
                                          std::string_view folder) {
  constexpr std::string_view kHandler = "url.dll,FileProtocolHandler ";
  if (sameIgnoringCase(file, "rundll32.exe") || sameIgnoringCase(file, "rundll32")) {
    // Any other rundll32 call yields an empty vector, and shellOpen then returns false without
    // starting anything.
    if (!startsWithIgnoringCase(parameters, kHandler)) return {};
    std::string_view address = parameters.substr(kHandler.size());
    while (!address.empty() && address.front() == ' ') address.remove_prefix(1);
    if (address.empty()) return {};
    return {"xdg-open", std::string(address)};
  }
  if (file.empty()) return {};
  if (isAddress(file)) return {"xdg-open", std::string(file)};
  std::string path(file);
  // A leading slash or backslash, or a drive "X:", counts as absolute; "x.txt" with folder
  // "C:\docs" becomes "C:\docs\x.txt" before hostPath.
  const bool absolute = path.front() == '\\' || path.front() == '/' ||
                        (path.size() >= 2 && path[1] == ':');
  if (!absolute && !folder.empty()) path = std::string(folder) + "\\" + path;
  return {"xdg-open", hostPath(path)};
}

bool shellOpen(std::string_view file, std::string_view parameters, std::string_view folder) {
  const std::vector<std::string> command = shellOpenCommand(file, parameters, folder);
  if (command.empty()) return false;
  std::vector<char*> argv;
  for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // An intermediate child starts the opener and leaves at once; the opener is
  // then adopted by init, so nothing here has to reap it later.
  int pipeFds[2];
  // O_CLOEXEC closes the write end in the spawned opener, so the parent's read ends when the
  // intermediate child exits, not when the opener does.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return false;
  }
  if (child == 0) {
    ::close(pipeFds[0]);
    pid_t opener = 0;
    const int rc = ::posix_spawnp(&opener, argv[0], nullptr, nullptr, argv.data(), environ);
    const char ok = rc == 0 ? 1 : 0;
    (void)!::write(pipeFds[1], &ok, 1);
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  char ok = 0;
  ssize_t n;
  do n = ::read(pipeFds[0], &ok, 1);
  while (n < 0 && errno == EINTR);
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A child that exits without writing makes read return 0, so the result is false.
  return n == 1 && ok == 1;
}

}  // namespace quorvat::platform
