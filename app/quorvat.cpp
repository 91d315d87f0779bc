// Start-up and the language window.
#include "engine/dates.h"
#include "engine/workspace.h"
#include "app/procedures.h"
#include "logic/translation/i18n.h"
#include "platform/runtime_error.h"
#include "toolkit/toolkit.h"

namespace quorvat {

// Filled by MAIN from the runtime and toolkit versions; the status bar of Form_1 shows it.
std::string CREALIZADOCON;

namespace {

// The version text of the runtime the program is built on: its name and
// build, with a short build note.
std::string runtimeVersion() { return "Quorvat xBase runtime 1.24 build 0706 (gcc " __VERSION__ ")"; }

// Same face and size as the main window's controls.
toolkit::Font languageWindowFont() { return toolkit::Font{.face = "MS Sans Serif", .points = 6}; }

}  // namespace

void MAIN() {
  ProcedureGuard guard("MAIN", __LINE__);
  // The settings come before any table opens: DBFCDX must be the default before ABRIRFICHEROS
  // opens the players table, and SETDELETED(true) makes the work area hide deleted records.
  // Spanish is set first, so it stays in force when no language option is chosen.
  engine::SETCENTURY(true);
  engine::SETDATEFORMAT("dd-mm-yyyy");
  engine::SETDELETED(true);
  SETLANGUAGE("sp_SP");
  engine::RDDSETDEFAULT("DBFCDX");
  CREALIZADOCON = runtimeVersion() + " & " + toolkit::TOOLKITVERSION();
  COMIENZO();
}

void COMIENZO() {
  ProcedureGuard guard("COMIENZO", __LINE__);
  toolkit::DEFINEWINDOW({.name = "FrmIdioma",
                         .title = kEditionTitle,
                         .x = 0,
                         .y = 0,
                         .width = 250,
                         .height = 200,
                         .kind = toolkit::WindowKind::Main,
                         .icon = "ICONO"});
  toolkit::DEFINELABEL({.name = "lblIdioma",
                        .text = "Idioma / Hizkuntza / Language",
                        .x = 50,
                        .y = 10,
                        .width = 200,
                        .height = 24,
                        .font = languageWindowFont()});
  toolkit::DEFINERADIOGROUP({.name = "rdgIdioma",
                             .x = 50,
                             .y = 30,
                             .options = {"Castellano", "Euskera", "English"},
                             .value = 1,
                             .width = 100,
                             .spacing = 25,
                             .optionHeight = 28,
                             .tooltip = "Choose a language / Seleccione idioma / Aukeratu hizkuntza ",
                             .font = languageWindowFont()});
  toolkit::DEFINEBUTTON({.name = "btnIdioma",
                         .caption = "Ok",
                         .x = 50,
                         .y = 120,
                         .width = 120,
                         .height = 25,
                         .font = languageWindowFont(),
                         .action = [] {
                           // The radio group's value is 1-based (1 Castellano, 2 Euskera, 3
                           // English), matching the cases of SELIDIOMA.
                           SELIDIOMA(static_cast<int>(
                               toolkit::asNumber(toolkit::GETPROPERTY("FrmIdioma", "rdgIdioma", "Value"))));
                         }});
  toolkit::ENDWINDOW();
  toolkit::DOMETHOD("FrmIdioma", "Center");
  toolkit::DOMETHOD("FrmIdioma", "Activate");
}

// The language is set before HOJEARLISTA, so the list window's translated texts follow the choice.
// The files are opened before it, because its browse is bound to listaelo. CERRARFICHEROS runs
// once Activate returns.
void SELIDIOMA(int option) {
  ProcedureGuard guard("SELIDIOMA", __LINE__);
  switch (option) {
    case 1: SETLANGUAGE("sp_SP"); break;
    case 2: SETLANGUAGE("eu_EU"); break;
    case 3: SETLANGUAGE("en_EN"); break;
    default: break;  // no option selected: the language in force stays
  }
  ABRIRFICHEROS();
  HOJEARLISTA();
  toolkit::DOMETHOD("Form_1", "Center");
  toolkit::DOMETHOD("Form_1", "Activate");
  CERRARFICHEROS();
  toolkit::RELEASEALLWINDOWS();
}

}  // namespace quorvat
