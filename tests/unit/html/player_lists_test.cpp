// The HTML lists written from a small players table in a temporary working
// folder, byte for byte, with the shell's open action recorded by a stand-in
// xdg-open placed first on PATH.

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/dbf_writer.h"
#include "engine/text.h"
#include "engine/workspace.h"
#include "app/procedures.h"
#include "logic/translation/i18n.h"
#include "platform/runtime_error.h"
#include "platform/shell.h"
#include "toolkit/box_seam.h"
#include "unit/translation/hit_bytes.h"

namespace fs = std::filesystem;
using namespace quorvat;

namespace {

struct Player {
  double code = 0;
  std::string name, title, country;
  double rating = 0, games = 0;
  std::string birth, mark, region;
  bool deleted = false;
};

Player player(double code, std::string name, double rating = 2400, bool deleted = false) {
  Player p;
  p.code = code;
  p.name = std::move(name);
  p.title = "GM";
  p.country = "ESP";
  p.rating = rating;
  p.games = 9;
  p.birth = "1970";
  p.mark = "w";
  p.region = "QMW";
  p.deleted = deleted;
  return p;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

const std::string kHead =
    "<HTML><HEAD><TITLE>Lista Elo RORO Darur 2006</TITLE>"
    "<style> body{ font-family: sans-serif;background-color: #ffffff;font-size: 75%;color: #000000;}"
    "h1{font-family: sans-serif;font-size: 150%;color: #0000cc;font-weight: bold;background-color: #f0f0f0;}"
    "h2{font-family: sans-serif;font-size: 100%;color: #0000cc;font-weight: bold;background-color: #f0f0f0;}"
    "</style></HEAD><BODY>\r\n"
    "<H1 Align=Center>Lista Elo RORO Darur 2006</H1>"
    "<H2 Align=Center>Lista de jugadores</H2><BR>\r\n"
    "<FONT FACE=\"Arial\" SIZE=\"1\"><TABLE border=1 align=\"center\" cellspacing=0><TR>\r\n";
const std::string kNumberHeading = "<TD align=center><font size=\"1\"><B>#</B></TD>\r\n";
const std::string kHeadings =
    "<TD align=center><font size=\"1\"><B>COD.FIDE</B></TD>\r\n"
    "<TD align=center><font size=\"1\"><B>JUGADOR</B></TD>\r\n"
    "<TD align=center><font size=\"1\"><B>TITULO</B></TD>\r\n"
    "<TD align=center><font size=\"1\"><B>PAIS</B></TD>\r\n"
    "<TD align=center><font size=\"1\"><B>ELO</B></TD>\r\n"
    "<TD align=center><font size=\"1\"><B>PARTIDAS</B></TD>\r\n"
    "<TD align=center><font size=\"1\"><B>NACIMIENTO</B></TD>\r\n"
    "<TD align=center><font size=\"1\"><B>SEXO/INACTIVO</B></TD>\r\n"
    "</TR>";
const std::string kEnd = "</TABLE></BODY></HTML>";

class PlayerLists : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quorvat-lists-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
    // Open to every user: the read-only case may run as an unprivileged user.
    fs::permissions(m_dir, fs::perms::all);
    m_cwd = fs::current_path();
    fs::current_path(m_dir);

    fs::create_directory(m_dir / "bin");
    fs::permissions(m_dir / "bin", fs::perms::all);
    const fs::path script = m_dir / "bin" / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\n"
                             "printf '%s|%s\\n' \"$PWD\" \"$*\" >> \"" << (m_dir / "shell.log").string()
                          << "\"\n";
    fs::permissions(script, fs::perms::all);
    // Writable by every user, whichever request comes first.
    std::ofstream(m_dir / "shell.log").close();
    fs::permissions(m_dir / "shell.log", fs::perms::all);
    m_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", ((m_dir / "bin").string() + ":" + m_path).c_str(), 1);
    engine::SETDELETED(true);
    toolkit::clearAnswers();
    toolkit::clearShownBoxes();
  }

  void TearDown() override {
    EXPECT_EQ(toolkit::queuedAnswers(), 0u) << "an answer was left unused";
    toolkit::clearAnswers();
    engine::DBCLOSEALL();
    ::setenv("PATH", m_path.c_str(), 1);
    fs::current_path(m_cwd);
    std::error_code ignored;
    fs::remove_all(m_dir, ignored);
  }

  // Writes fidejl06.dbf and opens it under `listaelo`, in record order.
  void openPlayers(const std::vector<Player>& players) {
    {
      engine::DbfWriter writer((m_dir / "fidejl06.dbf").string(),
                               {{"COD_FIDE", 'N', 10, 0},
                                {"JUG", 'C', 24, 0},
                                {"TIT", 'C', 3, 0},
                                {"PAIS", 'C', 3, 0},
                                {"ELO", 'N', 7, 1},
                                {"NPAR", 'N', 5, 0},
                                {"FEC_NAC", 'C', 4, 0},
                                {"SEX_INAC_N", 'C', 2, 0},
                                {"COM", 'C', 3, 0}});
      for (const Player& p : players)
        writer.append({p.code, p.name, p.title, p.country, p.rating, p.games, p.birth, p.mark,
                       p.region},
                      p.deleted);
      writer.finish();
    }
    engine::DBUSEAREA(true, "DBFCDX", ".\\fidejl06", "listaelo");
  }

  std::string page() const { return readFile(m_dir / "EloFIDE.htm"); }

  // The shell requests recorded so far, waiting for `expected` of them
  // (xdg-open is started and not waited for).
  std::vector<std::string> shellRequests(size_t expected) const {
    std::vector<std::string> lines;
    for (int i = 0; i < 500; ++i) {
      lines.clear();
      std::ifstream in(m_dir / "shell.log");
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      if (lines.size() >= expected) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return lines;
  }

  void expectPageOpened(size_t requests) const {
    const auto lines = shellRequests(requests);
    ASSERT_EQ(lines.size(), requests);
    for (const auto& line : lines) {
      EXPECT_EQ(line.substr(0, line.find('|')), m_dir.string());
      EXPECT_EQ(line.substr(line.find('|') + 1), "EloFIDE.htm");
    }
  }

  // Answers the next input box: a text with Ok, or Cancel.
  static void answer(std::optional<std::string> text) {
    toolkit::queueAnswer(text ? toolkit::BoxAnswer{true, *text} : toolkit::BoxAnswer{false, ""});
  }

  fs::path m_dir;

 private:
  fs::path m_cwd;
  std::string m_path;
};

// The row of the first-n list for row `number` in a ten-player table of
// player(1000 + i, "Player i").
std::string numberedCell(long number) {
  std::string digits = std::to_string(number);
  return "<TD align=right><font size=\"1\">" + std::string(10 - digits.size(), ' ') + digits +
         "</TD>\r\n";
}

std::vector<Player> tenPlayers() {
  std::vector<Player> players;
  for (int i = 1; i <= 10; ++i) players.push_back(player(1000 + i, "Player " + std::to_string(i)));
  return players;
}

}  // namespace

TEST_F(PlayerLists, OnePlayerGivesTheWholePageByteForByte) {
  Player p = player(2200167, "Garc\xED" "a Mu\xF1" "oz, Ana");
  p.title = "WIM";
  p.rating = 2375;
  p.games = 14;
  p.birth = "1981";
  p.mark = "wi";
  openPlayers({p});
  const std::string cells =
      "<TD align=left><font size=\"1\"> 2200167 </TD>\r\n"
      "<TD align=left><font size=\"1\">Garc\xED" "a Mu\xF1" "oz, Ana        </TD>\r\n"
      "<TD align=left><font size=\"1\">WIM </TD>\r\n"
      "<TD align=left><font size=\"1\">ESP </TD>\r\n"
      "<TD align=left><font size=\"1\">2375 </TD>\r\n"
      "<TD align=right><font size=\"1\"> 14 </TD>\r\n"
      "<TD align=right><font size=\"1\">1981 </TD>\r\n"
      "<TD align=right><font size=\"1\">wi </TD>\r\n"
      "</TR>\r\n";

  HTMLJUG();
  EXPECT_EQ(page(), kHead + kHeadings + "<TR>\r\n" + cells + kEnd);
  EXPECT_TRUE(engine::DBEOF());

  answer("1");
  HTMLNJUG();
  EXPECT_EQ(page(), kHead + kNumberHeading + kHeadings + "<TR>\r\n" + numberedCell(1) + cells + kEnd);
  expectPageOpened(2);
}

TEST_F(PlayerLists, NoVisiblePlayerGivesTheHeaderRowOnly) {
  openPlayers(tenPlayers());
  engine::DBSETFILTER([] { return false; });
  HTMLJUG();
  EXPECT_EQ(page(), kHead + kHeadings + kEnd);
  answer("100");
  HTMLNJUG();
  EXPECT_EQ(page(), kHead + kNumberHeading + kHeadings + kEnd);
  expectPageOpened(2);
}

TEST_F(PlayerLists, FirstNRowsFollowTheAnswerAndLeaveTheNextPlayerCurrent) {
  struct Case { std::optional<std::string> answer; long rows; };
  const Case cases[] = {
      {"3", 3},  {"2.5", 3}, {"  7  ", 7}, {"12abc", 10}, {"100", 10}, {"1,5", 1},
      {"0", 0},  {"-4", 0},  {"abc", 0},   {"- 3", 0},    {"", 0},     {std::nullopt, 0},
  };
  openPlayers(tenPlayers());
  size_t requests = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer ? '"' + *c.answer + '"' : std::string("Cancel"));
    engine::DBGOTO(9);  // the list starts from the top whatever is current
    answer(c.answer);
    HTMLNJUG();
    ++requests;
    const std::string text = page();
    EXPECT_EQ(count(text, "</TR>\r\n"), static_cast<size_t>(c.rows));
    for (long row = 1; row <= c.rows; ++row) {
      const std::string expected = "<TR>\r\n" + numberedCell(row) +
                                   "<TD align=left><font size=\"1\">    " +
                                   std::to_string(1000 + row) + " </TD>\r\n";
      EXPECT_NE(text.find(expected), std::string::npos) << "row " << row;
    }
    EXPECT_EQ(text.substr(text.size() - kEnd.size()), kEnd);
    // The first player not written is current; past the last, end of file.
    if (c.rows < 10)
      EXPECT_EQ(engine::RECNO(), static_cast<uint32_t>(c.rows + 1));
    else
      EXPECT_TRUE(engine::DBEOF());
  }
  expectPageOpened(requests);
  // One box per run, asked before the page; the list's own texts otherwise.
  const auto& boxes = toolkit::shownBoxes();
  ASSERT_EQ(boxes.size(), std::size(cases));
  for (const auto& box : boxes) {
    EXPECT_EQ(box.kind, toolkit::BoxKind::Input);
    EXPECT_EQ(box.text, "N\xFAmero de jugadores a imprimir");
    EXPECT_EQ(box.title, "\xA1Introduzca...!");
    EXPECT_EQ(box.defaultText, "100");
  }
}

// The count box asks in the language in force: its prompt and title pass
// through the catalogue, its default answer does not.
TEST_F(PlayerLists, CountBoxTextsComeFromTheCatalogue) {
  fs::create_directories(m_dir / "i18n");
  std::ofstream(m_dir / "i18n" / "en_EN.hit", std::ios::binary)
      << quorvat::testing::hitFile({{"100", "7"},
                                    {"N\xFAmero de jugadores a imprimir", "Number of players to print"},
                                    {"\xA1Introduzca...!", "Please enter...!"}});
  ASSERT_TRUE(SETLANGUAGE("en_EN"));
  openPlayers(tenPlayers());
  answer("2");
  HTMLNJUG();
  SETLANGUAGE(kBaseLanguage);
  const auto& boxes = toolkit::shownBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Number of players to print");
  EXPECT_EQ(boxes[0].title, "Please enter...!");
  EXPECT_EQ(boxes[0].defaultText, "100");
  EXPECT_EQ(count(page(), "</TR>\r\n"), 2u);
  expectPageOpened(1);
}

TEST_F(PlayerLists, NumbersKeepTheirWidthsAndOverflowToAsterisks) {
  Player high = player(123456789, "High", 10000);
  high.games = 1000;
  Player low = player(12345678, "Low", 949.5);  // rounds to 950
  low.games = 999;
  openPlayers({high, low});
  HTMLJUG();
  const std::string text = page();
  for (const char* cell : {
           "<TD align=left><font size=\"1\">******** </TD>\r\n",
           "<TD align=left><font size=\"1\">**** </TD>\r\n",
           "<TD align=right><font size=\"1\">*** </TD>\r\n",
           "<TD align=left><font size=\"1\">12345678 </TD>\r\n",
           "<TD align=left><font size=\"1\"> 950 </TD>\r\n",
           "<TD align=right><font size=\"1\">999 </TD>\r\n",
       })
    EXPECT_EQ(count(text, cell), 1u) << cell;
  expectPageOpened(1);
}

TEST_F(PlayerLists, NamesAreEscapedAndKeepTheirTrailingBlanks) {
  openPlayers({player(1, "Smith & Sons <Jr>"), player(2, "A>B&&C")});
  HTMLJUG();
  const std::string text = page();
  EXPECT_NE(text.find("<font size=\"1\">Smith &amp; Sons &lt;Jr&gt;        </TD>\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("<font size=\"1\">A&gt;B&amp;&amp;C                   </TD>\r\n"),
            std::string::npos);
  // Nothing else of the page is escaped or lost.
  EXPECT_EQ(count(text, "&"), 6u);
  EXPECT_EQ(text.substr(text.size() - kEnd.size()), kEnd);
  expectPageOpened(1);
}

TEST_F(PlayerLists, HiddenPlayersAreNeitherWrittenNorCounted) {
  std::vector<Player> players = {
      player(1, "Deleted", 2400, true), player(2, "Ana"),        player(3, "Other country"),
      player(4, "Berta"),               player(5, "Deleted too", 2400, true), player(6, "Carla"),
  };
  players[2].country = "FRA";
  openPlayers(players);
  engine::FieldRef country("listaelo", "PAIS");
  engine::DBSETFILTER([country] { return country.text() == "ESP"; });

  HTMLJUG();
  std::string text = page();
  EXPECT_EQ(count(text, "</TR>\r\n"), 3u);
  const size_t ana = text.find(">Ana "), berta = text.find(">Berta "), carla = text.find(">Carla ");
  ASSERT_NE(ana, std::string::npos);
  EXPECT_LT(ana, berta);
  EXPECT_LT(berta, carla);
  EXPECT_NE(carla, std::string::npos);
  for (const char* hidden : {"Deleted", "Other"}) EXPECT_EQ(text.find(hidden), std::string::npos);

  answer("2");
  HTMLNJUG();
  text = page();
  EXPECT_EQ(count(text, "</TR>\r\n"), 2u);
  EXPECT_NE(text.find(numberedCell(1) + "<TD align=left><font size=\"1\">       2 </TD>"),
            std::string::npos);
  EXPECT_NE(text.find(numberedCell(2) + "<TD align=left><font size=\"1\">       4 </TD>"),
            std::string::npos);
  EXPECT_EQ(engine::RECNO(), 6u);  // Carla, the next visible player
  EXPECT_TRUE(engine::DBFILTERED());
  expectPageOpened(2);
}

TEST_F(PlayerLists, SelectedAreaIsSelectedAgainAfterTheList) {
  openPlayers(tenPlayers());
  engine::DbfWriter((m_dir / "other.dbf").string(), {{"NAME", 'C', 5, 0}}).finish();
  engine::DBUSEAREA(true, "DBFCDX", ".\\other", "other");
  const int other = engine::SELECT();
  HTMLJUG();
  EXPECT_EQ(engine::SELECT(), other);
  EXPECT_EQ(engine::ALIAS(), "other");
  answer("4");
  HTMLNJUG();
  EXPECT_EQ(engine::ALIAS(), "other");
  engine::DBSELECTAREA("listaelo");
  EXPECT_EQ(engine::RECNO(), 5u);
  EXPECT_EQ(count(page(), "</TR>\r\n"), 4u);
  expectPageOpened(2);
}

// A page that cannot be created is left as it was, and the shell is asked
// all the same (it shows the older page).
TEST_F(PlayerLists, UnwritablePageKeepsTheOldFileAndStillAsksTheShell) {
  openPlayers(tenPlayers());
  const fs::path file = m_dir / "EloFIDE.htm";
  std::ofstream(file) << "older page";

  // Read-only: without write permission bits the page stays as it was for
  // whoever runs the list, root included.
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  HTMLJUG();
  EXPECT_EQ(readFile(file), "older page");
  EXPECT_TRUE(engine::DBEOF());  // the rows were still visited
  // A user whom the system refuses the file: the same, in a child that has
  // given up root.
  if (::geteuid() == 0) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
      HTMLJUG();
      ::_exit(engine::DBEOF() ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  EXPECT_EQ(readFile(file), "older page");

  // Held by another open of the file.
  fs::permissions(file, fs::perms::all);
  const int held = ::open(file.c_str(), O_RDWR);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  answer("3");
  HTMLNJUG();
  ::close(held);
  EXPECT_EQ(readFile(file), "older page");
  EXPECT_EQ(engine::RECNO(), 4u);  // the rows were still visited
  expectPageOpened(::geteuid() == 0 ? 3 : 2);
}

TEST_F(PlayerLists, RowsFollowTheControllingOrderWhichStaysInForce) {
  openPlayers({player(1, "Carla"), player(2, "ana"), player(3, "Berta"), player(4, "Dora")});
  engine::FieldRef name("listaelo", "JUG");
  engine::ORDCREATE("", "Jug", "UPPER(JUG)", [name] { return engine::Value(engine::UPPER(name.text())); });
  engine::ORDSETFOCUS("Jug");

  HTMLJUG();
  const std::string text = page();
  const size_t ana = text.find(">ana "), berta = text.find(">Berta "), carla = text.find(">Carla "),
               dora = text.find(">Dora ");
  ASSERT_NE(dora, std::string::npos);
  EXPECT_LT(ana, berta);
  EXPECT_LT(berta, carla);
  EXPECT_LT(carla, dora);

  answer("2");
  HTMLNJUG();
  EXPECT_EQ(count(page(), "</TR>\r\n"), 2u);
  EXPECT_EQ(engine::RECNO(), 1u);  // Carla, third in name order
  EXPECT_TRUE(engine::sameName(engine::ORDSETFOCUS(), "Jug"));
  expectPageOpened(2);
}

// A table cut by a few bytes while it is open makes no fault where they were
// (they read as zeros): neither list hands a page to the shell, each ends
// with the table's read error.
TEST_F(PlayerLists, ATableCutShortIsNeverHandedToTheShell) {
  openPlayers(tenPlayers());
  const fs::path table = m_dir / "fidejl06.dbf";
  fs::resize_file(table, fs::file_size(table) - 5);
  // The count box gets no answer: it may not even be shown, the table
  // being cut already (and unanswered, it asks for no rows).
  for (const auto& list : {std::function<void()>([] { HTMLJUG(); }), std::function<void()>([] { HTMLNJUG(); })}) {
    try {
      list();
      ADD_FAILURE() << "no error";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.text(), "Error DBFCDX/1010  Read error: .\\fidejl06.dbf");
    }
  }
  engine::DBCLOSEALL();
  // A request made after the lists is the only one the shell gets.
  ASSERT_TRUE(platform::shellOpen("after.htm", "", ""));
  EXPECT_EQ(shellRequests(1), std::vector<std::string>{m_dir.string() + "|after.htm"});
}

// The row writers write only into the page of a list that is running.
TEST_F(PlayerLists, RowWriterOutsideAListHasNoPageToWriteTo) {
  openPlayers({player(1, "Ana")});
  for (const auto& call : {std::function<void()>([] { HTMLJUG1(); }),
                           std::function<void()>([] { HTMLNJUG1(1); })}) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.text(), "Error BASE/1003  Variable does not exist: CFICHHTM");
    }
  }
  EXPECT_FALSE(fs::exists(m_dir / "EloFIDE.htm"));
}
