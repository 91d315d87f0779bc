// An index that another program cuts short after the work area opened it
// and before a tag is added to it: the new file would copy the old tags'
// pages from what is no longer there, so the tag is not added, the call
// ends with the index's corruption error, and the file on disk stays what
// the other program left (not one with the old tags zeroed).
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/runtime_error.h"
#include "support/error_text.h"
#include "support/players_table.h"

namespace quorvat::testing {
namespace {

using namespace engine;

class IndexCutBeforeANewTag : public PlayersTableTest<::testing::Test> {
 protected:
  static constexpr std::uint32_t kPlayers = 3000;

  std::string indexError() const { return "Error DBFCDX/1012  Corruption detected: " + base() + ".cdx"; }

  // A fresh table with the three players tags, opened again, in name order.
  void openWithTags() {
    DBCLOSEALL();
    ::unlink(cdx().c_str());
    open(kPlayers, 0);
    createPlayersTags();
    reopen();
    ORDSETFOCUS("JUG");
    DBGOTOP();
  }
  void cut(off_t size) const { ASSERT_EQ(::truncate(cdx().c_str(), size), 0); }

  // Adds a tag by country, calling `duringKeys` at the key function's first call.
  static std::string addTag(const std::function<void()>& duringKeys = {}) {
    const FieldRef pais("listaelo", "PAIS");
    bool called = false;
    return errorText([&] {
      ORDCREATE("", "Pais", "listaelo->Pais", [&, pais] {
        if (!called && duringKeys) duringKeys();
        called = true;
        return Value(pais.text());
      });
    });
  }
};

// A read that met the cut went first: the lost part of the file reads as
// zeros from then on, and the copy of the old tags must not be kept.
TEST_F(IndexCutBeforeANewTag, AfterAReadMetTheCutTheNewTagIsRefused) {
  openWithTags();
  ORDSETFOCUS("NPAR");
  DBGOTOP();
  const std::vector<std::string> entries = m_dir.entries();
  const std::string before = readFile(cdx());
  ASSERT_GT(before.size(), 4096u);
  // The cut goes from the start of the memory page that holds the last
  // tag's root (the file's last 512 bytes), so that a seek, which reads the
  // root first, meets the lost part at its start.
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t left = (before.size() - 512) / page * page;
  ASSERT_GT(left, 0u);
  cut(static_cast<off_t>(left));
  ASSERT_EQ(errorText([] { DBSEEK("M", true); }), indexError());

  EXPECT_EQ(addTag(), indexError());
  EXPECT_TRUE(readFile(cdx()) == before.substr(0, left)) << "the index file was replaced";
  EXPECT_EQ(m_dir.entries(), entries) << "a temporary file was left";
}

// No read met the cut before the new tag's file copies the old pages.
TEST_F(IndexCutBeforeANewTag, CutUnreadTheNewTagIsRefusedWithTheIndexError) {
  struct When {
    const char* what;
    bool inKey;  // cut by the new tag's key function, at its first call
  };
  for (const When& when : {When{"before the call", false}, When{"while the keys are read", true}}) {
    SCOPED_TRACE(when.what);
    openWithTags();
    const std::vector<std::string> entries = m_dir.entries();
    const std::string left = readFile(cdx()).substr(0, 2048);
    // What is left ends inside the first tag's header, before every tag's pages.
    if (!when.inKey) cut(2048);
    const std::string error = when.inKey ? addTag([this] { cut(2048); }) : addTag();
    EXPECT_EQ(error, indexError());
    EXPECT_TRUE(readFile(cdx()) == left) << "the index file was replaced";
    EXPECT_EQ(m_dir.entries(), entries) << "a temporary file was left";
  }
}

}  // namespace
}  // namespace quorvat::testing
