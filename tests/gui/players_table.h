// A small players table written for a test, and its opening by the program
// under "listaelo" with the three tags (name, rating, games).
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
#include "app/procedures.h"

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
  setenv("WINDIR", (folder / "windows").c_str(), 1);
  engine::SETDELETED(true);
  ABRIRFICHEROS();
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
