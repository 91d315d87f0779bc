#include "toolkit/registry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QPixmap>
#include <QTimer>

#include <algorithm>

#include "platform/file_names.h"
#include "toolkit/cp1252.h"
#include "toolkit/error_handler.h"
#include "toolkit/fonts.h"

// The resource file lives in a static library: its registration is called
// for explicitly.
static void initToolkitResources() { Q_INIT_RESOURCE(quorvat); }

namespace quorvat::toolkit::detail {
namespace {

WindowEntry* g_defining = nullptr;
bool g_escapeHeld = false;

// Follows the Esc key for the whole application, so a close request that
// arrives while it is held can be ignored.
class KeyWatcher : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && !key->isAutoRepeat())
          g_escapeHeld = event->type() == QEvent::KeyPress;
        break;
      }
      case QEvent::ApplicationDeactivate:
        g_escapeHeld = false;
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

// ---- ToolkitWindow -------------------------------------------------------------

ToolkitWindow::ToolkitWindow(std::string name) : m_name(std::move(name)) {
  setObjectName(fromCp1252(m_name));
}

void ToolkitWindow::fitOuterGeometry() {
  WindowEntry* entry = entryOf(this);
  if (!entry || m_fitting) return;
  m_fitting = true;
  m_margins = frameMargins(this);
  const QSize client(
      std::max(1, entry->outerWidth - m_margins.left() - m_margins.right()),
      std::max(1, entry->outerHeight - m_margins.top() - m_margins.bottom()));
  if (entry->sizable) {
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(client);
  } else {
    setFixedSize(client);
  }
  move(entry->x, entry->y);
  m_fitting = false;
}

// The frame's size is known only once the window manager has framed the
// window, and may change as it does: whenever the margins differ from those
// of the last fit, the outer size is fitted again. The user's resizes leave
// the margins as they are.
void ToolkitWindow::refitWhenFramed() {
  if (isVisible() && frameMargins(this) != m_margins) fitOuterGeometry();
}

void ToolkitWindow::closeEvent(QCloseEvent* event) {
  event->ignore();  // the toolkit destroys its windows itself
  if (escapeHeld()) return;
  // A window disabled behind a modal one takes no input, its close box included.
  if (event->spontaneous() && !isEnabled()) return;
  WindowEntry* entry = entryOf(this);
  if (!entry) {
    event->accept();
    return;
  }
  if (entry->kind == WindowKind::Main) {
    runGuarded([] { RELEASEALLWINDOWS(); });
    return;
  }
  finishWindow(entry);
}

void ToolkitWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  refitWhenFramed();
  watchFrame(this, &m_margins, [this] { refitWhenFramed(); });
}

void ToolkitWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  refitWhenFramed();
}

void ToolkitWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  refitWhenFramed();
}

void watchFrame(QWidget* window, const QMargins* last, std::function<void()> refit) {
  auto* timer = new QTimer(window);
  auto ticks = std::make_shared<int>(0);
  timer->setInterval(25);
  QObject::connect(timer, &QTimer::timeout, window, [=] {
    if (++*ticks >= 40 || !window->isVisible()) {
      timer->stop();
      timer->deleteLater();
      return;
    }
    if (frameMargins(window) != *last) refit();
  });
  timer->start();
}

QMargins frameMargins(const QWidget* window) {
  const QRect frame = window->frameGeometry(), inner = window->geometry();
  return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                  frame.bottom() - inner.bottom());
}

// ---- Registry -------------------------------------------------------------------

std::vector<std::unique_ptr<WindowEntry>>& windows() {
  static std::vector<std::unique_ptr<WindowEntry>> all;
  return all;
}


WindowEntry* findWindow(std::string_view name) {
  for (auto& w : windows())
    if (sameName(w->name, name)) return w.get();
  return nullptr;
}

ControlEntry* findControl(WindowEntry& window, std::string_view name) {
  for (auto& c : window.controls)
    if (sameName(c->name, name)) return c.get();
  return nullptr;
}

WindowEntry* definingWindowOrNull() { return g_defining; }
void setDefiningWindow(WindowEntry* entry) { g_defining = entry; }

WindowEntry& definingWindowEntry() {
  if (!g_defining) MSGTOOLKITERROR("No window is being defined: a control needs its window's definition open.");
  return *g_defining;
}

WindowEntry* entryOf(const QWidget* window) {
  for (auto& w : windows())
    if (w->window == window) return w.get();
  return nullptr;
}

void destroyWindow(WindowEntry* entry) {
  auto& all = windows();
  auto it = std::find_if(all.begin(), all.end(), [&](auto& w) { return w.get() == entry; });
  if (it == all.end()) return;
  std::unique_ptr<WindowEntry> owned = std::move(*it);
  all.erase(it);
  if (g_defining == owned.get()) g_defining = nullptr;
  if (owned->loop) owned->loop->quit();
  if (owned->window) owned->window->hide();
  // The window and its controls go once the event being handled is done:
  // the code running now may be a handler of one of them. Custom controls go
  // first, while the widgets they drive still exist.
  std::shared_ptr<WindowEntry> doomed(std::move(owned));
  auto destroy = [doomed] {
    for (auto& c : doomed->controls) c->custom.reset();
    if (doomed->window) delete doomed->window.data();
  };
  if (qApp) QMetaObject::invokeMethod(qApp, destroy, Qt::QueuedConnection);
  else destroy();
}

ControlEntry& addControl(std::string_view name, ControlKind kind, QWidget* widget) {
  WindowEntry& window = definingWindowEntry();
  if (!name.empty() && findControl(window, name))
    MSGTOOLKITERROR("Control: " + std::string(name) + " Of " + window.name + " already defined.");
  auto entry = std::make_unique<ControlEntry>();
  entry->name = std::string(name);
  entry->kind = kind;
  entry->widget = widget;
  if (widget && !name.empty()) widget->setObjectName(fromCp1252(name));
  window.controls.push_back(std::move(entry));
  return *window.controls.back();
}

bool& mainActivated() {
  static bool activated = false;
  return activated;
}

// ---- Fonts, icons, keys -------------------------------------------------------------

namespace {
QPixmap pictureFile(std::string_view name) {
  if (!platform::fileExists(name)) return {};
  return QPixmap(QString::fromLocal8Bit(platform::hostPath(name).c_str()));
}
}  // namespace

QPixmap findPicture(std::string_view name, bool fileFirst) {
  static const bool resourcesReady = (initToolkitResources(), true);
  (void)resourcesReady;
  if (name.empty()) return {};
  if (fileFirst)
    if (QPixmap file = pictureFile(name); !file.isNull()) return file;
  const QString upper = fromCp1252(name).toUpper();
  for (const char* ext : {".png", ".bmp", ""}) {
    const QString resource = ":/quorvat/" + upper + ext;
    if (QFile::exists(resource)) return QPixmap(resource);
  }
  return fileFirst ? QPixmap() : pictureFile(name);
}

QIcon findIcon(std::string_view name) {
  QPixmap picture = findPicture(name);
  return picture.isNull() ? QIcon() : QIcon(picture);
}

bool escapeHeld() { return g_escapeHeld; }

void installKeyWatcher() {
  static KeyWatcher* watcher = nullptr;
  if (!watcher && qApp) {
    watcher = new KeyWatcher;
    watcher->setParent(qApp);
    qApp->installEventFilter(watcher);
  }
}

}  // namespace quorvat::toolkit::detail

namespace quorvat::toolkit {

int characterHeight(int points, const QWidget* widget) {
  int dpi = 96;
  if (widget) {
    dpi = widget->logicalDpiY();
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    dpi = static_cast<int>(screen->logicalDotsPerInchY());
  }
  return points * dpi / 72;
}

QFont resolveFont(const Font& f, const QWidget* widget) {
  const std::string face = f.face.empty() ? "Arial" : f.face;
  const int points = f.points > 0 ? f.points : 9;
  int pixels = std::max(1, characterHeight(points, widget));
  QFont font(fromCp1252(face));
  font.setPixelSize(pixels);
  if (detail::sameName(face, "MS Sans Serif") && !detail::sameName(toCp1252(QFontInfo(font).family()), face)) {
    // The bitmap face is missing here. Its narrow stand-in at a quarter above
    // the character height is as tall as every caption of the program's
    // windows allows: each fits the box its control is given, in Spanish and
    // in the shipped translations (the GUI tests measure them).
    pixels = std::max(1, pixels * 5 / 4);
    font = QFont(QString::fromLatin1(kStandInFace));
    font.setPixelSize(pixels);
  }
  font.setBold(f.bold);
  font.setItalic(f.italic);
  font.setUnderline(f.underline);
  font.setStrikeOut(f.strikeout);
  return font;
}

}  // namespace quorvat::toolkit
