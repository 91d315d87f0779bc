// What the tests of the main list window share: a small players table with
// the cases the procedures care about, the program's main window standing in
// for the language window, Form_1 defined by HOJEARLISTA over the table, and
// readers of what the window shows.
#pragma once

#include <QApplication>
#include <QHeaderView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/workspace.h"
#include "app/procedures.h"
#include "logic/translation/i18n.h"
#include "support/players_table.h"
#include "toolkit/box_seam.h"
#include "toolkit/cp1252.h"
#include "toolkit/error_handler.h"
#include "toolkit/toolkit.h"

namespace quorvat::testing {

// Record numbers of the sample table.
enum Record : long {
  kGarciaJose = 1,   // ESP, 2400, 20 games, COM "EUS"
  kMunozAna,         // "Muñoz, Ana", ESP, COM "NAV"
  kZubiaIker,        // ESP, COM "eus" (lower case: not regional)
  kGarciaJuan,       // FRA
  kSmithSons,        // "Smith & Sons, Tom", ENG
  kDeleted,          // marked deleted: ESP, 2800, 50 games, COM "EUS"
  kAlvarezLuis,      // "Álvarez, Luis", ESP, COM "NAV"
  kBigRating,        // GER, rating 5100 (key below zero), 1 game
  kGarboGreta,       // SWE, 40 games
  kOrtegaPedro,      // stored with leading blanks, EST, 25 games
  kMunozCarlos,      // "MUÑOZ, CARLOS" stored in capitals (key holds Ñ), ESP, 1700, 2 games
  kRecordCount = kMunozCarlos
};

inline DemoPlayer player(long code, std::string name, std::string country, double elo, double games,
                         std::string region, bool deleted = false) {
  DemoPlayer p;
  p.code = static_cast<double>(code);
  p.name = std::move(name);
  p.title = "";
  p.country = std::move(country);
  p.rating = elo;
  p.games = games;
  p.birth = "01.01.1970";
  p.sexInact = "";
  p.region = std::move(region);
  p.deleted = deleted;
  return p;
}

inline std::vector<DemoPlayer> samplePlayers() {
  return {
      player(2200001, "Garcia, Jose", "ESP", 2400, 20, "EUS"),
      player(2200002, "Mu\xF1oz, Ana", "ESP", 2100, 5, "NAV"),
      player(2200003, "Zubia, Iker", "ESP", 2250, 10, "eus"),
      player(2200004, "Garcia, Juan", "FRA", 2350, 30, ""),
      player(2200005, "Smith & Sons, Tom", "ENG", 1900, 3, ""),
      player(2200006, "Deleted, Player", "ESP", 2800, 50, "EUS", true),
      player(2200007, "\xC1lvarez, Luis", "ESP", 2000, 15, "NAV"),
      player(2200008, "Big, Rating", "GER", 5100, 1, ""),
      player(2200009, "Garbo, Greta", "SWE", 2300, 40, ""),
      player(2200010, "  Ortega, Pedro", "EST", 1800, 25, ""),
      player(2200011, "MU\xD1OZ, CARLOS", "ESP", 1700, 2, ""),
  };
}

// The visible players in each order.
inline const std::vector<long> kNameOrder = {kOrtegaPedro, kBigRating,   kGarboGreta, kGarciaJose,
                                             kGarciaJuan,  kMunozCarlos, kMunozAna,   kSmithSons,
                                             kZubiaIker,   kAlvarezLuis};
inline const std::vector<long> kRatingOrder = {kBigRating, kGarciaJose,  kGarciaJuan, kGarboGreta,
                                               kZubiaIker, kMunozAna,    kAlvarezLuis, kSmithSons,
                                               kOrtegaPedro, kMunozCarlos};
inline const std::vector<long> kGamesOrder = {kGarboGreta, kGarciaJuan, kOrtegaPedro, kGarciaJose,
                                              kAlvarezLuis, kZubiaIker, kMunozAna,    kSmithSons,
                                              kMunozCarlos, kBigRating};

inline std::vector<long> keep(const std::vector<long>& order, const std::vector<long>& kept) {
  std::vector<long> r;
  for (long rec : order)
    for (long k : kept)
      if (rec == k) r.push_back(rec);
  return r;
}

// The program's main window, defined and activated once per test process.
// Its activation runs the message loop, which a timer leaves at once; the
// toolkit then counts the main window as active, so Form_1 can be activated
// as a modal window owned by it. A run-time error ends the test, not the
// process: the exit hook records it.
inline int& exitCount() {
  static int count = 0;
  return count;
}

inline void startProgram() {
  toolkit::setErrorLogPath("");
  toolkit::setExitHook([](int) { ++exitCount(); });
  toolkit::WindowDef main;
  main.name = "FrmIdioma";
  main.title = "Idioma";
  main.width = 250;
  main.height = 200;
  main.kind = toolkit::WindowKind::Main;
  toolkit::DEFINEWINDOW(main);
  toolkit::ENDWINDOW();
  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  toolkit::DOMETHOD("FrmIdioma", "Activate");
}

// Activates Form_1 and runs `body` inside its modal loop; the window is
// closed when the body returns (also after a failed check).
inline void whileActive(const std::function<void()>& body) {
  QTimer::singleShot(0, [body] {
    body();
    if (toolkit::ISWINDOWDEFINED("Form_1")) toolkit::DOMETHOD("Form_1", "Release");
  });
  toolkit::DOMETHOD("Form_1", "Activate");
}

inline QWidget* form() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "Form_1") return w;
  for (QWidget* w : QApplication::allWidgets())
    if (w->objectName() == "Form_1" && w->isWindow()) return w;
  return nullptr;
}

template <class T>
T* control(const char* name) {
  QWidget* f = form();
  return f ? f->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

inline QTableWidget* browse() { return control<QTableWidget>("Browse_1"); }

// The record selected in the list (0 for none).
inline long listValue() {
  return static_cast<long>(toolkit::asNumber(toolkit::GETPROPERTY("Form_1", "Browse_1", "Value")));
}

// The FIDE codes shown in the list, top row first, as record numbers.
inline std::vector<long> listRecords() {
  std::vector<long> r;
  QTableWidget* t = browse();
  if (!t) return r;
  for (int row = 0; row < t->rowCount(); ++row)
    if (QTableWidgetItem* item = t->item(row, 0)) r.push_back(item->text().toLong() - 2200000);
  return r;
}

// Rows the list shows whole.
inline int rowsPerPage() {
  QTableWidget* t = browse();
  const int h = t->verticalHeader()->defaultSectionSize();
  return t->viewport()->height() / h;
}

// The first `n` entries of an order (a page holds at most R rows).
inline std::vector<long> head(const std::vector<long>& order, size_t n) {
  return {order.begin(), order.begin() + static_cast<long>(std::min(n, order.size()))};
}

inline void setText(const char* box, const std::string& text) {
  toolkit::SETPROPERTY("Form_1", box, "Value", text);
}

}  // namespace quorvat::testing

namespace quorvat::testing {

// The visible records of the players table in the order in force, walked
// through the engine (the list shows a page of these).
inline std::vector<long> visibleRecords() {
  std::vector<long> r;
  const int area = engine::SELECT();
  engine::DBSELECTAREA("listaelo");
  const auto at = engine::RECNO();
  for (engine::DBGOTOP(); !engine::DBEOF(); engine::DBSKIP(1)) r.push_back(static_cast<long>(engine::RECNO()));
  engine::DBGOTO(at);
  engine::DBSELECTAREA(area);
  return r;
}

// Per test: the table open as the program leaves it, no boxes queued.
inline void beginCase(const std::filesystem::path& folder) {
  toolkit::clearAnswers();
  toolkit::clearShownBoxes();
  SETLANGUAGE(kBaseLanguage);
  openPlayers(folder);
}

// A released window is destroyed by a call queued on the application: run
// it now, so that none is left for the application's teardown.
inline void flushWindowDestruction() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }

inline void endCase() {
  if (toolkit::ISWINDOWDEFINED("Form_1")) {
    toolkit::DOMETHOD("Form_1", "Release");
    QTRY_VERIFY(!toolkit::ISWINDOWDEFINED("Form_1"));
  }
  flushWindowDestruction();
  engine::DBCLOSEALL();
  QCOMPARE(exitCount(), 0);
  QCOMPARE(toolkit::queuedAnswers(), size_t{0});
}

}  // namespace quorvat::testing
