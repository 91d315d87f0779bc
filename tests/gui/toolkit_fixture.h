// Shared set-up of the toolkit's GUI tests: the process never ends (the exit
// hook records the code), tables are "closed" by a counting hook, the error
// log goes to a temporary folder and boxes are recorded.
#pragma once

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>

#include "toolkit/box_seam.h"
#include "toolkit/error_handler.h"
#include "toolkit/toolkit.h"

namespace quorvat::toolkit::testing {

struct EndWatch {
  std::optional<int> exitCode;
  int tablesClosed = 0;
  // When the tables were first closed: the boxes shown by then, and the error
  // log as it was.
  std::optional<size_t> boxesAtFirstClose;
  std::string logAtFirstClose;
};

inline std::string readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

inline void installSeams(EndWatch& watch, const QTemporaryDir& dir) {
  setExitHook([&watch](int code) {
    if (!watch.exitCode) watch.exitCode = code;
  });
  setCloseTablesHook([&watch] {
    if (watch.tablesClosed++) return;
    watch.boxesAtFirstClose = shownBoxes().size();
    watch.logAtFirstClose = readFile(QString::fromStdString(errorLogPath()));
  });
  setErrorLogPath((dir.path() + "/ErrorLog.htm").toStdString());
  clearAnswers();
  clearShownBoxes();
}

// Releases every window without ending the test process.
// Releases every window without ending the test process; the windows are
// destroyed once the posted destruction has run.
inline void releaseAll() {
  runGuarded([] { RELEASEALLWINDOWS(); });
  QCoreApplication::sendPostedEvents();
}

inline void defineMain(const std::string& name = "FrmMain") {
  WindowDef def;
  def.name = name;
  def.title = "Main";
  def.width = 250;
  def.height = 200;
  def.kind = WindowKind::Main;
  DEFINEWINDOW(def);
  ENDWINDOW();
}

// Activates the main window and runs `body` inside its message loop; all
// windows are released afterwards, which ends the loop.
inline void insideMainLoop(const std::string& mainName, const std::function<void()>& body) {
  QTimer::singleShot(0, [body] {
    body();
    releaseAll();
  });
  QTimer stuck;  // a stuck test still ends
  stuck.setSingleShot(true);
  QObject::connect(&stuck, &QTimer::timeout, [] { releaseAll(); });
  stuck.start(20000);
  runGuarded([&] { DOMETHOD(mainName, "Activate"); });
}

}  // namespace quorvat::toolkit::testing
