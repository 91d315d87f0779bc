/*
 * Checks that windowsFolder takes WINDIR, else XDG_CONFIG_HOME, else HOME with /.config added,
 * counting an empty value as unset and dropping a trailing slash except from the root folder
 * itself.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/windows_folder.h"

using quorvat::platform::windowsFolder;

namespace {

// Sets or unsets an environment variable for the life of the object.
class EnvVar {
 public:
  // The old value is saved before the change so the destructor can put it back; a null value
  // unsets the variable.
  EnvVar(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~EnvVar() {
    if (m_old) ::setenv(m_name, m_old->c_str(), 1);
    else ::unsetenv(m_name);
  }

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

TEST(WindowsFolder, WindirThenXdgConfigHomeThenDotConfig) {
  struct Case {
    const char *windir, *xdg, *home, *expected;
  };
  const Case cases[] = {
      {"/opt/win", "/xdg", "/home/u", "/opt/win"},
      {"/opt/win/", nullptr, "/home/u", "/opt/win"},  // no trailing slash
      {"", "/xdg", "/home/u", "/xdg"},                // empty counts as unset
      {nullptr, "/xdg/", "/home/u", "/xdg"},
      {nullptr, nullptr, "/home/u", "/home/u/.config"},
      {nullptr, "", "/home/u/", "/home/u/.config"},
      {"/", nullptr, "/home/u", "/"},
  };
  for (const Case& c : cases) {
    // Built anew on each pass and destroyed at its end, so every case starts from the test's
    // original environment.
    EnvVar windir("WINDIR", c.windir), xdg("XDG_CONFIG_HOME", c.xdg), home("HOME", c.home);
    EXPECT_EQ(windowsFolder(), c.expected) << (c.windir ? c.windir : "-") << " " << (c.xdg ? c.xdg : "-");
  }
}

}  // namespace
