// A generated players table opened under the alias listaelo, with the
// oracle's view of it: the players as generated, and their orders.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/data/demo_players.h"
#include "app/data/engine/text.h"
#include "app/data/engine/workspace.h"
#include "unit/engine/temp_folder.h"

namespace quorvat::testing {

class PlayersTable : public ::testing::Test {
 protected:
  static constexpr std::uint64_t kSeed = 11;

  void TearDown() override {
    engine::DBCLOSEALL();
    engine::SETDELETED(false);
  }

  // Writes `count` players and opens them as listaelo with deleted records hidden.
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

  // The table's path as the program forms it (no extension) and host names.
  std::string base() const { return m_dir.path().string() + "\\fidejl06"; }
  std::string dbf() const { return m_dir.file("fidejl06.dbf"); }
  std::string cdx() const { return m_dir.file("fidejl06.cdx"); }

  // The three tags of the players table.
  void createPlayersTags() {
    const engine::FieldRef jug("listaelo", "Jug"), elo("listaelo", "Elo"), npar("listaelo", "NPar");
    engine::ORDCONDSET(engine::RECNO());
    engine::ORDCREATE("", "Jug", "upper(listaelo->Jug)", [jug] { return engine::Value(engine::UPPER(jug.text())); });
    engine::ORDCONDSET(engine::RECNO());
    engine::ORDCREATE("", "ELO", "5000-listaelo->Elo", [elo] { return engine::Value(5000 - elo.number()); });
    engine::ORDCONDSET(engine::RECNO());
    engine::ORDCREATE("", "NPar", "500-listaelo->NPar", [npar] { return engine::Value(500 - npar.number()); });
  }

  // Record numbers of the players sorted by `less` (stable: equal ones by
  // record number), optionally only those `keep` accepts.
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

  // The visible records from the top of the current order to the end.
  static std::vector<std::uint32_t> walk() {
    std::vector<std::uint32_t> r;
    for (engine::DBGOTOP(); !engine::DBEOF(); engine::DBSKIP(1)) r.push_back(engine::RECNO());
    return r;
  }

  TempFolder m_dir;
  std::vector<DemoPlayer> m_players;
};

}  // namespace quorvat::testing
