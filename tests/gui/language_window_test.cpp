// The program's start as MAIN makes it: the settings in force when the
// language window shows, the real window with its controls, and what its OK
// button sets for each value of the option group.
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QtTest>

#include <filesystem>

#include "engine/dates.h"
#include "main_window_fixture.h"
#include "program_road.h"
#include "test_catalogue.h"
#include "toolkit/fonts.h"

using namespace quorvat;
using namespace quorvat::testing;

namespace {

const char* kTip = "Choose a language / Seleccione idioma / Aukeratu hizkuntza ";

// Each catalogue translates the edition title, so the title shows which one
// was in force.
const std::map<std::string, std::string> kTitles = {
    {"sp_SP", "Lista Elo (sp_SP)"}, {"eu_EU", "Elo zerrenda (eu_EU)"}, {"en_EN", "Elo list (en_EN)"}};

QString q(const std::string& cp1252) { return toolkit::fromCp1252(cp1252); }

template <class T>
T* child(QWidget* window, const char* name) {
  return window->findChild<T*>(QString::fromLatin1(name));
}

// The stand-in for "MS Sans Serif" at 6 points, regular.
void checkFont(QWidget* w) {
  const QFont font = w->font();
  QCOMPARE(QFontInfo(font).family(), QString(toolkit::kStandInFace));
  QCOMPARE(font.pixelSize(), 10);
  QVERIFY(!font.bold() && !font.italic() && !font.underline() && !font.strikeOut());
}

}  // namespace

class LanguageWindowTest : public QObject {
  Q_OBJECT

  TempFolder m_folder;
  std::filesystem::path m_startFolder;

 private slots:
  void initTestCase() {
    QApplication::setQuitOnLastWindowClosed(false);
    toolkit::setErrorLogPath("");
    m_startFolder = std::filesystem::current_path();
    writePlayersTable(m_folder.path(), samplePlayers());
    for (const auto& [code, title] : kTitles) writeCatalogue(m_folder.path(), code, {{kEditionTitle, title}});
    std::filesystem::create_directories(m_folder.path() / "windows");
    qputenv("WINDIR", QByteArray::fromStdString((m_folder.path() / "windows").string()));
    std::filesystem::current_path(m_folder.path());
  }
  void cleanupTestCase() { std::filesystem::current_path(m_startFolder); }

  // MAIN makes its settings before it defines the language window: a
  // catalogue loaded before the start (as LANG does) gives way to sp_SP.
  // The window is the real one; closing it ends the program at once.
  void startsWithItsSettingsAndTheLanguageWindow() {
    engine::SETCENTURY(false);
    engine::SETDATEFORMAT("mm/dd/yy");
    engine::SETDELETED(false);
    QVERIFY(SETLANGUAGE("en_EN"));
    CREALIZADOCON.clear();
    bool seen = false;
    onceShown(
        "FrmIdioma",
        [&seen](QWidget* window) {
          seen = true;
          QVERIFY(engine::SETCENTURY());
          QCOMPARE(engine::SETDATEFORMAT(), std::string("dd-mm-yyyy"));
          QCOMPARE(engine::DTOC("20060706"), std::string("06-07-2006"));
          QVERIFY(engine::SETDELETED());
          QCOMPARE(engine::RDDSETDEFAULT(), std::string("DBFCDX"));
          QCOMPARE(I18N(kEditionTitle), kTitles.at("sp_SP"));
          const std::string toolkitVersion = " & " + toolkit::TOOLKITVERSION();
          QVERIFY(CREALIZADOCON.size() > toolkitVersion.size());
          QCOMPARE(CREALIZADOCON.substr(CREALIZADOCON.size() - toolkitVersion.size()), toolkitVersion);
          QVERIFY(CREALIZADOCON.find_first_of("\r\n") == std::string::npos);

          // The window: its own title, never looked up; 250 x 200 outer,
          // centred; the standard icon, as there is no icon file "ICONO".
          QCOMPARE(window->windowTitle(), q(kEditionTitle));
          QCOMPARE(window->frameGeometry().size(), QSize(250, 200));
          const QRect screen = QGuiApplication::primaryScreen()->geometry();
          QCOMPARE(window->frameGeometry().topLeft(),
                   QPoint((screen.width() - 250) / 2, (screen.height() - 200) / 2));
          QVERIFY(window->windowIcon().isNull());
          const Qt::WindowFlags flags = window->windowFlags();
          QVERIFY(flags & Qt::WindowMinimizeButtonHint);
          QVERIFY(flags & Qt::WindowMaximizeButtonHint);
          QVERIFY(flags & Qt::WindowCloseButtonHint);

          auto* label = child<QLabel>(window, "lblIdioma");
          QVERIFY(label);
          QCOMPARE(label->geometry(), QRect(50, 10, 200, 24));
          QCOMPARE(label->text(), QString("Idioma / Hizkuntza / Language"));
          QCOMPARE(label->focusPolicy(), Qt::NoFocus);
          checkFont(label);
          const char* options[] = {"Castellano", "Euskera", "English"};
          for (int i = 0; i < 3; ++i) {
            auto* option = child<QRadioButton>(window, qPrintable(QString("rdgIdioma_%1").arg(i + 1)));
            QVERIFY(option);
            QCOMPARE(option->geometry(), QRect(50, 30 + 25 * i, 100, 28));
            QCOMPARE(option->text(), QString(options[i]));
            QCOMPARE(option->toolTip(), QString(kTip));
            QCOMPARE(option->isChecked(), i == 0);
            checkFont(option);
          }
          auto* ok = child<QPushButton>(window, "btnIdioma");
          QVERIFY(ok);
          QCOMPARE(ok->geometry(), QRect(50, 120, 120, 25));
          QCOMPARE(ok->text(), QString("Ok"));
          checkFont(ok);
          // The first option has the focus; Tab goes from the group to the button.
          QTRY_COMPARE(QApplication::focusWidget(), child<QWidget>(window, "rdgIdioma_1"));
          QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
          QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ok));
        },
        [](QWidget* window) { closeWindow(window); });
    const ProgramEnd end = runMain();
    QVERIFY(seen);
    QVERIFY(!end.stuck);
    QCOMPARE(end.exitCode, std::optional<int>(0));
    QCOMPARE(end.tablesClosed, 0);  // no table was opened
    QVERIFY(!toolkit::ISWINDOWDEFINED("Form_1"));
  }

  // OK sets the chosen language before Form_1 looks up its texts; no option
  // selected leaves the one of start-up. The language window stays behind
  // Form_1, disabled, with its own texts; closing Form_1 ends the program.
  void okSetsTheChosenLanguage_data() {
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("code");
    QTest::newRow("Castellano") << 1 << "sp_SP";
    QTest::newRow("Euskera") << 2 << "eu_EU";
    QTest::newRow("English") << 3 << "en_EN";
    QTest::newRow("none selected") << 0 << "sp_SP";
  }
  void okSetsTheChosenLanguage() {
    QFETCH(int, option);
    QFETCH(QString, code);
    const std::string title = kTitles.at(code.toStdString());
    bool seen = false;
    onceShown(
        "FrmIdioma", [](QWidget*) {},
        [&, option](QWidget* language) {
          onceShown(
              "Form_1",
              [&](QWidget* form) {
                seen = true;
                QCOMPARE(form->windowTitle(), q(title));
                QCOMPARE(I18N(kEditionTitle), title);
                QVERIFY(engine::USED("listaelo"));
                QVERIFY(language->isVisible());
                QVERIFY(!language->isEnabled());
                QCOMPARE(language->windowTitle(), q(kEditionTitle));
                QCOMPARE(child<QRadioButton>(language, "rdgIdioma_2")->text(), QString("Euskera"));
                QCOMPARE(child<QRadioButton>(language, "rdgIdioma_1")->toolTip(), QString(kTip));
              },
              [](QWidget* form) { closeWindow(form); });
          pressOk(language, option);
        });
    const ProgramEnd end = runMain();
    QVERIFY(seen);
    QVERIFY(!end.stuck);
    QCOMPARE(end.exitCode, std::optional<int>(0));
    QVERIFY(!engine::USED("listaelo"));
    QVERIFY(!toolkit::ISWINDOWDEFINED("FrmIdioma"));
  }
};

QTEST_MAIN(LanguageWindowTest)
#include "language_window_test.moc"
