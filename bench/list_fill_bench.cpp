// Fills of a 12-row page of the players list, eight columns each coloured by
// key position (two ORDKEYNO reads per cell, as the row-colour function of the
// main list does), over a generated table, with and without a filter.
// Usage: list_fill_bench [players] [folder]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "app/data/demo_players.h"
#include "app/data/engine/text.h"
#include "app/data/engine/workspace.h"
#include "app/list/engine_list_table.h"
#include "app/list/paged_list.h"

using namespace quorvat;
using Clock = std::chrono::steady_clock;

namespace {

// Keeps only what the paged list hands it: the row count of the last fill and the selected row.
// Its page is fixed at 12 rows, and the scroll calls do nothing, so a fill times the list's own
// work and no drawing.
class PageView : public list::ListView {
 public:
  int rowsPerPage() override { return 12; }
  // Each fill puts the selection back at row 0; the page-down loop relies on this reset.
  void setRows(const std::vector<list::Row>& rows) override {
    m_rows = rows.size();
    m_selected = 0;
  }
  void clear() override { m_rows = 0; }
  void selectRow(int row) override { m_selected = row; }
  int selectedRow() override { return m_selected; }
  void setScrollRange(int, int) override {}
  void setScrollPosition(int) override {}
  size_t m_rows = 0;
  int m_selected = 0;
};

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Times 2000 fills of each kind: jumps to random values, then successive page-downs from the top.
// It sums the rows each fill gave and prints the total with both per-fill times.
void run(const char* label, std::uint32_t players) {
  PageView view;
  auto bk1 = [] {
    // Reads ORDKEYNO twice: an even key number gives the first constant, an odd one the second.
    // For example, key 5 gives 5/2 = 2 and 2*2 = 4, which differs from 5, so it gives 16777215.
    return engine::ORDKEYNO() == 2 * (engine::ORDKEYNO() / 2) ? 16443619L : 16777215L;
  };
  const std::vector<std::string> fields = {"listaelo->Cod_Fide", "listaelo->Jug",  "listaelo->Tit",
                                           "listaelo->Pais",     "listaelo->ELO",  "listaelo->NPar",
                                           "listaelo->Fec_Nac",  "listaelo->Sex_Inac_N"};
  // One copy of bk1 per column, so a 12-row page costs 96 colour calls and 192 ORDKEYNO reads.
  list::PagedList pages(std::make_unique<list::EngineListTable>("listaelo", fields), view,
                        std::vector<list::ColourFunction>(fields.size(), bk1), 1);
  // A fixed seed makes every run jump to the same sequence of values.
  std::mt19937 random(7);
  std::uniform_int_distribution<std::uint32_t> pick(1, players);
  // Called before the clock starts, so the one-off build stays out of the timings.
  pages.open();  // the first use builds what the order and filter need
  const int fills = 2000;
  auto start = Clock::now();
  size_t rows = 0;
  for (int i = 0; i < fills; ++i) {
    pages.setValue(pick(random));
    rows += view.m_rows;
  }
  const double valueSetting = seconds(start) / fills;
  start = Clock::now();
  pages.key(list::Key::Home);
  for (int i = 0; i < fills; ++i) {
    // The previous fill's setRows put the selection back at 0, so it is set to 12 again before
    // each press.
    view.m_selected = 12;
    pages.key(list::Key::PageDown);
    rows += view.m_rows;
  }
  const double pageDown = seconds(start) / fills;
  std::printf("%-18s value setting %8.1f us/fill   page down %8.1f us/fill   (%zu rows)\n", label,
              valueSetting * 1e6, pageDown * 1e6, rows);
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint32_t players = argc > 1 ? static_cast<std::uint32_t>(std::atol(argv[1])) : 1000000;
  const std::filesystem::path folder =
      argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path() / "quorvat-list-bench";
  std::filesystem::create_directories(folder);
  const std::string dbf = (folder / "fidejl06.dbf").string();
  // The table is written only when it is missing. Any index file beside it is removed, so the name
  // tag below is built afresh for the new records.
  if (!std::filesystem::exists(dbf)) {
    std::filesystem::remove(folder / "fidejl06.cdx");
    auto start = Clock::now();
    writeDemoPlayers(dbf, players, 1, 5);
    std::printf("wrote %u players in %.1f s\n", players, seconds(start));
  }
  engine::SETDELETED(true);
  engine::DBUSEAREA(true, "DBFCDX", folder.string() + "\\fidejl06", "listaelo");
  // The comma operator sets the focus first and then tests it. ORDNUMBER 0 means no tag named Jug
  // exists, so the tag is built once and kept for later runs.
  if (engine::ORDSETFOCUS("Jug"), engine::ORDNUMBER() == 0) {
    auto start = Clock::now();
    const engine::FieldRef jug("listaelo", "Jug");
    engine::ORDCREATE("", "Jug", "upper(listaelo->Jug)", [jug] { return engine::Value(engine::UPPER(jug.text())); });
    std::printf("built the name tag in %.1f s\n", seconds(start));
  }
  engine::ORDSETFOCUS("Jug");
  engine::DBGOTOP();
  std::printf("%u records\n", engine::RECCOUNT());
  run("no filter", engine::RECCOUNT());
  const engine::FieldRef pais("listaelo", "Pais");
  engine::DBSETFILTER([pais] { return engine::textEquals(pais.text(), "ESP"); });
  auto start = Clock::now();
  engine::DBGOTOP();
  std::printf("filter set; first move %.1f ms; %u kept\n", seconds(start) * 1e3, engine::ORDKEYCOUNT());
  // Values are still drawn from 1 to RECCOUNT, the whole table, while ORDKEYCOUNT above gives the
  // number of records the filter keeps.
  run("filter PAIS=ESP", engine::RECCOUNT());
  engine::DBCLOSEALL();
  return 0;
}
