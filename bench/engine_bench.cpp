// The table engine on generated players tables, beside SQLite on the same
// records: building the three tags, opening with the index and a first page,
// seek + page with key positions (with and without the country filter), the
// filtered key count, a locate without a hit in each order, peak memory.
//
// Run everything with: tools/bench.sh
// (this one alone: build-bench/bench/engine_bench --cache bench-cache --sizes 70000,1000000)
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/data/engine/text.h"
#include "app/data/engine/workspace.h"
#include "bench/engine_scenarios.h"
#include "bench/harness.h"
#include "bench/sqlite_players.h"

using namespace quorvat;
using namespace quorvat::bench;

namespace {

constexpr std::uint32_t kMillion = 1000000;
constexpr std::uint32_t kPrefixSeed = 20060706;
volatile std::uint64_t g_sink = 0;

struct Sizes {
  std::size_t buildReps, openReps, pages, sqlitePositionPages, sqliteFilteredPositionPages;
};

Sizes sizesFor(std::uint32_t players) {
  if (players >= kMillion) return {3, 5, 1000, 10, 3};
  return {5, 10, 2000, 100, 20};
}

// ---- Our side, each scenario in its own child ----------------------------------

std::vector<double> buildTags(const std::string& folder, std::size_t reps) {
  enterDataFolder(folder);
  std::vector<double> times;
  for (std::size_t i = 0; i < reps; ++i) {
    ::unlink("fidejl06.cdx");
    times.push_back(timeUs(openAndBuildTags) / 1000.0);
    engine::DBCLOSEALL();
  }
  return {median(times)};
}

// Cold: the first open in a fresh process. Warm: again after DBCLOSEALL.
// Values: cold, warm (median), then the cold one's parts: open and index,
// seek, first row (the order's positions are read there), the other 11 rows.
std::vector<double> openFirstPage(const std::string& folder, std::size_t reps) {
  enterDataFolder(folder);
  std::vector<double> parts(4);
  auto once = [&parts] {
    double t = nowUs();
    auto lap = [&t](double& into) {
      const double now = nowUs();
      into = (now - t) / 1000.0;
      t = now;
    };
    openWithIndex();
    RowFields fields;
    lap(parts[0]);
    engine::DBSEEK("M", true);
    lap(parts[1]);
    g_sink = g_sink + engine::ORDKEYNO();
    lap(parts[2]);
    g_sink = g_sink + fillPage(fields);
    lap(parts[3]);
  };
  const double cold = timeUs(once) / 1000.0;
  const std::vector<double> coldParts = parts;
  std::vector<double> warm;
  for (std::size_t i = 0; i < reps; ++i) {
    engine::DBCLOSEALL();
    warm.push_back(timeUs(once) / 1000.0);
  }
  std::vector<double> out = {cold, warm.empty() ? cold : median(warm)};
  out.insert(out.end(), coldParts.begin(), coldParts.end());
  return out;
}

// Median seek + page without a filter; the first page under the country
// filter; the median seek + page under it.
std::vector<double> seekPages(const std::string& folder, std::size_t pages) {
  enterDataFolder(folder);
  openWithIndex();
  const std::vector<std::string> prefixes = randomPrefixes(pages, kPrefixSeed);
  RowFields fields;
  auto page = [&](const std::string& prefix) {
    engine::DBSEEK(prefix, true);
    g_sink = g_sink + fillPage(fields);
  };
  page(prefixes[0]);  // the order's position arrays are built once per order
  std::vector<double> plain;
  for (const std::string& p : prefixes) plain.push_back(timeUs([&] { page(p); }));
  engine::DBSETFILTER(countryFilter("ESP"));
  const double first = timeUs([&] { page(prefixes[0]); }) / 1000.0;
  std::vector<double> filtered;
  for (const std::string& p : prefixes) filtered.push_back(timeUs([&] { page(p); }));
  return {median(plain), first, median(filtered)};
}

// The first ORDKEYCOUNT after the country filter is set, and the count.
std::vector<double> filteredKeyCount(const std::string& folder, std::size_t reps) {
  enterDataFolder(folder);
  openWithIndex();
  std::vector<double> times;
  double count = 0;
  for (std::size_t i = 0; i < reps; ++i) {
    engine::DBSETFILTER(countryFilter("ESP"));
    times.push_back(timeUs([&] { count = engine::ORDKEYCOUNT(); }) / 1000.0);
    engine::DBCLEARFILTER();
  }
  return {median(times), count};
}

// A locate without a hit in name, rating and games order; then 1 if any of
// them found something (it must not).
std::vector<double> locateNoHit(const std::string& folder, std::size_t reps) {
  enterDataFolder(folder);
  openWithIndex();
  std::vector<double> result;
  bool found = false;
  for (const char* tag : {"Jug", "ELO", "NPar"}) {
    engine::ORDSETFOCUS(tag);
    std::vector<double> times;
    for (std::size_t i = 0; i < reps; ++i) {
      times.push_back(timeUs([] { engine::DBLOCATE(nameContains(kAbsentText)); }) / 1000.0);
      found = found || engine::FOUND();
    }
    result.push_back(median(times));
  }
  result.push_back(found ? 1 : 0);
  return result;
}

// ---- SQLite, in one child -------------------------------------------------------
// 0 index build (ms), 1 page of 12 rows (us), 2 rows + positions (us),
// 3 filtered rows (us), 4 filtered rows + positions (us), 5..7 locate by
// name, rating, games (ms), 8 country count.
std::vector<double> sqliteSide(const std::string& folder, const Sizes& s) {
  enterDataFolder(folder);
  engine::DBUSEAREA(true, "", kTablePath, "listaelo", false, true);
  const std::vector<std::string> prefixes = randomPrefixes(s.pages, kPrefixSeed);
  Sqlite db;
  loadPlayers(db);
  engine::DBCLOSEALL();

  std::vector<double> builds;
  for (std::size_t i = 0; i < s.buildReps; ++i) {
    dropSqliteIndexes(db);
    builds.push_back(timeUs([&] { createSqliteIndexes(db); }) / 1000.0);
  }
  db.exec("ANALYZE");

  const std::string columns = "SELECT rowid, upper(jug), cod_fide, jug, tit, pais, elo, npar, fec_nac, sex_inac_n";
  Statement rows(db, columns + " FROM players WHERE upper(jug) >= ?1 ORDER BY upper(jug) LIMIT 12");
  Statement rowsEsp(db, columns +
                            " FROM players WHERE upper(jug) >= ?1 AND pais = 'ESP' ORDER BY upper(jug) LIMIT 12");
  Statement before(db,
                   "SELECT (SELECT COUNT(*) FROM players WHERE upper(jug) < ?1) +"
                   " (SELECT COUNT(*) FROM players WHERE upper(jug) = ?1 AND rowid < ?2)");
  Statement beforeEsp(db,
                      "SELECT (SELECT COUNT(*) FROM players WHERE upper(jug) < ?1 AND pais = 'ESP') +"
                      " (SELECT COUNT(*) FROM players WHERE upper(jug) = ?1 AND rowid < ?2 AND pais = 'ESP')");

  auto page = [&](Statement& q, Statement* positions, const std::string& prefix) {
    std::uint64_t sum = 0;
    q.reset();
    q.bind(1, prefix);
    while (q.step()) {
      for (int c = 2; c < 10; ++c) sum += q.text(c).size();
      if (positions) {
        positions->reset();
        positions->bind(1, q.text(1));
        positions->bind(2, q.integer(0));
        positions->step();
        sum += static_cast<std::uint64_t>(positions->integer(0)) + 1;
      }
    }
    g_sink = g_sink + sum;
  };
  auto medianPages = [&](Statement& q, Statement* positions, std::size_t n) {
    std::vector<double> t;
    for (std::size_t i = 0; i < n && i < prefixes.size(); ++i)
      t.push_back(timeUs([&] { page(q, positions, prefixes[i]); }));
    return median(t);
  };

  std::vector<double> out = {median(builds)};
  out.push_back(medianPages(rows, nullptr, s.pages));
  out.push_back(medianPages(rows, &before, s.sqlitePositionPages));
  out.push_back(medianPages(rowsEsp, nullptr, s.pages));
  out.push_back(medianPages(rowsEsp, &beforeEsp, s.sqliteFilteredPositionPages));

  for (const char* order : {"upper(jug)", "5000-elo", "500-npar"}) {
    Statement locate(db, std::string("SELECT rowid FROM players WHERE instr(upper(jug), ?1) > 0 ORDER BY ") +
                             order + " LIMIT 1");
    std::vector<double> t;
    for (std::size_t i = 0; i < s.buildReps; ++i) {
      t.push_back(timeUs([&] {
                    locate.reset();
                    locate.bind(1, std::string(kAbsentText));
                    while (locate.step()) g_sink = g_sink + 1;
                  }) /
                  1000.0);
    }
    out.push_back(median(t));
  }
  Statement count(db, "SELECT COUNT(*) FROM players WHERE pais = 'ESP'");
  count.step();
  out.push_back(static_cast<double>(count.integer(0)));
  return out;
}

// ---- The report -----------------------------------------------------------------

std::string target(std::uint32_t players, const std::string& text) {
  return players >= kMillion ? text : "-";
}
std::optional<bool> verdict(std::uint32_t players, bool met) {
  if (players < kMillion) return std::nullopt;
  return met;
}

void benchSize(const Options& o, std::uint32_t players, Report& report) {
  const std::string folder = dataFolder(o, players);
  const Sizes s = sizesFor(players);
  if (!fileExists(folder + "/fidejl06.dbf")) {
    report.missing("all engine lines", players, "-", "no table " + folder + "/fidejl06.dbf");
    return;
  }
  const ChildResult build = runInChild([&] { return buildTags(folder, s.buildReps); });
  // Cold opens: a fresh child each; the median of their first opens, and the
  // warm figure of the first child.
  ChildResult open = runInChild([&] { return openFirstPage(folder, s.openReps); });
  if (open.ok) {
    std::vector<double> colds = {open.values[0]};
    for (std::size_t i = 1; i < s.openReps; ++i) {
      const ChildResult again = runInChild([&] { return openFirstPage(folder, 0); });
      if (again.ok) colds.push_back(again.values[0]);
    }
    open.values[0] = median(colds);
  }
  const ChildResult seek = runInChild([&] { return seekPages(folder, s.pages); });
  const ChildResult count = runInChild([&] { return filteredKeyCount(folder, s.openReps); });
  const ChildResult locate = runInChild([&] { return locateNoHit(folder, s.buildReps); });
  const ChildResult lite = runInChild([&] { return sqliteSide(folder, s); });
  const double files = fileBytes(folder + "/fidejl06.dbf") + fileBytes(folder + "/fidejl06.cdx");

  auto failed = [&](const ChildResult& r, const std::string& what, const std::string& t) {
    if (r.ok) return false;
    report.missing(what, players, target(players, t), "failed: " + r.error);
    return true;
  };
  auto sqliteValue = [&](std::size_t i) -> std::optional<double> {
    if (lite.ok && i < lite.values.size()) return lite.values[i];
    return std::nullopt;
  };
  if (!lite.ok) report.missing("SQLite side", players, "-", "failed: " + lite.error);

  if (!failed(build, "build 3 tags (ms)", "<= 0.35x SQLite")) {
    Row r{"build 3 tags (ms)", players, Unit::Ms, build.values[0], sqliteValue(0),
          target(players, "<= 0.35x SQLite"), std::nullopt, ""};
    if (r.sqlite) r.met = verdict(players, *r.ours <= 0.35 * *r.sqlite);
    report.add(r);
  }
  if (!failed(open, "open + first page, fresh process", "<= 80 ms")) {
    char parts[160];
    std::snprintf(parts, sizeof parts, "1st child: open %.1f, seek %.1f, 1st ORDKEYNO %.1f, page %.1f ms",
                  open.values[2], open.values[3], open.values[4], open.values[5]);
    report.add({"open + first page, fresh process (median)", players, Unit::Ms, open.values[0], std::nullopt,
                target(players, "<= 80 ms"), verdict(players, open.values[0] <= 80), parts});
    report.add({"open + first page, after DBCLOSEALL", players, Unit::Ms, open.values[1], std::nullopt,
                target(players, "<= 80 ms"), verdict(players, open.values[1] <= 80), ""});
  }
  if (!failed(seek, "seek + page, no filter", "<= 20 us")) {
    report.add({"seek + page, no filter (SQLite: rows)", players, Unit::Us, seek.values[0], sqliteValue(1),
                target(players, "<= 20 us"), verdict(players, seek.values[0] <= 20), ""});
    report.add({"seek + page, no filter (SQLite: +positions)", players, Unit::Us, seek.values[0],
                sqliteValue(2), target(players, "<= 20 us"), verdict(players, seek.values[0] <= 20), ""});
    report.add({"first page under PAIS = \"ESP\"", players, Unit::Ms, seek.values[1], std::nullopt, "-",
                std::nullopt, ""});
    report.add({"seek + page, ESP (SQLite: rows)", players, Unit::Us, seek.values[2], sqliteValue(3),
                target(players, "<= 30 us"), verdict(players, seek.values[2] <= 30), ""});
    report.add({"seek + page, ESP (SQLite: +positions)", players, Unit::Us, seek.values[2], sqliteValue(4),
                target(players, "<= 30 us"), verdict(players, seek.values[2] <= 30), ""});
  }
  if (!failed(count, "ORDKEYCOUNT under ESP, first call", "<= 30 ms")) {
    std::string note = "count " + std::to_string(static_cast<long>(count.values[1]));
    if (auto c = sqliteValue(8); c && *c != count.values[1])
      note += ", SQLite counts " + std::to_string(static_cast<long>(*c)) + " (DIFFERENT)";
    report.add({"ORDKEYCOUNT under ESP, first call", players, Unit::Ms, count.values[0], std::nullopt,
                target(players, "<= 30 ms"), verdict(players, count.values[0] <= 30), note});
  }
  if (!failed(locate, "DBLOCATE no hit", "<= 60 ms")) {
    const char* names[] = {"DBLOCATE no hit, name order", "DBLOCATE no hit, rating order",
                           "DBLOCATE no hit, games order"};
    const std::string note = locate.values[3] != 0 ? "FOUND a record (the text is not absent)" : "";
    for (int i = 0; i < 3; ++i) {
      report.add({names[i], players, Unit::Ms, locate.values[i], sqliteValue(5 + i),
                  target(players, "<= 60 ms"), verdict(players, locate.values[i] <= 60), note});
    }
  }
  const std::pair<const char*, const ChildResult*> memory[] = {
      {"peak memory / files: build tags", &build},
      {"peak memory / files: open + pages", &open},
      {"peak memory / files: seeks, filter", &seek},
      {"peak memory / files: locate", &locate}};
  for (const auto& [what, r] : memory) {
    if (!r->ok) continue;
    const double ratio = r->maxRssKb * 1024.0 / files;
    char note[96];
    std::snprintf(note, sizeof note, "peak %.1f MB, table + index %.1f MB", kbToMb(r->maxRssKb),
                  files / 1048576.0);
    report.add({what, players, Unit::Ratio, ratio, std::nullopt, target(players, "<= 2x"),
                verdict(players, ratio <= 2), note});
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parseOptions(argc, argv);
  Report report("Table engine (ours) and SQLite on the same players");
  for (std::uint32_t players : o.sizes) benchSize(o, players, report);
  report.print();
  return 0;
}
