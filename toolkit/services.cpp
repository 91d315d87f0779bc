// The toolkit's program-wide services: its version text, the active window,
// the shell's open action and the settings file.
#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <optional>

#include "platform/file_names.h"
#include "platform/mapped_file.h"
#include "platform/profile.h"
#include "platform/shell.h"
#include "platform/windows_folder.h"
#include "toolkit/registry.h"

namespace quorvat::toolkit {
namespace {
std::optional<std::string> g_iniFile;  // the settings file chosen by BEGININI
}  // namespace

std::string TOOLKITVERSION() { return "Quorvat Window Toolkit 1.0 Build 24 - 2026.12.15"; }

long long GETACTIVEWINDOW() {
  QWidget* active = qApp ? QApplication::activeWindow() : nullptr;
  if (!active) {
    // Without a window manager nothing is active: the innermost shown window.
    auto& all = detail::windows();
    for (auto it = all.rbegin(); it != all.rend() && !active; ++it)
      if ((*it)->activated && (*it)->window && (*it)->window->isVisible()) active = (*it)->window;
  }
  return active ? static_cast<long long>(reinterpret_cast<std::uintptr_t>(active)) : 0;
}

void EXECUTE(long long /*owner*/, std::string_view /*verb*/, std::string_view file,
             std::string_view parameters, std::string_view folder, int /*showCommand*/) {
  // A page written from a table that another program has cut meanwhile is
  // not handed on.
  platform::checkMappedFiles();
  // The shell's outcome does not reach the program.
  platform::shellOpen(file, parameters, folder);
}

std::string GETWINDOWSFOLDER() { return platform::windowsFolder(); }

void BEGININI(std::string_view path) {
  g_iniFile.reset();
  if (!platform::fileExists(path)) {
    // A missing settings file is created empty, as the Windows toolkit did.
    if (std::FILE* f = std::fopen(platform::hostPath(path).c_str(), "ab")) std::fclose(f);
  }
  if (const int dos = platform::probeProfile(path); dos != 0) {
    char number[8];
    std::snprintf(number, sizeof number, "%2d", dos);
    MSGINFO(std::string("Error opening a file INI. DOS ERROR: ") + number, "Information");
    return;
  }
  g_iniFile = std::string(path);
}

std::string GETINI(std::string_view section, std::string_view key, std::string_view defaultValue) {
  if (!g_iniFile) return std::string(defaultValue);
  std::string value = platform::profileString(*g_iniFile, section, key, defaultValue, 1024);
  return value.empty() ? std::string(defaultValue) : value;
}

void ENDINI() { g_iniFile.reset(); }

}  // namespace quorvat::toolkit
