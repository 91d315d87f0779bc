// The two name searches of the main list window: the beginning of a name as it
// is typed, and any part of a name on the search button.
#include <algorithm>
#include <optional>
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

// The box's text, trimmed and then upper-cased (a..z only).
std::string searchText(std::string_view box) {
  return engine::UPPER(engine::ALLTRIM(toolkit::asText(toolkit::GETPROPERTY("Form_1", box, "value"))));
}

char upperByte(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Is `text` (already upper-cased) contained in UPPER(name)? Case-sensitive
// byte test; the empty text is contained in nothing.
bool containedInUpper(std::string_view text, std::string_view name) {
  if (text.empty()) return false;
  const auto hit = std::search(name.begin(), name.end(), text.begin(), text.end(),
                               [](char n, char t) { return upperByte(n) == t; });
  return hit != name.end();
}

}  // namespace

void BUSCAR() {
  ProcedureGuard guard("BUSCAR", __LINE__);
  const std::string text = searchText("txtBuscar");
  onPlayers([] { engine::ORDSETFOCUS("Jug"); });
  engine::DBSEEK(text, true);
  toolkit::SETPROPERTY("Form_1", "Browse_1", "Value", static_cast<double>(engine::RECNO()));
}

void BUSCARTEXTO() {
  ProcedureGuard guard("BUSCARTEXTO", __LINE__);
  const std::string text = searchText("txtBuscarTexto");
  bool accepted = false;

  // The name field of the selected area, looked up once the locate has found
  // the area in use.
  std::optional<engine::FieldRef> jug;
  const auto nameField = [&jug]() -> const engine::FieldRef& {
    if (!jug) jug.emplace(engine::ALIAS(), "JUG");
    return *jug;
  };

  engine::DBLOCATE([&] { return containedInUpper(text, nameField().raw()); });
  while (engine::FOUND() && !accepted) {
    const std::string question = I18N("\xBF") + engine::ALLTRIM(nameField().raw()) + "?";
    if (toolkit::MSGYESNO(question, I18N("Es este?"))) {
      accepted = true;
      toolkit::SETPROPERTY("Form_1", "Browse_1", "Value", static_cast<double>(engine::RECNO()));
      toolkit::DOMETHOD("Form_1", "Browse_1", "Refresh");
    } else {
      engine::DBCONTINUE();
    }
  }
  if (!accepted) toolkit::MSGINFO(I18N("Texto no encontrado"));
}

}  // namespace quorvat
