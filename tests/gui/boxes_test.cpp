// Message boxes, the input box, the error handler and usage errors.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"  // designated definitions

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "generator/demo_players.h"
#include "engine/dates.h"
#include "engine/workspace.h"
#include "platform/runtime_error.h"
#include "toolkit/input_box.h"
#include "toolkit/startup.h"
#include "toolkit_fixture.h"

using namespace quorvat;
using namespace quorvat::toolkit;
using namespace quorvat::toolkit::testing;

namespace {

// Runs `answer` on the modal box once it is up, then asks for the box.
template <class Box>
void whenShown(std::function<void(Box*)> answer) {
  // Polls every 10 ms because the box appears only once the modal call that follows blocks in its
  // own event loop; the timer must therefore start before that call.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    // Only a modal widget of type Box stops the polling; a QMessageBox also matches Box = QDialog,
    // since it derives from QDialog.
    if (auto* box = qobject_cast<Box*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      answer(box);
      // A failed check leaves the box up: take it down so the test goes on.
      QTimer::singleShot(0, box, [box] {
        if (box->isVisible()) box->reject();
      });
    }
  });
  timer->start();
}

// The error log the tests read back, inside the test object's temporary folder.
QString logPath(const QTemporaryDir& dir) { return dir.path() + "/ErrorLog.htm"; }

}  // namespace

class BoxesTest : public QObject {
  Q_OBJECT
  QTemporaryDir m_dir;
  // Reset in init, so exitCode and the values seen at the first table close come from the current
  // test alone.
  EndWatch m_watch;

 private slots:
  void init() {
    m_watch = {};
    // With the log removed, errorLogGrowsByOneEntryPerError counts exactly one <HTML> head, and
    // the regex in runtimeErrorFromAButton can anchor at this test's entry.
    QFile::remove(logPath(m_dir));
    installSeams(m_watch, m_dir);
  }
  void cleanup() { releaseAll(); }

  void inputBoxLayout() {
    bool seen = false;
    whenShown<QDialog>([&seen](QDialog* box) {
      seen = true;
      QCOMPARE(box->windowTitle(), QString::fromUtf8("\u00A1Introduzca...!"));
      // QTRY because the frame size can settle only after the window manager has decorated the
      // box.
      QTRY_COMPARE(box->frameGeometry().width(), 350);
      auto* prompt = box->findChild<QLabel*>("InputBoxPrompt");
      auto* field = box->findChild<QLineEdit*>("InputBoxText");
      auto* ok = box->findChild<QPushButton*>("InputBoxOk");
      auto* cancel = box->findChild<QPushButton*>("InputBoxCancel");
      QVERIFY(prompt && field && ok && cancel);
      QCOMPARE(prompt->pos(), QPoint(10, 7));
      QCOMPARE(prompt->width(), 280);
      QCOMPARE(prompt->text(), QString::fromUtf8("C\u00F3digo del pa\u00EDs"));
      QCOMPARE(field->geometry(), QRect(10, 30, 320, 26));
      QCOMPARE(field->maxLength(), 255);
      // The default comes selected, so typing replaces it; inputBoxAnswers relies on this.
      QCOMPARE(field->selectedText(), QString("ESP"));
      QTRY_VERIFY(field->hasFocus());
      // Both buttons end at x 330, like the field (10 + 320): each is 100 wide, with a 10-pixel
      // gap between them.
      QCOMPARE(ok->geometry(), QRect(120, 67, 100, 28));
      QCOMPARE(cancel->geometry(), QRect(230, 67, 100, 28));
      QCOMPARE(ok->text(), QString("Ok"));
      QCOMPARE(cancel->text(), QString("Cancel"));
      // The client area is what the frame leaves of 350 by 115 plus the caption.
      const auto caption = [box] {
        // Top frame minus bottom frame gives the caption height: a top offset of 30 and a bottom
        // of 4 give 26, so the expected frame height is 141.
        return (box->geometry().top() - box->frameGeometry().top()) -
               (box->frameGeometry().bottom() - box->geometry().bottom());
      };
      QTRY_COMPARE(box->frameGeometry().height(), 115 + caption());
      const QRect s = QGuiApplication::primaryScreen()->geometry();
      // Centred on the primary screen with integer division, so an odd remainder rounds down.
      QCOMPARE(box->frameGeometry().topLeft(),
               QPoint((s.width() - 350) / 2, (s.height() - 115 - caption()) / 2));
      box->reject();
    });
    // Prompt and title go in as Latin-1 bytes (\xF3, \xED, \xA1) and are compared above as their
    // Unicode characters; a rejected box gives an empty string.
    QCOMPARE(INPUTBOX("C\xF3" "digo del pa\xEDs", "\xA1Introduzca...!", "ESP"), std::string());
    QVERIFY(seen);
  }

  void inputBoxAnswers_data() {
    QTest::addColumn<int>("how");
    QTest::addColumn<QString>("expected");
    // Enter and Ok return the typed text with its blanks kept at both ends.
    QTest::newRow("Enter gives the text unchanged") << 0 << "  esp ";
    QTest::newRow("Ok") << 1 << "  esp ";
    QTest::newRow("Esc") << 2 << "";
    QTest::newRow("Cancel") << 3 << "";
    QTest::newRow("closed") << 4 << "";
  }
  void inputBoxAnswers() {
    QFETCH(int, how);
    QFETCH(QString, expected);
    bool answered = false;
    whenShown<QDialog>([how, &answered](QDialog* box) {
      answered = true;
      auto* field = box->findChild<QLineEdit*>("InputBoxText");
      QTest::keyClicks(field, "  esp ");  // replaces the selected default

      switch (how) {
        case 0: QTest::keyClick(field, Qt::Key_Return); break;
        case 1: box->findChild<QPushButton*>("InputBoxOk")->click(); break;
        case 2: QTest::keyClick(field, Qt::Key_Escape); break;
        case 3: box->findChild<QPushButton*>("InputBoxCancel")->click(); break;
        // Case 4 closes the window, which must count as a cancel.
        default: box->close(); break;
      }
    });
    QCOMPARE(QString::fromStdString(INPUTBOX("Prompt", "Title", "100")), expected);
    QVERIFY(answered);
    // The dialog must be dismissed before INPUTBOX returns.
    QVERIFY(!QApplication::activeModalWidget());  // gone before the answer comes back
  }

  void queuedAnswersTakeTheSameRoad() {
    // Three queued answers are consumed in order: the first input box is accepted with "esp", the
    // second is cancelled and its text ignored, and the yes/no box gets no.
    queueAnswer({true, "esp"});
    queueAnswer({false, "ignored"});
    queueAnswer({false, {}});
    QCOMPARE(INPUTBOX("P", "T", "ESP"), std::string("esp"));
    QCOMPARE(INPUTBOX("P", "T", "ESP"), std::string());  // cancelled
    QVERIFY(!MSGYESNO("\xBFGARCIA?", "Es este?"));
    whenShown<QMessageBox>([](QMessageBox* box) { box->accept(); });
    // shownBoxes records this box too, although it was answered on screen, which makes four in
    // all; MSGINFO's title is "Information".
    MSGINFO("Texto no encontrado");  // nothing queued: answered on the real box
    const auto& boxes = shownBoxes();
    QCOMPARE(boxes.size(), size_t(4));
    QCOMPARE(boxes[0].defaultText, std::string("ESP"));
    QCOMPARE(boxes[2].kind, BoxKind::YesNo);
    QCOMPARE(boxes[2].text, std::string("\xBFGARCIA?"));
    QCOMPARE(boxes[3].title, std::string("Information"));
  }

  void messageBoxesShowTheirIconsAndDefaults_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("icon");
    QTest::addColumn<bool>("expected");
    // Return takes the default button; for yes/no that is Yes, and for the other kinds answer
    // keeps its initial true.
    QTest::newRow("yes/no, Enter takes Yes") << 0 << int(QMessageBox::Question) << true;
    QTest::newRow("information") << 1 << int(QMessageBox::Information) << true;
    QTest::newRow("stop") << 2 << int(QMessageBox::Critical) << true;
  }
  void messageBoxesShowTheirIconsAndDefaults() {
    QFETCH(int, kind);
    QFETCH(int, icon);
    QFETCH(bool, expected);
    QString title;
    whenShown<QMessageBox>([&, icon](QMessageBox* box) {
      QCOMPARE(int(box->icon()), icon);
      title = box->windowTitle();
      // The "\r\n" passed in must arrive as a plain "\n".
      QCOMPARE(box->text(), QString("line 1\nline 2"));
      QTest::keyClick(box, Qt::Key_Return);
    });
    bool answer = true;
    if (kind == 0) answer = MSGYESNO("line 1\r\nline 2", "Q");
    if (kind == 1) MSGINFO("line 1\r\nline 2");
    if (kind == 2) MSGSTOP("line 1\r\nline 2", "Program Error");
    QCOMPARE(answer, expected);
    QCOMPARE(title, QString(kind == 0 ? "Q" : kind == 1 ? "Information" : "Program Error"));
  }

  void runtimeErrorFromAButton() {
    defineMain();
    DEFINEWINDOW({.name = "Form_1", .title = "F", .width = 300, .height = 200, .kind = WindowKind::Modal});
    DEFINEBUTTON({.name = "btnBuscarTexto", .caption = "Buscar", .action = [] {
                    ProcedureGuard outer("HOJEARLISTA", 120);
                    ProcedureGuard inner("BUSCARTEXTO", 31);
                    // inner is pushed last, so BUSCARTEXTO comes first among the callers.
                    throw RuntimeError(errors::kDriver, errors::kOpenTable, "Open error", ".\\fidejl06.dbf", 2);
                  }});
    ENDWINDOW();
    queueAnswer({true, {}});  // the stop box
    QPushButton* button = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (!button) button = top->findChild<QPushButton*>("btnBuscarTexto");
    QVERIFY(button);
    // Clicking runs the action; the handler must catch the throw and answer the queued stop box.
    button->click();  // the error must not escape into Qt

    const std::string text = "Error DBFCDX/1001  Open error: .\\fidejl06.dbf (DOS Error 2)";
    QCOMPARE(shownBoxes().size(), size_t(1));
    QCOMPARE(shownBoxes()[0].kind, BoxKind::Stop);
    QCOMPARE(shownBoxes()[0].title, std::string("Program Error"));
    // The message is text() followed by one "Called from NAME(line)" per frame, innermost first,
    // joined by CRLF.
    QCOMPARE(shownBoxes()[0].text, text + "\r\nCalled from BUSCARTEXTO(31)\r\nCalled from HOJEARLISTA(120)");
    // The entry is in the log and the tables are closed before the box shows.
    QCOMPARE(m_watch.boxesAtFirstClose, std::optional<size_t>(0));
    QVERIFY2(m_watch.logAtFirstClose.find(text + "<BR>\r\n") != std::string::npos, m_watch.logAtFirstClose.c_str());
    QCOMPARE(m_watch.exitCode, std::optional<int>(0));
    QVERIFY(!ISWINDOWDEFINED("Form_1") && !ISWINDOWDEFINED("FrmMain"));

    const std::string log = readFile(logPath(m_dir));
    // DotMatchesEverything plus the final $ require this entry to be the last in the log, after
    // <BODY>, with a time of form HH:MM:SS.
    const QRegularExpression entry(QRegularExpression::escape(
        QString::fromStdString("<BODY>\r\n")) + ".*" +
        QRegularExpression::escape(QString::fromStdString("Date:" + engine::todayText() + "  Time: ")) +
        "\\d\\d:\\d\\d:\\d\\d<BR>\r\n" +
        QRegularExpression::escape(QString::fromStdString(
            "Error: " + TOOLKITVERSION() + "<BR>\r\n" + text + "<BR>\r\n" +
            "Called from BUSCARTEXTO(31)<BR>\r\nCalled from HOJEARLISTA(120)<BR>\r\n<HR>\r\n")) + "$",
        QRegularExpression::DotMatchesEverythingOption);
    QVERIFY2(entry.match(QString::fromLatin1(log.data(), qsizetype(log.size()))).hasMatch(), log.c_str());
    // rfind at position 0 tests only the prefix: a newly created log starts with its head.
    QVERIFY(log.rfind("<HTML>", 0) == 0);  // created with a head
  }

  void unrecoveredErrorEndsTheProcessWithCode0() {
    // The child writes its log beside its own binary, not into the temporary folder; removing it
    // first means only this run's entry is read.
    const QString log = QCoreApplication::applicationDirPath() + "/ErrorLog.htm";
    QFile::remove(log);
    QProcess program;
    // The flag routes this same binary through runProgram in main().
    program.start(QCoreApplication::applicationFilePath(), {"--fail-in-main"});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // The log lies beside the program file.
    const std::string entry = readFile(log);
    QFile::remove(log);
    QVERIFY2(entry.find("Error DBFCDX/1001  Open error: .\\fidejl06.dbf (DOS Error 2)<BR>\r\n"
                        "Called from MAIN(7)<BR>\r\n<HR>\r\n") != std::string::npos,
             entry.c_str());
  }

  void errorLogGrowsByOneEntryPerError() {
    for (int i = 0; i < 2; ++i) {
      queueAnswer({true, {}});
      // A std::runtime_error goes through the handler as well, logged by its what(); two errors
      // must add two <HR> rules under one head.
      runGuarded([] { throw std::runtime_error("boom"); });
    }
    const std::string log = readFile(logPath(m_dir));
    size_t heads = 0, rules = 0;
    for (size_t p = log.find("<HTML>"); p != std::string::npos; p = log.find("<HTML>", p + 1)) ++heads;
    for (size_t p = log.find("<HR>"); p != std::string::npos; p = log.find("<HR>", p + 1)) ++rules;
    QCOMPARE(heads, size_t(1));
    QCOMPARE(rules, size_t(2));
    QVERIFY(log.find("boom<BR>\r\n") != std::string::npos);
  }

  void usageErrorEntryBytes() {
    defineMain();
    queueAnswer({true, {}});
    runGuarded([] {
      ProcedureGuard frame("QUORVATJP", 44);
      // SETPROPERTY on a window that was never defined is a usage error, reported like a run-time
      // one.
      SETPROPERTY("Form_9", "Browse_1", "Value", 1.0);
    });
    const std::string message = "Window: Form_9 is not defined.";
    QCOMPARE(shownBoxes().size(), size_t(1));
    QCOMPARE(shownBoxes()[0].title, std::string("Program Error"));
    QCOMPARE(shownBoxes()[0].text, message + "\r\nCalled from QUORVATJP(44)");
    // The entry is in the log and the tables are closed before the box shows.
    QCOMPARE(m_watch.boxesAtFirstClose, std::optional<size_t>(0));
    QVERIFY2(m_watch.logAtFirstClose.find(message + "<BR>\r\n") != std::string::npos, m_watch.logAtFirstClose.c_str());
    QCOMPARE(m_watch.exitCode, std::optional<int>(0));
    const std::string log = readFile(logPath(m_dir));
    const size_t start = log.find("Date:");
    QVERIFY(start != std::string::npos);
    const std::string entry = log.substr(start);
    const std::string date = "Date:" + engine::todayText() + "  Time: ";
    QCOMPARE(entry.substr(0, date.size()), date);
    // date.size() + 8 skips the "HH:MM:SS" time; in this entry the frame line ends with CRLF
    // before its <BR>, unlike the RuntimeError entry.
    QCOMPARE(entry.substr(date.size() + 8),
             "<BR>\r\nError: " + TOOLKITVERSION() + "<BR>\r\n" + message + "<BR>\r\n" +
                 "Called from QUORVATJP(44)\r\n<BR>\r\n<HR>\r\n");
  }

  void usageErrors_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("message");
    QTest::newRow("window defined twice") << 0 << "Window: FrmMain already defined.";
    QTest::newRow("control defined twice") << 1 << "Control: LBLA Of Form_1 already defined.";
    QTest::newRow("control not defined") << 2 << "Control: txtNada Of Form_1 not defined.";
    QTest::newRow("unknown property") << 3 << "Property: Colour of lblA is not defined.";
    QTest::newRow("modal activated first") << 4 << "Window: Form_1 activated before the main window.";
    QTest::newRow("control outside a window") << 5
        << "No window is being defined: a control needs its window's definition open.";
  }
  void usageErrors() {
    QFETCH(int, which);
    QFETCH(QString, message);
    defineMain();
    DEFINEWINDOW({.name = "Form_1", .title = "F", .width = 300, .height = 200, .kind = WindowKind::Modal});
    DEFINELABEL({.name = "lblA", .text = "A"});
    // In case 1 Form_1 stays open, so "LBLA" collides with "lblA" regardless of case; in case 5 no
    // window is open when DEFINELABEL runs.
    if (which != 1) ENDWINDOW();
    queueAnswer({true, {}});
    runGuarded([which] {
      switch (which) {
        case 0: defineMain(); break;
        case 1: DEFINELABEL({.name = "LBLA", .text = "B"}); break;
        case 2: GETPROPERTY("Form_1", "txtNada", "Value"); break;
        case 3: GETPROPERTY("Form_1", "lblA", "Colour"); break;
        case 4: DOMETHOD("Form_1", "Activate"); break;
        default: DEFINELABEL({.name = "lblB"}); break;
      }
    });
    QCOMPARE(shownBoxes().size(), size_t(1));
    QCOMPARE(QString::fromStdString(shownBoxes()[0].text), message);
    QCOMPARE(m_watch.exitCode, std::optional<int>(0));
    QVERIFY(readFile(logPath(m_dir)).find(message.toStdString() + "<BR>\r\n") != std::string::npos);
  }

  // A table cut short by another program while it is open: the read past
  // the new end ends like any other error, through the handler, whether the
  // engine notices it at once or only the end of the event does.
  void shortenedTableEndsThroughTheErrorHandler_data() {
    QTest::addColumn<bool>("straightFromTheRecord");
    QTest::newRow("field read") << false;
    QTest::newRow("bytes read straight from the record") << true;
  }
  void shortenedTableEndsThroughTheErrorHandler() {
    QFETCH(bool, straightFromTheRecord);
    const std::string base = (m_dir.path() + "/fidejl06").toStdString();
    writeDemoPlayers(base + ".dbf", 3000, 7, 0);
    engine::DBUSEAREA(true, "DBFCDX", base, "listaelo");
    // The file is cut to 4096 bytes after opening, so record 3000 lies past the new end.
    QCOMPARE(::truncate((base + ".dbf").c_str(), 4096), 0);
    queueAnswer({true, {}});
    runGuarded([straightFromTheRecord] {
      ProcedureGuard frame("HOJEARLISTA", 12);
      engine::DBGOTO(3000);
      const engine::FieldRef name("listaelo", "JUG");
      if (straightFromTheRecord) {
        // Here the box text carries no "Called from" line, because the frame is gone by the time
        // the error is raised.
        volatile char first = name.raw()[0];
        (void)first;
      } else {
        name.text();
      }
    });
    // The seam only counts closes, so the tables are closed here before the next test runs.
    engine::DBCLOSEALL();  // the test's hook only counts
    const std::string error = "Error DBFCDX/1010  Read error: " + base + ".dbf";
    QCOMPARE(shownBoxes().size(), size_t(1));
    QCOMPARE(shownBoxes()[0].title, std::string("Program Error"));
    QCOMPARE(shownBoxes()[0].text, straightFromTheRecord ? error : error + "\r\nCalled from HOJEARLISTA(12)");
    QCOMPARE(m_watch.exitCode, std::optional<int>(0));
    QVERIFY(m_watch.tablesClosed >= 1);
    QVERIFY(readFile(logPath(m_dir)).find(error + "<BR>\r\n") != std::string::npos);
  }

  void settingsFileHeldByAnotherProcess() {
    const QString path = m_dir.path() + "/qz.ini";
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Section and key differ in case from those asked for below; the lookup ignores case for both.
    f.write("[Quorvat]\r\nfidejl06=/data\r\n");
    f.close();
    BEGININI(path.toStdString());
    QCOMPARE(GETINI("quorvat", "FIDEJL06", "."), std::string("/data"));
    ENDINI();
    // After ENDINI no file is chosen, so GETINI gives the default.
    QCOMPARE(GETINI("Quorvat", "fidejl06", "."), std::string("."));

    // Held for itself alone by another holder: the box, and no file chosen.
    const int holder = ::open(path.toLocal8Bit().constData(), O_RDONLY);
    // An exclusive flock makes the settings open fail; the box reports it as error 32.
    QVERIFY(::flock(holder, LOCK_EX) == 0);
    queueAnswer({true, {}});
    BEGININI(path.toStdString());
    ::close(holder);
    QCOMPARE(shownBoxes().size(), size_t(1));
    QCOMPARE(shownBoxes()[0].text, std::string("Error opening a file INI. DOS ERROR: 32"));
    QCOMPARE(shownBoxes()[0].title, std::string("Information"));
    QCOMPARE(GETINI("Quorvat", "fidejl06", "."), std::string("."));

    // A one-digit error number stands right-aligned in two characters; a
    // folder that does not exist is a path not found.
    queueAnswer({true, {}});
    BEGININI((m_dir.path() + "/missing/qz.ini").toStdString());
    QCOMPARE(shownBoxes().size(), size_t(2));
    // Error 3 appears right-aligned in two characters, hence the two blanks after the colon.
    QCOMPARE(shownBoxes()[1].text, std::string("Error opening a file INI. DOS ERROR:  3"));
    QCOMPARE(GETINI("Quorvat", "fidejl06", "."), std::string("."));
  }
};

// With "--fail-in-main" the binary is a program of its own: the start
// procedure fails, and the real error handler ends the process.
int main(int argc, char** argv) {
  // This flag turns the binary into the program that unrecoveredErrorEndsTheProcessWithCode0
  // starts.
  if (argc > 1 && std::string(argv[1]) == "--fail-in-main") {
    return runProgram(argc, argv, [] {
      queueAnswer({true, {}});  // the stop box
      ProcedureGuard frame("MAIN", 7);
      throw RuntimeError(errors::kDriver, errors::kOpenTable, "Open error", ".\\fidejl06.dbf", 2);
    });
  }
  // The QApplication is created only on the test path; runProgram is handed argc and argv itself.
  QApplication app(argc, argv);
  BoxesTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "boxes_test.moc"
