// The limits of the guarded maps: a map the bus error handler cannot know
// is never made (a table then fails to open with a clear error), and maps
// belong to the program's thread.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/workspace.h"
#include "generator/demo_players.h"
#include "platform/mapped_file.h"
#include "support/error_text.h"
#include "support/temp_folder.h"

namespace quorvat::testing {
namespace {

using platform::MappedFile;

class GuardedMaps : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(m_dir.file("page.bin"), std::ios::binary) << std::string(4096, 'x');
    m_fd = ::open(m_dir.file("page.bin").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(m_fd, 0);
  }
  void TearDown() override {
    engine::DBCLOSEALL();
    ::close(m_fd);
  }
  bool mapPage(MappedFile& m) const { return m.map(m_fd, 4096, true, false, {"DBFCDX", 1010, "Read error", "page"}); }

  TempFolder m_dir;
  int m_fd = -1;
};

TEST_F(GuardedMaps, AMapTheHandlerCannotKnowIsRefused) {
  std::vector<std::unique_ptr<MappedFile>> maps;
  int error = 0;
  for (;;) {
    auto m = std::make_unique<MappedFile>();
    errno = 0;
    if (!mapPage(*m)) {
      error = errno;
      EXPECT_EQ(m->data(), nullptr);
      break;
    }
    maps.push_back(std::move(m));
    ASSERT_LT(maps.size(), 100000u) << "every map was taken";
  }
  EXPECT_EQ(error, EMFILE);
  ASSERT_FALSE(maps.empty());
  // Refused for want of a slot, with descriptors to spare.
  const int spare = ::open(m_dir.file("page.bin").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(spare, 0) << maps.size() << " maps took every descriptor";
  ::close(spare);

  // A table opened now fails to open with the system's "too many open files".
  writeDemoPlayers(m_dir.file("fidejl06.dbf"), 10, 1, 0);
  const std::string base = m_dir.path().string() + "\\fidejl06";
  EXPECT_EQ(errorText([&] { engine::DBUSEAREA(true, "DBFCDX", base, "listaelo"); }),
            "Error DBFCDX/1001  Open error: " + base + ".dbf (DOS Error 4)");

  // A slot that is given back is there for the next map.
  maps.pop_back();
  MappedFile again;
  ASSERT_TRUE(mapPage(again));
  EXPECT_EQ(again.data()[4095], 'x');
}

using GuardedMapsDeathTest = GuardedMaps;

TEST_F(GuardedMapsDeathTest, MapsMadeFreedOrCheckedOffTheProgramsThreadEndTheProcess) {
  const char* const message = "on a thread other than the program's";
  EXPECT_DEATH(
      {
        MappedFile first;
        mapPage(first);
        std::thread([&] {
          MappedFile m;
          mapPage(m);
        }).join();
      },
      message);
  EXPECT_DEATH(
      {
        auto m = std::make_unique<MappedFile>();
        mapPage(*m);
        std::thread([&] { m.reset(); }).join();
      },
      message);
  EXPECT_DEATH(
      {
        MappedFile first;
        mapPage(first);
        std::thread([] { platform::checkMappedFiles(); }).join();
      },
      message);
}

}  // namespace
}  // namespace quorvat::testing
