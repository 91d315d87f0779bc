// The program's own start inside a test process: MAIN runs in a working
// folder with a players table and catalogues, and the test acts inside the
// loop of each window as it shows (the language window, Form_1, Frmtorn).
// The end of the program comes back to the test through the exit hook.
#pragma once

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/workspace.h"
#include "app/procedures.h"
#include "toolkit/error_handler.h"
#include "toolkit/toolkit.h"

namespace quorvat::testing {

// Builds a shipped catalogue (tools/catalogues/CODE.txt) into folder/i18n.
inline void buildShippedCatalogue(const std::filesystem::path& folder, const std::string& code) {
  std::filesystem::create_directories(folder / "i18n");
  QProcess tool;
  tool.start(QStringLiteral(QUORVAT_MAKE_CATALOGUE),
             {QString::fromStdString(std::string(QUORVAT_SOURCE_DIR) + "/tools/catalogues/" + code + ".txt"),
              QString::fromStdString((folder / "i18n" / (code + ".hit")).string())});
  if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
    throw std::runtime_error("the catalogue " + code + " could not be built");
}

inline QWidget* shownWindow(const char* name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String(name) && w->isVisible()) return w;
  return nullptr;
}

// Once the window `name` shows, runs `check` on it and then `then`, also
// when a failed check returned early from `check`.
inline void onceShown(const char* name, std::function<void(QWidget*)> check,
                      std::function<void(QWidget*)> then) {
  auto* poll = new QTimer;
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, [poll, name, check, then] {
    QWidget* window = shownWindow(name);
    if (!window) return;
    poll->stop();
    poll->deleteLater();
    check(window);
    then(window);
  });
  poll->start();
}

// How the program ended.
struct ProgramEnd {
  std::optional<int> exitCode;
  int tablesClosed = 0;  // calls of the release's close-all, while tables were open
  bool stuck = false;    // ended by the watchdog
};

// Runs MAIN as the program file does; returns once the program has ended.
// A road that never ends is ended after 30 s by releasing all windows.
inline ProgramEnd runMain() {
  ProgramEnd end;
  toolkit::setExitHook([&end](int code) {
    if (!end.exitCode) end.exitCode = code;
  });
  toolkit::setCloseTablesHook([&end] {
    end.tablesClosed += engine::USED("listaelo") ? 1 : 0;
    engine::DBCLOSEALL();
  });
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&end] {
    end.stuck = true;
    toolkit::runGuarded([] { toolkit::RELEASEALLWINDOWS(); });
  });
  watchdog.start(30000);
  toolkit::runGuarded([] { MAIN(); });
  QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);  // the posted window destructions
  toolkit::setExitHook({});
  toolkit::setCloseTablesHook({});
  return end;
}

// Chooses the option (0 clears the group) and presses the language window's OK.
inline void pressOk(QWidget* languageWindow, int option) {
  toolkit::SETPROPERTY("FrmIdioma", "rdgIdioma", "Value", static_cast<double>(option));
  if (auto* ok = languageWindow->findChild<QPushButton*>(QStringLiteral("btnIdioma"))) ok->click();
}

// Asks the window to close as its close box does.
inline void closeWindow(QWidget* window) {
  if (window) window->close();
}

}  // namespace quorvat::testing
