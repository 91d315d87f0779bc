// Windows: definition, centring, activation (main and modal), closing and the
// release of all windows.
#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "toolkit/cp1252.h"
#include "toolkit/error_handler.h"
#include "toolkit/registry.h"
#include "toolkit/window_ops.h"

namespace quorvat::toolkit {
using namespace detail;

namespace {

// Set only while activateMain is blocked in QApplication::exec, so RELEASEALLWINDOWS knows whether
// a running main loop must be told to exit.
bool g_mainLoopRunning = false;

Qt::WindowFlags flagsFor(const WindowDef& def) {
  // CustomizeWindowHint starts from no decorations, so only the title and the buttons the
  // definition asks for appear; without sysMenu there is no close button either.
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (def.sysMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (def.minimizeBox) flags |= Qt::WindowMinimizeButtonHint;
  if (def.maximizeBox) flags |= Qt::WindowMaximizeButtonHint;
  return flags;
}

// Widgets that take the focus by Tab, in order of definition.
std::vector<QWidget*> tabStops(WindowEntry& entry) {
  std::vector<QWidget*> stops;
  for (auto& c : entry.controls) {
    // A custom control offers its focus widget, a plain control its own widget; only those
    // accepting Tab focus count, in the order the controls were added.
    QWidget* w = c->custom ? c->custom->focusWidget() : c->widget.data();
    if (w && (w->focusPolicy() & Qt::TabFocus)) stops.push_back(w);
  }
  return stops;
}

void focusFirstTabStop(WindowEntry& entry) {
  for (QWidget* w : tabStops(entry)) {
    // The first enabled, visible tab stop takes the focus; with none, the window itself does.
    if (w->isEnabled() && w->isVisible()) {
      w->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
  entry.window->setFocus(Qt::OtherFocusReason);
}

void showAndFocus(WindowEntry& entry) {
  entry.window->setEnabled(true);
  entry.window->show();
  if (QGuiApplication::platformName() != "offscreen") entry.window->raise();
  entry.window->activateWindow();
  focusFirstTabStop(entry);
}

void activateMain(WindowEntry& entry) {
  // Both flags are set before exec, which blocks until the loop is told to exit; a second main
  // activation is refused by activateWindow through mainActivated.
  mainActivated() = true;
  entry.activated = true;
  showAndFocus(entry);
  for (auto& c : entry.controls)
    if (c->custom) c->custom->windowActivated();
  g_mainLoopRunning = true;
  QApplication::exec();
  g_mainLoopRunning = false;
}

void activateModal(WindowEntry& entry) {
  if (!mainActivated())
    MSGTOOLKITERROR("Window: " + entry.name + " activated before the main window.");
  if (entry.activated) MSGTOOLKITERROR("Window: " + entry.name + " is already active.");
  entry.activated = true;
  // The active modal window, else the main window, owns the new one, so it
  // stays above it; every other window of the program is disabled.
  WindowEntry* owner = nullptr;
  for (auto& w : windows()) {
    if (w.get() == &entry || !w->window) continue;
    // In definition order an activated modal window always takes over as owner, while another kind
    // is taken only when none is set yet; with main, modal A and modal B active, B owns the new
    // window.
    if (w->activated && (w->kind == WindowKind::Modal || !owner)) owner = w.get();
  }
  entry.focusBefore = QApplication::activeWindow();
  // Remembered for finishWindow to give focus back; with no active window the owner stands in.
  if (!entry.focusBefore && owner) entry.focusBefore = owner->window.data();
  for (auto& w : windows()) {
    // Windows already disabled, for instance by an earlier modal, are skipped and not recorded, so
    // finishWindow re-enables only what this activation disabled.
    if (w.get() == &entry || !w->window || !w->window->isEnabled()) continue;
    w->window->setEnabled(false);
    entry.disabledByActivation.push_back(w->window.data());
  }
  if (owner && owner->window) {
    const Qt::WindowFlags flags = entry.window->windowFlags();
    // The window's own flags are passed along because setParent with a parent alone resets them,
    // and the window would become a child widget inside its owner.
    entry.window->setParent(owner->window, flags);
  }
  entry.window->fitOuterGeometry();
  showAndFocus(entry);
  for (auto& c : entry.controls)
    if (c->custom) c->custom->windowActivated();

  QEventLoop loop;
  entry.loop = &loop;
  QPointer<ToolkitWindow> window = entry.window;
  QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
  // The loop runs until the window object is destroyed; if something while showing, such as a
  // control's windowActivated, already removed the entry, its destroyed signal has passed and exec
  // would never return.
  if (findWindow(entry.name) == &entry) loop.exec();
  // The entry is gone now (the window was destroyed); nothing of it is read.
}

}  // namespace

void DEFINEWINDOW(const WindowDef& def) {
  installKeyWatcher();
  // Definitions do not nest, names are unique, and the single main window must come before any
  // other, so it is always the first entry.
  if (definingWindowOrNull())
    MSGTOOLKITERROR("Window: " + def.name + " defined while " + definingWindowOrNull()->name +
                    " is still being defined.");
  if (findWindow(def.name)) MSGTOOLKITERROR("Window: " + def.name + " already defined.");
  if (def.kind == WindowKind::Main) {
    for (auto& w : windows())
      if (w->kind == WindowKind::Main) MSGTOOLKITERROR("Main window already defined.");
  } else {
    bool haveMain = false;
    for (auto& w : windows()) haveMain = haveMain || w->kind == WindowKind::Main;
    if (!haveMain) MSGTOOLKITERROR("Window: " + def.name + " defined before the main window.");
  }

  auto entry = std::make_unique<WindowEntry>();
  entry->name = def.name;
  entry->kind = def.kind;
  entry->x = def.x;
  entry->y = def.y;
  entry->outerWidth = def.width;
  entry->outerHeight = def.height;
  entry->sizable = def.sizable;
  entry->onRelease = def.onRelease;
  WindowEntry* raw = entry.get();
  // The unique_ptr is moved into the list, not the object, so raw stays valid for the steps below.
  windows().push_back(std::move(entry));

  auto* window = new ToolkitWindow(def.name);
  window->setWindowFlags(flagsFor(def));
  // Closing alone does not delete the window object.
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  window->setWindowTitle(fromCp1252(def.title));
  window->setWindowIcon(findIcon(def.icon));
  auto* client = new QWidget(window);
  client->setObjectName(fromCp1252(def.name) + "_client");
  window->setCentralWidget(client);
  raw->window = window;
  raw->client = client;
  window->fitOuterGeometry();
  setDefiningWindow(raw);
  // onInit runs while the definition is open, so controls it defines land in this window.
  if (def.onInit) def.onInit();
}

void ENDWINDOW() {
  WindowEntry& entry = definingWindowEntry();
  const std::vector<QWidget*> stops = tabStops(entry);
  // Chains consecutive stops: with stops a, b, c the order is set a to b, then b to c.
  for (size_t i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1], stops[i]);
  linkAccessKeys(entry);
  setDefiningWindow(nullptr);
}

std::string definingWindow() {
  WindowEntry* entry = definingWindowOrNull();
  return entry ? entry->name : std::string();
}

QWidget* definingClientArea() { return definingWindowEntry().client; }

void registerCustomControl(std::string_view name, std::unique_ptr<CustomControl> control) {
  ControlEntry& entry = addControl(name, ControlKind::Custom, nullptr);
  // The focus widget is named after the control only when it has no name of its own.
  if (QWidget* w = control->focusWidget(); w && w->objectName().isEmpty())
    w->setObjectName(fromCp1252(name));
  entry.custom = std::move(control);
}

namespace detail {

void centerWindow(WindowEntry& entry) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect s = screen->geometry();
  // A 640x480 window on a 1920x1080 screen at the origin lands at (640, 300); with no screen
  // nothing moves.
  entry.x = s.x() + (s.width() - entry.outerWidth) / 2;
  entry.y = s.y() + (s.height() - entry.outerHeight) / 2;
  entry.window->move(entry.x, entry.y);
}

void activateWindow(WindowEntry& entry) {
  // The main window blocks in the application loop, a modal one in its own loop; a child window is
  // shown and the call returns at once.
  if (entry.kind == WindowKind::Main) {
    if (mainActivated()) MSGTOOLKITERROR("Window: " + entry.name + " is already active.");
    activateMain(entry);
  } else if (entry.kind == WindowKind::Modal) {
    activateModal(entry);
  } else {
    if (!mainActivated())
      MSGTOOLKITERROR("Window: " + entry.name + " activated before the main window.");
    entry.activated = true;
    showAndFocus(entry);
    for (auto& c : entry.controls)
      if (c->custom) c->custom->windowActivated();
  }
}

// A close request of the program: carried out once the handler that made it
// has returned, by the same rules as the user's.
void postCloseRequest(WindowEntry& entry) {
  QPointer<ToolkitWindow> window = entry.window;
  // Passing window as context drops the call if the window is destroyed first; the zero timeout
  // runs it after the current handler returns.
  QTimer::singleShot(0, window, [window] {
    if (window) window->close();
  });
}

void finishWindow(WindowEntry* entry) {
  for (auto& w : entry->disabledByActivation)
    if (w) w->setEnabled(true);
  // Copied before destroyWindow, since the entry is not read after it; deleted windows are skipped
  // in both steps.
  QPointer<QWidget> back = entry->focusBefore;
  destroyWindow(entry);
  if (back) {
    back->activateWindow();
    back->setFocus(Qt::OtherFocusReason);
  }
}

}  // namespace detail

void RELEASEALLWINDOWS() {
  for (auto& w : windows())
    if (w->activated && w->onRelease) runGuarded(w->onRelease);
  closeAllTables();
  if (!exitHookInstalled()) endProcess(0);  // at once: nothing of the windows runs again
  // A test keeps the process: the windows go, and the toolkit is as new.
  while (!windows().empty()) destroyWindow(windows().back().get());
  mainActivated() = false;
  setDefiningWindow(nullptr);
  // Reached only when a test keeps the process: the message loop ends too.
  if (g_mainLoopRunning) QCoreApplication::exit(0);
  endProcess(0);
}

}  // namespace quorvat::toolkit
