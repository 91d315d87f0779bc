// Times the table engine on a generated players table (default 1,000,000
// players): building the three tags, opening with the index present, a soft
// seek with a page of key positions, the first count under a filter, and a
// locate in rating order. Usage: engine_bench [players] [folder]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/data/demo_players.h"
#include "app/data/engine/text.h"
#include "app/data/engine/workspace.h"

using namespace quorvat::engine;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

void openPlayers(const std::string& base) {
  DBCLOSEALL();
  DBUSEAREA(true, "DBFCDX", base, "listaelo");
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint32_t players = argc > 1 ? static_cast<std::uint32_t>(std::atol(argv[1])) : 1000000;
  const std::string folder = argc > 2 ? argv[2] : "/tmp/quorvat-engine-bench";
  std::filesystem::create_directories(folder);
  const std::string dbf = folder + "/fidejl06.dbf";
  const std::string base = folder + "\\fidejl06";
  std::filesystem::remove(folder + "/fidejl06.cdx");
  auto t = Clock::now();
  quorvat::writeDemoPlayers(dbf, players, 1, 20);
  std::printf("write %u players: %.1f ms\n", players, msSince(t));
  SETDELETED(true);

  openPlayers(base);
  const FieldRef jug("listaelo", "Jug"), elo("listaelo", "Elo"), npar("listaelo", "NPar"),
      pais("listaelo", "PAIS");
  t = Clock::now();
  ORDCREATE("", "Jug", "upper(listaelo->Jug)", [jug] { return Value(UPPER(jug.text())); });
  ORDCREATE("", "ELO", "5000-listaelo->Elo", [elo] { return Value(5000 - elo.number()); });
  ORDCREATE("", "NPar", "500-listaelo->NPar", [npar] { return Value(500 - npar.number()); });
  std::printf("create the three tags: %.1f ms\n", msSince(t));

  t = Clock::now();
  openPlayers(base);
  ORDLISTCLEAR();
  ORDLISTADD(base);
  std::uint32_t sink = 0;
  for (int i = 0; i < 12; ++i) {
    sink += RECNO();
    DBSKIP(1);
  }
  std::printf("open with the index + first page: %.1f ms\n", msSince(t));

  const char* prefixes[] = {"GAR", "MU", "IB", "SAN", "Z", "ETX", "L", "NAK"};
  t = Clock::now();
  const int rounds = 1000;
  for (int i = 0; i < rounds; ++i) {
    DBSEEK(prefixes[i % 8], true);
    for (int k = 0; k < 12; ++k) {
      for (int j = 0; j < 16; ++j) sink += ORDKEYNO();
      DBSKIP(1);
    }
  }
  std::printf("soft seek + 12 records + 192 key positions: %.2f us\n", msSince(t) * 1000 / rounds);

  t = Clock::now();
  DBSETFILTER([pais] { return pais.text() == "ESP"; });
  sink += ORDKEYCOUNT();
  std::printf("first key count under a filter: %.1f ms\n", msSince(t));
  t = Clock::now();
  DBGOTOP();
  DBSKIP(5000);
  sink += ORDKEYNO();
  std::printf("key position under the filter after 5000 skips: %.1f ms\n", msSince(t));
  DBCLEARFILTER();

  ORDSETFOCUS("ELO");
  t = Clock::now();
  DBLOCATE([jug] { return jug.text().find("Urkiza, Ot") != std::string::npos; });
  std::printf("locate in rating order: %.1f ms (found %d)\n", msSince(t), FOUND() ? 1 : 0);
  t = Clock::now();
  DBCONTINUE();
  std::printf("continue: %.1f ms\n", msSince(t));
  std::printf("(%u)\n", sink % 10);
  DBCLOSEALL();
  return 0;
}
