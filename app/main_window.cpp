// The main list window Form_1: menu, players list, search boxes, link and
// status bar.
#include <string>

#include "engine/workspace.h"
#include "toolkit/browse.h"
#include "app/maker.h"
#include "app/procedures.h"
#include "logic/translation/i18n.h"
#include "platform/runtime_error.h"
#include "toolkit/toolkit.h"

namespace quorvat {
namespace {

using toolkit::Font;

constexpr long kPaleBlue = 16443619;  // 0xFAE8E3: red 227, green 232, blue 250
constexpr long kWhite = 16777215;

// Every control of the window shows its text in this face.
Font controlFont(bool underline = false) {
  Font f;
  f.face = "MS Sans Serif";
  f.points = 6;
  f.underline = underline;
  return f;
}

// Joins the edition title, the maker line and the web address with CR LF; the title is also the
// box's caption.
void showAbout() {
  const std::string text = std::string(kEditionTitle) + "\r\n" + kAuthorName + " <" +
                           kAuthorEmail + ">" + "\r\n" + kMakerWeb;
  toolkit::MSGINFO(text, kEditionTitle);
}

// Items named here can be addressed later by window and name, as HOJEARLISTA does with
// "mnuTorneos"; the About item has no name.
void defineMenu() {
  toolkit::DEFINEMAINMENU();
  toolkit::DEFINEPOPUP(I18N("&Jugadores"));
  toolkit::MENUITEM(I18N("Ver jugadores QMW"), [] { QUORVATJQMW(); }, "mnuJugQMW");
  toolkit::MENUITEM(I18N("Ver jugadores de un pa\xEDs"), [] { QUORVATJP(); }, "mnuJugPais");
  toolkit::MENUITEM(I18N("Ver todos los jugadores"), [] { QUORVATTODOS(); }, "mnuJugTodos");
  toolkit::ENDPOPUP();
  toolkit::DEFINEPOPUP(I18N("&Listados"));
  toolkit::MENUITEM(I18N("Listado &HTML con los jugadores visibles"), [] { HTMLJUG(); },
                    "mnuHtmlJug");
  toolkit::MENUITEM(I18N("Listado HTML con los &n primeros jugadores visibles"),
                    [] { HTMLNJUG(); }, "mnuHtmlnJug");
  toolkit::ENDPOPUP();
  toolkit::DEFINEPOPUP(I18N("&Torneos"));
  toolkit::MENUITEM(I18N("&Ver torneos contabilizados"), [] { QUORVATT(); }, "mnuTorneos");
  toolkit::ENDPOPUP();
  toolkit::DEFINEPOPUP(I18N("&Ayuda"));
  toolkit::MENUITEM(I18N("Acerca de..."), [] { showAbout(); });
  toolkit::ENDPOPUP();
  toolkit::ENDMENU();
}

// Only columns with a header tag react to a header click. That click runs CLICAB with the tag,
// which gives the tag focus and goes to the top. The tag text is copied into each action, so it
// outlives the loop, and every column shares the one row colour function.
void defineBrowse(const std::function<long()>& rowColour) {
  struct Column {
    const char* header;
    int width;
    const char* field;
    const char* headerTag;  // nullptr: a header click does nothing
  };
  static const Column kColumns[] = {
      {"Cod.FIDE", 70, "listaelo->Cod_Fide", nullptr},
      {"Jugador", 200, "listaelo->Jug", "Jug"},
      {"Titulo", 50, "listaelo->Tit", nullptr},
      {"Pais", 50, "listaelo->Pais", nullptr},
      {"ELO", 50, "listaelo->ELO", "Elo"},
      {"Partidas", 60, "listaelo->NPar", "NPar"},
      {"Nacimiento", 80, "listaelo->Fec_Nac", nullptr},
      {"Sex/Inac", 70, "listaelo->Sex_Inac_N", nullptr},
  };

  list::BrowseDef def;
  def.name = "Browse_1";
  def.x = 5;
  def.y = 5;
  def.width = 654;
  def.height = 180;
  def.workArea = "listaelo";
  // The browse value is a record number, as CLICAB sets it; 1 starts on record 1.
  def.value = 1;
  def.font = controlFont();
  for (const Column& c : kColumns) {
    list::BrowseColumn col;
    col.header = I18N(c.header);
    col.width = c.width;
    col.field = c.field;
    col.align = list::Align::Left;
    if (c.headerTag != nullptr) {
      const std::string tag = c.headerTag;
      col.headerAction = [tag] { CLICAB(tag); };
    }
    col.colour = rowColour;
    def.columns.push_back(std::move(col));
  }
  list::DEFINEBROWSE(def);
}

// txtBuscar runs BUSCAR on every change. txtBuscarTexto has no handler of its own; its search runs
// from the button, which calls BUSCARTEXTO.
void defineSearchControls() {
  toolkit::LabelDef lblBuscar;
  lblBuscar.name = "lblBuscar";
  lblBuscar.text = I18N("&Buscar");
  lblBuscar.x = 5;
  lblBuscar.y = 205;
  lblBuscar.width = 40;
  lblBuscar.height = 24;
  lblBuscar.font = controlFont();
  toolkit::DEFINELABEL(lblBuscar);

  toolkit::TextBoxDef txtBuscar;
  txtBuscar.name = "txtBuscar";
  txtBuscar.x = 50;
  txtBuscar.y = 200;
  txtBuscar.width = 120;
  txtBuscar.height = 24;
  txtBuscar.maxLength = 255;
  txtBuscar.tooltip = I18N("Buscar comienzo del jugador");
  txtBuscar.font = controlFont();
  txtBuscar.onChange = [] { BUSCAR(); };
  toolkit::DEFINETEXTBOX(txtBuscar);

  toolkit::LabelDef lblBuscarT;
  lblBuscarT.name = "lblBuscarT";
  lblBuscarT.text = I18N("Buscar &Texto");
  lblBuscarT.x = 200;
  lblBuscarT.y = 205;
  lblBuscarT.width = 80;
  lblBuscarT.height = 25;
  lblBuscarT.font = controlFont();
  toolkit::DEFINELABEL(lblBuscarT);

  toolkit::TextBoxDef txtBuscarTexto;
  txtBuscarTexto.name = "txtBuscarTexto";
  txtBuscarTexto.x = 270;
  txtBuscarTexto.y = 200;
  txtBuscarTexto.width = 120;
  txtBuscarTexto.height = 24;
  txtBuscarTexto.maxLength = 255;
  txtBuscarTexto.tooltip = I18N("Buscar cualquier parte del nombre del jugador");
  txtBuscarTexto.font = controlFont();
  toolkit::DEFINETEXTBOX(txtBuscarTexto);

  toolkit::ButtonDef btnBuscarTexto;
  btnBuscarTexto.name = "btnBuscarTexto";
  btnBuscarTexto.caption = I18N("Buscar &Siguiente");
  btnBuscarTexto.x = 400;
  btnBuscarTexto.y = 200;
  btnBuscarTexto.width = 100;
  btnBuscarTexto.height = 25;
  btnBuscarTexto.tooltip = I18N("Buscar desde el jugador actual hasta el final del fichero");
  btnBuscarTexto.font = controlFont();
  btnBuscarTexto.action = [] { BUSCARTEXTO(); };
  toolkit::DEFINEBUTTON(btnBuscarTexto);

  // The caption and the address are the same web text.
  toolkit::HyperlinkDef lnkQz;
  lnkQz.name = "lnkQz";
  lnkQz.caption = kMakerWeb;
  lnkQz.address = kMakerWeb;
  lnkQz.x = 530;
  lnkQz.y = 205;
  lnkQz.font = controlFont(true);
  toolkit::DEFINEHYPERLINK(lnkQz);
}

}  // namespace

// The status bar shows CREALIZADOCON, so MAIN must have set it before this runs.
void HOJEARLISTA() {
  ProcedureGuard guard("HOJEARLISTA", __LINE__);

  toolkit::WindowDef win;
  win.name = "Form_1";
  win.title = I18N(kEditionTitle);
  win.x = 0;
  win.y = 0;
  win.width = 675;
  win.height = 310;
  win.kind = toolkit::WindowKind::Modal;
  win.icon = "QZ";
  win.sizable = true;
  win.minimizeBox = false;
  win.maximizeBox = false;
  win.sysMenu = true;
  toolkit::DEFINEWINDOW(win);

  defineMenu();

  toolkit::DEFINESTATUSBAR(controlFont());
  toolkit::STATUSITEM(CREALIZADOCON, 350);
  toolkit::ENDSTATUSBAR();

  // Rows alternate by their place in the controlling order: the first row of
  // the order (place 1) is white, the second pale blue; place 0 counts as even.
  const std::function<long()> BK1 = [] {
    // The evenness test relies on integer division: place 5 gives 2 * 2 = 4, not 5, so the row is
    // white; place 4 gives 4, so it is pale blue.
    return engine::ORDKEYNO() == 2 * (engine::ORDKEYNO() / 2) ? kPaleBlue : kWhite;
  };
  defineBrowse(BK1);

  defineSearchControls();

  toolkit::ENDWINDOW();
  // Set once the window is complete. The tournaments table is opened only when kOpenTournaments is
  // set, and it is false.
  toolkit::SETPROPERTY("Form_1", "mnuTorneos", "Enabled", false);
}

}  // namespace quorvat
