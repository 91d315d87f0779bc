// The main list window as HOJEARLISTA defines it over a small players table:
// geometry, texts in Spanish and through a catalogue, menu states, the status
// item, row colours, header clicks, focus, tab order and access keys.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "app/maker.h"
#include "main_window_fixture.h"
#include "test_catalogue.h"

using namespace quorvat;
using namespace quorvat::testing;
using namespace quorvat::toolkit;

namespace {

// English for every text the window looks up, and for the texts it must not
// look up (the About box title is the window title's source text).
const std::map<std::string, std::string> kEnglish = {
    {kEditionTitle, "Elo List RORO Darur 2006 (English)"},
    {"&Jugadores", "&Players"},
    {"&Listados", "&Lists"},
    {"&Torneos", "&Tournaments"},
    {"&Ayuda", "&Help"},
    {"Ver jugadores QMW", "Show QMW players"},
    {"Ver jugadores de un pa\xEDs", "Show the players of a country"},
    {"Ver todos los jugadores", "Show all players"},
    {"Listado &HTML con los jugadores visibles", "&HTML list of the visible players"},
    {"Listado HTML con los &n primeros jugadores visibles", "HTML list of the first &n visible players"},
    {"&Ver torneos contabilizados", "&Show rated tournaments"},
    {"Acerca de...", "About..."},
    {"Cod.FIDE", "FIDE code"},
    {"Jugador", "Player"},
    {"Titulo", "Title"},
    {"Pais", "Country"},
    {"ELO", "Rating"},
    {"Partidas", "Games"},
    {"Nacimiento", "Born"},
    {"Sex/Inac", "Sex/Inact"},
    {"&Buscar", "&Find"},
    {"Buscar comienzo del jugador", "Find the beginning of the name"},
    {"Buscar &Texto", "Find &text"},
    {"Buscar cualquier parte del nombre del jugador", "Find any part of the name"},
    {"Buscar &Siguiente", "Find &next"},
    {"Buscar desde el jugador actual hasta el final del fichero", "Find from the current player on"},
    {kMakerWeb, "http://translated.example/"},
    {"Runtime 1.0 & Toolkit 2.0", "translated status"},
};

// Returns the catalogue's text only for en_EN and the Spanish source text as written otherwise, so
// the sp_SP row checks that nothing was translated; a text with no entry also comes back
// unchanged. Example: lookUp("en_EN", "&Buscar") gives "&Find", lookUp("sp_SP", "&Buscar") gives
// "&Buscar".
std::string lookUp(const QString& language, const std::string& text) {
  if (language != "en_EN") return text;
  auto it = kEnglish.find(text);
  return it == kEnglish.end() ? text : it->second;
}

// Texts such as "pa\xEDs" are written as cp1252 bytes, so they are converted before being compared
// with what a widget shows.
QString q(const std::string& cp1252) { return toolkit::fromCp1252(cp1252); }

// Binary mode keeps the script's newline byte for byte; if the file cannot be opened, the
// iterators meet at once and the result is empty.
std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Null when Form_1 is not defined or is not a QMainWindow; the tests that check geometry verify
// this before use.
QMainWindow* mainWindow() { return qobject_cast<QMainWindow*>(form()); }

// Clicks the header of the column shown at visual position `visual`.
void clickHeader(int visual) {
  // After a section is moved, visual and logical indexes differ, and sectionViewportPosition takes
  // the logical one. Example: logical column 4 dragged to visual 0 gives logical 4 and position 0,
  // so a 50-pixel section is clicked at x = 25, half the header's height.
  QHeaderView* header = browse()->horizontalHeader();
  const int logical = header->logicalIndex(visual);
  const QPoint at(header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2,
                  header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

}  // namespace

// The program's main window is started once for the process, and each test defines Form_1 afresh
// with HOJEARLISTA over a freshly opened table.
class MainWindowTest : public QObject {
  Q_OBJECT

  TempFolder m_folder;
  std::filesystem::path m_startFolder;

 private slots:
  // The table and catalogue are written into the temporary folder, which then becomes the working
  // folder the program runs in.
  void initTestCase() {
    m_startFolder = std::filesystem::current_path();
    writePlayersTable(m_folder.path(), samplePlayers());
    writeCatalogue(m_folder.path(), "en_EN", kEnglish);
    std::filesystem::current_path(m_folder.path());
    // Set before any window is defined: the status item shows this text as it is, and kEnglish
    // gives it a translation so that a lookup would show up as a change.
    CREALIZADOCON = "Runtime 1.0 & Toolkit 2.0";
    // Activating Form_1 as a modal window needs the main window active, so this runs before any
    // test.
    startProgram();
  }

  void init() { beginCase(m_folder.path()); }

  // Releases a Form_1 that a test only defined, and fails the test if the program tried to exit or
  // an answer queued for a box was never used.
  void cleanup() { endCase(); }

  void cleanupTestCase() { std::filesystem::current_path(m_startFolder); }

  // Form_1 is only defined here, not activated; its size is read through the toolkit's properties.
  void placesWindowAndControls() {
    HOJEARLISTA();
    QMainWindow* w = mainWindow();
    QVERIFY(w);
    QCOMPARE(toolkit::asNumber(toolkit::GETPROPERTY("Form_1", "Width")), 675.0);
    QCOMPARE(toolkit::asNumber(toolkit::GETPROPERTY("Form_1", "Height")), 310.0);
    const Qt::WindowFlags flags = w->windowFlags();
    // Close button only, and an icon is set, unlike the language window.
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!w->windowIcon().isNull());

    struct Place { const char* name; int x, y, width, height; };
    const Place places[] = {
        {"lblBuscar", 5, 205, 40, 24},       {"txtBuscar", 50, 200, 120, 24},
        {"lblBuscarT", 200, 205, 80, 25},    {"txtBuscarTexto", 270, 200, 120, 24},
        {"btnBuscarTexto", 400, 200, 100, 25},
    };
    for (const Place& p : places) {
      QWidget* c = control<QWidget>(p.name);
      // The name is the failure message, so a missing control is reported by name.
      QVERIFY2(c, p.name);
      QCOMPARE(c->geometry(), QRect(p.x, p.y, p.width, p.height));
    }
    QCOMPARE(control<QLineEdit>("txtBuscar")->maxLength(), 255);
    QCOMPARE(control<QLineEdit>("txtBuscarTexto")->maxLength(), 255);
    QVERIFY(!control<QPushButton>("btnBuscarTexto")->isDefault());

    // The link is fitted to its caption and 6 + 12 pixels high.
    auto* link = control<QLabel>("lnkQz");
    QVERIFY(link);
    QCOMPARE(link->pos(), QPoint(530, 205));
    QCOMPARE(link->height(), 18);
    // Fitted to its caption: the width is exactly the text's advance in the label's own font, with
    // no margin.
    QCOMPARE(link->width(), QFontMetrics(link->font()).horizontalAdvance(link->text()));
    QVERIFY(link->font().underline());
    // The whole address shows inside the window, frame allowed for.
    QVERIFY2(link->geometry().right() < 675 - 8, qPrintable(QString::number(link->geometry().right())));

    // The list and its own scroll bar fill the rectangle 5,5 654 x 180.
    QTableWidget* table = browse();
    QVERIFY(table);
    // The scroll bar is a separate control, so the list and bar together reach x = 659 (5 + 654),
    // not the table alone.
    auto* bar = control<QScrollBar>("Browse_1_scroll");
    QVERIFY(bar);
    QCOMPARE(table->pos(), QPoint(5, 5));
    QCOMPARE(table->height(), 180);
    QCOMPARE(bar->geometry().right() + 1, 5 + 654);
    QCOMPARE(bar->height(), 180);
    QCOMPARE(table->columnCount(), 8);
    // The eight columns total 630 pixels.
    const int widths[] = {70, 200, 50, 50, 50, 60, 80, 70};
    for (int i = 0; i < 8; ++i) QCOMPARE(table->columnWidth(i), widths[i]);
  }

  void showsTextsThroughTheCatalogue_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("as written") << "sp_SP";
    QTest::newRow("English catalogue") << "en_EN";
  }
  void showsTextsThroughTheCatalogue() {
    QFETCH(QString, language);
    // Set before HOJEARLISTA, because the texts are checked right after definition, without any
    // activation.
    SETLANGUAGE(language.toStdString());
    HOJEARLISTA();
    QMainWindow* w = mainWindow();
    QCOMPARE(w->windowTitle(), q(lookUp(language, kEditionTitle)));

    const char* popups[] = {"&Jugadores", "&Listados", "&Torneos", "&Ayuda"};
    const std::vector<std::vector<const char*>> items = {
        {"Ver jugadores QMW", "Ver jugadores de un pa\xEDs", "Ver todos los jugadores"},
        {"Listado &HTML con los jugadores visibles", "Listado HTML con los &n primeros jugadores visibles"},
        {"&Ver torneos contabilizados"},
        {"Acerca de..."}};
    const QList<QAction*> bar = w->menuBar()->actions();
    // Exactly four popups holding 3, 2, 1 and 1 items, with no separators or check marks among
    // them.
    QCOMPARE(bar.size(), 4);
    for (int i = 0; i < 4; ++i) {
      QCOMPARE(bar[i]->text(), q(lookUp(language, popups[i])));
      const QList<QAction*> entries = bar[i]->menu()->actions();
      QCOMPARE(entries.size(), static_cast<int>(items[i].size()));
      for (int j = 0; j < entries.size(); ++j) {
        QCOMPARE(entries[j]->text(), q(lookUp(language, items[i][j])));
        QVERIFY(!entries[j]->isSeparator());
        QVERIFY(!entries[j]->isCheckable());
      }
    }

    const char* headers[] = {"Cod.FIDE", "Jugador", "Titulo", "Pais", "ELO", "Partidas", "Nacimiento", "Sex/Inac"};
    for (int i = 0; i < 8; ++i)
      QCOMPARE(browse()->horizontalHeaderItem(i)->text(), q(lookUp(language, headers[i])));

    QCOMPARE(control<QLabel>("lblBuscar")->text(), q(lookUp(language, "&Buscar")));
    QCOMPARE(control<QLabel>("lblBuscarT")->text(), q(lookUp(language, "Buscar &Texto")));
    QCOMPARE(control<QPushButton>("btnBuscarTexto")->text(), q(lookUp(language, "Buscar &Siguiente")));
    QCOMPARE(control<QLineEdit>("txtBuscar")->toolTip(), q(lookUp(language, "Buscar comienzo del jugador")));
    QCOMPARE(control<QLineEdit>("txtBuscarTexto")->toolTip(),
             q(lookUp(language, "Buscar cualquier parte del nombre del jugador")));
    QCOMPARE(control<QPushButton>("btnBuscarTexto")->toolTip(),
             q(lookUp(language, "Buscar desde el jugador actual hasta el final del fichero")));
    QVERIFY(control<QLineEdit>("txtBuscar")->text().isEmpty());

    // Never looked up: the link, the status text and the About box.
    QCOMPARE(control<QLabel>("lnkQz")->text(), q(kMakerWeb));
    auto* item = w->statusBar()->findChild<QLabel*>();
    QVERIFY(item);
    QCOMPARE(item->text(), q(CREALIZADOCON));

    // The queued answer closes the About box without blocking; triggering the action shows exactly
    // one box, and the answer is then used up, as endCase requires.
    queueAnswer({});
    bar[3]->menu()->actions()[0]->trigger();
    QCOMPARE(shownBoxes().size(), size_t{1});
    const toolkit::BoxRequest& about = shownBoxes()[0];
    QCOMPARE(static_cast<int>(about.kind), static_cast<int>(toolkit::BoxKind::Info));
    // The box title stays the source text even in English, although the window title is
    // translated.
    QCOMPARE(about.title, std::string(kEditionTitle));
    // Title, author with the e-mail in angle brackets, and address, joined with CR LF.
    QCOMPARE(about.text, std::string(kEditionTitle) + "\r\n" + kAuthorName + " <" + kAuthorEmail + ">\r\n" +
                             kMakerWeb);
  }

  void disablesOnlyTheTournamentsItem() {
    HOJEARLISTA();
    QMainWindow* w = mainWindow();
    for (QAction* popup : w->menuBar()->actions()) {
      QVERIFY(popup->isEnabled());
      for (QAction* item : popup->menu()->actions())
        QCOMPARE(item->isEnabled(), item->objectName() != "mnuTorneos");
    }
    // The disabled state is checked through the toolkit's property as well as on the QAction.
    QCOMPARE(toolkit::asBool(toolkit::GETPROPERTY("Form_1", "mnuTorneos", "Enabled")), false);
    QVERIFY(toolkit::asBool(toolkit::GETPROPERTY("Form_1", "mnuJugQMW", "Enabled")));
  }

  // The status item spans the bar whatever it is given, but keeps its
  // width of 350 as a minimum.
  void statusItemSpansTheBar() {
    HOJEARLISTA();
    // The window must be active and laid out before the bar has its final width, hence QTRY.
    whileActive([] {
      QStatusBar* bar = mainWindow()->statusBar();
      auto* item = bar->findChild<QLabel*>();
      QVERIFY(item);
      QTRY_VERIFY(item->width() > 350);
      // The item's right edge comes within 30 pixels of the bar's end, so it spans the bar.
      QVERIFY(bar->width() - item->geometry().right() < 30);
      // At 300 pixels wide, the bar follows the window while the item holds its 350-pixel minimum
      // and runs past it.
      mainWindow()->resize(300, mainWindow()->height());
      QTRY_COMPARE(bar->width(), mainWindow()->width());
      QTRY_COMPARE(item->width(), 350);
    });
  }

  // Focus, tab order and the access keys of the labels and the button; the
  // window opens on record 1 in name order, without running BUSCAR.
  void opensOnRecordOneWithKeyboardRoads() {
    // NPar is in force while the window is defined and name order only afterwards; a page in name
    // order then shows that the list follows the order in force when it is shown.
    engine::ORDSETFOCUS("NPar");
    HOJEARLISTA();
    engine::ORDSETFOCUS("Jug");
    whileActive([] {
      QTableWidget* table = browse();
      QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(table));
      QCOMPARE(listValue(), long{kGarciaJose});
      const int r = rowsPerPage();
      // The current record sits at row r/2 - 1 when enough records precede it, but only Ortega,
      // Big and Garbo precede record 1 by name. Example: r = 10 gives min(4, 3) = 3, and r = 6
      // gives min(2, 3) = 2.
      const int before = std::min(r / 2 - 1, 3);  // three players precede record 1 by name
      const auto shown = listRecords();
      QVERIFY(static_cast<int>(shown.size()) > before);
      QCOMPARE(shown[static_cast<size_t>(before)], long{kGarciaJose});
      QCOMPARE(table->currentRow(), before);
      QCOMPARE(QString::fromStdString(engine::ORDSETFOCUS()).toUpper(), QString("JUG"));

      // Tab goes from the list through both boxes and the button and back to the list; Shift+Tab
      // then returns to the button.
      const char* order[] = {"txtBuscar", "txtBuscarTexto", "btnBuscarTexto", "Browse_1"};
      for (const char* name : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QString(name));
      }
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
      QTRY_COMPARE(QApplication::focusWidget()->objectName(), QString("btnBuscarTexto"));

      // Alt+B and Alt+T reach the boxes through their labels' access keys, and showing no box
      // proves neither ran a search; Alt+S presses the button, whose search fails and shows one
      // box.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::AltModifier);
      QTRY_COMPARE(QApplication::focusWidget()->objectName(), QString("txtBuscar"));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::AltModifier);
      QTRY_COMPARE(QApplication::focusWidget()->objectName(), QString("txtBuscarTexto"));
      QVERIFY(shownBoxes().empty());
      queueAnswer({});
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
      QTRY_COMPARE(shownBoxes().size(), size_t{1});
      QCOMPARE(shownBoxes()[0].text, std::string("Texto no encontrado"));
    });
  }

  // Rows are white and pale blue by key position: without a filter deleted
  // records keep their place, so the two rows around one are both blue.
  void coloursRowsByKeyPosition() {
    HOJEARLISTA();
    whileActive([] {
      // Ortega is first in name order, so the page starts at the first key position.
      toolkit::SETPROPERTY("Form_1", "Browse_1", "Value", double{kOrtegaPedro});
      QTableWidget* table = browse();
      QVERIFY(table->rowCount() >= 4);
      const QColor white(255, 255, 255), blue(227, 232, 250);
      // Ortega 1, Big 2, (deleted 3), Garbo 4, Garcia Jose 5.
      const QColor expected[] = {white, blue, blue, white};
      for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 8; ++col)
          QCOMPARE(table->item(row, col)->background().color(), expected[row]);
      // With a filter only kept records count: 1, 2, 3 alternate again.
      QUORVATJQMW();
      toolkit::SETPROPERTY("Form_1", "Browse_1", "Value", double{kGarciaJose});
      QCOMPARE(listRecords(), (std::vector<long>{kGarciaJose, kMunozAna, kAlvarezLuis}));
      for (int row = 0; row < 3; ++row)
        QCOMPARE(table->item(row, 0)->background().color(), row % 2 ? blue : white);
    });
  }

  // A click on the link hands the maker's address to the shell's open
  // action (a recording xdg-open first on PATH).
  void linkOpensTheAddress() {
    // A script named xdg-open, placed first on PATH, appends its arguments to the log instead of
    // opening anything.
    const std::filesystem::path bin = m_folder.path() / "bin";
    const std::filesystem::path log = m_folder.path() / "xdg-open.log";
    std::filesystem::create_directories(bin);
    {
      std::ofstream script(bin / "xdg-open");
      // "$*" puts all arguments on one line, so the expected log shows a single call with the
      // address as its only argument.
      script << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << log.string() << "'\n";
    }
    // owner_all includes execute, without which the script could not be run.
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(bin.string()) + ":" + path);
    HOJEARLISTA();
    whileActive([&] {
      auto* link = control<QLabel>("lnkQz");
      // x = 2 lies inside the label, whose width is fitted to its caption.
      QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, QPoint(2, link->height() / 2));
      // The script runs in another process, so the log appears only later.
      QTRY_VERIFY(std::filesystem::exists(log));
      QTRY_COMPARE(readAll(log), std::string(kMakerWeb) + "\n");
    });
    // Runs even after a failed check in the body, since the check returns only from the lambda.
    qputenv("PATH", path);
  }

  void headerClicksOrderTheList_data() {
    QTest::addColumn<int>("column");     // logical column clicked
    QTest::addColumn<bool>("moved");     // dragged to the first place first
    QTest::addColumn<QString>("order");  // tag in force afterwards
    // Only rating and name change the order; the rest keep the NPar set before the click.
    QTest::newRow("rating") << 4 << false << "ELO";
    QTest::newRow("games") << 5 << false << "NPAR";
    // Moved to the first place, the rating column still orders by rating, so clicks are mapped by
    // logical column, not by position.
    QTest::newRow("rating, moved") << 4 << true << "ELO";
    for (int c : {0, 2, 3, 6, 7}) QTest::addRow("column %d", c + 1) << c << false << "NPAR";
    QTest::newRow("name") << 1 << false << "JUG";
  }
  void headerClicksOrderTheList() {
    QFETCH(int, column);
    QFETCH(bool, moved);
    QFETCH(QString, order);
    HOJEARLISTA();
    whileActive([=] {
      // Set inside the active window, so a click on a column with no order can be recognised by
      // NPAR remaining in force.
      engine::ORDSETFOCUS("NPar");
      QHeaderView* header = browse()->horizontalHeader();
      // moveSection takes visual indexes on both sides.
      if (moved) header->moveSection(header->visualIndex(column), 0);
      clickHeader(header->visualIndex(column));
      QCOMPARE(QString::fromStdString(engine::ORDSETFOCUS()).toUpper(), order);
      if (order == "NPAR") return;  // no action: nothing else changed
      const std::vector<long>& expected = order == "ELO" ? kRatingOrder : kNameOrder;
      const auto shown = listRecords();
      // After a click the page starts at the top of the new order, and the first record of that
      // order is selected.
      QCOMPARE(shown, head(expected, shown.size()));
      QCOMPARE(listValue(), expected[0]);
    });
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
