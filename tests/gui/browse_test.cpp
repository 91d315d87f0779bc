// The Qt list: what reaches the list logic from keys, the wheel, header
// clicks, the scroll bar and width changes, and how the page is drawn.
#include <QHeaderView>
#include <QSet>
#include <QTimer>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <array>

#include "toolkit/browse_qt.h"
#include "toolkit_fixture.h"
#include "unit/list/fake_list.h"

using namespace quorvat;
using namespace quorvat::list;
using quorvat::list::testing::FakeTable;
using quorvat::list::testing::FakeTableState;

class BrowseTest : public QObject {
  Q_OBJECT

 private:
  FakeTableState m_state;
  std::unique_ptr<QWidget> m_window;
  std::unique_ptr<BrowseView> m_view;
  std::vector<int> m_clicked;
  bool m_headerFails = false;

  // A list of three columns over `count` records, shown in its window.
  BrowseView& make(std::uint32_t count, std::vector<int> widths = {70, 200, 50}, bool colours = true,
                   std::vector<Align> aligns = {}, int height = 180) {
    m_view.reset();
    m_window = std::make_unique<QWidget>();
    m_window->resize(700, 320);
    m_state = FakeTableState{};
    m_state.count = count;
    m_clicked.clear();
    BrowseDef def;
    def.name = "Browse_1";
    def.x = 5;
    def.y = 5;
    def.width = 654;
    def.height = height;
    def.value = 1;
    for (size_t i = 0; i < widths.size(); ++i) {
      BrowseColumn c;
      c.header = "H" + std::to_string(i);
      c.width = widths[i];
      if (i < aligns.size()) c.align = aligns[i];
      if (i != 2)
        c.headerAction = [this, i] {
          if (m_headerFails) throw std::runtime_error("damaged record");
          m_clicked.push_back(static_cast<int>(i));
        };
      if (colours && i == 0) c.colour = [this] { return m_state.current % 2 ? 16777215L : 16443619L; };
      def.columns.push_back(c);
    }
    m_view = std::make_unique<BrowseView>(m_window.get(), def, std::make_unique<FakeTable>(m_state));
    m_view->open();
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get())) qWarning("window not exposed");
    return *m_view;
  }
  QString cell(int row, int column) const { return m_view->table()->item(row, column)->text(); }
  int selected() { return m_view->selectedRow(); }

  static QWheelEvent wheelMessage(int delta) {
    return QWheelEvent(QPointF(5, 20), QPointF(5, 20), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
  }

  // Opens the scroll bar's context menu at `at` and collects its entries;
  // when `choose` is one of them, clicks it.
  QStringList barMenu(QPoint at, const QString& choose = QString()) {
    QScrollBar* bar = m_view->scrollBar();
    QStringList entries;
    QTimer answer;
    answer.setSingleShot(true);
    connect(&answer, &QTimer::timeout, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      QAction* chosen = nullptr;
      for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        entries << a->text();
        if (a->text() == choose) chosen = a;
      }
      if (chosen)
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(chosen).center());
      else
        menu->close();
    });
    answer.start(0);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
    QApplication::sendEvent(bar, &event);
    QCoreApplication::processEvents();
    answer.stop();
    return entries;
  }

  // The box stands for the selected record: at its place in a list of c >= 100
  // records, in percent (the bar's range begins at 1).
  void boxAgreesWithThePage(std::uint32_t count) {
    const std::uint32_t record = m_view->list().value();
    QVERIFY(record > 0);
    QCOMPARE(m_view->scrollBar()->value(), std::max<int>(1, static_cast<int>(record * 100 / count)));
    QCOMPARE(m_view->scrollBar()->sliderPosition(), m_view->scrollBar()->value());
  }

  // The entries of the scroll bar's menu, each with the page it must leave
  // behind, starting from the page of the value 500 in a list of 1000.
  struct MenuCase {
    const char* name;
    const char* entry;
    int rowBefore;  // 0 keeps the selection of the value setting; -1 the last row
    bool atTheBottom;  // where the menu is opened
    // From the top record t and r rows: the top record, the selected row and the value.
    std::function<std::array<int, 3>(int t, int r)> expected;
    bool withinThePage = false;  // the box stays where the value setting put it
  };
  static const std::vector<MenuCase>& menuCases() {
    using A = std::array<int, 3>;
    static const std::vector<MenuCase> cases = {
        {"scroll here at the top", "Scroll here", 0, false, [](int, int) { return A{1, 1, 1}; }},
        {"scroll here at the bottom", "Scroll here", 0, true, [](int, int r) { return A{1000 - r / 2 + 1, r / 2, 1000}; }},
        {"top", "Top", 0, true, [](int, int) { return A{1, 1, 1}; }},
        {"bottom", "Bottom", 0, false, [](int, int r) { return A{1000 - r + 1, r, 1000}; }},
        {"page up on row 1", "Page up", 1, false, [](int t, int r) { return A{t - r + 1, 1, t - r + 1}; }},
        {"page up within the page", "Page up", 4, false, [](int t, int) { return A{t, 1, t}; }, true},
        {"page down on the last row", "Page down", -1, false, [](int t, int r) { return A{t + r - 1, r, t + 2 * r - 2}; }},
        {"page down within the page", "Page down", 2, false, [](int t, int r) { return A{t, r, t + r - 1}; }, true},
        {"scroll up on row 1", "Scroll up", 1, false, [](int t, int) { return A{t - 1, 1, t - 1}; }},
        {"scroll down on the last row", "Scroll down", -1, false, [](int t, int r) { return A{t + 1, r, t + r}; }},
    };
    return cases;
  }

 private slots:
  void pageHoldsTheRowsShownWhole_data() {
    QTest::addColumn<int>("sumOfWidths");
    QTest::newRow("no sideways bar") << 320;
    QTest::newRow("sideways bar") << 900;
  }
  void pageHoldsTheRowsShownWhole() {
    QFETCH(int, sumOfWidths);
    BrowseView& view = make(500, {70, sumOfWidths - 120, 50});
    QTableWidget* table = view.table();
    const int r = table->viewport()->height() / view.rowHeight();
    QVERIFY(r > 2);
    QCOMPARE(view.rowsPerPage(), r);
    // The page filled before the window was shown has the same size.
    QCOMPARE(table->rowCount(), r);
    const int last = table->rowViewportPosition(r - 1) + table->rowHeight(r - 1);
    QVERIFY(last <= table->viewport()->height());
    QCOMPARE(table->verticalScrollBar()->isVisible(), false);
  }

  void keysAndWheelGoToTheList() {
    BrowseView& view = make(500);
    const int r = view.rowsPerPage();
    view.list().setValue(100);
    const int middle = r / 2;
    QCOMPARE(selected(), middle);
    QTest::keyClick(view.table(), Qt::Key_Down);
    QCOMPARE(selected(), middle + 1);
    QTest::keyClick(view.table(), Qt::Key_PageDown);
    QCOMPARE(selected(), r);
    QTest::keyClick(view.table(), Qt::Key_Down);  // at the last row: the page moves by one
    QCOMPARE(selected(), r);
    QCOMPARE(cell(r - 1, 0), QString::number(100 - middle + 1 + r));
    QTest::keyClick(view.table(), Qt::Key_Home);
    QCOMPARE(cell(0, 0), QStringLiteral("1"));
    QCOMPARE(selected(), 1);
    QTest::keyClick(view.table(), Qt::Key_End);
    QCOMPARE(cell(r - 1, 0), QStringLiteral("500"));

    QWheelEvent towards(QPointF(20, 20), QPointF(20, 20), QPoint(), QPoint(0, -360), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
    QWheelEvent away(QPointF(20, 20), QPointF(20, 20), QPoint(), QPoint(0, 480), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.table()->viewport(), &away);
    QCOMPARE(selected(), r - 1);
    QApplication::sendEvent(view.table()->viewport(), &away);
    QApplication::sendEvent(view.table()->viewport(), &towards);
    QCOMPARE(selected(), r - 1);
    QCOMPARE(cell(r - 1, 0), QStringLiteral("500"));
    QCOMPARE(view.table()->verticalScrollBar()->value(), 0);
    QCOMPARE(m_state.current, 1u);  // the list never moves the table
  }

  void wheelOverTheScrollBarIsTheListsWheel() {
    BrowseView& view = make(60);
    QScrollBar* bar = view.scrollBar();
    const int r = view.rowsPerPage();
    view.list().setValue(30);
    const int middle = selected();
    QCOMPARE(bar->value(), 30);
    QWheelEvent away = wheelMessage(120);
    QWheelEvent towards = wheelMessage(-360);  // three notches in one message: still one row
    QApplication::sendEvent(bar, &away);
    QCOMPARE(selected(), middle - 1);
    QCOMPARE(view.list().value(), 29u);
    QCOMPARE(bar->value(), 29);
    QApplication::sendEvent(bar, &towards);
    QApplication::sendEvent(bar, &towards);
    QCOMPARE(selected(), middle + 1);
    QCOMPARE(bar->value(), 31);
    // At the page's edge the wheel pages by one record, as Up and Down do.
    view.selectRow(1);
    const QString top = cell(0, 0);
    QApplication::sendEvent(bar, &away);
    QCOMPARE(selected(), 1);
    QCOMPARE(cell(0, 0), QString::number(top.toInt() - 1));
    QCOMPARE(bar->value(), top.toInt() - 1);
    view.selectRow(r);
    QApplication::sendEvent(bar, &towards);
    QCOMPARE(selected(), r);
    QCOMPARE(cell(0, 0), top);
    QCOMPARE(bar->value(), static_cast<int>(view.list().value()));
    QCOMPARE(m_state.current, 1u);
  }

  void scrollBarMenuRunsTheListsNavigation_data() {
    QTest::addColumn<int>("index");
    for (size_t i = 0; i < menuCases().size(); ++i) QTest::newRow(menuCases()[i].name) << static_cast<int>(i);
  }
  void scrollBarMenuRunsTheListsNavigation() {
    QFETCH(int, index);
    const MenuCase& c = menuCases()[static_cast<size_t>(index)];
    const QString entry = QString::fromLatin1(c.entry);
    BrowseView& view = make(1000);
    QScrollBar* bar = view.scrollBar();
    const int r = view.rowsPerPage();
    view.list().setValue(500);
    const int t = cell(0, 0).toInt();
    if (c.rowBefore != 0) view.selectRow(c.rowBefore < 0 ? r : c.rowBefore);
    const QPoint at(bar->width() / 2, c.atTheBottom ? bar->height() - bar->width() - 2 : bar->width() + 2);
    QVERIFY(barMenu(at, entry).contains(entry));
    const auto [top, row, value] = c.expected(t, r);
    QCOMPARE(cell(0, 0), QString::number(top));
    QCOMPARE(selected(), row);
    QCOMPARE(view.list().value(), static_cast<std::uint32_t>(value));
    if (c.withinThePage) {
      QCOMPARE(bar->value(), 50);  // a move within the page leaves the box at c >= 100
      QCOMPARE(bar->sliderPosition(), 50);
    } else {
      boxAgreesWithThePage(1000);
    }
    QCOMPARE(m_state.current, 1u);
  }

  void scrollBarMenuOffersNothingElse() {
    BrowseView& view = make(1000);
    QSet<QString> known;
    for (const MenuCase& c : menuCases()) known << QString::fromLatin1(c.entry);
    const QStringList offered = barMenu(QPoint(view.scrollBar()->width() / 2, view.scrollBar()->height() / 2));
    QVERIFY(!offered.isEmpty());
    for (const QString& e : offered) QVERIFY2(known.contains(e), qPrintable(e));
  }

  void tabLeavesTheListForTheNextTabStop() {
    BrowseView& view = make(50);
    auto* next = new QLineEdit(m_window.get());
    next->move(50, 200);
    next->show();
    m_window->activateWindow();
    view.table()->setFocus();
    QTRY_VERIFY(view.table()->hasFocus());
    const int row = selected();
    QTest::keyClick(view.table(), Qt::Key_Tab);
    QTRY_VERIFY(next->hasFocus());
    QCOMPARE(selected(), row);  // the list's selection stays where it was
  }

  void headerClickRunsTheColumnsActionAfterAMove() {
    BrowseView& view = make(50);
    QHeaderView* header = view.table()->horizontalHeader();
    header->moveSection(1, 0);  // column 1 is shown first, column 0 second
    auto click = [&](int logical) {
      const QPoint at(header->sectionViewportPosition(logical) + 5, header->height() / 2);
      QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
    click(1);
    click(0);
    click(2);  // no action
    QCOMPARE(m_clicked, (std::vector<int>{1, 0}));
  }

  void clickOnARowMovesTheBoxWhenTheScaleIsSmall() {
    BrowseView& view = make(60);
    view.list().setValue(30);
    const int before = view.scrollBar()->value();
    QCOMPARE(before, 30);
    const QRect second = view.table()->visualRect(view.table()->model()->index(selected() + 1, 1));
    QTest::mouseClick(view.table()->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    QCOMPARE(view.scrollBar()->value(), 32);
    QCOMPARE(view.list().value(), 32u);
  }

  void scrollBarArrowsTrackAndDrag() {
    BrowseView& view = make(1000);
    QScrollBar* bar = view.scrollBar();
    view.list().setValue(500);
    QCOMPARE(bar->maximum(), 100);
    QCOMPARE(bar->value(), 50);
    const int row = selected();
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(selected(), row + 1);
    QCOMPARE(bar->value(), 50);  // within the page the box stays at c >= 100
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(selected(), view.rowsPerPage());
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    QCOMPARE(selected(), 1);
    QVERIFY(view.table()->hasFocus() || !QApplication::focusWindow());

    const std::uint32_t before = view.list().value();
    bar->setSliderDown(true);
    bar->setSliderPosition(100);
    QCOMPARE(view.list().value(), before);  // nothing happens while dragging
    bar->setSliderDown(false);
    QCOMPARE(view.list().value(), 1000u);
    QCOMPARE(bar->value(), 100);
    bar->setSliderDown(true);
    bar->setSliderPosition(1);
    bar->setSliderDown(false);
    QCOMPARE(view.list().value(), 1u);
    QCOMPARE(cell(0, 0), QStringLiteral("1"));
  }

  void widerColumnsShortenTheBarAtTheNextPaint() {
    // Rows that fill the list's height exactly, whatever the font: the
    // sideways bar then costs the page a row.
    int height = 180;
    {
      BrowseView& probe = make(200);
      height -= probe.table()->viewport()->height() % probe.rowHeight();
    }
    BrowseView& view = make(200, {70, 200, 50}, true, {}, height);
    QScrollBar* bar = view.scrollBar();
    QCOMPARE(bar->height(), height);
    QVERIFY(!view.corner()->isVisible());
    view.list().setValue(100);
    view.table()->selectRow(0);  // the user picks the top row
    const int rowsBefore = view.rowsPerPage();
    const QString topBefore = cell(0, 0);
    view.table()->horizontalHeader()->resizeSection(1, 700);
    QTRY_COMPARE(view.widths()[1], 700);
    QCOMPARE(view.table()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QTRY_VERIFY(view.corner()->isVisible());
    QCOMPARE(bar->height() + view.corner()->height(), height);
    QVERIFY(bar->height() < height);
    // The refresh kept the top row's record on top and refilled for the new height.
    QTRY_VERIFY(view.rowsPerPage() < rowsBefore);
    QCOMPARE(view.table()->rowCount(), view.rowsPerPage());
    QCOMPARE(cell(0, 0), topBefore);
    QCOMPARE(selected(), 1);
  }

  void refillKeepsTheSidewaysOffset() {
    BrowseView& view = make(300, {300, 300, 300});
    QScrollBar* sideways = view.table()->horizontalScrollBar();
    QVERIFY(sideways->maximum() > 100);
    sideways->setValue(100);
    view.list().setValue(150);
    view.selectRow(view.rowsPerPage());
    QTest::keyClick(view.table(), Qt::Key_Down);  // a refill
    QTest::keyClick(view.table(), Qt::Key_Home);
    QCOMPARE(cell(0, 0), QStringLiteral("1"));
    QCOMPARE(sideways->value(), 100);
  }

  // Headings stand where their column's cells do: at the left edge of a
  // left-aligned column. Read from the drawn header.
  void headingsFollowTheirColumnsAlignment_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("align");
    QTest::newRow("left") << 0 << static_cast<int>(Align::Left);
    QTest::newRow("right") << 1 << static_cast<int>(Align::Right);
    QTest::newRow("centre") << 2 << static_cast<int>(Align::Center);
  }
  void headingsFollowTheirColumnsAlignment() {
    QFETCH(int, column);
    QFETCH(int, align);
    BrowseView& view = make(10, {200, 200, 200}, false, {Align::Left, Align::Right, Align::Center});
    QHeaderView* header = view.table()->horizontalHeader();
    const QImage image = header->viewport()->grab().toImage();
    const int left = header->sectionViewportPosition(column);
    const int width = header->sectionSize(column);
    // The heading's ink: pixels much darker than the section's face, away from its edges.
    int first = -1, last = -1;
    for (int x = left + 3; x < left + width - 3; ++x)
      for (int y = 3; y < image.height() - 3; ++y)
        if (qGray(image.pixel(x, y)) < 96) {
          if (first < 0) first = x - left;
          last = x - left;
          break;
        }
    QVERIFY2(first >= 0, "no heading drawn");
    const int before = first, after = width - 1 - last;
    switch (static_cast<Align>(align)) {
      case Align::Left: QVERIFY2(before < 12 && after > 100, qPrintable(QString::number(before))); break;
      case Align::Right: QVERIFY2(after < 12 && before > 100, qPrintable(QString::number(after))); break;
      case Align::Center: QVERIFY(std::abs(before - after) < 6); break;
    }
  }

  void cellsAreColouredByNumber() {
    BrowseView& view = make(10);
    QTableWidget* table = view.table();
    QCOMPARE(table->item(0, 0)->background().color(), QColor(255, 255, 255));
    QCOMPARE(table->item(1, 0)->background().color(), QColor(227, 232, 250));
    QCOMPARE(table->item(1, 0)->foreground().color(), QColor(Qt::black));
    QCOMPARE(table->item(1, 1)->background().color(), QColor(Qt::white));  // no colour of its own
    BrowseView& plain = make(10, {70, 200, 50}, false);
    QCOMPARE(plain.table()->item(1, 1)->background().style(), Qt::NoBrush);
  }

  // Program code that fails under a key, the wheel or a click of the list
  // (a record that cannot be read, a header's action) ends the program
  // through the toolkit's error handler instead of unwinding through Qt.
  void failuresOfTheListsCodeReachTheErrorHandler_data() {
    QTest::addColumn<QString>("input");
    for (const char* input : {"key", "wheel", "scroll bar", "header"}) QTest::newRow(input) << QString(input);
  }
  void failuresOfTheListsCodeReachTheErrorHandler() {
    QFETCH(QString, input);
    QTemporaryDir dir;
    toolkit::testing::EndWatch watch;
    toolkit::testing::installSeams(watch, dir);
    BrowseView& view = make(500);
    QTest::keyClick(view.table(), Qt::Key_PageDown);  // to the page's last row
    QCOMPARE(selected(), view.rowsPerPage());
    m_state.failOn = static_cast<std::uint32_t>(view.rowsPerPage()) + 1;  // the record below the page
    m_headerFails = true;
    toolkit::queueAnswer({true, {}});  // the stop box
    if (input == "key") {
      QTest::keyClick(view.table(), Qt::Key_Down);
    } else if (input == "wheel") {
      QWheelEvent towards = wheelMessage(-120);
      QApplication::sendEvent(view.table()->viewport(), &towards);
    } else if (input == "scroll bar") {
      view.scrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    } else {
      QHeaderView* header = view.table()->horizontalHeader();
      QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                        QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
    }
    m_headerFails = false;
    m_state.failOn = 0;
    const std::vector<toolkit::BoxRequest> boxes = toolkit::shownBoxes();
    toolkit::setExitHook({});
    toolkit::setCloseTablesHook({});
    QCOMPARE(boxes.size(), size_t(1));
    QCOMPARE(boxes[0].kind, toolkit::BoxKind::Stop);
    QCOMPARE(boxes[0].title, std::string("Program Error"));
    QCOMPARE(boxes[0].text, std::string("Error BASE/0  damaged record"));
    QCOMPARE(watch.exitCode, std::optional<int>(0));
    QCOMPARE(watch.boxesAtFirstClose, std::optional<size_t>(0));  // tables closed before the box
  }

  void controlAnswersValueAndRefreshByAnyCase() {
    make(50);
    BrowseControl control(std::move(m_view));
    QVERIFY(control.setProperty("vALUE", 20.0));
    toolkit::Value out;
    QVERIFY(control.getProperty("Value", out));
    QCOMPARE(std::get<double>(out), 20.0);
    QVERIFY(control.doMethod("REFRESH"));
    QVERIFY(control.getProperty("value", out));
    QCOMPARE(std::get<double>(out), 20.0);
    QVERIFY(!control.doMethod("Release"));
    QVERIFY(!control.getProperty("Caption", out));
    QVERIFY(control.setProperty("Value", 1e12));  // far past the end: nothing
    QVERIFY(control.getProperty("Value", out));
    QCOMPARE(std::get<double>(out), 20.0);
    QCOMPARE(control.focusWidget(), control.view().table());
  }
};

QTEST_MAIN(BrowseTest)
#include "browse_test.moc"
