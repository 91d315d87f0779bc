/*
 * Tests profileString, which reads one key's value from a section of an INI-style file or returns
 * the given default. Also tests probeProfile, which reports as a number whether the file can be
 * opened. Each test writes its file as qz.ini in a folder named after the process id, and
 * tear-down removes that folder.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/profile.h"

namespace fs = std::filesystem;
using quorvat::platform::probeProfile;
using quorvat::platform::profileString;

namespace {

class Profile : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() / ("quorvat-profile-" + std::to_string(::getpid()));
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }
  // Writes the bytes unchanged, in binary, so \r\n and cp1252 bytes reach the reader exactly as
  // given.
  std::string write(const std::string& bytes) {
    const fs::path p = m_dir / "qz.ini";
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  fs::path m_dir;
};

struct Case {
  const char* what;
  std::string file;
  const char* section;
  const char* key;
  const char* expected;  // default "."
};

// Section and key names match without regard to case, and blanks round them are dropped. Only the
// first matching section and key count. Lines starting with ; and lines without = are skipped, and
// one pair of quotes is taken off the value.
TEST_F(Profile, FollowsThePrivateProfileRules) {
  const Case cases[] = {
      {"plain entry", "[Quorvat]\r\nfidejl06=C:\\datos\r\n", "Quorvat", "fidejl06", "C:\\datos"},
      {"names without regard to case", "[QUORVAT]\nFIDEJL06=/x\n", "quorvat", "FideJL06", "/x"},
      {"blanks around names and value", "  [ Quorvat ]  \n  fidejl06 \t=  \t/x y  \r\n", "Quorvat", "fidejl06",
       "/x y"},
      {"quotes removed", "[Quorvat]\nfidejl06=\" /x \"\n", "Quorvat", "fidejl06", " /x "},
      {"empty value is empty", "[Quorvat]\nfidejl06=\n", "Quorvat", "fidejl06", ""},
      {"missing key", "[Quorvat]\nother=1\n", "Quorvat", "fidejl06", "."},
      {"key of another section", "[Other]\nfidejl06=/no\n[Quorvat]\n", "Quorvat", "fidejl06", "."},
      {"first section counts", "[Quorvat]\nx=1\n[Other]\nfidejl06=/no\n[Quorvat]\nfidejl06=/late\n", "Quorvat",
       "fidejl06", "."},
      {"first key counts", "[Quorvat]\nfidejl06=/a\nfidejl06=/b\n", "Quorvat", "fidejl06", "/a"},
      {"comment line", "[Quorvat]\n;fidejl06=/no\n", "Quorvat", "fidejl06", "."},
      {"line without equals", "[Quorvat]\nfidejl06\nfidejl06=/yes\n", "Quorvat", "fidejl06", "/yes"},
      {"equals inside the value", "[Quorvat]\nfidejl06=a=b\n", "Quorvat", "fidejl06", "a=b"},
      {"no final line end", "[Quorvat]\nfidejl06=/end", "Quorvat", "fidejl06", "/end"},
      {"cp1252 bytes", "[Quorvat]\nfidejl06=C:\\A\xF1o\n", "Quorvat", "fidejl06", "C:\\A\xF1o"},
  };
  for (const Case& c : cases) {
    const std::string path = write(c.file);
    EXPECT_EQ(profileString(path, c.section, c.key, "."), c.expected) << c.what;
  }
}

// The default size leaves 1023 bytes and a size of 10 leaves 9: one less than the buffer each
// time.
TEST_F(Profile, ReturnsAtMostOneByteLessThanTheBuffer) {
  const std::string path = write("[Quorvat]\nfidejl06=" + std::string(2000, 'a') + "\n");
  EXPECT_EQ(profileString(path, "Quorvat", "fidejl06", ".").size(), 1023u);
  EXPECT_EQ(profileString(path, "Quorvat", "fidejl06", ".", 10), std::string(9, 'a'));
}

TEST_F(Profile, MissingFileGivesTheDefaultAndDosError2) {
  const std::string path = (m_dir / "none.ini").string();
  EXPECT_EQ(profileString(path, "Quorvat", "fidejl06", "."), ".");
  EXPECT_EQ(probeProfile(path), 2);
}

// An exclusive flock held on another descriptor makes the probe give 32; once that descriptor is
// closed, the probe gives 0 again.
TEST_F(Profile, ProbeReportsAFileHeldByAnotherAsDosError32) {
  const std::string path = write("[Quorvat]\n");
  EXPECT_EQ(probeProfile(path), 0);
  const int holder = ::open(path.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  EXPECT_EQ(probeProfile(path), 32);
  ::close(holder);
  EXPECT_EQ(probeProfile(path), 0);
}

// The file is written as qz.ini but asked for through a backslash as QZ.INI, so it must be found
// whatever the case of its name.
TEST_F(Profile, WindowsPathsAndCaseOfTheFileName) {
  write("[Quorvat]\nfidejl06=/data\n");
  const std::string windowsStyle = m_dir.string() + "\\QZ.INI";
  EXPECT_EQ(profileString(windowsStyle, "Quorvat", "fidejl06", "."), "/data");
}

}  // namespace
