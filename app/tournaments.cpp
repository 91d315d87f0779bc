// The tournaments window: the rated tournaments of the edition, one row per
// record of the table open under `torneos`, in a read-only list, with a
// separator line and a small picture button that closes the window.

#include <iterator>
#include <string>
#include <utility>

#include "toolkit/browse.h"
#include "app/procedures.h"
#include "logic/translation/i18n.h"
#include "platform/runtime_error.h"
#include "toolkit/toolkit.h"

namespace quorvat {

namespace {

constexpr const char* kWindow = "Frmtorn";
constexpr const char* kAlias = "torneos";

struct TournamentColumn {
  const char* header;
  int width;
  const char* field;
};

constexpr TournamentColumn kColumns[] = {
    {"Codigo", 30, "torneos->ID_TORNEO"},    {"Torneo", 150, "torneos->TORNEO"},
    {"Sede", 100, "torneos->SEDE"},          {"Fed", 40, "torneos->FEDERACION"},
    {"Jugs", 30, "torneos->N_JUGS"},         {"S", 20, "torneos->SISTEMA"},
    {"CAT", 20, "torneos->CAT"},             {"EDF", 30, "torneos->EDF"},
    {"F_Inicio", 60, "torneos->F_INICIO"},   {"F_Fin", 60, "torneos->F_FIN"},
    {"Recibido", 60, "torneos->RECIBIDO"},   {"Arbitro", 80, "torneos->ARBITRO_P"},
    {"Arbitro_A", 80, "torneos->ARBITRO_A"}, {"ORG", 80, "torneos->ORG"},
    {"Zona", 40, "torneos->ZONA"},
};
constexpr int kPlayersColumn = 4;  // "Jugs", the one right-aligned column

// The window's outer height, read back while it is being defined.
int windowHeight() {
  return static_cast<int>(toolkit::asNumber(toolkit::GETPROPERTY(kWindow, "Height")));
}

}  // namespace

void QUORVATT() {
  ProcedureGuard guard("QUORVATT", __LINE__);

  toolkit::WindowDef window;
  window.name = kWindow;
  window.title = std::string(kEditionTitle) + I18N(" - Torneos contabilizados");
  window.x = 0;
  window.y = 0;
  window.width = 700;
  window.height = 400;
  window.kind = toolkit::WindowKind::Modal;
  window.sizable = true;
  window.minimizeBox = false;
  window.maximizeBox = false;
  window.sysMenu = true;
  toolkit::DEFINEWINDOW(window);

  list::BrowseDef browse;
  browse.name = "brwtorneos";
  browse.x = 5;
  browse.y = 5;
  browse.width = 680;
  browse.height = 300;
  for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) {
    list::BrowseColumn column;
    column.header = I18N(kColumns[i].header);
    column.width = kColumns[i].width;
    column.field = kColumns[i].field;
    column.align = i == kPlayersColumn ? list::Align::Right : list::Align::Left;
    browse.columns.push_back(std::move(column));
  }
  browse.workArea = kAlias;
  browse.value = 1;
  browse.font.face = "MS Sans Serif";
  browse.font.points = 6;
  list::DEFINEBROWSE(browse);

  // The line and the button stand where the outer height puts them, as the
  // window was laid out for its frame and caption.
  int height = windowHeight();
  toolkit::FrameDef frame;
  frame.name = "Frame1";
  frame.x = 5;
  frame.y = height - 70;
  frame.width = 680;
  frame.height = 1;
  toolkit::DEFINEFRAME(frame);

  height = windowHeight();
  toolkit::ButtonDef close;
  close.name = "btnCancel";
  close.x = 5;
  close.y = height - 65;
  close.width = 30;
  close.height = 25;
  close.picture = "salir";
  close.action = [] { toolkit::DOMETHOD(kWindow, "Release"); };
  toolkit::DEFINEBUTTON(close);

  toolkit::ENDWINDOW();
  toolkit::DOMETHOD(kWindow, "Center");
  toolkit::DOMETHOD(kWindow, "Activate");
}

}  // namespace quorvat
