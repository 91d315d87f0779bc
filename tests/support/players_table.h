// Players tables for the tests: a table written from given players, or
// generated, in a temporary folder; opened as the program opens it
// (ABRIRFICHEROS) or straight under the alias listaelo; and the oracle's view
// of a generated table: its players as generated, and their orders.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "generator/demo_players.h"
#include "engine/dbf_writer.h"
#include "engine/text.h"
#include "engine/workspace.h"
#include "app/procedures.h"
#include "support/environment.h"
#include "support/temp_folder.h"

namespace quorvat::testing {

// Writes `folder`/fidejl06.dbf, records in the given order.
inline void writePlayersTable(const std::filesystem::path& folder, const std::vector<DemoPlayer>& players) {
  std::filesystem::create_directories(folder);
  const std::uint8_t date[3] = {106, 7, 6};
  engine::DbfWriter writer((folder / "fidejl06.dbf").string(), playersTableFields(), date);
  for (const DemoPlayer& p : players) writer.append(demoPlayerValues(p), p.deleted);
  writer.finish();
}

// Opens the table as the program does (ABRIRFICHEROS, which builds the three
// tags when the index is missing), with records marked deleted hidden. The
// working folder must be `folder`: with no settings file the program takes
// its tables from there.
inline void openPlayers(const std::filesystem::path& folder) {
  if (std::filesystem::current_path() != folder) throw std::runtime_error("open the players from their folder");
  std::filesystem::create_directories(folder / "windows");
  setEnvironment("WINDIR", (folder / "windows").string());
  engine::SETDELETED(true);
  ABRIRFICHEROS();
}

// A generated players table in a folder of its own, opened under listaelo
// with records marked deleted hidden; all tables are closed at the end.
class PlayersTable {
 public:
  static constexpr std::uint64_t kSeed = 11;

  PlayersTable() = default;
  ~PlayersTable() { close(); }
  PlayersTable(const PlayersTable&) = delete;
  PlayersTable& operator=(const PlayersTable&) = delete;

  // Writes `count` players, about `deletedPermille` of them marked deleted,
  // and opens them.
  void open(std::uint32_t count, int deletedPermille) {
    m_players.clear();
    for (std::uint32_t i = 0; i < count; ++i) m_players.push_back(demoPlayer(kSeed, i, deletedPermille));
    writeDemoPlayers(dbf(), count, kSeed, deletedPermille);
    reopen();
  }
  void reopen() {
    engine::DBCLOSEALL();
    engine::SETDELETED(true);
    engine::DBUSEAREA(true, "DBFCDX", base(), "listaelo");
  }
  static void close() {
    engine::DBCLOSEALL();
    engine::SETDELETED(false);
  }

  // The table's path as the program forms it (no extension), and host paths.
  std::string base() const { return m_dir.path().string() + "\\fidejl06"; }
  std::string dbf() const { return m_dir.file("fidejl06.dbf"); }
  std::string cdx() const { return m_dir.file("fidejl06.cdx"); }

  // The three tags of the players table, made with the work area selected.
  static void createPlayersTags() {
    const engine::FieldRef jug("listaelo", "Jug"), elo("listaelo", "Elo"), npar("listaelo", "NPar");
    engine::ORDCONDSET(engine::RECNO());
    engine::ORDCREATE("", "Jug", "upper(listaelo->Jug)", [jug] { return engine::Value(engine::UPPER(jug.text())); });
    engine::ORDCONDSET(engine::RECNO());
    engine::ORDCREATE("", "ELO", "5000-listaelo->Elo", [elo] { return engine::Value(5000 - elo.number()); });
    engine::ORDCONDSET(engine::RECNO());
    engine::ORDCREATE("", "NPar", "500-listaelo->NPar", [npar] { return engine::Value(500 - npar.number()); });
  }

  // The visible records from the top of the current order to the end.
  static std::vector<std::uint32_t> walk() {
    std::vector<std::uint32_t> r;
    for (engine::DBGOTOP(); !engine::DBEOF(); engine::DBSKIP(1)) r.push_back(engine::RECNO());
    return r;
  }

  // Record numbers of the players sorted by `less` (stable: equal ones by
  // record number), only those `keep` accepts.
  template <typename Less, typename Keep>
  std::vector<std::uint32_t> oracle(Less less, Keep keep) const {
    std::vector<std::uint32_t> r;
    for (std::uint32_t i = 0; i < m_players.size(); ++i)
      if (keep(m_players[i])) r.push_back(i + 1);
    std::stable_sort(r.begin(), r.end(), [&](std::uint32_t a, std::uint32_t b) {
      return less(m_players[a - 1], m_players[b - 1]);
    });
    return r;
  }
  static bool byName(const DemoPlayer& a, const DemoPlayer& b) {
    return engine::UPPER(pad(a.name)) < engine::UPPER(pad(b.name));
  }
  static bool byRating(const DemoPlayer& a, const DemoPlayer& b) { return a.rating > b.rating; }
  static bool byGames(const DemoPlayer& a, const DemoPlayer& b) { return a.games > b.games; }
  static bool visible(const DemoPlayer& p) { return !p.deleted; }
  static std::string pad(const std::string& name) {
    std::string s = name.substr(0, 33);
    s.resize(33, ' ');
    return s;
  }

 protected:
  TempFolder m_dir;
  std::vector<DemoPlayer> m_players;
};

// The generated table as a GoogleTest fixture, closed after each test:
//   using Workspace = PlayersTableTest<::testing::Test>;
template <class TestBase>
class PlayersTableTest : public TestBase, public PlayersTable {
 protected:
  void TearDown() override { close(); }
};

}  // namespace quorvat::testing
