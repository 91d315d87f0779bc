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
#include "toolkit/fonts.h"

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

// A caption as the user sees it: in a label with a buddy and on a button
// "&" marks the key and is not shown.
QString shownText(const QString& caption, bool keyed = true) {
  if (!keyed) return caption;
  QString shown;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    shown += caption[i];
  }
  return shown;
}

// Checks that `text` in the font `font`, aligned in `box` (in `control`'s
// coordinates), stays inside the box, inside the control's parent, and
// under no control defined after it.
void checkFits(const QString& where, QWidget* control, const QString& text, const QFont& font,
               const QRect& box, Qt::Alignment align) {
  const QFontMetrics metrics(font);
  const QSize need(metrics.horizontalAdvance(text), metrics.height());
  const QRect place = QStyle::alignedRect(Qt::LeftToRight, align, need, box);
  const QString what = QStringLiteral("%1 \"%2\": %3 x %4 in a box of %5 x %6")
                           .arg(where, text)
                           .arg(need.width())
                           .arg(need.height())
                           .arg(box.width())
                           .arg(box.height());
  QVERIFY2(box.contains(place), qPrintable(what));
  QWidget* parent = control->parentWidget();
  if (!parent || control->isWindow()) return;
  const QRect onParent = place.translated(control->pos());
  QVERIFY2(parent->rect().contains(onParent), qPrintable(what + ", past the edge of the window"));
  const QObjectList& siblings = parent->children();
  for (qsizetype i = siblings.indexOf(control) + 1; i < siblings.size(); ++i) {
    auto* above = qobject_cast<QWidget*>(siblings[i]);
    if (above && above->isVisible() && above->geometry().intersects(onParent))
      QVERIFY2(false, qPrintable(what + ", partly under " + above->objectName()));
  }
}

// Every caption of a window's labels, buttons and options, and every heading
// of its lists, in the font each really has.
void checkCaptions(QWidget* window) {
  const QString name = window->objectName();
  for (QLabel* label : window->findChildren<QLabel*>()) {
    if (!label->isVisible() || label->text().isEmpty()) continue;
    const QRect box = label->contentsRect();
    checkFits(name + "." + label->objectName(), label, shownText(label->text(), label->buddy() != nullptr),
              label->font(), box,
              label->alignment());
  }
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    if (!button->isVisible() || button->text().isEmpty()) continue;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
    const QRect box = button->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonContents : QStyle::SE_PushButtonContents, &option, button);
    checkFits(name + "." + button->objectName(), button, shownText(button->text()), button->font(), box,
              radio ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter);
  }
  for (QTableWidget* list : window->findChildren<QTableWidget*>()) {
    QHeaderView* header = list->horizontalHeader();
    for (int i = 0; i < list->columnCount(); ++i) {
      QStyleOptionHeader option;
      option.initFrom(header);
      option.section = i;
      option.text = list->horizontalHeaderItem(i)->text();
      const QVariant align = list->horizontalHeaderItem(i)->data(Qt::TextAlignmentRole);
      option.textAlignment = align.isValid() ? Qt::Alignment(align.toInt()) : header->defaultAlignment();
      option.rect = QRect(0, 0, header->sectionSize(i), header->height());
      const QRect box = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
      checkFits(name + "." + list->objectName() + " heading " + QString::number(i + 1), header, option.text,
                header->font(), box, option.textAlignment);
    }
  }
}

// The face that stands in for "MS Sans Serif" shows the text of every
// control given that face: all of them but the picture button.
void checkStandInFace(QWidget* window) {
  for (QWidget* w : window->findChildren<QWidget*>()) {
    const bool captioned = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
                           qobject_cast<QLineEdit*>(w) || qobject_cast<QTableWidget*>(w);
    QWidget* parent = w->parentWidget();
    const bool control = parent && (parent->objectName().endsWith(QLatin1String("_client")) ||
                                    qobject_cast<QStatusBar*>(parent));
    if (!captioned || !control) continue;
    if (w->objectName() == QLatin1String("btnCancel")) continue;  // the picture button is given no font
    QVERIFY2(QFontInfo(w->font()).family() == QLatin1String(toolkit::kStandInFace),
             qPrintable(window->objectName() + "." + w->objectName() + ": " + QFontInfo(w->font()).family()));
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
    qputenv("WINDIR", QByteArray::fromStdString((m_folder.path() / "windows").string()));
    std::filesystem::current_path(m_folder.path());
  }
  void init() {
    toolkit::clearAnswers();
    toolkit::clearShownBoxes();
  }
  void cleanupTestCase() { std::filesystem::current_path(m_startFolder); }

  // Every caption and heading of the three windows fits the box its control
  // is given, in the font the control really has.
  void captionsFitTheirControls_data() {
    QTest::addColumn<int>("option");
    QTest::newRow("Castellano") << 1;
    QTest::newRow("Euskera") << 2;
    QTest::newRow("English") << 3;
  }
  void captionsFitTheirControls() {
    QFETCH(int, option);
    int windows = 0;
    onceShown(
        "FrmIdioma",
        [&windows](QWidget* language) {
          ++windows;
          checkCaptions(language);
          checkStandInFace(language);
        },
        [option, &windows](QWidget* language) {
          onceShown(
              "Form_1",
              [&windows](QWidget* form) {
                ++windows;
                checkCaptions(form);
                checkStandInFace(form);
                onceShown(
                    "Frmtorn",
                    [&windows](QWidget* tournaments) {
                      ++windows;
                      checkCaptions(tournaments);
                      checkStandInFace(tournaments);
                    },
                    [](QWidget*) { toolkit::DOMETHOD("Frmtorn", "Release"); });
                toolkit::runGuarded([] { QUORVATT(); });
              },
              [](QWidget* form) { closeWindow(form); });
          pressOk(language, option);
        });
    const ProgramEnd end = runMain();
    QVERIFY(!end.stuck);
    QCOMPARE(end.exitCode, std::optional<int>(0));
    QCOMPARE(windows, 3);
  }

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
