// Windows and controls of the toolkit, read back through Qt and by name.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"  // designated definitions
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>

#include "toolkit/custom_control.h"
#include "toolkit/fonts.h"
#include "toolkit_fixture.h"

using namespace quorvat::toolkit;
using namespace quorvat::toolkit::testing;

namespace {

// All three options of rdgIdioma must carry this exact text as their tooltip, the trailing blank
// included, since each one is compared byte for byte.
const char* kTip = "Choose a language / Seleccione idioma / Aukeratu hizkuntza ";
// A 6-point face; every control of defineForm uses it, and the label defined with it is expected
// to end up with a 10-pixel font.
const Font kSmall{"MS Sans Serif", 6};

// A language-window-like main window with one control of each plain kind.
void defineForm(int* clicks, int* changes) {
  // Nothing is shown by defining: each test that sends input calls show() on the window itself,
  // and windowHasItsOuterSizeAndCentres relies on the window still being hidden.
  WindowDef w;
  w.name = "FrmIdioma";
  w.title = "T\xEDtulo";
  w.width = 251;
  w.height = 201;
  w.kind = WindowKind::Main;
  w.icon = "ICONO";
  DEFINEWINDOW(w);
  DEFINELABEL({.name = "lblIdioma", .text = "Idioma", .x = 50, .y = 10, .width = 200, .font = kSmall});
  // Value 1 checks the first of the three options, which the toolkit creates as separate radio
  // buttons named rdgIdioma_1 to rdgIdioma_3, stacked 25 pixels apart from y 30.
  DEFINERADIOGROUP({.name = "rdgIdioma", .x = 50, .y = 30, .options = {"Castellano", "Euskera", "English"},
                    .value = 1, .width = 100, .tooltip = kTip, .font = kSmall});
  // The ampersand makes Alt+B an access key; a label takes no focus, so the key reaches its buddy,
  // the text box defined next.
  DEFINELABEL({.name = "lblBuscar", .text = "&Buscar", .x = 5, .y = 205, .width = 40, .font = kSmall});
  // The counter is the only way the tests see onChange, so each delivered change must raise it by
  // exactly one.
  DEFINETEXTBOX({.name = "txtBuscar", .x = 50, .y = 200, .tooltip = "Buscar comienzo", .font = kSmall,
                 .onChange = [changes] { ++*changes; }});
  // "&Siguiente" gives the button Alt+S, which clicks it and so runs the action raising clicks.
  DEFINEBUTTON({.name = "btnIdioma", .caption = "Buscar &Siguiente", .x = 50, .y = 120, .width = 120,
                .height = 25, .font = kSmall, .action = [clicks] { ++*clicks; }});
  // The caption doubles as the Address property, and hyperlinkOpensItsAddress expects it to be
  // handed to the opener unchanged.
  DEFINEHYPERLINK({.name = "lnkQz", .caption = "http://quorvat.example/", .x = 530, .y = 205, .font = kSmall});
  // A 1-pixel-high frame, used as a separator line; its geometry must stay exactly as defined.
  DEFINEFRAME({.name = "Frame1", .x = 5, .y = 170, .width = 200, .height = 1});
  // A picture and no caption: the button gets an icon, and it is still a tab stop after btnIdioma.
  DEFINEBUTTON({.name = "btnCancel", .x = 5, .y = 175, .width = 30, .height = 25, .picture = "salir"});
  ENDWINDOW();
}

// Finds a control by object name inside a top-level widget found by name; when several top-level
// widgets share the name, the last one listed wins, and null comes back when either is missing, so
// callers verify before use.
template <class T>
T* child(const char* window, const char* name) {
  QWidget* w = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->objectName() == window) w = top;
  return w ? w->findChild<T*>(name) : nullptr;
}

// Unlike child, returns the first top-level widget with the name, and null too if that widget is
// not a QMainWindow.
QMainWindow* topLevel(const char* name) {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->objectName() == name) return qobject_cast<QMainWindow*>(top);
  return nullptr;
}

// A control from outside the toolkit, recording what reaches it.
class FakeList : public CustomControl {
 public:
  // The line edit gets definingClientArea() as its Qt parent, so that parent deletes it; FakeList
  // keeps only a plain pointer and never frees it.
  explicit FakeList(std::vector<std::string>* log) : m_log(log), m_widget(new QLineEdit(definingClientArea())) {}
  // Writes 7 into out for any name, but the result is true only for "Value".
  bool getProperty(std::string_view name, Value& out) override {
    m_log->push_back("get " + std::string(name));
    out = 7.0;
    return name == "Value";
  }
  bool setProperty(std::string_view name, const Value& v) override {
    // asText gives "12" for the number 12.0, which is what the expected log in
    // modalActivationDisablesTheOthers holds.
    m_log->push_back("set " + std::string(name) + " " + asText(v));
    return name == "Value";
  }
  bool doMethod(std::string_view name) override {
    m_log->push_back("do " + std::string(name));
    return name == "Refresh";
  }
  // Logged before any property traffic, so the first entry shows when activation reached the
  // control.
  void windowActivated() override { m_log->push_back("activated"); }
  QWidget* focusWidget() override { return m_widget; }

 private:
  std::vector<std::string>* m_log;
  QLineEdit* m_widget;
};

}  // namespace

// Each slot gets fresh seams in init and has all windows released in cleanup, so the lookup by
// name in one test never finds a window left by another.
class ToolkitTest : public QObject {
  Q_OBJECT
  QTemporaryDir m_dir;
  EndWatch m_watch;

 private slots:
  void init() {
    // Reset before the hooks are installed again; the exit hook records only the first code, so a
    // code left by an earlier test would hide the next one.
    m_watch = {};
    installSeams(m_watch, m_dir);
  }
  void cleanup() { releaseAll(); }

  // Width and Height are the outer size, frame included, both when read back and once the window
  // is framed on screen.
  void windowHasItsOuterSizeAndCentres() {
    int clicks = 0, changes = 0;
    defineForm(&clicks, &changes);
    QMainWindow* w = topLevel("FrmIdioma");
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QString::fromUtf8("T\u00EDtulo"));
    // Window and property names are matched with case ignored.
    QCOMPARE(asNumber(GETPROPERTY("frmidioma", "HEIGHT")), 201.0);
    QCOMPARE(asNumber(GETPROPERTY("FrmIdioma", "Width")), 251.0);
    QCOMPARE(w->frameGeometry().size(), QSize(251, 201));
    DOMETHOD("FrmIdioma", "Center");
    const QRect s = QGuiApplication::primaryScreen()->geometry();
    // Centring uses integer division of what the outer size leaves of the screen: a
    // 1920-pixel-wide screen gives (1920 - 251) / 2 = 834.
    QCOMPARE(asNumber(GETPROPERTY("FrmIdioma", "Col")), double((s.width() - 251) / 2));
    QCOMPARE(asNumber(GETPROPERTY("FrmIdioma", "Row")), double((s.height() - 201) / 2));
    QVERIFY(!w->isVisible());  // centring does not show the window
    w->show();  // once framed, the frame is part of the size
    // QTRY_COMPARE waits, since the frame is only known once the window system has shown the
    // window.
    QTRY_COMPARE(w->frameGeometry().size(), QSize(251, 201));
    QCOMPARE(w->frameGeometry().topLeft(), QPoint((s.width() - 251) / 2, (s.height() - 201) / 2));
    // No file "ICONO" here: the standard icon.
    QVERIFY(w->windowIcon().isNull());
  }

  void controlsStandWhereDefined() {
    int clicks = 0, changes = 0;
    defineForm(&clicks, &changes);
    auto* label = child<QLabel>("FrmIdioma", "lblIdioma");
    QVERIFY(label);
    // The height 24 comes from the toolkit; the definition gives none.
    QCOMPARE(label->geometry(), QRect(50, 10, 200, 24));
    QCOMPARE(asText(GETPROPERTY("FrmIdioma", "LBLIDIOMA", "Value")), std::string("Idioma"));
    // The bitmap face is missing here: its narrow stand-in, a quarter above
    // the 8-pixel character height of 6 points at 96 dots per inch.
    QCOMPARE(QFontInfo(label->font()).family(), QString(kStandInFace));
    QCOMPARE(label->font().pixelSize(), 10);

    // Options i = 0, 1, 2 stand at y 30, 55 and 80, each 28 pixels high, so neighbours overlap by
    // 3.
    for (int i = 0; i < 3; ++i) {
      auto* option = child<QRadioButton>("FrmIdioma", qPrintable(QString("rdgIdioma_%1").arg(i + 1)));
      QVERIFY(option);
      QCOMPARE(option->geometry(), QRect(50, 30 + 25 * i, 100, 28));
      QCOMPARE(option->toolTip().toStdString(), std::string(kTip));
    }
    auto* link = child<QLabel>("FrmIdioma", "lnkQz");
    QVERIFY(link);
    QCOMPARE(link->height(), 18);
    // The link is exactly as wide as its text, whatever width the font gives it.
    QCOMPARE(link->width(), QFontMetrics(link->font()).horizontalAdvance(link->text()));
    QVERIFY(link->font().underline());
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(asText(GETPROPERTY("FrmIdioma", "lnkQz", "Address")), std::string("http://quorvat.example/"));

    auto* frame = child<QWidget>("FrmIdioma", "Frame1");
    QVERIFY(frame);
    QCOMPARE(frame->geometry(), QRect(5, 170, 200, 1));
    auto* picture = child<QPushButton>("FrmIdioma", "btnCancel");
    QVERIFY(picture && !picture->icon().isNull());
    // No length was defined, so the box takes the limit of 255 characters.
    QCOMPARE(child<QLineEdit>("FrmIdioma", "txtBuscar")->maxLength(), 255);
  }

  void tabOrderAndAccessKeys() {
    int clicks = 0, changes = 0;
    defineForm(&clicks, &changes);
    auto* first = child<QRadioButton>("FrmIdioma", "rdgIdioma_1");
    auto* box = child<QLineEdit>("FrmIdioma", "txtBuscar");
    auto* button = child<QPushButton>("FrmIdioma", "btnIdioma");
    // Tab visits the tab stops in order of definition; the group once, by
    // its first option; labels and the link never.
    std::vector<QWidget*> stops;
    // Goes once round the focus chain from the first option and keeps only the widgets that accept
    // Tab, in the order met.
    QWidget* w = first;
    do {
      if (w->focusPolicy() & Qt::TabFocus) stops.push_back(w);
      w = w->nextInFocusChain();
    } while (w != first);
    // The other two options, both labels and the link are not tab stops.
    const std::vector<QWidget*> expected = {first, box, button, child<QPushButton>("FrmIdioma", "btnCancel")};
    QCOMPARE(stops, expected);
    QCOMPARE(child<QLabel>("FrmIdioma", "lblBuscar")->buddy(), box);

    QMainWindow* window = topLevel("FrmIdioma");
    // Shortcuts only reach an active window, so the window is shown and activated before any Alt
    // key is sent.
    window->show();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    first->setFocus();
    QTest::keyClick(window, Qt::Key_B, Qt::AltModifier);
    QTRY_COMPARE(QApplication::focusWidget(), box);
    QTest::keyClick(window, Qt::Key_S, Qt::AltModifier);
    // QTRY_COMPARE allows the shortcut to be handled after keyClick returns.
    QTRY_COMPARE(clicks, 1);
  }

  // Value counts options from 1; 0 means none is checked.
  void radioGroupValue() {
    int clicks = 0, changes = 0;
    defineForm(&clicks, &changes);
    QCOMPARE(asNumber(GETPROPERTY("FrmIdioma", "rdgIdioma", "Value")), 1.0);
    auto* third = child<QRadioButton>("FrmIdioma", "rdgIdioma_3");
    topLevel("FrmIdioma")->show();
    QTest::mouseClick(third, Qt::LeftButton);
    QCOMPARE(asNumber(GETPROPERTY("FrmIdioma", "rdgIdioma", "Value")), 3.0);
    // Clicking the checked option again leaves it checked.
    QTest::mouseClick(third, Qt::LeftButton);  // the mouse cannot clear the group
    QCOMPARE(asNumber(GETPROPERTY("FrmIdioma", "rdgIdioma", "Value")), 3.0);
    QVERIFY(!child<QRadioButton>("FrmIdioma", "rdgIdioma_1")->isChecked());
    // Setting 0 clears the group; setting 2 then selects the second option.
    SETPROPERTY("FrmIdioma", "rdgIdioma", "Value", 0.0);
    QCOMPARE(asNumber(GETPROPERTY("FrmIdioma", "rdgIdioma", "Value")), 0.0);
    SETPROPERTY("FrmIdioma", "rdgIdioma", "Value", 2.0);
    QCOMPARE(asNumber(GETPROPERTY("FrmIdioma", "rdgIdioma", "Value")), 2.0);
  }

  void textBoxReportsEveryChange() {
    int clicks = 0, changes = 0;
    defineForm(&clicks, &changes);
    QCOMPARE(changes, 0);  // the empty initial text is no change
    auto* box = child<QLineEdit>("FrmIdioma", "txtBuscar");
    topLevel("FrmIdioma")->show();
    box->setFocus();
    // Three keystrokes give three changes: every edit is reported, not only the final text.
    QTest::keyClicks(box, "gar");
    QCOMPARE(changes, 3);
    QCOMPARE(asText(GETPROPERTY("FrmIdioma", "txtBuscar", "value")), std::string("gar"));
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(changes, 4);
    // 300 characters pasted over the whole text are cut to the 255 allowed, and the paste counts
    // as one change.
    QGuiApplication::clipboard()->setText(QString(300, 'x'));
    box->selectAll();
    box->paste();
    QCOMPARE(changes, 5);
    QCOMPARE(asText(GETPROPERTY("FrmIdioma", "txtBuscar", "Value")).size(), size_t(255));
    // A value set through the toolkit fires onChange as well, the sixth change.
    SETPROPERTY("FrmIdioma", "txtBuscar", "Value", std::string("mu\xF1"));
    QCOMPARE(changes, 6);
    QCOMPARE(box->text(), QString::fromUtf8("mu\u00F1"));
  }

  void menuItemsAndStatusBar() {
    int ran = 0;
    // FrmMain is defined first; Form_1 is a modal window without minimise or maximise box.
    WindowDef w{.name = "FrmMain", .title = "M", .width = 250, .height = 200, .kind = WindowKind::Main};
    DEFINEWINDOW(w);
    ENDWINDOW();
    WindowDef f{.name = "Form_1", .title = "F", .width = 675, .height = 310, .kind = WindowKind::Modal,
                .icon = "QZ", .minimizeBox = false, .maximizeBox = false};
    DEFINEWINDOW(f);
    DEFINEMAINMENU();
    DEFINEPOPUP("&Jugadores");
    // The third argument is the action's object name, by which the item is later found and
    // disabled.
    MENUITEM("Ver jugadores QMW", [&] { ++ran; }, "mnuJugQMW");
    ENDPOPUP();
    DEFINEPOPUP("&Torneos");
    MENUITEM("&Ver torneos", [&] { ran += 100; }, "mnuTorneos");
    ENDPOPUP();
    ENDMENU();
    int help = 0;
    DEFINESTATUSBAR(kSmall);
    STATUSITEM("Runtime & Toolkit", 350, [&] { help += 1000; });  // "&" and a blank binds no key
    // "&Help" binds Alt+H to this item's action.
    STATUSITEM("&Help", 100, [&] { ++help; });
    ENDSTATUSBAR();
    ENDWINDOW();
    // The menu item is addressed through its window by the name given to MENUITEM.
    SETPROPERTY("Form_1", "mnuTorneos", "Enabled", false);

    QMainWindow* window = topLevel("Form_1");
    QVERIFY(!window->windowIcon().isNull());
    auto* torneos = window->findChild<QAction*>("mnuTorneos");
    QVERIFY(torneos && !torneos->isEnabled());
    QVERIFY(!asBool(GETPROPERTY("Form_1", "mnuTorneos", "Enabled")));
    // Only the action is disabled; its popup menu stays enabled.
    QVERIFY(qobject_cast<QWidget*>(torneos->parent())->isEnabled());  // the popup stays enabled
    // Triggering a disabled action runs nothing, so ran stays 0.
    torneos->trigger();
    QCOMPARE(ran, 0);
    window->findChild<QAction*>("mnuJugQMW")->trigger();
    QCOMPARE(ran, 1);

    window->show();
    // The bar is named StatusBar and its items StatusItem_1, StatusItem_2 in order of definition.
    auto* bar = window->findChild<QStatusBar*>("StatusBar");
    auto* item = window->findChild<QLabel*>("StatusItem_1");
    QVERIFY(bar && item);
    auto* second = window->findChild<QLabel*>("StatusItem_2");
    QVERIFY(second);
    QCOMPARE(item->text(), QString("Runtime & Toolkit"));
    // The first item spans what the others leave of the bar.
    QTRY_COMPARE(item->width(), bar->width() - 100);
    QCOMPARE(second->geometry(), QRect(bar->width() - 100, 0, 100, bar->height()));
    window->resize(300, 310);  // too narrow: the first keeps 350 and is cut off
    QTRY_COMPARE(bar->width(), 300);
    QCOMPARE(item->width(), 350);
    window->resize(800, 310);
    // At 800 pixels the first item takes 800 - 100 = 700.
    QTRY_COMPARE(item->width(), 700);

    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_H, Qt::AltModifier);
    QTRY_COMPARE(help, 1);
    // Neither Alt+T nor Alt+R may reach the first item's action, which would add 1000 to help.
    QTest::keyClick(window, Qt::Key_T, Qt::AltModifier);
    QTest::keyClick(window, Qt::Key_R, Qt::AltModifier);
    QCOMPARE(help, 1);
  }

  void modalActivationDisablesTheOthers() {
    // A modal window is activated inside the main window's loop, so the checks run from inside
    // insideMainLoop.
    defineMain();
    std::vector<std::string> log;
    bool returned = false;
    insideMainLoop("FrmMain", [&] {
      DEFINEWINDOW({.name = "Form_1", .title = "F", .width = 300, .height = 200, .kind = WindowKind::Modal});
      DEFINETEXTBOX({.name = "txtBefore", .x = 5, .y = 5});
      // The custom control belongs to Form_1 because it is registered between DEFINEWINDOW and
      // ENDWINDOW.
      registerCustomControl("Browse_1", std::make_unique<FakeList>(&log));
      ENDWINDOW();
      // Queued before Activate, which does not return while Form_1 is open, so this runs while the
      // modal window is up.
      QTimer::singleShot(0, [&] {
        QMainWindow* main = topLevel("FrmMain");
        QWidget* form = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
          if (top->objectName() == "Form_1") form = top;
        QVERIFY(form && form->isVisible() && form->isEnabled());
        QVERIFY(main->isVisible() && !main->isEnabled());
        // By this point activation is the only thing that has reached the control.
        QCOMPARE(log, std::vector<std::string>{"activated"});
        // Routed to the custom control by name, case ignored.
        QCOMPARE(asNumber(GETPROPERTY("form_1", "BROWSE_1", "Value")), 7.0);
        SETPROPERTY("Form_1", "Browse_1", "Value", 12.0);
        DOMETHOD("Form_1", "Browse_1", "Refresh");
        // A close request while Esc is held is ignored.
        QTest::keyPress(form, Qt::Key_Escape);
        form->close();
        QVERIFY(ISWINDOWDEFINED("Form_1"));
        QTest::keyRelease(form, Qt::Key_Escape);
        QVERIFY(ISWINDOWDEFINED("Form_1"));  // Esc alone does not close it
        DOMETHOD("Form_1", "Release");       // a posted close request
        QVERIFY(ISWINDOWDEFINED("Form_1"));  // not before this handler returns
      });
      // Returns only once Form_1 has been released, which the checks below rely on.
      DOMETHOD("Form_1", "Activate");
      returned = true;
      QVERIFY(!ISWINDOWDEFINED("Form_1"));
      QVERIFY(topLevel("FrmMain")->isEnabled());
      // Releasing the modal window does not end the process; the exit code only comes when
      // insideMainLoop releases all windows.
      QVERIFY(!m_watch.exitCode);
    });
    QVERIFY(returned);
    // The custom control saw the get, set and method call in the order they were made.
    QCOMPARE(log, (std::vector<std::string>{"activated", "get Value", "set Value 12", "do Refresh"}));
    QCOMPARE(m_watch.exitCode, std::optional<int>(0));  // the loop ended by releasing all windows
  }

  // A modal window opened from a modal window disables its owner, and on closing gives enabled
  // state and activation back to that owner only.
  void nestedModalWindowsGiveBackWhatTheyTook() {
    defineMain();
    bool firstTabStopFocused = false;
    insideMainLoop("FrmMain", [&] {
      DEFINEWINDOW({.name = "Form_1", .title = "F", .width = 300, .height = 200, .kind = WindowKind::Modal});
      DEFINELABEL({.name = "lblA", .text = "A"});
      DEFINETEXTBOX({.name = "txtFirst", .x = 5, .y = 30});
      // The button's action defines and activates a second modal window from inside Form_1's loop.
      DEFINEBUTTON({.name = "btnTorneos", .caption = "T", .x = 5, .y = 60, .action = [&] {
                      DEFINEWINDOW({.name = "Frmtorn", .title = "T", .width = 700, .height = 400,
                                    .kind = WindowKind::Modal});
                      // The outer height can be read while the window is being defined.
                      const int h = static_cast<int>(asNumber(GETPROPERTY("Frmtorn", "Height")));
                      // With the outer height of 400, the line lands at 400 - 70 = 330 and the
                      // button at 400 - 65 = 335.
                      DEFINEFRAME({.name = "Frame1", .x = 5, .y = h - 70, .width = 680, .height = 1});
                      DEFINEBUTTON({.name = "btnCancel", .x = 5, .y = h - 65, .width = 30, .height = 25,
                                    .picture = "salir", .action = [] { DOMETHOD("Frmtorn", "Release"); }});
                      ENDWINDOW();
                      // Queued before Activate so it runs while Frmtorn is open.
                      QTimer::singleShot(0, [] {
                        QVERIFY(!topLevel("FrmMain")->isEnabled());
                        QVERIFY(!topLevel("Form_1")->isEnabled());
                        auto* close = child<QPushButton>("Frmtorn", "btnCancel");
                        QVERIFY(close);
                        QCOMPARE(close->geometry(), QRect(5, 335, 30, 25));
                        close->click();
                      });
                      // Returns once btnCancel has released Frmtorn.
                      DOMETHOD("Frmtorn", "Activate");
                      QVERIFY(!ISWINDOWDEFINED("Frmtorn"));
                      QVERIFY(topLevel("Form_1")->isEnabled());
                      QVERIFY(!topLevel("FrmMain")->isEnabled());  // still behind Form_1
                      QMainWindow* form = topLevel("Form_1");
                      // Activation goes back to Form_1 once the nested window is gone.
                      QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(form));
                      // Closing Form_1 lets its Activate at the outer level return, after which
                      // FrmMain is enabled again.
                      form->close();
                    }});
      ENDWINDOW();
      QTimer::singleShot(0, [&] {
        // The first tab stop is the text box, since the label before it takes no focus.
        firstTabStopFocused = topLevel("Form_1")->focusWidget() == child<QLineEdit>("Form_1", "txtFirst");
        child<QPushButton>("Form_1", "btnTorneos")->click();
      });
      DOMETHOD("Form_1", "Activate");
      QVERIFY(topLevel("FrmMain")->isEnabled());
    });
    // The flag is checked here, after the loop, where a failure stops this test.
    QVERIFY(firstTabStopFocused);
  }

  void hyperlinkOpensItsAddress() {
    QTemporaryDir bin;
    const QString record = bin.path() + "/argv";
    // The script writes its arguments, one per line, to a temporary file and renames it, so the
    // file only appears once complete and QTRY_VERIFY never reads half of it.
    QFile script(bin.path() + "/xdg-open");
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(("#!/bin/sh\nprintf '%s\\n' \"$@\" > " + record + ".tmp && mv " + record + ".tmp " + record +
                  "\n").toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    // Put first in PATH so this script is found before any real xdg-open.
    qputenv("PATH", bin.path().toUtf8() + ":" + oldPath);
    int clicks = 0, changes = 0;
    defineForm(&clicks, &changes);
    topLevel("FrmIdioma")->show();
    QTest::mouseClick(child<QLabel>("FrmIdioma", "lnkQz"), Qt::LeftButton);
    QTRY_VERIFY(QFile::exists(record));
    // PATH is restored before comparing, so a failed comparison does not leave it changed for
    // later tests.
    qputenv("PATH", oldPath);
    // The opener got one argument, the link's address.
    QCOMPARE(QString::fromStdString(readFile(record)), QString("http://quorvat.example/\n"));
  }

  void closingTheMainWindowReleasesAll() {
    defineMain();
    insideMainLoop("FrmMain", [&] {
      // Closing the main window releases everything at once: the exit hook gets 0 and the tables
      // are closed once, before close() returns.
      topLevel("FrmMain")->close();
      QCOMPARE(m_watch.exitCode, std::optional<int>(0));
      QCOMPARE(m_watch.tablesClosed, 1);
      QVERIFY(!ISWINDOWDEFINED("FrmMain"));
    });
  }
};

// QTEST_MAIN gives the test a main function with a QApplication, which the widgets need.
QTEST_MAIN(ToolkitTest)
#include "toolkit_test.moc"
