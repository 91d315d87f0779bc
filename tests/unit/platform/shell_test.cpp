/*
 * Checks that shellOpenCommand turns a request into an xdg-open argument list, or into nothing
 * when it cannot, and that shellOpen starts that opener. The ShellOpen fixture puts a fake
 * xdg-open first on PATH; the fake writes its arguments one per line to a temporary file and then
 * renames it to argv, so recorded() can poll until the whole list is there. SetUp must run before
 * shellOpen so that the lookup finds the fake, and TearDown restores PATH.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/shell.h"

namespace fs = std::filesystem;
using quorvat::platform::shellOpen;
using quorvat::platform::shellOpenCommand;

namespace {

using Args = std::vector<std::string>;

TEST(ShellOpenCommand, MapsShellRequestsToXdgOpen) {
  EXPECT_EQ(shellOpenCommand("rundll32.exe", "url.dll,FileProtocolHandler http://quorvat.example/", ""),
            (Args{"xdg-open", "http://quorvat.example/"}));
  // The handler request matches whatever its case, the blanks after the handler name are dropped,
  // and the rest stays one argument with its inner blank.
  EXPECT_EQ(shellOpenCommand("RUNDLL32.EXE", "URL.DLL,FileProtocolHandler  https://a.b/c?d=1 e", ""),
            (Args{"xdg-open", "https://a.b/c?d=1 e"}));
  EXPECT_EQ(shellOpenCommand("http://quorvat.example/", "", ""), (Args{"xdg-open", "http://quorvat.example/"}));
  EXPECT_EQ(shellOpenCommand("EloFIDE.htm", "", ""), (Args{"xdg-open", "EloFIDE.htm"}));
  EXPECT_EQ(shellOpenCommand("sub\\EloFIDE.htm", "", ""), (Args{"xdg-open", "sub/EloFIDE.htm"}));
  // The folder's backslashes turn into slashes too before it is joined in front of the name.
  EXPECT_EQ(shellOpenCommand("EloFIDE.htm", "", "\\tmp"), (Args{"xdg-open", "/tmp/EloFIDE.htm"}));
  // Nothing this system could open.
  EXPECT_TRUE(shellOpenCommand("rundll32.exe", "shell32.dll,Control_RunDLL", "").empty());
  EXPECT_TRUE(shellOpenCommand("rundll32.exe", "url.dll,FileProtocolHandler ", "").empty());
  EXPECT_TRUE(shellOpenCommand("", "", "").empty());
}

class ShellOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps concurrent test processes out of each other's folders.
    m_dir = fs::temp_directory_path() / ("quorvat-shell-" + std::to_string(::getpid()));
    fs::create_directories(m_dir);
    const fs::path script = m_dir / "xdg-open";
    // Records its arguments one per line, and the parent it ran under.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << (m_dir / "argv.tmp").string()
                          << "\"\nmv \"" << (m_dir / "argv.tmp").string() << "\" \"" << (m_dir / "argv").string()
                          << "\"\n";
    fs::permissions(script, fs::perms::owner_all);
    if (const char* p = std::getenv("PATH")) m_oldPath = p;
    ::setenv("PATH", (m_dir.string() + ":" + m_oldPath).c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", m_oldPath.c_str(), 1);
    fs::remove_all(m_dir);
  }
  std::string recorded() {
    const fs::path argv = m_dir / "argv";
    // Waits at most 500 × 10 ms = 5 s, since the opener may still be running when shellOpen
    // returns; when argv never appears the result is empty and the comparison fails.
    for (int i = 0; i < 500 && !fs::exists(argv); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(argv);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path m_dir;
  std::string m_oldPath;
};

TEST_F(ShellOpen, StartsXdgOpenWithTheAddressAsOneArgumentAndLeavesNoZombie) {
  ASSERT_TRUE(shellOpen("rundll32.exe", "url.dll,FileProtocolHandler http://x.example/a b;$(false)", ""));
  // One argument, untouched by any shell.
  EXPECT_EQ(recorded(), "http://x.example/a b;$(false)\n");
  // The process in between is reaped already and the opener is not ours.
  int status = 0;
  // waitpid(-1, WNOHANG) gives -1 with ECHILD only when this process has no child at all: a
  // running child would give 0 and a zombie its pid.
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(ShellOpen, ReportsAnOpenerThatCannotBeStarted) {
  ::setenv("PATH", m_dir.string().c_str(), 1);
  fs::remove(m_dir / "xdg-open");
  EXPECT_FALSE(shellOpen("EloFIDE.htm", "", ""));
  EXPECT_FALSE(shellOpen("rundll32.exe", "nothing", ""));
}

}  // namespace
