// A keystroke in the list window's name box to the list repainted: the real
// list window over a generated table, on the offscreen platform, with the key
// events sent straight to the box and the list's viewport repainted at once.
// Several names are typed letter by letter and erased with Backspace; the
// median and the 95th percentile of all keystrokes are printed.
//
// Each table size runs in a child process of its own (the toolkit keeps its
// windows and the application object for the life of the process).
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <QWindow>
#include <cctype>
#include <csignal>
#include <stdexcept>

#include "engine/dates.h"
#include "engine/text.h"
#include "engine/workspace.h"
#include "app/procedures.h"
#include "logic/translation/i18n.h"
#include "bench/harness.h"
#include "toolkit/cp1252.h"
#include "toolkit/error_handler.h"
#include "toolkit/startup.h"
#include "toolkit/toolkit.h"

using namespace quorvat;
using namespace quorvat::bench;

namespace {

constexpr int kRounds = 3;          // each name is typed and erased this often
constexpr std::size_t kPrefix = 8;  // letters typed of each name

template <class W>
W* findWidget(const char* name) {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* typed = qobject_cast<W*>(w); typed && w->objectName() == QLatin1String(name)) return typed;
  return nullptr;
}

// The first letters of some names of the table (ASCII only, so that each one
// is one key), and one text no name begins with.
std::vector<std::string> namesToType() {
  const engine::FieldRef jug("listaelo", "Jug");
  const std::uint32_t count = engine::RECCOUNT();
  std::vector<std::string> names;
  for (std::uint32_t i = 1; i <= 5 && count > 0; ++i) {
    engine::DBGOTO(1 + (count - 1) * (i - 1) / 4);
    std::string prefix;
    for (char c : engine::ALLTRIM(jug.text())) {
      const unsigned char u = static_cast<unsigned char>(c);
      if (prefix.size() == kPrefix || u >= 0x80 || !(std::isalnum(u) || c == ' ' || c == ',')) break;
      prefix += c;
    }
    if (!prefix.empty()) names.push_back(prefix);
  }
  names.push_back("XQZW");
  engine::DBGOTOP();
  return names;
}

// Counts the paints of the list's viewport, so a repaint that did not happen
// cannot pass for a fast one.
class PaintCounter : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
  long paints = 0;
};

void sendKey(QWidget* box, int key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(box, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(box, &release);
}

// Types and erases every name, timing each keystroke to the list repainted.
std::vector<double> typeNames(const std::vector<std::string>& names) {
  auto* box = findWidget<QLineEdit>("txtBuscar");
  auto* table = findWidget<QTableWidget>("Browse_1");
  if (!box) throw std::runtime_error("no txtBuscar box in the list window");
  if (!table) throw std::runtime_error("no Browse_1 table in the list window");
  QWidget* viewport = table->viewport();
  // Keys are sent only once the window is on screen and painted.
  const double since = nowUs();
  while (!(table->window()->windowHandle() && table->window()->windowHandle()->isExposed())) {
    if (nowUs() - since > 10e6) throw std::runtime_error("the list window was not shown within 10 s");
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  QCoreApplication::processEvents();
  PaintCounter counter;
  viewport->installEventFilter(&counter);
  std::vector<double> times;
  for (int round = 0; round < kRounds; ++round) {
    for (const std::string& name : names) {
      for (char c : name) {
        const double start = nowUs();
        sendKey(box, std::toupper(static_cast<unsigned char>(c)), QString(QLatin1Char(c)));
        viewport->repaint();
        times.push_back(nowUs() - start);
      }
      if (box->text() != QString::fromLatin1(name.c_str()))
        throw std::runtime_error("the keys did not reach txtBuscar (it shows \"" + box->text().toStdString() + "\")");
      for (std::size_t i = 0; i < name.size(); ++i) {
        const double start = nowUs();
        sendKey(box, Qt::Key_Backspace, QString());
        viewport->repaint();
        times.push_back(nowUs() - start);
      }
      if (!box->text().isEmpty()) throw std::runtime_error("Backspace did not empty txtBuscar");
    }
  }
  viewport->removeEventFilter(&counter);
  if (counter.paints < static_cast<long>(times.size()))
    throw std::runtime_error("the list was painted " + std::to_string(counter.paints) + " times for " +
                             std::to_string(times.size()) + " keystrokes");
  return times;
}

// The child: the program's start-up settings, the players table and the list
// window, then the keystrokes once the window runs its loop.
std::vector<double> keystrokes(const std::string& folder) {
  ::alarm(600);  // a stuck window ends the child rather than the whole run
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("WINDIR", folder.c_str(), 1);  // no qz.ini there: the table is read from "."
  if (::chdir(folder.c_str()) != 0) throw std::runtime_error("cannot enter " + folder);
  static int argc = 1;
  static char name[] = "keystroke_bench";
  static char* argv[] = {name, nullptr};
  toolkit::setErrorLogPath("");
  toolkit::setExitHook([](int) {});
  toolkit::STARTTOOLKIT(argc, argv);
  engine::SETCENTURY(true);
  engine::SETDATEFORMAT("dd-mm-yyyy");
  engine::SETDELETED(true);
  SETLANGUAGE("sp_SP");
  engine::RDDSETDEFAULT("DBFCDX");

  // The list window is modal and needs an active main window, as the
  // language window is in the program.
  toolkit::DEFINEWINDOW({.name = "FrmBench", .title = "bench", .width = 250, .height = 200,
                         .kind = toolkit::WindowKind::Main});
  toolkit::ENDWINDOW();

  std::vector<double> times;
  std::string error;
  QTimer::singleShot(0, [&] {
    try {
      ABRIRFICHEROS();
      const std::vector<std::string> names = namesToType();
      HOJEARLISTA();
      QTimer::singleShot(0, [&, names] {
        try {
          times = typeNames(names);
        } catch (const std::exception& e) {
          error = e.what();
        }
        toolkit::DOMETHOD("Form_1", "Release");
      });
      toolkit::DOMETHOD("Form_1", "Activate");
    } catch (const std::exception& e) {
      error = e.what();
    }
    QCoreApplication::exit(0);
  });
  toolkit::DOMETHOD("FrmBench", "Activate");
  if (!error.empty()) throw std::runtime_error(error);
  if (times.empty()) throw std::runtime_error("no keystroke was timed");
  return times;
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size())));
  return v[std::max<std::size_t>(rank, 1) - 1];
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parseOptions(argc, argv);
  Report report("Keystroke in txtBuscar to the list repainted (offscreen, in process)", "-");
  for (const std::uint32_t players : options.sizes) {
    const std::string folder = dataFolder(options, players);
    const std::string what = "keystroke to list repainted";
    if (!fileExists(folder + "/fidejl06.dbf")) {
      report.missing(what, players, "-", "no table in " + folder);
      continue;
    }
    // The peak memory counts the index build when the index is missing.
    const std::string index = fileExists(folder + "/fidejl06.cdx") ? "index present" : "index built first";
    const ChildResult child = runInChild([&] { return keystrokes(folder); });
    if (!child.ok) {
      report.missing(what, players, "-", child.error);
      continue;
    }
    const std::string count = std::to_string(child.values.size()) + " keystrokes";
    report.add({.what = what + ", median", .players = players, .unit = Unit::Us,
                .ours = median(child.values), .target = "-", .note = count});
    report.add({.what = what + ", 95th percentile", .players = players, .unit = Unit::Us,
                .ours = percentile(child.values, 0.95), .target = "-", .note = count});
    report.add({.what = "peak resident memory (whole process)", .players = players, .unit = Unit::Mb,
                .ours = kbToMb(child.maxRssKb), .target = "-", .note = index});
  }
  report.print();
  return 0;
}
