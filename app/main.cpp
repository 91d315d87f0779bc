// The program file: the toolkit starts, then the program's start procedure.
#include "engine/workspace.h"
#include "app/procedures.h"
#include "logic/translation/i18n.h"
#include "toolkit/error_handler.h"
#include "toolkit/startup.h"

int main(int argc, char** argv) {
  quorvat::loadEnvironmentLanguage();
  // Whatever ends the program closes the tables through the table engine.
  quorvat::toolkit::setCloseTablesHook([] { quorvat::engine::DBCLOSEALL(); });
  return quorvat::toolkit::runProgram(argc, argv, [] { quorvat::MAIN(); });
}
