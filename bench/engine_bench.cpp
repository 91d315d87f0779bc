// The table engine on generated players tables, beside SQLite on the same
// records: building the three tags (also against the build's floor: the keys
// read and sorted, the index's bytes written once), opening with the index and
// a first page, seek + page with key positions (with and without the country
// filter), the filtered key count, a locate without a hit in each order, peak
// memory. SQLite runs in each setting of sqliteSettings(); every ratio is
// against the fastest setting of that operation, named in the line.
//
// Run everything with: tools/bench.sh
// (this one alone: build-bench/bench/engine_bench --cache bench-cache --sizes 70000,1000000,
//  with --index-only for the index build's lines alone)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/cdx_index.h"
#include "engine/dbf_header.h"
#include "engine/text.h"
#include "engine/workspace.h"
#include "bench/engine_scenarios.h"
#include "bench/harness.h"
#include "bench/sqlite_players.h"

using namespace quorvat;
using namespace quorvat::bench;

namespace {

constexpr std::uint32_t kMillion = 1000000;
constexpr std::uint32_t kPrefixSeed = 20060706;
// The prefixes whose key positions SQLite and we must agree on.
constexpr std::size_t kCheckedPrefixes = 100;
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

// What the build cannot go below: every record's three keys taken straight
// from the table's bytes (mapped, as the engine maps them) and each tag's
// keys sorted by sortKeyOrder, on the threads the build uses; then a file of
// the finished index's bytes written with one write and one fsync.
std::vector<double> buildFloor(const std::string& folder, std::size_t reps) {
  enterDataFolder(folder);
  ensureIndex();
  std::string index;
  {
    const int fd = ::open("fidejl06.cdx", O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) throw std::runtime_error("no index to size the floor");
    index.resize(static_cast<std::size_t>(st.st_size));
    if (::pread(fd, index.data(), index.size(), 0) != static_cast<ssize_t>(index.size()))
      throw std::runtime_error("index read failed");
    ::close(fd);
  }
  char upper[256];
  for (int c = 0; c < 256; ++c) upper[c] = engine::UPPER(std::string(1, static_cast<char>(c)))[0];

  std::vector<double> times;
  for (std::size_t rep = 0; rep < reps; ++rep) {
    const double start = nowUs();
    const int fd = ::open("fidejl06.dbf", O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) throw std::runtime_error("no table");
    const auto size = static_cast<std::size_t>(st.st_size);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) throw std::runtime_error("table map failed");
    const std::string_view table(static_cast<const char*>(map), size);
    const engine::DbfHeader h = engine::decodeDbfHeader(table, size, "fidejl06.dbf");
    const auto field = [&](const char* name) -> const engine::DbfField& {
      for (const auto& f : h.fields)
        if (f.name == name) return f;
      throw std::runtime_error(std::string("no field ") + name);
    };
    const engine::DbfField& jug = field("JUG");
    const engine::DbfField& elo = field("ELO");
    const engine::DbfField& npar = field("NPAR");
    const std::size_t n = h.recordCount;
    const char* first = table.data() + h.headerLength;
    const auto number = [&](const char* record, const engine::DbfField& f) {
      char text[32] = {};
      std::memcpy(text, record + f.offset, std::min<std::size_t>(static_cast<std::size_t>(f.length), 31));
      return std::strtod(text, nullptr);
    };

    engine::SortedKeys names;
    names.keyLength = static_cast<std::uint16_t>(jug.length);
    names.keys.resize(n * names.keyLength);
    names.records.resize(n);
    for (std::size_t r = 0; r < n; ++r) {
      const char* from = first + r * h.recordLength + jug.offset;
      char* to = names.keys.data() + r * names.keyLength;
      for (int i = 0; i < jug.length; ++i) to[i] = upper[static_cast<unsigned char>(from[i])];
      names.records[r] = static_cast<std::uint32_t>(r + 1);
    }
    engine::sortKeyOrder(names);
    for (const auto* f : {&elo, &npar}) {
      const double base = f == &elo ? 5000.0 : 500.0;
      engine::SortedKeys numbers;
      numbers.keyLength = 8;
      numbers.type = engine::KeyType::Numeric;
      numbers.keys.resize(n * 8);
      numbers.records.resize(n);
      for (std::size_t r = 0; r < n; ++r) {
        const std::string key = engine::encodeNumericKey(base - number(first + r * h.recordLength, *f));
        std::memcpy(numbers.keys.data() + r * 8, key.data(), 8);
        numbers.records[r] = static_cast<std::uint32_t>(r + 1);
      }
      engine::sortKeyOrder(numbers);
      g_sink = g_sink + numbers.order[n / 2];
    }
    g_sink = g_sink + names.order[n / 2];
    ::munmap(map, size);

    const int out = ::open("floor.cdx.bench", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || ::write(out, index.data(), index.size()) != static_cast<ssize_t>(index.size()) ||
        ::fsync(out) != 0)
      throw std::runtime_error("floor write failed");
    ::close(out);
    times.push_back((nowUs() - start) / 1000.0);
    ::unlink("floor.cdx.bench");
  }
  return {median(times), static_cast<double>(index.size())};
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
// filter; the median seek + page under it; the sum of the key positions
// where the first kCheckedPrefixes prefixes land (SQLite's must be the same).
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
  double positions = 0;
  for (std::size_t i = 0; i < kCheckedPrefixes && i < prefixes.size(); ++i) {
    engine::DBSEEK(prefixes[i], true);
    positions += engine::ORDKEYNO();
  }
  std::vector<double> plain;
  for (const std::string& p : prefixes) plain.push_back(timeUs([&] { page(p); }));
  engine::DBSETFILTER(countryFilter("ESP"));
  const double first = timeUs([&] { page(prefixes[0]); }) / 1000.0;
  std::vector<double> filtered;
  for (const std::string& p : prefixes) filtered.push_back(timeUs([&] { page(p); }));
  return {median(plain), first, median(filtered), positions};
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

// ---- SQLite, one child per setting ----------------------------------------------
// 0 index build (ms), 1 page of 12 rows (us), 2 rows + positions (us),
// 3 filtered rows (us), 4 filtered rows + positions (us), 5..7 locate by
// name, rating, games (ms), 8 country count, 9 the sum of the positions of the
// first kCheckedPrefixes prefixes in name order (as seekPages).

std::vector<double> sqliteSide(const std::string& folder, const Sizes& s, const SqliteSetting& setting,
                               bool indexOnly) {
  enterDataFolder(folder);
  engine::DBUSEAREA(true, "", kTablePath, "listaelo", false, true);
  const std::vector<std::string> prefixes = randomPrefixes(s.pages, kPrefixSeed);
  Sqlite db(setting);
  loadPlayers(db);
  engine::DBCLOSEALL();

  std::vector<double> builds;
  for (std::size_t i = 0; i < s.buildReps; ++i) {
    dropSqliteIndexes(db);
    builds.push_back(timeUs([&] { createSqliteIndexes(db); }) / 1000.0);
  }
  if (indexOnly) return {median(builds)};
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
  Statement position(db, "SELECT COUNT(*) + 1 FROM players WHERE upper(jug) < ?1");
  double positions = 0;
  for (std::size_t i = 0; i < kCheckedPrefixes && i < prefixes.size(); ++i) {
    position.reset();
    position.bind(1, prefixes[i]);
    position.step();
    positions += static_cast<double>(position.integer(0));
  }
  out.push_back(positions);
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

void benchSize(const Options& o, bool indexOnly, std::uint32_t players, Report& report, Report& floors) {
  const std::string folder = dataFolder(o, players);
  const Sizes s = sizesFor(players);
  if (!fileExists(folder + "/fidejl06.dbf")) {
    report.missing("all engine lines", players, "-", "no table " + folder + "/fidejl06.dbf");
    return;
  }
  const ChildResult build = runInChild([&] { return buildTags(folder, s.buildReps); });
  const ChildResult floor = runInChild([&] { return buildFloor(folder, s.buildReps); });
  ChildResult open, seek, count, locate;
  if (!indexOnly) {
    // Cold opens: a fresh child each; the median of their first opens, and
    // the warm figure of the first child.
    open = runInChild([&] { return openFirstPage(folder, s.openReps); });
    if (open.ok) {
      std::vector<double> colds = {open.values[0]};
      for (std::size_t i = 1; i < s.openReps; ++i) {
        const ChildResult again = runInChild([&] { return openFirstPage(folder, 0); });
        if (again.ok) colds.push_back(again.values[0]);
      }
      open.values[0] = median(colds);
    }
    seek = runInChild([&] { return seekPages(folder, s.pages); });
    count = runInChild([&] { return filteredKeyCount(folder, s.openReps); });
    locate = runInChild([&] { return locateNoHit(folder, s.buildReps); });
  }
  // SQLite in every setting, one child each; per operation the fastest.
  const std::vector<SqliteSetting>& settings = sqliteSettings();
  std::vector<ChildResult> lites;
  for (const SqliteSetting& setting : settings)
    lites.push_back(runInChild([&] { return sqliteSide(folder, s, setting, indexOnly); }));
  const double files = fileBytes(folder + "/fidejl06.dbf") + fileBytes(folder + "/fidejl06.cdx");

  auto failed = [&](const ChildResult& r, const std::string& what, const std::string& t) {
    if (r.ok) return false;
    report.missing(what, players, target(players, t), "failed: " + r.error);
    return true;
  };
  // The fastest setting for value i, or -1 when none measured it.
  auto fastest = [&](std::size_t i) {
    int best = -1;
    for (std::size_t k = 0; k < lites.size(); ++k) {
      if (!lites[k].ok || i >= lites[k].values.size()) continue;
      if (best < 0 || lites[k].values[i] < lites[static_cast<std::size_t>(best)].values[i])
        best = static_cast<int>(k);
    }
    return best;
  };
  auto sqliteValue = [&](std::size_t i) -> std::optional<double> {
    const int k = fastest(i);
    if (k < 0) return std::nullopt;
    return lites[static_cast<std::size_t>(k)].values[i];
  };
  auto sqliteSetting = [&](std::size_t i) -> std::string {
    const int k = fastest(i);
    return k < 0 ? "" : std::string("SQLite: ") + settings[static_cast<std::size_t>(k)].name;
  };
  for (std::size_t k = 0; k < lites.size(); ++k)
    if (!lites[k].ok)
      report.missing(std::string("SQLite, ") + settings[k].name, players, "-", "failed: " + lites[k].error);

  const std::string buildTarget = "<= 0.4x SQLite";
  if (!failed(build, "build 3 tags (ms)", buildTarget)) {
    Row r{"build 3 tags (ms), SQLite at its best", players, Unit::Ms, build.values[0], sqliteValue(0),
          buildTarget, std::nullopt, sqliteSetting(0)};
    if (r.sqlite) r.met = *r.ours <= 0.4 * *r.sqlite;
    report.add(r);
    for (std::size_t k = 0; k < lites.size(); ++k) {
      if (!lites[k].ok || lites[k].values.empty()) continue;
      report.add({std::string("  build 3 tags, SQLite ") + settings[k].name, players, Unit::Ms,
                  build.values[0], lites[k].values[0], "-", std::nullopt, ""});
    }
    if (floor.ok) {
      char note[96];
      std::snprintf(note, sizeof note, "floor: 3 x (keys read + sorted), %.1f MB written + fsync",
                    floor.values[1] / 1e6);
      floors.add({"build 3 tags (ms)", players, Unit::Ms, build.values[0], floor.values[0], "<= 1.5x floor",
                  build.values[0] <= 1.5 * floor.values[0], note});
    } else {
      floors.missing("build 3 tags (ms)", players, "<= 1.5x floor", "floor failed: " + floor.error);
    }
  }
  const std::pair<const char*, const ChildResult*> memory[] = {
      {"peak memory / files: build tags", &build},
      {"peak memory / files: open + pages", &open},
      {"peak memory / files: seeks, filter", &seek},
      {"peak memory / files: locate", &locate}};
  auto addMemory = [&] {
    for (const auto& [what, r] : memory) {
      if (!r->ok) continue;
      const double ratio = r->maxRssKb * 1024.0 / files;
      char note[96];
      std::snprintf(note, sizeof note, "peak %.1f MB, table + index %.1f MB", kbToMb(r->maxRssKb),
                    files / 1048576.0);
      report.add({what, players, Unit::Ratio, ratio, std::nullopt, target(players, "<= 2x"),
                  verdict(players, ratio <= 2), note});
    }
  };
  if (indexOnly) {
    addMemory();
    return;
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
    // SQLite's positions answer the same question only if it orders the
    // names as our tag does.
    std::string order;
    for (std::size_t k = 0; k < lites.size(); ++k)
      if (lites[k].ok && lites[k].values.size() > 9 && lites[k].values[9] != seek.values[3])
        order = ", key positions DIFFERENT from ours (" + std::string(settings[k].name) + ")";
    report.add({"seek + page, no filter (SQLite: +positions)", players, Unit::Us, seek.values[0],
                sqliteValue(2), target(players, "<= 20 us"), verdict(players, seek.values[0] <= 20),
                sqliteSetting(2) + order});
    report.add({"first page under PAIS = \"ESP\"", players, Unit::Ms, seek.values[1], std::nullopt, "-",
                std::nullopt, ""});
    report.add({"seek + page, ESP (SQLite: rows)", players, Unit::Us, seek.values[2], sqliteValue(3),
                target(players, "<= 30 us"), verdict(players, seek.values[2] <= 30), sqliteSetting(3)});
    report.add({"seek + page, ESP (SQLite: +positions)", players, Unit::Us, seek.values[2], sqliteValue(4),
                target(players, "<= 30 us"), verdict(players, seek.values[2] <= 30), sqliteSetting(4)});
  }
  if (!failed(count, "ORDKEYCOUNT under ESP, first call", "<= 20 ms")) {
    std::string note = "count " + std::to_string(static_cast<long>(count.values[1]));
    if (auto c = sqliteValue(8); c && *c != count.values[1])
      note += ", SQLite counts " + std::to_string(static_cast<long>(*c)) + " (DIFFERENT)";
    report.add({"ORDKEYCOUNT under ESP, first call", players, Unit::Ms, count.values[0], std::nullopt,
                target(players, "<= 20 ms"), verdict(players, count.values[0] <= 20), note});
  }
  if (!failed(locate, "DBLOCATE no hit", "<= 60 ms")) {
    const char* names[] = {"DBLOCATE no hit, name order", "DBLOCATE no hit, rating order",
                           "DBLOCATE no hit, games order"};
    const std::string found = locate.values[3] != 0 ? "FOUND a record (the text is not absent); " : "";
    for (std::size_t i = 0; i < 3; ++i) {
      report.add({names[i], players, Unit::Ms, locate.values[i], sqliteValue(5 + i),
                  target(players, "<= 60 ms"), verdict(players, locate.values[i] <= 60),
                  found + sqliteSetting(5 + i)});
    }
  }
  addMemory();
}

}  // namespace

// --index-only: the index build, its floor, SQLite's index builds and the
// build's peak memory, nothing else.
int main(int argc, char** argv) {
  bool indexOnly = false;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "--index-only") == 0) indexOnly = true;
    else args.push_back(argv[i]);
  }
  const Options o = parseOptions(static_cast<int>(args.size()), args.data());
  Report report("Table engine (ours) and SQLite on the same players (SQLite: the fastest of its settings)");
  Report floors("The index build against its floor", "floor");
  for (std::uint32_t players : o.sizes) benchSize(o, indexOnly, players, report, floors);
  report.print();
  floors.print();
  return 0;
}
