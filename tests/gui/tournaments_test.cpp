// The tournaments window, opened by QUORVATT over a small tournaments table
// written in a temporary working folder.

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/dbf_writer.h"
#include "engine/text.h"
#include "engine/workspace.h"
#include "app/procedures.h"
#include "logic/translation/i18n.h"
#include "toolkit/box_seam.h"
#include "toolkit/cp1252.h"
#include "toolkit/error_handler.h"
#include "toolkit/fonts.h"
#include "toolkit/startup.h"
#include "toolkit/toolkit.h"
#include "unit/translation/hit_bytes.h"

namespace fs = std::filesystem;
using namespace quorvat;

namespace {

// Rows written by writeTournaments; the tests read back the first rows and need more than one.
constexpr int kTournaments = 40;

// Only a visible Frmtorn counts, so polling waits for the window to show, not merely to be
// defined.
QWidget* tournamentsWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("Frmtorn") && w->isVisible()) return w;
  return nullptr;
}

QTableWidget* tournamentsList(QWidget* window) {
  return window->findChild<QTableWidget*>(QStringLiteral("brwtorneos"));
}

// The list's Value is the current row counted from 1, and 0 when the list is empty.
long listValue() {
  return static_cast<long>(toolkit::asNumber(toolkit::GETPROPERTY("Frmtorn", "brwtorneos", "Value")));
}

}  // namespace

// Each test runs inside the main window's loop started in main; m_dir is the temporary working
// folder and m_cwd the folder to go back to.
class TournamentsWindowTest : public QObject {
  Q_OBJECT

 private:
  fs::path m_dir, m_cwd;

  // Writes tornjl06.dbf: tournament i has ID_TORNEO 100 + i and 8 + i players.
  void writeTournaments() {
    // Fifteen fields, which the window shows as its fifteen columns in this order: ID_TORNEO in
    // column 0, N_JUGS in column 4, ZONA in column 14.
    engine::DbfWriter writer((m_dir / "tornjl06.dbf").string(),
                             {{"ID_TORNEO", 'N', 6, 0},  {"TORNEO", 'C', 30, 0},
                              {"SEDE", 'C', 20, 0},      {"FEDERACION", 'C', 3, 0},
                              {"N_JUGS", 'N', 3, 0},     {"SISTEMA", 'C', 1, 0},
                              {"CAT", 'C', 2, 0},        {"EDF", 'C', 3, 0},
                              {"F_INICIO", 'D', 8, 0},   {"F_FIN", 'D', 8, 0},
                              {"RECIBIDO", 'D', 8, 0},   {"ARBITRO_P", 'C', 20, 0},
                              {"ARBITRO_A", 'C', 20, 0}, {"ORG", 'C', 20, 0},
                              {"ZONA", 'C', 4, 0}});
    // Tournament 1 gives the row "101", "Open 1", ..., 9 players, ..., "1.1".
    for (int i = 1; i <= kTournaments; ++i)
      writer.append({double(100 + i), "Open " + std::to_string(i), "Bilbao", "ESP",
                     double(8 + i), "S", "5", "X", "20060501", "20060509", "20060601",
                     "Arbiter " + std::to_string(i), "Deputy", "Club", "1.1"});
    // The file is finished here, before any test opens it.
    writer.finish();
  }

  void openTournaments() {
    // The relative name resolves in the working folder set in initTestCase; "torneos" is the alias
    // the window's table is read through.
    engine::DBUSEAREA(true, "DBFCDX", ".\\tornjl06", "torneos");
  }

  // Runs QUORVATT; once its window shows, runs `check` on it and then closes
  // it with its button, unless `check` has closed it already. A window that
  // never shows, or never closes, fails the test instead of hanging it.
  void whileOpen(const std::function<void(QWidget*)>& check) {
    bool seen = false;
    QTimer poll;
    // Polls every 5 ms until the window shows.
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, this, [&] {
      QWidget* window = tournamentsWindow();
      if (!window) return;
      // Stopped before check runs, since check processes events and would otherwise enter this
      // handler again.
      poll.stop();
      seen = true;
      check(window);
      // check may already have released the window.
      if (toolkit::ISWINDOWDEFINED("Frmtorn")) {
        auto* close = window->findChild<QAbstractButton*>(QStringLiteral("btnCancel"));
        if (close) QTest::mouseClick(close, Qt::LeftButton);
      }
    });
    // After 20 s the watchdog releases a window still open so QUORVATT returns and the test fails
    // rather than hangs.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, this, [] {
      if (toolkit::ISWINDOWDEFINED("Frmtorn")) toolkit::DOMETHOD("Frmtorn", "Release");
    });
    poll.start();
    watchdog.start(20000);
    // Does not return until Frmtorn is closed.
    QUORVATT();
    QVERIFY2(seen, "the window never showed");
    // A single-shot timer that has fired is no longer active, so this tells whether the watchdog
    // had to close the window.
    QVERIFY2(watchdog.isActive(), "the window did not close with its button");
    QVERIFY(!toolkit::ISWINDOWDEFINED("Frmtorn"));
  }

 private slots:
  void initTestCase() {
    // mkdtemp replaces the Xs in place, so pattern then holds the path of the folder it created.
    std::string pattern = (fs::temp_directory_path() / "quorvat-torneos-XXXXXX").string();
    QVERIFY(::mkdtemp(pattern.data()) != nullptr);
    m_dir = pattern;
    m_cwd = fs::current_path();
    // The working folder stays changed for the whole run, so relative names such as the table,
    // "salir" and i18n resolve inside it.
    fs::current_path(m_dir);
    writeTournaments();
  }

  void init() {
    toolkit::clearAnswers();
    toolkit::clearShownBoxes();
    // Each test opens the table afresh; cleanup closes every area and returns to the base
    // language, so no test leaves a language or open table to the next.
    openTournaments();
  }

  void cleanup() {
    engine::DBCLOSEALL();
    SETLANGUAGE(kBaseLanguage);
  }

  void cleanupTestCase() {
    fs::current_path(m_cwd);
    std::error_code ignored;
    // The error_code overload reports failure without throwing.
    fs::remove_all(m_dir, ignored);
  }

  void placesLineAndButtonFromTheOuterHeight() {
    whileOpen([](QWidget* window) {
      auto* line = window->findChild<QWidget*>(QStringLiteral("Frame1"));
      auto* close = window->findChild<QAbstractButton*>(QStringLiteral("btnCancel"));
      QVERIFY(line && close);
      // 330 = 400 - 70 and 335 = 400 - 65, both from the outer height of 400.
      QCOMPARE(line->geometry(), QRect(5, 330, 680, 1));
      QCOMPARE(close->geometry(), QRect(5, 335, 30, 25));
      QVERIFY(close->text().isEmpty());
      QVERIFY(!close->icon().isNull());  // the SALIR picture
      QTableWidget* list = tournamentsList(window);
      QVERIFY(list);
      QCOMPARE(list->pos(), QPoint(5, 5));
      QCOMPARE(list->height(), 300);
      // A sizing border and the system menu, without minimise or maximise box.
      const Qt::WindowFlags flags = window->windowFlags();
      QVERIFY(flags & Qt::WindowSystemMenuHint);
      QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
      QVERIFY(!(flags & Qt::MSWindowsFixedSizeDialogHint));
      QCOMPARE(window->minimumSize(), QSize(0, 0));
      // Centred on the screen by its outer size, with the platform's
      // standard icon.
      const QRect screen = QGuiApplication::primaryScreen()->geometry();
      // On a 1920 by 1080 screen: ((1920 - 700) / 2, (1080 - 400) / 2) = (610, 340).
      const QPoint centred((screen.width() - 700) / 2, (screen.height() - 400) / 2);
      QCOMPARE(toolkit::asNumber(toolkit::GETPROPERTY("Frmtorn", "Col")), double(centred.x()));
      QCOMPARE(toolkit::asNumber(toolkit::GETPROPERTY("Frmtorn", "Row")), double(centred.y()));
      QCOMPARE(window->frameGeometry().topLeft(), centred);
      QVERIFY(window->windowIcon().isNull());
      // The list and its own scroll bar fill the 680 pixels from column 5,
      // in the face that stands in for "MS Sans Serif" at 6 points.
      auto* bar = window->findChild<QScrollBar*>(QStringLiteral("brwtorneos_scroll"));
      QVERIFY(bar);
      QCOMPARE(list->width() + bar->width(), 680);
      QCOMPARE(bar->geometry().right() + 1, 5 + 680);
      QCOMPARE(QFontInfo(list->font()).family(), QString(toolkit::kStandInFace));
      QCOMPARE(list->font().pixelSize(), 10);
      // The outer size that the line and the button were placed from.
      QCOMPARE(toolkit::asNumber(toolkit::GETPROPERTY("Frmtorn", "Width")), 700.0);
      QCOMPARE(toolkit::asNumber(toolkit::GETPROPERTY("Frmtorn", "Height")), 400.0);
      // A resized window moves and stretches none of its controls.
      const QRect listPlace = list->geometry();
      window->resize(900, 250);
      // Lets the resize take effect before the controls are measured.
      QCoreApplication::processEvents();
      QCOMPARE(line->geometry(), QRect(5, 330, 680, 1));
      QCOMPARE(close->geometry(), QRect(5, 335, 30, 25));
      QCOMPARE(list->geometry(), listPlace);
    });
  }

  void pictureFileInTheWorkingFolderComesFirst() {
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    picture.setPixelColor(0, 0, Qt::gray);  // the transparent colour
    // Saved as "salir" with no extension in the working folder, so the button finds a file of its
    // picture's name there.
    QVERIFY(picture.save(QStringLiteral("salir"), "PNG"));
    whileOpen([](QWidget* window) {
      auto* close = window->findChild<QAbstractButton*>(QStringLiteral("btnCancel"));
      QVERIFY(close);
      const QImage shown = close->icon().pixmap(16, 16).toImage();
      QCOMPARE(shown.pixelColor(8, 8), QColor(Qt::blue));
      QCOMPARE(shown.pixelColor(0, 0).alpha(), 0);
    });
    // Without the file, the second run must show a picture that is not this blue one.
    fs::remove(m_dir / "salir");
    whileOpen([](QWidget* window) {
      auto* close = window->findChild<QAbstractButton*>(QStringLiteral("btnCancel"));
      QVERIFY(close);
      QVERIFY(close->icon().pixmap(16, 16).toImage().pixelColor(8, 8) != QColor(Qt::blue));
    });
  }

  // Without a catalogue the base texts show; with the English one their translations.
  void titleLooksUpOnlyItsSecondPart_data() {
    QTest::addColumn<bool>("catalogue");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("playersHeader");
    QTest::newRow("no catalogue") << false << " - Torneos contabilizados" << "Jugs";
    QTest::newRow("English") << true << " - Rated tournaments" << "Players";
  }

  void titleLooksUpOnlyItsSecondPart() {
    QFETCH(bool, catalogue);
    QFETCH(QString, suffix);
    QFETCH(QString, playersHeader);
    if (catalogue) {
      fs::create_directories(m_dir / "i18n");
      // The catalogue also maps the edition title, yet the title must keep that part untranslated.
      std::ofstream(m_dir / "i18n" / "en_EN.hit", std::ios::binary)
          << testing::hitFile({{" - Torneos contabilizados", " - Rated tournaments"},
                               {"Jugs", "Players"},
                               {kEditionTitle, "Not looked up"}});
      // SETLANGUAGE must succeed for the catalogue just written.
      QVERIFY(SETLANGUAGE("en_EN"));
    }
    whileOpen([&](QWidget* window) {
      QCOMPARE(window->windowTitle(), toolkit::fromCp1252(kEditionTitle) + suffix);
      QTableWidget* list = tournamentsList(window);
      QVERIFY(list);
      QCOMPARE(list->columnCount(), 15);
      QCOMPARE(list->horizontalHeaderItem(4)->text(), playersHeader);
      QCOMPARE(list->horizontalHeaderItem(0)->text(), QStringLiteral("Codigo"));
      QCOMPARE(list->horizontalHeaderItem(14)->text(), QStringLiteral("Zona"));
    });
  }

  void showsTheTableWithOnlyThePlayersColumnRightAligned() {
    whileOpen([](QWidget* window) {
      QTableWidget* list = tournamentsList(window);
      QVERIFY(list && list->rowCount() > 1);
      QCOMPARE(list->item(0, 0)->text(), QStringLiteral("101"));
      QCOMPARE(list->item(0, 1)->text(), QStringLiteral("Open 1"));
      QCOMPARE(list->item(0, 4)->text(), QStringLiteral("9"));
      QCOMPARE(list->item(0, 14)->text(), QStringLiteral("1.1"));
      for (int column = 0; column < 15; ++column) {
        const auto align = Qt::Alignment(list->item(0, column)->textAlignment());
        // Only column 4, the players' count, is right-aligned.
        QCOMPARE(bool(align & Qt::AlignRight), column == 4);
      }
      // A fresh list starts at row 1.
      QCOMPARE(listValue(), 1L);
    });
  }

  void columnsTakeTheirDefinedWidths() {
    whileOpen([](QWidget* window) {
      QTableWidget* list = tournamentsList(window);
      QVERIFY(list);
      const int widths[] = {30, 150, 100, 40, 30, 20, 20, 30, 60, 60, 60, 80, 80, 80, 40};
      for (int column = 0; column < 15; ++column) {
        QCOMPARE(list->columnWidth(column), widths[column]);
      }
      // 880 pixels of columns in a 680-pixel list: it scrolls sideways.
      QVERIFY(list->horizontalScrollBar()->maximum() > 0);
    });
  }

  void headerClickChangesNothing() {
    whileOpen([](QWidget* window) {
      QTableWidget* list = tournamentsList(window);
      QVERIFY(list);
      // Moved to row 2 first, so that any re-sorting or reset by the header would show in Value.
      QTest::keyClick(list, Qt::Key_Down);
      QCOMPARE(listValue(), 2L);
      const QString first = list->item(0, 1)->text();
      const int rows = list->rowCount();
      QHeaderView* header = list->horizontalHeader();
      for (int column : {0, 1, 4, 14}) {
        // Clicks 3 pixels inside each chosen section's left edge, halfway down the header.
        const int x = header->sectionViewportPosition(column) + 3;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
      }
      QCOMPARE(list->rowCount(), rows);
      QCOMPARE(list->item(0, 1)->text(), first);
      QCOMPARE(listValue(), 2L);
      engine::DBSELECTAREA("torneos");
      // No order was set on the table: the active order name is still empty.
      QCOMPARE(engine::ORDSETFOCUS(), std::string());
    });
  }

  void releaseClosesAndAReopenedWindowStartsAtRecordOne() {
    engine::DBSELECTAREA("torneos");
    // The table is left at record 5, yet the list starts at row 1.
    engine::DBGOTO(5);
    whileOpen([](QWidget* window) {
      QCOMPARE(listValue(), 1L);
      QTest::keyClick(tournamentsList(window), Qt::Key_Down);
      QTest::keyClick(tournamentsList(window), Qt::Key_Down);
      QCOMPARE(listValue(), 3L);
    });
    QCOMPARE(engine::RECNO(), 5u);  // the list never moves the table
    QWidget* main = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("FrmMain")) main = w;
    QVERIFY(main && main->isEnabled());  // enabled again once the window has gone
    whileOpen([](QWidget* window) {
      QCOMPARE(listValue(), 1L);
      QCOMPARE(tournamentsList(window)->currentRow(), 0);
      // The window's own release request closes it too.
      toolkit::DOMETHOD("Frmtorn", "Release");
    });
  }

  void withoutTheTableShowsAnEmptyListAndLeavesThePlayersAlone() {
    // Closes the table opened by init, so the window finds no torneos area.
    engine::DBCLOSEALL();
    {
      engine::DbfWriter players((m_dir / "players.dbf").string(),
                                {{"JUG", 'C', 10, 0}, {"PAIS", 'C', 3, 0}});
      // Records 1 to 5 hold PESP, PFRA, PESP, PESP, PFRA.
      for (const char* country : {"ESP", "FRA", "ESP", "ESP", "FRA"})
        players.append({std::string("P") + country, country});
      players.finish();
    }
    engine::DBUSEAREA(true, "DBFCDX", ".\\players", "listaelo");
    engine::FieldRef name("listaelo", "JUG");
    engine::ORDCREATE("", "Jug", "UPPER(JUG)", [name] { return engine::Value(name.text()); });
    engine::ORDSETFOCUS("Jug");
    engine::FieldRef country("listaelo", "PAIS");
    // Only records 1, 3 and 4 pass the filter.
    engine::DBSETFILTER([country] { return country.text() == "ESP"; });
    // Record 3, one that passes the filter, is current when the window opens.
    engine::DBGOTO(3);
    QVERIFY(!engine::USED("torneos"));

    whileOpen([](QWidget* window) {
      QTableWidget* list = tournamentsList(window);
      QVERIFY(list);
      QCOMPARE(list->rowCount(), 0);
      QCOMPARE(list->columnCount(), 15);
      // An empty list reports Value 0, and End adds no rows.
      QCOMPARE(listValue(), 0L);
      QTest::keyClick(list, Qt::Key_End);
      QCOMPARE(list->rowCount(), 0);
    });
    // The missing table shows no box.
    QVERIFY(toolkit::shownBoxes().empty());
    QCOMPARE(engine::ALIAS(), std::string("listaelo"));
    QCOMPARE(engine::RECNO(), 3u);
    QVERIFY(engine::DBFILTERED());
    QVERIFY(engine::sameName(engine::ORDSETFOCUS(), "Jug"));
    // Name order ("PESP" 1, 3, 4, then "PFRA") under the filter still in force.
    engine::DBSKIP(1);
    // Next after record 3, in name order under the filter, is record 4; after it comes end of
    // file.
    QCOMPARE(engine::RECNO(), 4u);
    engine::DBSKIP(1);
    QVERIFY(engine::DBEOF());
  }
};

// The tournaments window is modal over the program's main window, whose
// activation runs the message loop: the tests run inside that loop.
int main(int argc, char** argv) {
  QApplication app(argc, argv);  // ends with main, before the platform goes
  // Started after the QApplication exists.
  toolkit::STARTTOOLKIT(argc, argv);
  toolkit::WindowDef main;
  main.name = "FrmMain";
  main.title = "Main";
  main.width = 300;
  main.height = 200;
  main.kind = toolkit::WindowKind::Main;
  toolkit::DEFINEWINDOW(main);
  toolkit::ENDWINDOW();
  // Stays 1 if the tests never get to run.
  int result = 1;
  TournamentsWindowTest test;
  // Queued before the main window's Activate, so the tests run inside its loop, and exit ends that
  // loop.
  QTimer::singleShot(0, [&] {
    result = QTest::qExec(&test, argc, argv);
    QCoreApplication::exit(result);
  });
  // Returns once QCoreApplication::exit has been called.
  toolkit::DOMETHOD("FrmMain", "Activate");
  // Release the windows while the platform is still there; the toolkit's
  // end of the process comes back here as ProcessExit.
  toolkit::setExitHook([](int) {});
  // The catch lets main go on to destroy the windows and return the tests' result.
  try {
    toolkit::RELEASEALLWINDOWS();
  } catch (const toolkit::ProcessExit&) {
  }
  QCoreApplication::sendPostedEvents();  // windows are destroyed by posted events
  // deleteLater destruction is delivered only when DeferredDelete is asked for explicitly, since
  // no event loop runs any more.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return result;
}

#include "tournaments_test.moc"
