/*
 * Picks the settings folder from WINDIR, then XDG_CONFIG_HOME, then the home folder plus
 * ".config". The home comes from HOME, then the password entry, then "/".
 */
#include "platform/windows_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace quorvat::platform {
namespace {

std::string fromEnv(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string homeFolder() {
  std::string home = fromEnv("HOME");
  if (!home.empty()) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

}  // namespace

std::string windowsFolder() {
  std::string folder = fromEnv("WINDIR");
  if (folder.empty()) folder = fromEnv("XDG_CONFIG_HOME");
  if (folder.empty()) {
    folder = homeFolder();
    if (folder.empty() || folder.back() != '/') folder += '/';
    folder += ".config";
  }
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  return folder;
}

}  // namespace quorvat::platform
