// The captions and access keys of the program's three windows as the user
// meets them, in Spanish and with each shipped catalogue: the road runs
// from MAIN through the language window to Form_1, and from there opens the
// tournaments window.
#include <QAbstractButton>
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>
#include <QTableWidget>
#include <QtTest>

#include <filesystem>
#include <set>

#include "main_window_fixture.h"
#include "program_road.h"
#include "toolkit/box_seam.h"

using namespace quorvat;
using namespace quorvat::testing;

namespace {

// The key that "&" binds in a caption, as Alt and the key; empty for none.
QKeySequence accessKey(const QString& caption) { return QKeySequence::mnemonic(caption); }

void press(const QKeySequence& key) {
  const QKeyCombination combination = key[0];
  QTest::keyClick(QApplication::focusWidget(), combination.key(), combination.keyboardModifiers());
}

QWidget* focused() { return QApplication::focusWidget(); }

void closePopups() {
  while (QWidget* popup = QApplication::activePopupWidget()) {
    popup->close();
    QCoreApplication::processEvents();
  }
}

}  // namespace

class CaptionsTest : public QObject {
  Q_OBJECT

  TempFolder m_folder;
  std::filesystem::path m_startFolder;

 private slots:
  void initTestCase() {
    QApplication::setQuitOnLastWindowClosed(false);
    toolkit::setErrorLogPath("");
    m_startFolder = std::filesystem::current_path();
    writePlayersTable(m_folder.path(), samplePlayers());
    buildShippedCatalogue(m_folder.path(), "en_EN");
    buildShippedCatalogue(m_folder.path(), "eu_EU");
    std::filesystem::create_directories(m_folder.path() / "windows");
    setenv("WINDIR", (m_folder.path() / "windows").c_str(), 1);
    std::filesystem::current_path(m_folder.path());
  }
  void init() {
    toolkit::clearAnswers();
    toolkit::clearShownBoxes();
  }
  void cleanupTestCase() { std::filesystem::current_path(m_startFolder); }

  // Every access key of the list window does the same thing at every press.
  // A key that a control and a menu popup share belongs to the control: the
  // popup is then reached with F10 and the arrow keys.
  void accessKeysActAtEveryPress_data() {
    QTest::addColumn<int>("option");
    QTest::newRow("Castellano") << 1;
    QTest::newRow("Euskera") << 2;
    QTest::newRow("English") << 3;
  }
  void accessKeysActAtEveryPress() {
    QFETCH(int, option);
    onceShown(
        "FrmIdioma", [](QWidget*) {},
        [option](QWidget* language) {
          onceShown(
              "Form_1", [](QWidget* form) { checkAccessKeys(qobject_cast<QMainWindow*>(form)); },
              [](QWidget* form) {
                closePopups();
                closeWindow(form);
              });
          pressOk(language, option);
        });
    const ProgramEnd end = runMain();
    QVERIFY(!end.stuck);
    QCOMPARE(end.exitCode, std::optional<int>(0));
  }

 private:
  static void checkAccessKeys(QMainWindow* form) {
    QVERIFY(form);
    QTRY_VERIFY(QApplication::activeWindow() == form);
    QWidget* list = form->findChild<QTableWidget*>(QStringLiteral("Browse_1"));
    QVERIFY(list);

    // The controls' keys: a label's moves the focus to its box, the button's
    // presses it.
    struct ControlKey {
      QString name;
      QKeySequence key;
      QWidget* target;  // the box a label's key focuses; null for a button
    };
    std::vector<ControlKey> controls;
    for (QLabel* label : form->findChildren<QLabel*>())
      if (label->buddy() && !accessKey(label->text()).isEmpty())
        controls.push_back({label->objectName(), accessKey(label->text()), label->buddy()});
    for (QAbstractButton* button : form->findChildren<QAbstractButton*>())
      if (!accessKey(button->text()).isEmpty())
        controls.push_back({button->objectName(), accessKey(button->text()), nullptr});
    QCOMPARE(controls.size(), size_t{3});  // lblBuscar, lblBuscarT, btnBuscarTexto
    std::set<QString> controlKeys;
    for (const ControlKey& c : controls)
      QVERIFY2(controlKeys.insert(c.key.toString()).second, qPrintable("two controls on " + c.key.toString()));

    const QList<QAction*> popups = form->menuBar()->actions();
    std::set<QString> popupKeys;
    for (QAction* popup : popups) {
      const QKeySequence key = accessKey(popup->text());
      QVERIFY2(!key.isEmpty(), qPrintable(popup->text()));
      QVERIFY2(popupKeys.insert(key.toString()).second, qPrintable("two popups on " + key.toString()));
      std::set<QString> itemKeys;
      for (QAction* item : popup->menu()->actions()) {
        const QKeySequence itemKey = accessKey(item->text());
        if (!itemKey.isEmpty())
          QVERIFY2(itemKeys.insert(itemKey.toString()).second, qPrintable(item->text()));
      }
    }

    for (const ControlKey& c : controls) {
      for (int n = 1; n <= 3; ++n) {
        const QString at = c.name + " " + c.key.toString() + " press " + QString::number(n);
        list->setFocus();
        QTRY_COMPARE(focused(), list);
        const size_t boxes = toolkit::shownBoxes().size();
        if (!c.target) toolkit::queueAnswer({});
        press(c.key);
        QCoreApplication::processEvents();
        QVERIFY2(!QApplication::activePopupWidget(), qPrintable(at + ": a popup opened"));
        if (c.target) {
          QVERIFY2(focused() == c.target, qPrintable(at));
        } else {
          QTRY_VERIFY2(toolkit::shownBoxes().size() == boxes + 1, qPrintable(at + ": the button was not pressed"));
        }
      }
    }

    for (int i = 0; i < popups.size(); ++i) {
      QMenu* menu = popups[i]->menu();
      const QKeySequence key = accessKey(popups[i]->text());
      for (int n = 1; n <= 3; ++n) {
        const QString at = popups[i]->text() + " press " + QString::number(n);
        list->setFocus();
        QTRY_COMPARE(focused(), list);
        if (controlKeys.count(key.toString())) {
          // F10, or a lone Alt, takes the keyboard to the menu bar; the
          // arrows go on to the popup.
          if (n % 2) {
            QTest::keyClick(focused(), Qt::Key_F10);
          } else {
            QTest::keyPress(focused(), Qt::Key_Alt, Qt::AltModifier);
            QTest::keyRelease(focused(), Qt::Key_Alt);
          }
          QTRY_COMPARE(focused(), static_cast<QWidget*>(form->menuBar()));
          for (int step = 0; step < i; ++step) QTest::keyClick(form->menuBar(), Qt::Key_Right);
          QTest::keyClick(form->menuBar(), Qt::Key_Down);
        } else {
          press(key);
        }
        QTRY_VERIFY2(QApplication::activePopupWidget() == menu, qPrintable(at));
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY2(!QApplication::activePopupWidget(), qPrintable(at));
        if (focused() == form->menuBar()) QTest::keyClick(form->menuBar(), Qt::Key_Escape);
      }
    }
  }
};

QTEST_MAIN(CaptionsTest)
#include "captions_test.moc"
