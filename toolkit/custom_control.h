// How a control built outside the toolkit (the paged list) joins a window:
// the toolkit keeps it in its registry under its name, routes GETPROPERTY,
// SETPROPERTY and DOMETHOD to it, and tells it when its window is activated.
#pragma once

#include <memory>
#include <string_view>

#include "toolkit/toolkit.h"

class QWidget;

namespace quorvat::toolkit {

class CustomControl {
 public:
  virtual ~CustomControl() = default;
  // Property and method names arrive as given; match them without regard to
  // case. Return false for a name the control does not know (a usage error).
  virtual bool getProperty(std::string_view name, Value& out) = 0;
  virtual bool setProperty(std::string_view name, const Value& value) = 0;
  virtual bool doMethod(std::string_view name) = 0;
  // Called once the owning window has been shown by an activation.
  virtual void windowActivated() {}
  // The widget that takes the focus when the window opens, if this control
  // is its first tab stop.
  virtual QWidget* focusWidget() = 0;
};

// The client area of the window being defined, to parent a control's widgets
// (positions count from its top-left corner).
QWidget* definingClientArea();
// Registers a control of the window being defined; the toolkit owns `control`
// and destroys it with the window. A name already taken in that window is a
// usage error.
void registerCustomControl(std::string_view name, std::unique_ptr<CustomControl> control);

}  // namespace quorvat::toolkit
