// Inside the toolkit: the registry of windows and controls by name, the Qt
// window class, and the helpers every part of the toolkit shares. Program
// code never includes this header.
#pragma once

#include "app/data/engine/text.h"

#include <QFont>
#include <QIcon>
#include <QMainWindow>
#include <QMargins>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/custom_control.h"
#include "toolkit/fonts.h"
#include "toolkit/toolkit.h"

class QAction;
class QButtonGroup;
class QEventLoop;
class QMenu;
class QRadioButton;

namespace quorvat::toolkit::detail {

enum class ControlKind { Label, RadioGroup, Button, TextBox, Hyperlink, Frame, MenuItem, Custom };

struct ControlEntry {
  std::string name;
  ControlKind kind = ControlKind::Label;
  QPointer<QWidget> widget;                // the control's widget (radio group: the first option)
  QPointer<QAction> action;                // menu items
  std::vector<QPointer<QRadioButton>> options;  // radio groups
  QButtonGroup* group = nullptr;
  std::string address;                     // hyperlinks
  std::unique_ptr<CustomControl> custom;
  Handler onChange;
};

class ToolkitWindow;

struct WindowEntry {
  std::string name;
  WindowKind kind = WindowKind::Modal;
  QPointer<ToolkitWindow> window;
  QPointer<QWidget> client;
  int x = 0, y = 0, outerWidth = 0, outerHeight = 0;
  bool sizable = true;
  Handler onRelease;
  std::vector<std::unique_ptr<ControlEntry>> controls;  // in order of definition
  std::vector<QMenu*> popupStack;                      // menus being defined
  std::vector<QPointer<QWidget>> disabledByActivation;
  QPointer<QWidget> focusBefore;                       // the window that had the focus
  QPointer<QEventLoop> loop;
  bool activated = false;
};

// The Qt window behind every toolkit window: a main window whose central
// widget is the client area. Close requests follow the toolkit's rules.
class ToolkitWindow : public QMainWindow {
 public:
  explicit ToolkitWindow(std::string name);
  const std::string& toolkitName() const { return m_name; }
  // Sizes the window so that its outer size (frame included) is the one
  // defined, once the frame is known.
  void fitOuterGeometry();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refitWhenFramed();
  std::string m_name;
  QMargins m_margins;  // the frame's margins at the last fit
  bool m_fitting = false;
};

// ---- Registry ----------------------------------------------------------------
std::vector<std::unique_ptr<WindowEntry>>& windows();
WindowEntry* findWindow(std::string_view name);
ControlEntry* findControl(WindowEntry& window, std::string_view name);
// The window whose definition is open; a usage error when none is.
WindowEntry& definingWindowEntry();
WindowEntry* definingWindowOrNull();
void setDefiningWindow(WindowEntry* entry);
// Takes the window and its controls out of the registry and destroys them.
void destroyWindow(WindowEntry* entry);
// Adds a control to the window being defined, giving its widget the name.
ControlEntry& addControl(std::string_view name, ControlKind kind, QWidget* widget);
// Ends a modal or child window after a granted close request: the windows
// its activation disabled are enabled again, the focus goes back, its event
// loop ends and it is destroyed.
void finishWindow(WindowEntry* entry);
// Was the main window activated (the message loop is running)?
bool& mainActivated();
// The registry entry of a Qt window, if it is one of ours.
WindowEntry* entryOf(const QWidget* window);

// ---- Shared helpers --------------------------------------------------------------
using engine::sameName;  // names match without regard to case
// A resource of that name (":/quorvat/NAME.png", case ignored), else a file
// of that name in the working folder, else the null icon (standard icon).
QIcon findIcon(std::string_view name);
// A picture by name; a button's picture looks in the working folder first.
QPixmap findPicture(std::string_view name, bool fileFirst = false);
// The frame's margins around a top-level widget (none before it is framed).
QMargins frameMargins(const QWidget* window);
// For a second after a window is shown, calls `refit` whenever its frame's
// margins differ from `last`: window managers frame a window late, and not
// always with an event that reaches it.
void watchFrame(QWidget* window, const QMargins* last, std::function<void()> refit);
// Is the Esc key held down right now?
bool escapeHeld();
void installKeyWatcher();

}  // namespace quorvat::toolkit::detail
