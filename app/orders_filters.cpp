// The list's orders (header clicks) and the filters of the players menu.
#include <string>

#include "engine/text.h"
#include "engine/workspace.h"
#include "app/players_area.h"
#include "app/procedures.h"
#include "logic/translation/i18n.h"
#include "platform/runtime_error.h"
#include "toolkit/toolkit.h"

namespace quorvat {
namespace {

void refreshList() { toolkit::DOMETHOD("Form_1", "Browse_1", "Refresh"); }

// Players of the regional federation: COM = "EUS" or COM = "NAV".
engine::Condition regionalCondition() {
  const engine::FieldRef com(kPlayersAlias, "COM");
  return [com] {
    return engine::textEquals(com.raw(), "EUS") || engine::textEquals(com.raw(), "NAV");
  };
}

// Players whose PAIS begins with `code`; an empty code keeps every player.
// The condition keeps its own copy of the code.
engine::Condition countryCondition(std::string code) {
  const engine::FieldRef pais(kPlayersAlias, "PAIS");
  return [pais, code = std::move(code)] { return engine::textEquals(pais.raw(), code); };
}

}  // namespace

void CLICAB(std::string_view tag) {
  ProcedureGuard guard("CLICAB", __LINE__);
  const std::string name(tag);
  onPlayers([&] { engine::ORDSETFOCUS(name); });
  onPlayers([] { engine::DBGOTOP(); });
  const auto record = onPlayers([] { return engine::RECNO(); });
  toolkit::SETPROPERTY("Form_1", "Browse_1", "Value", static_cast<double>(record));
  refreshList();
}

void QUORVATJQMW() {
  ProcedureGuard guard("QUORVATJQMW", __LINE__);
  onPlayers([] { engine::DBSETFILTER(regionalCondition()); });
  refreshList();
}

void QUORVATJP() {
  ProcedureGuard guard("QUORVATJP", __LINE__);
  const std::string answer =
      toolkit::INPUTBOX(I18N("C\xF3" "digo del pa\xEDs (tres letras)"), I18N("\xA1Introduzca...!"),
                        I18N("ESP"));
  std::string code = engine::UPPER(engine::ALLTRIM(answer));
  onPlayers([&] { engine::DBSETFILTER(countryCondition(std::move(code))); });
  refreshList();
}

void QUORVATTODOS() {
  ProcedureGuard guard("QUORVATTODOS", __LINE__);
  onPlayers([] { engine::DBCLEARFILTER(); });
  refreshList();
}

}  // namespace quorvat
