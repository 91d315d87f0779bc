// Files that another program shortens while a work area holds them: a read
// past the new end is the table's read error or the index's corruption
// error, naming the file, and never a bus error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/mapped_file.h"
#include "platform/runtime_error.h"
#include "unit/engine/players_table.h"

namespace quorvat::testing {
namespace {

using namespace engine;

std::string errorText(const std::function<void()>& call) {
  try {
    call();
  } catch (const RuntimeError& e) {
    return e.text();
  }
  return "no error";
}

class ShortenedFiles : public PlayersTable {
 protected:
  static constexpr std::uint32_t kPlayers = 3000;  // some 300 KB of records

  std::string tableError() const { return "Error DBFCDX/1010  Read error: " + base() + ".dbf"; }
  std::string indexError() const { return "Error DBFCDX/1012  Corruption detected: " + base() + ".cdx"; }
  void shorten(const std::string& file, off_t size) const { ASSERT_EQ(::truncate(file.c_str(), size), 0); }
};

TEST_F(ShortenedFiles, ATableCutShortGivesItsReadErrorAtTheReadAndAfter) {
  struct Read {
    const char* what;
    std::function<void()> read;
  };
  const Read reads[] = {
      {"text", [] { FieldRef("listaelo", "JUG").text(); }},
      {"number", [] { FieldRef("listaelo", "ELO").number(); }},
      {"value", [] { FieldRef("listaelo", "ELO").value(); }},
      {"FIELDGET", [] { FIELDGET("JUG"); }},
      // The visibility test reads the deletion flag straight from the
      // record, before the condition reads its field.
      {"locate", [] { DBLOCATE([] { return FieldRef("listaelo", "COM").raw().empty(); }); }},
  };
  for (const Read& r : reads) {
    SCOPED_TRACE(r.what);
    // Each read is the first to meet the missing part, in a table of its own.
    open(kPlayers, 0);
    DBGOTO(kPlayers);
    ASSERT_NE(FieldRef("listaelo", "JUG").text(), std::string(33, ' '));
    shorten(dbf(), 4096);
    EXPECT_EQ(errorText(r.read), tableError());
    // The table stays unreadable: every later call and the check at the end
    // of an event say so too.
    EXPECT_EQ(errorText([] { DBSKIP(-1); }), tableError());
    EXPECT_EQ(errorText([] { platform::checkMappedFiles(); }), tableError());
  }
  // Once the table is closed nothing is left to report.
  DBCLOSEALL();
  EXPECT_EQ(errorText([] { platform::checkMappedFiles(); }), "no error");
}

TEST_F(ShortenedFiles, AnIndexCutShortGivesTheCorruptionError) {
  open(kPlayers, 0);
  createPlayersTags();
  struct Read {
    const char* what;
    std::function<void()> read;
  };
  const Read reads[] = {
      {"seek", [] { DBSEEK("M", true); }},
      {"tag read for the first time", [] { ORDSETFOCUS("NPAR"); DBGOTOP(); }},
  };
  for (const Read& r : reads) {
    SCOPED_TRACE(r.what);
    reopen();
    ORDSETFOCUS("JUG");
    DBGOTOP();
    // What is left of the file ends before the tags' pages.
    shorten(cdx(), 2048);
    EXPECT_EQ(errorText(r.read), indexError());
    EXPECT_EQ(errorText([] { platform::checkMappedFiles(); }), indexError());
    DBCLOSEALL();
    ::unlink(cdx().c_str());
    open(kPlayers, 0);
    createPlayersTags();
  }
}

TEST_F(ShortenedFiles, ATableCutWhileATagIsBuiltLeavesNoIndex) {
  open(kPlayers, 0);
  shorten(dbf(), 4096);
  const FieldRef jug("listaelo", "JUG");
  EXPECT_EQ(errorText([&] {
              ORDCREATE("", "Jug", "upper(listaelo->Jug)", [jug] { return Value(UPPER(jug.text())); });
            }),
            tableError());
  EXPECT_NE(::access(cdx().c_str(), F_OK), 0);
}

}  // namespace
}  // namespace quorvat::testing
