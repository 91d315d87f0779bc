/*
 * Exercises the workarea engine through its xBase-style calls on a players table set up by the
 * PlayersTableTest fixture. The calls covered are opening areas under aliases, building and
 * choosing tags, skipping, seeking, filters, locate and continue, eval, field reads and open
 * failures. Most tests build the table with open() or DbfWriter, drive the engine, and compare the
 * records it visits, taken from walk(), with oracle(comparison, predicate). oracle lists record
 * numbers of the fixture's m_players, sorted by the comparison and kept by the predicate; an
 * always-false comparison is used wherever record order is expected. The selected area,
 * SETDELETED, the controlling order and the filter are global state that carries from call to
 * call, so the order of calls within a test matters.
 */
#include "engine/workspace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "engine/cdx_index.h"
#include "engine/dbf_writer.h"
#include "platform/runtime_error.h"
#include "support/error_text.h"
#include "support/players_table.h"

using namespace quorvat::engine;
using quorvat::testing::errorText;
using quorvat::testing::PlayersTableTest;
using quorvat::testing::readFile;
using quorvat::testing::writeFile;

using Workspace = PlayersTableTest<::testing::Test>;

TEST_F(Workspace, OpensInANewAreaAtTheFirstVisibleRecordInRecordOrder) {
  open(30, 300);
  // The first table takes area 1, and USED finds the alias "listaelo" whatever its case.
  EXPECT_EQ(SELECT(), 1);
  EXPECT_EQ(ALIAS(), "listaelo");
  EXPECT_TRUE(USED("LISTAELO"));
  EXPECT_FALSE(NETERR());
  EXPECT_EQ(ORDSETFOCUS(), "");
  EXPECT_EQ(ORDNUMBER(), 0);
  EXPECT_EQ(RECCOUNT(), 30u);
  // The always-false comparison keeps record order, so this is the ascending list of visible
  // records, and the area must stand on its first entry.
  const auto visibleRecords = oracle([](auto&, auto&) { return false; }, visible);
  ASSERT_FALSE(visibleRecords.empty());
  EXPECT_EQ(RECNO(), visibleRecords.front());
  EXPECT_EQ(walk(), visibleRecords);

  const std::vector<FieldInfo> s = DBSTRUCT();
  ASSERT_EQ(s.size(), 9u);
  EXPECT_EQ(s[1].name, "JUG");
  EXPECT_EQ(s[1].type, 'C');
  EXPECT_EQ(s[1].length, 33);
  EXPECT_EQ(s[8].name, "COM");

  // A second table goes to the next free area and becomes selected.
  quorvat::writeDemoPlayers(m_dir.file("other.dbf"), 3, 1, 0);
  // The table is named the way the program forms it: a backslash separator and no extension. The
  // engine still finds other.dbf from that name.
  DBUSEAREA(true, "DBFCDX", m_dir.path().string() + "\\other", "otra");
  EXPECT_EQ(SELECT(), 2);
  DBSELECTAREA("LISTAELO");
  EXPECT_EQ(SELECT(), 1);
  // Area 0 means the lowest free area, here 3 because areas 1 and 2 are in use. An empty area has
  // no alias and reports record 0.
  DBSELECTAREA(0);
  EXPECT_EQ(SELECT(), 3);
  EXPECT_EQ(ALIAS(), "");
  EXPECT_EQ(RECNO(), 0u);
  // An alias is taken once.
  EXPECT_EQ(errorText([&] { DBUSEAREA(true, "DBFCDX", m_dir.path().string() + "\\other", "LISTAELO"); }),
            "Error BASE/1011  Alias already in use: LISTAELO");
}

TEST_F(Workspace, DeletedRecordsShowWhenNotHidden) {
  open(30, 300);
  // With deleted records shown, the walk covers every record 1..30. Turning the setting back on
  // hides them again at once, without reopening.
  SETDELETED(false);
  std::vector<std::uint32_t> all(30);
  for (std::uint32_t i = 0; i < 30; ++i) all[i] = i + 1;
  EXPECT_EQ(walk(), all);
  SETDELETED(true);
  EXPECT_EQ(walk(), oracle([](auto&, auto&) { return false; }, visible));
}

TEST_F(Workspace, CreatesThePlayersTagsAndMarksTheHeaderOnce) {
  open(60, 150);
  const std::string before = readFile(dbf());
  // Before any tag exists, the low bit of byte 28 of the .dbf is clear.
  ASSERT_EQ(before[28] & 1, 0);
  createPlayersTags();
  const std::string after = readFile(dbf());
  EXPECT_EQ(after[28] & 1, 1);
  // Besides byte 28, only bytes 1 to 3 may change when the tags are built; byte 0 and every byte
  // after 3 must stay as they were.
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (i == 0 || (i > 3 && i != 28)) {
      ASSERT_EQ(after[i], before[i]) << "byte " << i;
    }
  }
  // The last tag created controls and the area stands at its top.
  EXPECT_EQ(ORDSETFOCUS(), "NPAR");
  // The key is 500 minus NPar, taken in ascending order. For example, 12 games gives key 488 and 3
  // games gives 497, so players with more games come first.
  EXPECT_EQ(ORDKEY(), "500-listaelo->NPar");
  // NPAR is the third tag in creation order.
  EXPECT_EQ(ORDNUMBER(), 3);
  const auto games = oracle(byGames, visible);
  EXPECT_EQ(RECNO(), games.front());
  EXPECT_EQ(walk(), games);
  // Every record has a key, deleted ones too.
  EXPECT_EQ(ORDKEYCOUNT(), 60u);

  // Tag names match without regard to case, so "Jug" selects JUG.
  ORDSETFOCUS("Jug");
  EXPECT_EQ(walk(), oracle(byName, visible));
  ORDSETFOCUS("elo");
  EXPECT_EQ(walk(), oracle(byRating, visible));

  // Reopened: the production index opens with the table, no tag controls.
  reopen();
  EXPECT_EQ(ORDSETFOCUS(), "");
  // Opening the table with its production index writes nothing to the table.
  EXPECT_EQ(readFile(dbf()), after);
  // After the list is cleared no tag is left. Adding the bag back by its base name, while no tag
  // controls, puts the first tag in control and moves the area to that tag's top.
  ORDLISTCLEAR();
  EXPECT_EQ(ORDSETFOCUS(), "");
  ORDLISTADD(base());
  EXPECT_EQ(ORDSETFOCUS(), "JUG");  // the first tag created
  EXPECT_EQ(RECNO(), oracle(byName, visible).front());
  // Adding the open file again neither reopens it nor lists its tags twice,
  // and with a tag in control the area stays where it is.
  DBSKIP(3);
  const std::uint32_t here = RECNO();
  // This names the same bag, now with its ".cdx" extension.
  ORDLISTADD(base() + ".cdx");
  EXPECT_EQ(RECNO(), here);
  // NPAR keeps number 3, which shows that the second add did not list any tag twice.
  ORDSETFOCUS("npar");
  EXPECT_EQ(ORDNUMBER(), 3);
}

TEST_F(Workspace, NumericKeysOrderRatingsFromFiveThousandUpAndTiesByRecord) {
  const std::uint8_t date[3] = {106, 7, 6};
  {
    DbfWriter w(dbf(), quorvat::playersTableFields(), date);
    const double ratings[] = {2100, 5100, 2100, 5000, 1200, 7000, 2100};
    for (double r : ratings) w.append({1.0, std::string("X"), std::string(""), std::string("ESP"), r, 10.0});
  }
  reopen();
  const FieldRef elo("listaelo", "ELO");
  ORDCREATE("", "ELO", "5000-listaelo->Elo", [elo] { return Value(5000 - elo.number()); });
  // The key is 5000 minus Elo: 7000 gives -2000, 5100 gives -100, 5000 gives 0, each 2100 gives
  // 2900, and 1200 gives 3800. Negative keys must therefore sort before positive ones, and the
  // three equal keys of records 1, 3 and 7 stay in record order.
  EXPECT_EQ(walk(), (std::vector<std::uint32_t>{6, 2, 4, 1, 3, 7, 5}));
}

TEST_F(Workspace, OrderSelectionByNameIgnoresCaseAndUnknownNamesGiveRecordOrder) {
  open(25, 0);
  createPlayersTags();
  DBGOTO(7);
  // Choosing a tag does not move the area; record 7 stays current.
  ORDSETFOCUS("jug");
  EXPECT_EQ(ORDSETFOCUS(), "JUG");
  EXPECT_EQ(RECNO(), 7u);  // no move
  // A name that only starts with a tag name matches nothing; there is no prefix match.
  ORDSETFOCUS("NParXXXXXXXXXX");
  EXPECT_EQ(ORDSETFOCUS(), "");
  ORDSETFOCUS("nosuchtag");
  EXPECT_EQ(ORDSETFOCUS(), "");
  EXPECT_EQ(ORDNUMBER(), 0);
  EXPECT_EQ(RECNO(), 7u);
  // With no order in control, the key position is the record number and the count covers all 25
  // records.
  EXPECT_EQ(ORDKEYNO(), 7u);
  EXPECT_EQ(ORDKEYCOUNT(), 25u);
}

TEST_F(Workspace, SkipsStopAtTheEndsOfTheOrder) {
  open(40, 250);
  createPlayersTags();
  ORDSETFOCUS("Jug");
  const auto names = oracle(byName, visible);
  DBGOBOTTOM();
  EXPECT_EQ(RECNO(), names.back());
  DBSKIP(1);
  EXPECT_TRUE(DBEOF());
  // Past the last key, the record number is the record count plus one and there is no key.
  EXPECT_EQ(RECNO(), 41u);
  EXPECT_FALSE(DBHASKEY());
  DBSKIP(-1);  // from the end of file: the last visible record
  EXPECT_EQ(RECNO(), names.back());
  DBGOTOP();
  DBSKIP(2);
  EXPECT_EQ(RECNO(), names[2]);
  DBSKIP(-5);  // back past the first stops on the first
  EXPECT_TRUE(DBBOF());
  EXPECT_FALSE(DBEOF());
  EXPECT_EQ(RECNO(), names.front());
  // From the first key, skipping size minus one lands exactly on the last key, so no visible
  // record is skipped over or visited twice.
  DBSKIP(static_cast<long>(names.size()) - 1);
  EXPECT_EQ(RECNO(), names.back());

  // Going to a record makes it current even when hidden; skipping goes on from its place.
  std::uint32_t hidden = 0;
  for (std::uint32_t i = 0; i < m_players.size(); ++i)
    if (m_players[i].deleted) hidden = i + 1;
  ASSERT_NE(hidden, 0u);
  DBGOTO(hidden);
  EXPECT_EQ(RECNO(), hidden);
  EXPECT_TRUE(DELETED());
  // This lists every record in name order, deleted ones included, to find where the hidden record
  // sits. The first visible record after it is where a skip of 1 must land, or the end of file
  // (41) if none follows.
  const auto all = oracle(byName, [](auto&) { return true; });
  auto at = std::find(all.begin(), all.end(), hidden);
  auto next = std::find_if(at + 1, all.end(), [&](std::uint32_t r) { return !m_players[r - 1].deleted; });
  DBSKIP(1);
  EXPECT_EQ(RECNO(), next == all.end() ? 41u : *next);
  // Record 0 and record 41 both leave the area at the end of file, which reads as record 41.
  DBGOTO(0);
  EXPECT_TRUE(DBEOF());
  DBGOTO(41);
  EXPECT_TRUE(DBEOF());
  EXPECT_EQ(RECNO(), 41u);
}

TEST_F(Workspace, SoftSeekLandsOnTheFirstVisibleKeyAtOrAfterThePrefix) {
  open(80, 200);
  createPlayersTags();
  ORDSETFOCUS("Jug");
  // Oracle: in name order, the first visible player whose upper-cased,
  // padded name is >= the text when compared on the text's length.
  const auto names = oracle(byName, visible);
  // Returns the record a soft seek should land on, and whether its key starts exactly with the
  // text. When every key is below the text it returns 81, the end of file.
  auto expected = [&](const std::string& text) -> std::pair<std::uint32_t, bool> {
    for (std::uint32_t r : names) {
      const std::string key = UPPER(pad(m_players[r - 1].name));
      const std::string head = key.substr(0, text.size());
      if (head >= text) return {r, head == text};
    }
    return {81, false};
  };
  const std::string first = UPPER(m_players[names[3] - 1].name);
  // The texts cover an empty text, single letters, bytes above 0x7F, a full name, its first four
  // bytes, a name with one letter added, and a text past the last name. For the empty text, every
  // key's empty head is >= "" and equal to it, so the seek lands on the first visible record and
  // counts as found.
  const std::vector<std::string> texts = {
      "", "A", "M", "MU\xD1", "MU\xF1", "Z", "\xFF", first, first.substr(0, 4), first + "Q",
      UPPER(m_players[names.back() - 1].name) + "ZZ"};
  for (const std::string& text : texts) {
    const auto [record, found] = expected(text);
    // A soft seek always lands on the next key at or after the text, but it reports found only on
    // an exact match of the text's length.
    EXPECT_EQ(DBSEEK(text, true), found) << text;
    EXPECT_EQ(FOUND(), found) << text;
    EXPECT_EQ(RECNO(), record) << text;
    EXPECT_EQ(DBEOF(), record == 81) << text;
  }
  // A hard seek that misses goes to the end of file.
  EXPECT_FALSE(DBSEEK("\xFF", false));
  EXPECT_TRUE(DBEOF());
}

TEST_F(Workspace, KeyPositionsAndCountsFollowTheFilter) {
  open(90, 200);
  createPlayersTags();
  const FieldRef pais("listaelo", "PAIS");
  for (const char* tag : {"Jug", "ELO", ""}) {
    SCOPED_TRACE(tag);
    ORDSETFOCUS(tag);
    // Without a filter every key counts, deleted ones too.
    DBCLEARFILTER();
    EXPECT_EQ(ORDKEYCOUNT(), 90u);
    // Without a filter every record has a key, so the expected order lists all records, deleted
    // ones included. An empty tag name means record order.
    const auto all = *tag == 'J'   ? oracle(byName, [](auto&) { return true; })
                     : *tag == 'E' ? oracle(byRating, [](auto&) { return true; })
                                   : oracle([](auto&, auto&) { return false; }, [](auto&) { return true; });
    // ORDKEYNO counts from 1 along the current order. Every seventh position is checked.
    for (std::size_t i = 0; i < all.size(); i += 7) {
      DBGOTO(all[i]);
      EXPECT_EQ(ORDKEYNO(), i + 1);
    }
    DBGOTO(all[3]);
    DBSETFILTER([pais] { return pais.text() == "ESP"; });
    EXPECT_EQ(RECNO(), all[3]);  // setting a filter does not move
    std::vector<std::uint32_t> spanish;
    for (std::uint32_t r : all)
      if (!m_players[r - 1].deleted && m_players[r - 1].country == "ESP") spanish.push_back(r);
    ASSERT_GT(spanish.size(), 5u);
    EXPECT_EQ(ORDKEYCOUNT(), spanish.size());
    EXPECT_EQ(walk(), spanish);
    // Under the filter, positions count only records that pass the filter and are not deleted.
    for (std::size_t i = 0; i < spanish.size(); ++i) {
      DBGOTO(spanish[i]);
      EXPECT_TRUE(DBPASSESFILTER());
      EXPECT_EQ(ORDKEYNO(), i + 1);
    }
    for (std::uint32_t r = 1; r <= 90; ++r) {
      const quorvat::DemoPlayer& p = m_players[r - 1];
      // A record that the filter or deletion hides has no position, so ORDKEYNO gives 0. The end
      // of file, record 91, gives 0 too.
      if (p.country != "ESP" || p.deleted) {
        DBGOTO(r);
        EXPECT_EQ(ORDKEYNO(), 0u) << r;
      }
    }
    DBGOTO(91);
    EXPECT_EQ(ORDKEYNO(), 0u);
    DBGOTO(spanish[2]);
    DBCLEARFILTER();
    EXPECT_EQ(RECNO(), spanish[2]);  // nor does clearing it
  }
}

TEST_F(Workspace, LocateAndContinueVisitHitsInTheOrder) {
  open(120, 150);
  createPlayersTags();
  const FieldRef jug("listaelo", "JUG"), pais("listaelo", "PAIS");
  // The lambda reads JUG from the current record each time the engine calls it.
  auto hasEz = [jug] { return jug.text().find("ez") != std::string::npos; };
  // Hidden deleted records are passed over with a filter or without one.
  struct Case {
    const char* tag;
    bool filter;
    bool hideDeleted;
  };
  // The cases cover both orders, with and without a filter that drops ESP, and with deleted
  // records hidden or shown.
  const Case cases[] = {{"ELO", true, true},  {"", true, true},      {"ELO", false, true},
                        {"", false, true},    {"ELO", false, false}, {"", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + (c.filter ? " filtered" : "") + (c.hideDeleted ? " hiding deleted" : ""));
    SETDELETED(c.hideDeleted);
    ORDSETFOCUS(c.tag);
    if (c.filter) DBSETFILTER([pais] { return pais.text() != "ESP"; });
    // This mirrors the engine's visibility rules: deleted records drop out only while they are
    // hidden, and ESP players drop out only under the filter.
    auto keep = [&c](const quorvat::DemoPlayer& p) {
      return !(c.hideDeleted && p.deleted) && !(c.filter && p.country == "ESP") &&
             p.name.find("ez") != std::string::npos;
    };
    auto keepDeletedToo = [&c](const quorvat::DemoPlayer& p) {
      return !(c.filter && p.country == "ESP") && p.name.find("ez") != std::string::npos;
    };
    const auto ordered = [&](auto k) {
      return *c.tag ? oracle(byRating, k) : oracle([](auto&, auto&) { return false; }, k);
    };
    const auto hits = ordered(keep);
    ASSERT_GT(hits.size(), 2u);
    // This checks that the data holds a deleted record that matches "ez", so the hiding is really
    // tested.
    if (c.hideDeleted) {
      ASSERT_NE(ordered(keepDeletedToo), hits) << "no deleted record to pass over";
    }
    DBGOBOTTOM();
    DBLOCATE(hasEz);  // from the top, whatever the current record
    std::vector<std::uint32_t> seen;
    // Each DBCONTINUE moves to the next hit in the current order. After the last hit, FOUND turns
    // false and the area is at the end of file.
    while (FOUND()) {
      seen.push_back(RECNO());
      DBCONTINUE();
    }
    EXPECT_EQ(seen, hits);
    EXPECT_TRUE(DBEOF());
    // The filter is cleared so that the next case starts without one.
    DBCLEARFILTER();
  }
  // A condition that never holds leaves FOUND false and the area at the end of file.
  DBLOCATE([] { return false; });
  EXPECT_FALSE(FOUND());
  EXPECT_TRUE(DBEOF());
}

TEST_F(Workspace, EvalRunsFromTheTopOrWithAWhileFromTheCurrentRecord) {
  open(50, 200);
  createPlayersTags();
  ORDSETFOCUS("ELO");
  const FieldRef elo("listaelo", "ELO");
  const auto ratings = oracle(byRating, visible);
  std::vector<std::uint32_t> seen;
  // Starting at the bottom shows that DBEVAL without a while-condition begins at the top, not at
  // the current record. It ends at the end of file.
  DBGOBOTTOM();
  DBEVAL([&] { seen.push_back(RECNO()); });
  EXPECT_EQ(seen, ratings);
  EXPECT_TRUE(DBEOF());

  seen.clear();
  // The second argument only skips records that fail it; the run still goes over the whole order
  // from the top.
  DBEVAL([&] { seen.push_back(RECNO()); }, [elo] { return elo.number() >= 2000; });
  std::vector<std::uint32_t> strong;
  for (std::uint32_t r : ratings)
    if (m_players[r - 1].rating >= 2000) strong.push_back(r);
  EXPECT_EQ(seen, strong);

  // With a while-condition: from the current record until it fails.
  seen.clear();
  DBGOTOP();
  DBSKIP(2);
  // The run starts at ratings[2] and visits ratings[2] to ratings[6]. At ratings[7], seen holds 5
  // entries, so the condition fails and the area stays on that record.
  DBEVAL([&] { seen.push_back(RECNO()); }, {}, [&] { return seen.size() < 5; });
  EXPECT_EQ(seen, std::vector<std::uint32_t>(ratings.begin() + 2, ratings.begin() + 7));
  EXPECT_EQ(RECNO(), ratings[7]);
}

TEST_F(Workspace, FieldsReadTheCurrentRecordAndBlanksAtTheEnd) {
  open(10, 0);
  // Field names resolve without regard to case.
  const FieldRef jug("listaelo", "jug"), elo("listaelo", "ELO");
  DBGOTO(4);
  EXPECT_EQ(jug.text(), pad(m_players[3].name));
  EXPECT_EQ(elo.number(), m_players[3].rating);
  EXPECT_EQ(std::get<double>(FIELDGET("elo")), m_players[3].rating);
  EXPECT_EQ(jug.type(), 'C');
  EXPECT_EQ(jug.length(), 33);
  // Record 11 is past the last of the 10 records. There, a character field reads as 33 blanks and
  // a numeric field reads as 0.
  DBGOTO(11);
  EXPECT_EQ(jug.text(), std::string(33, ' '));
  EXPECT_EQ(elo.number(), 0);
  // FieldRef checks its alias and field when it is built. An unknown field is named upper-cased in
  // the message.
  EXPECT_EQ(errorText([] { FieldRef("nadie", "JUG"); }), "Error BASE/1002  Alias does not exist: nadie");
  EXPECT_EQ(errorText([] { FieldRef("listaelo", "nofield"); }), "Error BASE/1004  Field does not exist: NOFIELD");
}

TEST_F(Workspace, AnEmptyAreaAnswersQuietlyOnlyWhereTheCallsSaySo) {
  DBCLOSEALL();
  EXPECT_EQ(RECNO(), 0u);
  EXPECT_FALSE(FOUND());
  // RECNO, FOUND, ORDCONDSET, USED and ALIAS answer without error on an empty area. The order and
  // movement calls below raise DBCMD/2001, naming the call.
  EXPECT_FALSE(ORDCONDSET(1));
  EXPECT_FALSE(USED("listaelo"));
  EXPECT_EQ(ALIAS(), "");
  EXPECT_EQ(errorText([] { ORDLISTCLEAR(); }), "Error DBCMD/2001  Workarea not in use: ORDLISTCLEAR");
  EXPECT_EQ(errorText([] { ORDCREATE("", "Jug", "x", [] { return Value(std::string("x")); }); }),
            "Error DBCMD/2001  Workarea not in use: ORDCREATE");
  EXPECT_EQ(errorText([] { DBGOTOP(); }), "Error DBCMD/2001  Workarea not in use: DBGOTOP");
  EXPECT_EQ(errorText([] { DBSEEK("A", true); }), "Error DBCMD/2001  Workarea not in use: DBSEEK");
  // Choosing an area by an alias that no area holds raises BASE/1002.
  EXPECT_EQ(errorText([] { DBSELECTAREA("listaelo"); }), "Error BASE/1002  Alias does not exist: listaelo");
  DBCLOSEALL();  // closing nothing is fine
}

TEST_F(Workspace, ATableHeldElsewhereSetsNetErrAndLeavesTheAreaEmpty) {
  open(5, 0);
  DBCLOSEALL();
  const int fd = ::open(dbf().c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // A non-blocking exclusive flock taken through another descriptor conflicts with the engine's
  // open, even within this process. The failed open sets NETERR instead of raising, and area 1
  // stays selected and empty.
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  DBUSEAREA(true, "DBFCDX", base(), "listaelo");
  EXPECT_TRUE(NETERR());
  EXPECT_FALSE(USED("listaelo"));
  EXPECT_EQ(SELECT(), 1);
  EXPECT_EQ(RECNO(), 0u);
  EXPECT_EQ(errorText([] { ORDLISTCLEAR(); }), "Error DBCMD/2001  Workarea not in use: ORDLISTCLEAR");
  ::close(fd);
  // Once the lock is released, the same call opens the table.
  DBUSEAREA(true, "DBFCDX", base(), "listaelo");
  EXPECT_FALSE(NETERR());
  EXPECT_TRUE(USED("listaelo"));
}

TEST_F(Workspace, OpenFailuresNameTheFileAsTheProgramFormedIt) {
  // A missing table is reported as DOS Error 2, under the name formed from base() plus ".dbf".
  EXPECT_EQ(errorText([&] { DBUSEAREA(true, "DBFCDX", base(), "listaelo"); }),
            "Error DBFCDX/1001  Open error: " + base() + ".dbf (DOS Error 2)");
  open(5, 0);
  createPlayersTags();
  DBCLOSEALL();
  // An index file that may not be written.
  ::chmod(cdx().c_str(), 0444);
  // An index file that may not be written is reported as DBFCDX/1003 with DOS Error 5.
  EXPECT_EQ(errorText([&] { DBUSEAREA(true, "DBFCDX", base(), "listaelo"); }),
            "Error DBFCDX/1003  Open error: " + base() + ".cdx (DOS Error 5)");
  ::chmod(cdx().c_str(), 0644);
  // A damaged index file: too short to hold an index.
  writeFile(cdx(), std::string(1024, '\0'));
  const std::string table = readFile(dbf());
  EXPECT_EQ(errorText([&] { DBUSEAREA(true, "DBFCDX", base(), "listaelo"); }),
            "Error DBFCDX/1012  Corruption detected: " + base() + ".cdx");
  // A failed open leaves the area unused and the table unchanged.
  EXPECT_FALSE(USED("listaelo"));
  EXPECT_EQ(readFile(dbf()), table);
}

TEST_F(Workspace, AHeaderAlreadyMarkedIsNotWrittenWhenTheTagsAreBuilt) {
  open(12, 0);
  DBCLOSEALL();
  std::string bytes = readFile(dbf());
  // The bit is set before the tags exist. Building the tags afterward must leave every byte as it
  // is, so the header is written only while the bit is clear.
  bytes[28] = 0x01;
  writeFile(dbf(), bytes);
  reopen();
  createPlayersTags();
  EXPECT_EQ(readFile(dbf()), bytes);
}

TEST_F(Workspace, AnEmptyTableHasTagsButNoRecordToStandOn) {
  open(0, 0);
  EXPECT_TRUE(DBEOF());
  EXPECT_TRUE(DBBOF());
  // An empty table is at both ends at once, and its record number is the record count plus one,
  // which is 1.
  EXPECT_EQ(RECNO(), 1u);
  createPlayersTags();
  EXPECT_TRUE(DBEOF());
  EXPECT_EQ(ORDKEYCOUNT(), 0u);
  EXPECT_EQ(ORDKEYNO(), 0u);
  EXPECT_FALSE(DBSEEK("A", true));
  DBSKIP(-1);
  EXPECT_TRUE(DBEOF());
  reopen();
  // Even for an empty table, the production index lists JUG first.
  ORDLISTADD(base());
  EXPECT_EQ(ORDSETFOCUS(), "JUG");
  EXPECT_TRUE(DBEOF());
}

TEST_F(Workspace, TextKeysAreCutAt240Bytes) {
  {
    DbfWriter w(dbf(), {{"NOTE", 'C', 250, 0}});
    // The field is 250 bytes wide, but the keys are cut to 240. After the cut, records 1 and 2
    // both hold 240 B's, while record 3 has 'A' at its 240th byte and sorts first.
    w.append({std::string(245, 'B')});
    w.append({std::string(240, 'B') + "A"});
    w.append({std::string(239, 'B') + "A"});
  }
  reopen();
  const FieldRef note("listaelo", "NOTE");
  ORDCREATE("", "NOTE", "note", [note] { return Value(note.text()); });
  // The bag is read directly from the file to check the key length stored in the tag.
  auto index = CdxIndex::open(cdx(), "x.cdx");
  ASSERT_EQ(index->tags().size(), 1u);
  EXPECT_EQ(index->tags()[0].keyLength, 240);
  // The first 240 bytes of records 1 and 2 are equal: record number decides.
  EXPECT_EQ(walk(), (std::vector<std::uint32_t>{3, 1, 2}));
}

TEST(Text, UpperAndLowerChangeOnlyAsciiLetters) {
  // CP1252 letters with accents (0xE1 a-acute, 0xF1 n-tilde, 0xC9 E-acute)
  // and the bytes next to the ASCII ranges stay as they are.
  const std::string mixed = "az AZ `{@[ \xE1\xF1\xC9 m\xFF" "0x";
  EXPECT_EQ(UPPER(mixed), "AZ AZ `{@[ \xE1\xF1\xC9 M\xFF" "0X");
  EXPECT_EQ(LOWER(mixed), "az az `{@[ \xE1\xF1\xC9 m\xFF" "0x");
  const std::string longer(70, 'q');  // longer than one vector of the loop
  EXPECT_EQ(UPPER(longer), std::string(70, 'Q'));
}
