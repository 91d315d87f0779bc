// Files that another program shortens while a work area holds them: a read
// past the new end is the table's read error or the index's corruption
// error, naming the file, and never a bus error. A cut that leaves the last
// page in the file makes no fault at all (the lost bytes read as zeros):
// then the pass that read them, or the check where the event ends, gives
// the error.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/mapped_file.h"
#include "platform/runtime_error.h"
#include "support/error_text.h"
#include "support/players_table.h"

namespace quorvat::testing {
namespace {

using namespace engine;

// Reads the first byte of a field's bytes as a page writer would.
void touch(std::string_view bytes) {
  volatile char first = bytes[0];
  (void)first;
}

class ShortenedFiles : public PlayersTableTest<::testing::Test> {
 protected:
  static constexpr std::uint32_t kPlayers = 3000;  // some 300 KB of records

  std::string tableError() const { return "Error DBFCDX/1010  Read error: " + base() + ".dbf"; }
  std::string indexError() const { return "Error DBFCDX/1012  Corruption detected: " + base() + ".cdx"; }
  void shorten(const std::string& file, off_t size) const { ASSERT_EQ(::truncate(file.c_str(), size), 0); }

  static std::string bytesOf(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static off_t pageSize() { return static_cast<off_t>(::sysconf(_SC_PAGESIZE)); }

  // How much a case cuts off a file of `size` bytes: a little, so that the
  // new end lies in the old last page, or that and two pages more.
  struct Cut {
    const char* what;
    off_t pagesMore;
    off_t bytes;
  };
  static constexpr Cut kCuts[] = {{"cut within the last page", 0, 50}, {"cut by more than a page", 2, 50}};
  static off_t cutSize(const Cut& cut, off_t size) {
    const off_t to = size - cut.pagesMore * pageSize() - cut.bytes;
    // The case means what it says only if the last page it keeps is the
    // old last page (or one that many pages before it).
    EXPECT_EQ(to / pageSize(), (size - 1) / pageSize() - cut.pagesMore) << cut.what;
    return to;
  }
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

// Every pass over the records ends with the read error, whether its reads
// met pages that are gone (a fault) or zeros where the cut bytes were (none),
// and the table stays as the other program left it.
TEST_F(ShortenedFiles, EveryPassOverATableCutShortEndsWithTheReadError) {
  struct Pass {
    const char* what;
    std::function<void()> run;
  };
  const Pass passes[] = {
      {"DBEVAL", [] {
         const FieldRef jug("listaelo", "JUG");
         DBEVAL([&] { touch(jug.raw()); });
       }},
      {"DBLOCATE", [] {
         const FieldRef jug("listaelo", "JUG");
         DBLOCATE([&] { return jug.raw()[0] == '\x01'; });
       }},
      {"count under a filter", [] {
         const FieldRef elo("listaelo", "ELO");
         DBSETFILTER([elo] { return elo.number() > 1; });
         ORDKEYCOUNT();
       }},
      {"the last record read for a page", [] {
         DBGOTO(kPlayers);
         touch(FieldRef("listaelo", "JUG").raw());
         checkTableWhole();
       }},
      {"the last record read, then the end of the event", [] {
         DBGOTO(kPlayers);
         FieldRef("listaelo", "JUG").text();
         platform::checkMappedFiles();
       }},
  };
  for (const Cut& cut : kCuts) {
    for (const Pass& pass : passes) {
      SCOPED_TRACE(std::string(cut.what) + ", " + pass.what);
      open(kPlayers, 0);
      const std::string whole = bytesOf(dbf());
      const off_t to = cutSize(cut, static_cast<off_t>(whole.size()));
      shorten(dbf(), to);
      EXPECT_EQ(errorText(pass.run), tableError());
      EXPECT_EQ(errorText([] { DBSKIP(1); }), tableError());
      EXPECT_EQ(errorText([] { platform::checkMappedFiles(); }), tableError());
      EXPECT_EQ(bytesOf(dbf()), whole.substr(0, static_cast<std::size_t>(to)));
      close();
    }
  }
}

// A table that has lost no record is no error: a program that strips the
// end-of-file mark takes nothing the engine reads.
TEST_F(ShortenedFiles, ATableThatKeepsEveryRecordReadsOn) {
  open(kPlayers, 0);
  shorten(dbf(), static_cast<off_t>(bytesOf(dbf()).size()) - 1);
  const FieldRef jug("listaelo", "JUG");
  EXPECT_EQ(errorText([&] {
              DBEVAL([&] { touch(jug.raw()); });
              checkTableWhole();
              platform::checkMappedFiles();
            }),
            "no error");
}

// Reading a tag for the first time or seeking in an index cut short ends
// with the corruption error, at the end of that reading or of the event.
TEST_F(ShortenedFiles, EveryReadOfAnIndexCutShortEndsWithTheCorruptionError) {
  open(kPlayers, 0);
  createPlayersTags();
  close();
  const std::string index = bytesOf(cdx());
  const std::string table = bytesOf(dbf());
  struct Read {
    const char* what;
    std::function<void()> run;
  };
  const Read reads[] = {
      {"tag read for the first time", [] {
         ORDSETFOCUS("NPAR");
         DBGOTOP();
       }},
      {"seek, then the end of the event", [] {
         DBSEEK("M", true);
         platform::checkMappedFiles();
       }},
  };
  for (const Cut& cut : kCuts) {
    for (const Read& r : reads) {
      SCOPED_TRACE(std::string(cut.what) + ", " + r.what);
      std::ofstream(cdx(), std::ios::binary | std::ios::trunc) << index;
      reopen();
      ORDSETFOCUS("JUG");
      DBGOTOP();
      shorten(cdx(), cutSize(cut, static_cast<off_t>(index.size())));
      EXPECT_EQ(errorText(r.run), indexError());
      EXPECT_EQ(errorText([] { platform::checkMappedFiles(); }), indexError());
      close();
      EXPECT_EQ(bytesOf(dbf()), table);
    }
  }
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

// The keys of a tag are a pass over the table: keys read from a table cut
// short, zeros or not, never make an index file.
TEST_F(ShortenedFiles, ATableCutWhileATagIsBuiltLeavesNoIndex) {
  for (const Cut& cut : kCuts) {
    SCOPED_TRACE(cut.what);
    open(kPlayers, 0);
    shorten(dbf(), cutSize(cut, static_cast<off_t>(bytesOf(dbf()).size())));
    const FieldRef jug("listaelo", "JUG");
    EXPECT_EQ(errorText([&] {
                ORDCREATE("", "Jug", "upper(listaelo->Jug)", [jug] { return Value(UPPER(jug.text())); });
              }),
              tableError());
    EXPECT_NE(::access(cdx().c_str(), F_OK), 0);
    close();
  }
}

}  // namespace
}  // namespace quorvat::testing
