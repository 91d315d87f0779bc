// The program file: the toolkit starts, then the program's start procedure.
#include "app/procedures.h"
#include "app/translation/i18n.h"
#include "toolkit/startup.h"

int main(int argc, char** argv) {
  quorvat::loadEnvironmentLanguage();
  return quorvat::toolkit::runProgram(argc, argv, [] { quorvat::MAIN(); });
}
