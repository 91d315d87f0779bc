// The paged list over the players table as the main window defines it (eight
// columns, each with the row-colour block, which reads ORDKEYNO twice: 16
// reads per row): a page fill by value setting and by refresh, with and
// without the country filter, and the beginning-of-name search's path (a
// seek, the value setting with its page fill and row colours).
//
// Run everything with: tools/bench.sh
// (this one alone: build-bench/bench/list_bench --cache build-bench/tables --sizes 70000,1000000)
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/text.h"
#include "engine/workspace.h"
#include "logic/list/engine_list_table.h"
#include "logic/list/list_view.h"
#include "logic/list/paged_list.h"
#include "bench/engine_scenarios.h"
#include "bench/harness.h"

using namespace quorvat;
using namespace quorvat::bench;

namespace {

constexpr std::uint32_t kMillion = 1000000;
constexpr std::size_t kSamples = 2000;
volatile std::uint64_t g_sink = 0;

// A view that keeps what it is given, as the Qt view's model does.
class KeepingView : public list::ListView {
 public:
  int rowsPerPage() override { return 12; }
  void setRows(const std::vector<list::Row>& rows) override {
    m_rows = rows;
    m_selected = 0;
  }
  void clear() override {
    m_rows.clear();
    m_selected = 0;
  }
  void selectRow(int row) override { m_selected = row; }
  int selectedRow() override { return m_selected; }
  void setScrollRange(int, int maximum) override { m_max = maximum; }
  void setScrollPosition(int position) override { m_position = position; }

  std::size_t rows() const { return m_rows.size(); }

 private:
  std::vector<list::Row> m_rows;
  int m_selected = 0;
  int m_max = 0;
  int m_position = 0;
};

// The window's row colours: white on odd places of the order, pale blue on even.
long rowColour() { return engine::ORDKEYNO() == 2 * (engine::ORDKEYNO() / 2) ? 0xF0E0C0L : 0xFFFFFFL; }

std::unique_ptr<list::PagedList> makeList(KeepingView& view) {
  auto table = std::make_unique<list::EngineListTable>(
      "listaelo", std::vector<std::string>{"listaelo->Cod_Fide", "listaelo->Jug", "listaelo->Tit",
                                           "listaelo->Pais", "listaelo->ELO", "listaelo->NPar",
                                           "listaelo->Fec_Nac", "listaelo->Sex_Inac_N"});
  return std::make_unique<list::PagedList>(std::move(table), view, std::vector<list::ColourFunction>(8, rowColour),
                                           1);
}

// Random records; with `country`, only records of that country.
std::vector<std::uint32_t> randomRecords(std::size_t count, const std::string& country) {
  std::mt19937 rng(7062006);
  std::uniform_int_distribution<std::uint32_t> pick(1, engine::RECCOUNT());
  engine::FieldRef pais("listaelo", "PAIS");
  std::vector<std::uint32_t> out;
  for (std::size_t tries = 0; out.size() < count && tries < count * 100; ++tries) {
    const std::uint32_t r = pick(rng);
    engine::DBGOTO(r);
    if (country.empty() || engine::textEquals(pais.raw(), country)) out.push_back(r);
  }
  return out;
}

// Values: 0 setValue median (us), 1 refresh median (us), 2 seek + setValue
// median (us), 3 first refresh after the filter is set (ms, 0 without filter),
// 4 rows in the last page.
std::vector<double> listScenario(const std::string& folder, const std::string& country) {
  enterDataFolder(folder);
  ensureIndex();
  openWithIndex();
  const std::vector<std::uint32_t> records = randomRecords(kSamples, country);
  const std::vector<std::string> prefixes = randomPrefixes(kSamples, 20060706);
  KeepingView view;
  auto pagedList = makeList(view);
  pagedList->open();
  double first = 0;
  if (!country.empty()) {
    engine::DBSETFILTER(countryFilter(country));
    engine::DBGOTOP();
    first = timeUs([&] { pagedList->refresh(); }) / 1000.0;
  }
  pagedList->setValue(static_cast<long>(records.at(0)));

  std::vector<double> setValue, refresh, search;
  for (std::uint32_t r : records) setValue.push_back(timeUs([&] { pagedList->setValue(static_cast<long>(r)); }));
  for (std::uint32_t r : records) {
    pagedList->setValue(static_cast<long>(r));
    refresh.push_back(timeUs([&] { pagedList->refresh(); }));
  }
  // BUSCAR: name order, soft seek, the value set to the record found.
  for (const std::string& p : prefixes) {
    search.push_back(timeUs([&] {
      engine::ORDSETFOCUS("Jug");
      engine::DBSEEK(p, true);
      pagedList->setValue(static_cast<long>(engine::RECNO()));
    }));
  }
  g_sink = g_sink + pagedList->value();
  return {median(setValue), median(refresh), median(search), first, static_cast<double>(view.rows())};
}

void benchSize(const Options& o, std::uint32_t players, Report& report) {
  const std::string folder = dataFolder(o, players);
  if (!fileExists(folder + "/fidejl06.dbf")) {
    report.missing("all list lines", players, "-", "no table " + folder + "/fidejl06.dbf");
    return;
  }
  const std::string target = players >= kMillion ? "<= 0.25 ms" : "-";
  auto verdict = [&](double us) -> std::optional<bool> {
    if (players < kMillion) return std::nullopt;
    return us <= 250;
  };
  for (const std::string country : {"", "ESP"}) {
    const std::string under = country.empty() ? ", no filter" : ", PAIS = \"ESP\"";
    const ChildResult r = runInChild([&] { return listScenario(folder, country); });
    if (!r.ok) {
      report.missing("list" + under, players, target, "failed: " + r.error);
      continue;
    }
    const std::string rows = "last page " + std::to_string(static_cast<int>(r.values[4])) + " rows";
    if (!country.empty())
      report.add({"first refresh under the filter", players, Unit::Ms, r.values[3], std::nullopt, "-",
                  std::nullopt, ""});
    report.add({"page by value" + under, players, Unit::Us, r.values[0], std::nullopt, target,
                verdict(r.values[0]), rows});
    report.add({"page by refresh" + under, players, Unit::Us, r.values[1], std::nullopt, target,
                verdict(r.values[1]), ""});
    report.add({"BUSCAR: seek + value + page" + under, players, Unit::Us, r.values[2], std::nullopt, target,
                verdict(r.values[2]), ""});
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parseOptions(argc, argv);
  Report report("Paged list: 12 rows, 8 cells and 16 ORDKEYNO per row (medians)", "-");
  for (std::uint32_t players : o.sizes) benchSize(o, players, report);
  report.print();
  return 0;
}
