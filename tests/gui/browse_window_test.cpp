// The paged list defined in a toolkit window over a real work area: the
// opening position at activation and the calls by window and list name.
#include <QHeaderView>
#include <QTableWidget>
#include <QTest>

#include "generator/demo_players.h"
#include "engine/text.h"
#include "engine/workspace.h"
#include "toolkit/browse.h"
#include "toolkit/cp1252.h"
#include "toolkit_fixture.h"

using namespace quorvat;
using namespace quorvat::toolkit;
using namespace quorvat::toolkit::testing;

namespace {

// Finds the top-level window by its object name, then the first QTableWidget below it with the
// list's name; it returns null when no window matches, and also when the first matching window
// holds no such table.
QTableWidget* listWidget(const char* window, const char* name) {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->objectName() == window) return top->findChild<QTableWidget*>(name);
  return nullptr;
}

// Defines the modal window Form_1 with Browse_1 over the work area `alias`, with a stored value of
// 1. The list is defined between DEFINEWINDOW and ENDWINDOW, so it is created as a child of
// Form_1, which is where listWidget looks for it.
void defineListWindow(const std::string& alias, std::vector<list::BrowseColumn> columns) {
  WindowDef w;
  w.name = "Form_1";
  w.title = "List";
  w.width = 675;
  w.height = 310;
  w.kind = WindowKind::Modal;
  DEFINEWINDOW(w);
  list::BrowseDef def;
  def.name = "Browse_1";
  def.x = 5;
  def.y = 5;
  def.width = 654;
  def.height = 180;
  def.columns = std::move(columns);
  def.workArea = alias;
  def.value = 1;
  def.font = {"MS Sans Serif", 6};
  list::DEFINEBROWSE(def);
  ENDWINDOW();
}

}  // namespace

class BrowseWindowTest : public QObject {
  Q_OBJECT
  QTemporaryDir m_dir;
  EndWatch m_watch;

 private slots:
  // Each test gets a fresh EndWatch and seams over the temporary folder. This lets a test check
  // that nothing ended the program.
  void init() {
    m_watch = {};
    installSeams(m_watch, m_dir);
  }
  void cleanup() {
    // Releases the windows and closes every work area, so the next test starts with no table open.
    releaseAll();
    engine::DBCLOSEALL();
  }

  void opensOnTheStoredValueInTheTablesOrder() {
    writeDemoPlayers((m_dir.path() + "/fidejl06.dbf").toStdString(), 200, 5, 20);
    engine::SETDELETED(true);
    engine::DBUSEAREA(true, "DBFCDX", (m_dir.path() + "\\fidejl06").toStdString(), "listaelo");
    const engine::FieldRef jug("listaelo", "Jug");
    engine::ORDCREATE("", "Jug", "upper(listaelo->Jug)", [jug] { return engine::Value(engine::UPPER(jug.text())); });
    std::vector<std::uint32_t> order;
    std::vector<std::string> names;
    // Walks the new order from the top. order[i] is the record number at position i + 1, and
    // names[i] is its trimmed name.
    for (engine::DBGOTOP(); !engine::DBEOF(); engine::DBSKIP(1)) {
      order.push_back(engine::RECNO());
      names.push_back(engine::RTRIM(jug.text()));
    }
    engine::DBGOTOP();
    // The 1-based position of record 1 in that order. For example, if record 1 sorts third, place
    // is 3.
    const long place = std::find(order.begin(), order.end(), 1u) - order.begin() + 1;
    QVERIFY(place > 0 && place <= static_cast<long>(order.size()));

    int nameClicks = 0;
    list::BrowseColumn code{"Cod.FIDE", 70, "listaelo->Cod_Fide"};
    list::BrowseColumn name{"Jugador", 200, "listaelo->Jug"};
    name.headerAction = [&] { ++nameClicks; };
    defineMain();
    insideMainLoop("FrmMain", [&] {
      defineListWindow("listaelo", {code, name});
      QTableWidget* table = listWidget("Form_1", "Browse_1");
      QVERIFY(table);
      // Defined: the first page starts at the table's record, selected on row 1.
      QCOMPARE(table->item(0, 1)->text(), fromCp1252(names[0]));
      QCOMPARE(table->item(1, 1)->text(), fromCp1252(names[1]));
      // The queued call runs only once events are processed after Activate, so the checks see the
      // window shown. The final Release lets Activate return.
      QTimer::singleShot(0, [&] {
        const int r = table->viewport()->height() / table->verticalHeader()->defaultSectionSize();
        QVERIFY(r >= 4);
        // Record 1 sits on its own position when it is near the top, and otherwise on the middle
        // row. With r = 10, place 3 gives row 3, and place 40 gives row 5.
        const int row = static_cast<int>(std::min<long>(place, r / 2));
        QCOMPARE(table->selectionModel()->selectedRows().value(0).row() + 1, row);
        // The value names record 1, while the work area stays on order[0]; the list reads records
        // without moving the table.
        QCOMPARE(asNumber(GETPROPERTY("Form_1", "Browse_1", "Value")), 1.0);
        QCOMPARE(table->window()->focusWidget(), table);
        QCOMPARE(engine::RECNO(), order[0]);  // the table did not move

        // Home goes to the first record in the index order, so the value becomes order[0] rather
        // than 1.
        QTest::keyClick(table, Qt::Key_Home);
        QCOMPARE(asNumber(GETPROPERTY("Form_1", "Browse_1", "value")), static_cast<double>(order[0]));
        SETPROPERTY("Form_1", "Browse_1", "VALUE", 50.0);
        DOMETHOD("Form_1", "Browse_1", "refresh");
        QCOMPARE(asNumber(GETPROPERTY("Form_1", "Browse_1", "Value")), 50.0);
        QHeaderView* header = table->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
        QCOMPARE(nameClicks, 1);
        QVERIFY(!m_watch.exitCode);
        DOMETHOD("Form_1", "Release");
      });
      DOMETHOD("Form_1", "Activate");
    });
  }

  // The alias "torneos" is never opened. The list shows only its headings, stays empty through End
  // and a value change, reports 0, and neither ends the program nor shows a box.
  void listWithoutItsTableShowsOnlyHeaders() {
    defineMain();
    insideMainLoop("FrmMain", [&] {
      defineListWindow("torneos", {{"Torneo", 250, "torneos->Torneo"}, {"Sede", 100, "torneos->Sede"}});
      QTableWidget* table = listWidget("Form_1", "Browse_1");
      QVERIFY(table);
      QTimer::singleShot(0, [&] {
        QCOMPARE(table->rowCount(), 0);
        QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("Sede"));
        QTest::keyClick(table, Qt::Key_End);
        SETPROPERTY("Form_1", "Browse_1", "Value", 3.0);
        DOMETHOD("Form_1", "Browse_1", "Refresh");
        QCOMPARE(table->rowCount(), 0);
        QCOMPARE(asNumber(GETPROPERTY("Form_1", "Browse_1", "Value")), 0.0);
        QVERIFY(!m_watch.exitCode);
        DOMETHOD("Form_1", "Release");
      });
      DOMETHOD("Form_1", "Activate");
    });
    QVERIFY(shownBoxes().empty());
  }
};

QTEST_MAIN(BrowseWindowTest)
#include "browse_window_test.moc"
