/*
 * Creates the Qt application at most once and runs the program's start procedure under the error
 * handler, with its error log beside the program file.
 */
#include "toolkit/startup.h"

#include <QApplication>

#include <memory>

#include "toolkit/error_handler.h"
#include "toolkit/registry.h"

namespace quorvat::toolkit {

void STARTTOOLKIT(int& argc, char** argv) {
  static std::unique_ptr<QApplication> app;
  if (!QApplication::instance()) app = std::make_unique<QApplication>(argc, argv);
  // Closing the last window does not quit; the program ends through RELEASEALLWINDOWS.
  QApplication::setQuitOnLastWindowClosed(false);
  detail::installKeyWatcher();
  setErrorLogPath(programFolder() + "/ErrorLog.htm");
}

int runProgram(int& argc, char** argv, const std::function<void()>& programMain) {
  STARTTOOLKIT(argc, argv);
  runGuarded(programMain);
  return 0;
}

}  // namespace quorvat::toolkit
