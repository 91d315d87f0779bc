// A small players table written for a test: a dBase III table with the fields
// of the rating list, opened under "listaelo" with the three tags of the
// program (name, rating, games), as the program leaves it after opening.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/data/demo_players.h"
#include "app/data/engine/dbf_writer.h"
#include "app/data/engine/text.h"
#include "app/data/engine/workspace.h"

namespace quorvat::testing {

// Writes `folder`/fidejl06.dbf, records in the given order.
inline void writePlayersTable(const std::filesystem::path& folder, const std::vector<DemoPlayer>& players) {
  std::filesystem::create_directories(folder);
  const std::uint8_t date[3] = {106, 7, 6};
  engine::DbfWriter writer((folder / "fidejl06.dbf").string(), playersTableFields(), date);
  for (const DemoPlayer& p : players) writer.append(demoPlayerValues(p), p.deleted);
  writer.finish();
}

// Opens the table under "listaelo", builds the three tags when the index is
// missing, and leaves it as the program's opening does: order "Jug", on the
// first record by name.
inline void openPlayers(const std::filesystem::path& folder) {
  using namespace quorvat::engine;
  SETDELETED(true);
  const bool hadIndex = std::filesystem::exists(folder / "fidejl06.cdx");
  DBUSEAREA(true, "DBFCDX", (folder / "fidejl06").string(), "listaelo");
  if (!hadIndex) {
    const FieldRef jug("listaelo", "JUG");
    const FieldRef elo("listaelo", "ELO");
    const FieldRef npar("listaelo", "NPAR");
    ORDCONDSET(RECNO());
    ORDCREATE("", "Jug", "upper(listaelo->Jug)", [jug] { return Value(UPPER(jug.text())); });
    ORDCONDSET(RECNO());
    ORDCREATE("", "ELO", "5000-listaelo->Elo", [elo] { return Value(5000 - elo.number()); });
    ORDCONDSET(RECNO());
    ORDCREATE("", "NPar", "500-listaelo->NPar", [npar] { return Value(500 - npar.number()); });
  }
  ORDSETFOCUS("Jug");
  DBGOTOP();
}

// A fresh folder below the system's temporary folder, removed on destruction.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvat-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    m_path = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

}  // namespace quorvat::testing
