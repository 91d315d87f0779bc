#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/file_names.h"

namespace fs = std::filesystem;
using quorvat::platform::dosError;
using quorvat::platform::fileExists;
using quorvat::platform::hostPath;

class FileNames : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() / ("quorvat-names-" + std::to_string(::getpid()));
    fs::create_directories(m_dir / "Data");
    std::ofstream(m_dir / "Data" / "FIDEJL06.DBF") << "x";
  }
  void TearDown() override { fs::remove_all(m_dir); }
  fs::path m_dir;
};

TEST_F(FileNames, MapsBackslashesAndFindsNamesOfAnotherCase) {
  const std::string root = m_dir.string();
  EXPECT_EQ(hostPath(root + "\\data\\fidejl06.dbf"), root + "/Data/FIDEJL06.DBF");
  // Doubled separators (a folder written with a trailing backslash) still resolve.
  EXPECT_EQ(hostPath(root + "\\Data\\\\fidejl06.dbf"), root + "/Data/FIDEJL06.DBF");
  // A name that exists in no case is kept as written, for files about to be created.
  EXPECT_EQ(hostPath(root + "\\data\\fidejl06.cdx"), root + "/Data/fidejl06.cdx");
  EXPECT_EQ(hostPath(".\\fidejl06.dbf"), "./fidejl06.dbf");
  EXPECT_EQ(hostPath("C:\\"), "/");
}

TEST_F(FileNames, FileExistsWantsARegularFileAndAShortName) {
  const std::string root = m_dir.string();
  EXPECT_TRUE(fileExists(root + "\\data\\fidejl06.dbf"));
  EXPECT_FALSE(fileExists(root + "\\data"));  // a folder
  EXPECT_FALSE(fileExists(root + "\\data\\missing.dbf"));
  EXPECT_FALSE(fileExists(""));
  std::string longName = root + "/" + std::string(300, 'a');
  EXPECT_FALSE(fileExists(longName));
}

TEST(DosError, MapsTheNumbersTheProgramShows) {
  EXPECT_EQ(dosError(ENOENT), 2);
  EXPECT_EQ(dosError(EACCES), 5);
  EXPECT_EQ(dosError(EROFS), 5);
  EXPECT_EQ(dosError(EWOULDBLOCK), 32);
  EXPECT_EQ(dosError(ENOSPC), 39);
}

// A failed open of a missing name: file not found when its folder exists,
// path not found when the folder does not.
TEST_F(FileNames, AMissingFolderIsAPathNotFound) {
  const std::string root = m_dir.string();
  struct Case {
    std::string path;
    int expected;
  };
  const Case cases[] = {
      {root + "/Data/missing.dbf", 2},
      {root + "/missing.dbf", 2},
      {"missing-" + std::to_string(::getpid()) + ".dbf", 2},  // the working folder
      {root + "/Nowhere/fidejl06.dbf", 3},
      {root + "/Nowhere/deeper/fidejl06.dbf", 3},
      {root + "/Data/FIDEJL06.DBF/fidejl06.dbf", 3},  // a file where a folder belongs
  };
  for (const auto& c : cases) EXPECT_EQ(dosError(ENOENT, c.path), c.expected) << c.path;
  // Other errors keep their numbers.
  EXPECT_EQ(dosError(EACCES, root + "/Nowhere/fidejl06.dbf"), 5);
}
