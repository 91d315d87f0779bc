// The two HTML lists of the "&Listados" menu: every visible player, or the
// first n of them with numbered rows, written to "EloFIDE.htm" in the working
// folder and then handed to the shell.
//
// The list procedure owns the open page (CFICHHTM) for the length of one run
// and lends it to the row writer for each record; the pieces go straight to
// the file through HTML_TEXT as they are composed.

#include <string>
#include <string_view>

#include "engine/text.h"
#include "engine/workspace.h"
#include "logic/html/html_rows.h"
#include "logic/html/html_writer.h"
#include "app/procedures.h"
#include "logic/translation/i18n.h"
#include "platform/runtime_error.h"
#include "toolkit/toolkit.h"

namespace quorvat {

namespace {

constexpr std::string_view kPageName = "EloFIDE.htm";
constexpr std::string_view kPageTitle = "Lista Elo RORO Darur 2006";
constexpr std::string_view kPageSubheading = "Lista de jugadores";
constexpr std::string_view kPlayersAlias = "listaelo";
constexpr int kShowNormal = 5;

// What one run of a list shares with its row writer.
class ListRun final : public html::PieceSink {
 public:
  html::PageHandle CFICHHTM = html::kNoPage;

  void piece(std::string_view text) override { html::HTML_TEXT(CFICHHTM, text); }

  // The current record of the players area. The fields are looked up at the
  // first row, so a list without rows reads none of them.
  const html::PlayerCells& currentPlayer() {
    if (!m_bound) {
      m_code = engine::FieldRef(kPlayersAlias, "COD_FIDE");
      m_name = engine::FieldRef(kPlayersAlias, "JUG");
      m_title = engine::FieldRef(kPlayersAlias, "TIT");
      m_country = engine::FieldRef(kPlayersAlias, "PAIS");
      m_rating = engine::FieldRef(kPlayersAlias, "ELO");
      m_games = engine::FieldRef(kPlayersAlias, "NPAR");
      m_birth = engine::FieldRef(kPlayersAlias, "FEC_NAC");
      m_mark = engine::FieldRef(kPlayersAlias, "SEX_INAC_N");
      m_bound = true;
    }
    m_cells.code = m_code.number();
    m_cells.name = m_name.raw();
    m_cells.title = m_title.raw();
    m_cells.country = m_country.raw();
    m_cells.rating = m_rating.number();
    m_cells.games = m_games.number();
    m_cells.birth = m_birth.raw();
    m_cells.mark = m_mark.raw();
    return m_cells;
  }

  std::string& scratch() { return m_scratch; }

 private:
  bool m_bound = false;
  engine::FieldRef m_code, m_name, m_title, m_country, m_rating, m_games, m_birth, m_mark;
  html::PlayerCells m_cells;
  std::string m_scratch;
};

ListRun* g_run = nullptr;

// Lends a run to the row writers for as long as the list procedure runs.
class RunScope {
 public:
  explicit RunScope(ListRun& run) : m_before(g_run) { g_run = &run; }
  ~RunScope() { g_run = m_before; }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

 private:
  ListRun* m_before;
};

// The run of the list procedure that called a row writer; a row writer
// called outside a list has no page to write to.
ListRun& currentRun() {
  if (g_run == nullptr)
    throw RuntimeError(errors::kBase, 1003, "Variable does not exist", "CFICHHTM");
  return *g_run;
}

// Runs one table call on the players area, then selects again the area that
// was selected before. (A table error ends the program in its handler, so
// nothing is restored on that road.)
template <class Call>
void onPlayers(Call call) {
  const int before = engine::SELECT();
  engine::DBSELECTAREA(kPlayersAlias);
  call();
  engine::DBSELECTAREA(before);
}

// Creates the page and writes everything up to the first row.
void beginPage(ListRun& run, bool numbered) {
  run.CFICHHTM = html::HTML_INI1(kPageName, kPageTitle, kPageSubheading);
  html::writeTableHead(run, numbered);
  onPlayers([] { engine::DBGOTOP(); });
}

// Closes the table and the page, then has the shell open the page.
void endPage(ListRun& run) {
  run.piece(html::kTableEnd);
  html::HTML_END(run.CFICHHTM);
  run.CFICHHTM = html::kNoPage;
  toolkit::EXECUTE(toolkit::GETACTIVEWINDOW(), "", kPageName, "", "", kShowNormal);
}

}  // namespace

void HTMLJUG() {
  ProcedureGuard guard("HTMLJUG", __LINE__);
  ListRun run;
  RunScope lent(run);
  beginPage(run, false);
  onPlayers([] { engine::DBEVAL([] { HTMLJUG1(); }); });
  endPage(run);
}

void HTMLNJUG() {
  ProcedureGuard guard("HTMLNJUG", __LINE__);
  long counter = 0;
  double n = 100;
  const std::string answer =
      toolkit::INPUTBOX(I18N("N\xFAmero de jugadores a imprimir"), I18N("\xA1Introduzca...!"),
                        std::to_string(static_cast<long>(n)));
  n = html::readNumber(engine::ALLTRIM(answer));

  ListRun run;
  RunScope lent(run);
  beginPage(run, true);
  onPlayers([&counter, n] {
    engine::DBEVAL(
        [&counter] {
          ++counter;
          HTMLNJUG1(counter);
        },
        {}, [&counter, n] { return static_cast<double>(counter) < n; });
  });
  endPage(run);
}

void HTMLJUG1() {
  ProcedureGuard guard("HTMLJUG1", __LINE__);
  ListRun& run = currentRun();
  html::writePlayerRow(run, run.scratch(), run.currentPlayer());
}

void HTMLNJUG1(long row) {
  ProcedureGuard guard("HTMLNJUG1", __LINE__);
  ListRun& run = currentRun();
  html::writeNumberedPlayerRow(run, run.scratch(), run.currentPlayer(), row);
}

}  // namespace quorvat
