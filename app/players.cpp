// Data folder, players table and its index tags.
#include "app/players.h"

#include <optional>

#include "engine/text.h"
#include "app/procedures.h"
#include "platform/file_names.h"
#include "platform/runtime_error.h"
#include "toolkit/toolkit.h"

namespace quorvat {
namespace players {
namespace {

// A field of listaelo, looked up on first use (the table may not be open when
// the key function is made).
class ListaeloField {
 public:
  explicit ListaeloField(const char* name) : m_name(name) {}
  const engine::FieldRef& get() {
    if (!m_ref) m_ref.emplace("listaelo", m_name);
    return *m_ref;
  }

 private:
  const char* m_name;
  std::optional<engine::FieldRef> m_ref;
};

ListaeloField& jug() {
  static ListaeloField f("Jug");
  return f;
}
ListaeloField& elo() {
  static ListaeloField f("Elo");
  return f;
}
ListaeloField& npar() {
  static ListaeloField f("NPar");
  return f;
}

}  // namespace

engine::Value keyJug() { return engine::UPPER(jug().get().raw()); }
engine::Value keyElo() { return 5000.0 - elo().get().number(); }
engine::Value keyNPar() { return 500.0 - npar().get().number(); }

void buildTags() {
  engine::IndexBuild build;
  engine::ORDCONDSET(engine::RECNO());
  engine::ORDCREATE("", "Jug", "upper(listaelo->Jug)", keyJug);
  engine::ORDCONDSET(engine::RECNO());
  engine::ORDCREATE("", "ELO", "5000-listaelo->Elo", keyElo);
  engine::ORDCONDSET(engine::RECNO());
  engine::ORDCREATE("", "NPar", "500-listaelo->NPar", keyNPar);
  build.publish();
}

}  // namespace players

void ABRIRFICHEROS() {
  ProcedureGuard guard("ABRIRFICHEROS", __LINE__);
  std::string CCAMIPROG = ".";

  const std::string ini = toolkit::GETWINDOWSFOLDER() + "\\qz.ini";
  if (platform::fileExists(ini)) {
    toolkit::BEGININI(ini);
    CCAMIPROG = toolkit::GETINI("Quorvat", kPlayersBase, ".");
    toolkit::ENDINI();
  }

  const std::string players = CCAMIPROG + "\\" + kPlayersBase;
  engine::DBUSEAREA(true, "", players, "listaelo");

  if (platform::fileExists(players + ".cdx")) {
    engine::ORDLISTCLEAR();
    engine::ORDLISTADD(players);
  } else {
    // A build stopped on the way leaves no index file: the next start
    // builds it again.
    players::buildTags();
  }

  {
    // listaelo->(ORDSETFOCUS("Jug")): the area is selected for this call only.
    const int previous = engine::SELECT();
    engine::DBSELECTAREA("listaelo");
    engine::ORDSETFOCUS("Jug");
    engine::DBSELECTAREA(previous);
  }

  if (kOpenTournaments) {
    engine::DBUSEAREA(true, "", CCAMIPROG + "\\" + kTournamentsBase, "torneos");
  }

  engine::DBSELECTAREA("listaelo");
}

void CERRARFICHEROS() {
  ProcedureGuard guard("CERRARFICHEROS", __LINE__);
  engine::DBCLOSEALL();
}

}  // namespace quorvat
