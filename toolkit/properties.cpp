// GETPROPERTY, SETPROPERTY and DOMETHOD: one explicit table per kind of
// window or control, name to getter and setter. An unknown window, control,
// property or method is a usage error.
#include <QAction>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>
#include <span>

#include "toolkit/cp1252.h"
#include "toolkit/registry.h"
#include "toolkit/window_ops.h"

namespace quorvat::toolkit {
using namespace detail;

// Converts a value to a number: a double as it is, a bool as 1 or 0, and text or any other
// alternative as 0.
double asNumber(const Value& v) {
  if (const double* d = std::get_if<double>(&v)) return *d;
  if (const bool* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  return 0;
}

// Converts a value to a bool: a bool as it is, a double as true when it is nonzero, and text or
// any other alternative as false.
bool asBool(const Value& v) {
  if (const bool* b = std::get_if<bool>(&v)) return *b;
  if (const double* d = std::get_if<double>(&v)) return *d != 0;
  return false;
}

// Converts a value to text. A whole double prints without decimals, so 42.0 gives "42"; any other
// double goes through std::to_string, so 2.5 gives "2.500000". A bool gives ".T." or ".F.", and
// any other alternative gives empty text.
std::string asText(const Value& v) {
  if (const std::string* s = std::get_if<std::string>(&v)) return *s;
  if (const double* d = std::get_if<double>(&v)) {
    // The bound keeps the cast to long long in range, and keeps the double's integers exact. A
    // value of 1e15 or more falls through to the six-decimal form.
    if (std::floor(*d) == *d && std::fabs(*d) < 1e15) return std::to_string(static_cast<long long>(*d));
    return std::to_string(*d);
  }
  if (const bool* b = std::get_if<bool>(&v)) return *b ? ".T." : ".F.";
  return {};
}

namespace {

using Getter = Value (*)(ControlEntry&);
using Setter = void (*)(ControlEntry&, const Value&);
// Holds one named property of a control kind. A null getter or setter makes the property
// unreadable or unwritable, and the public entry points then report it as not defined.
struct PropertyRow {
  const char* name;
  Getter get;
  Setter set;
};

// Numbers reach the program as doubles. Text is converted back to CP1252, the inverse of the
// fromCp1252 calls in the setters.
Value num(int n) { return Value(static_cast<double>(n)); }
Value text(const QString& s) { return Value(toCp1252(s)); }

// ---- Rows every widget control has ----
const PropertyRow kWidgetRows[] = {
    {"Enabled", [](ControlEntry& c) { return Value(c.widget->isEnabled()); },
     [](ControlEntry& c, const Value& v) {
       // For a radio group the widget is only the first option, so every option is changed as
       // well. Other kinds have no options, and the loop does nothing for them.
       for (auto& o : c.options) o->setEnabled(asBool(v));
       c.widget->setEnabled(asBool(v));
     }},
    {"Visible", [](ControlEntry& c) { return Value(!c.widget->isHidden()); },
     [](ControlEntry& c, const Value& v) {
       // Same reason as for Enabled: hiding only the widget would leave the other options of a
       // radio group visible.
       for (auto& o : c.options) o->setVisible(asBool(v));
       c.widget->setVisible(asBool(v));
     }},
    {"Col", [](ControlEntry& c) { return num(c.widget->x()); },
     [](ControlEntry& c, const Value& v) { c.widget->move(static_cast<int>(asNumber(v)), c.widget->y()); }},
    {"Row", [](ControlEntry& c) { return num(c.widget->y()); },
     [](ControlEntry& c, const Value& v) { c.widget->move(c.widget->x(), static_cast<int>(asNumber(v))); }},
    {"Width", [](ControlEntry& c) { return num(c.widget->width()); },
     [](ControlEntry& c, const Value& v) { c.widget->resize(static_cast<int>(asNumber(v)), c.widget->height()); }},
    {"Height", [](ControlEntry& c) { return num(c.widget->height()); },
     [](ControlEntry& c, const Value& v) { c.widget->resize(c.widget->width(), static_cast<int>(asNumber(v))); }},
    {"ToolTip", [](ControlEntry& c) { return text(c.widget->toolTip()); },
     [](ControlEntry& c, const Value& v) {
       // Each radio option gets the same tooltip as the group's widget.
       for (auto& o : c.options) o->setToolTip(fromCp1252(asText(v)));
       c.widget->setToolTip(fromCp1252(asText(v)));
     }},
    {"FontName", [](ControlEntry& c) { return text(c.widget->font().family()); }, nullptr},
    {"FontSize", [](ControlEntry& c) { return num(c.widget->font().pointSize()); }, nullptr},
};

// ---- Per kind ----
const PropertyRow kLabelRows[] = {
    {"Value", [](ControlEntry& c) { return text(static_cast<QLabel*>(c.widget.data())->text()); },
     [](ControlEntry& c, const Value& v) { static_cast<QLabel*>(c.widget.data())->setText(fromCp1252(asText(v))); }},
    {"Caption", [](ControlEntry& c) { return text(static_cast<QLabel*>(c.widget.data())->text()); },
     [](ControlEntry& c, const Value& v) { static_cast<QLabel*>(c.widget.data())->setText(fromCp1252(asText(v))); }},
};

// Hyperlinks have getters only, so setting any of these properties is a usage error. Address comes
// from the entry, not from the label.
const PropertyRow kHyperlinkRows[] = {
    {"Value", [](ControlEntry& c) { return text(static_cast<QLabel*>(c.widget.data())->text()); }, nullptr},
    {"Caption", [](ControlEntry& c) { return text(static_cast<QLabel*>(c.widget.data())->text()); }, nullptr},
    {"Address", [](ControlEntry& c) { return Value(c.address); }, nullptr},
};

// The static_casts in these per-kind tables rely on the kind matching the widget class chosen when
// the control was defined.
const PropertyRow kButtonRows[] = {
    {"Caption", [](ControlEntry& c) { return text(static_cast<QPushButton*>(c.widget.data())->text()); },
     [](ControlEntry& c, const Value& v) {
       static_cast<QPushButton*>(c.widget.data())->setText(fromCp1252(asText(v)));
     }},
};

const PropertyRow kTextBoxRows[] = {
    {"Value", [](ControlEntry& c) { return text(static_cast<QLineEdit*>(c.widget.data())->text()); },
     [](ControlEntry& c, const Value& v) {
       static_cast<QLineEdit*>(c.widget.data())->setText(fromCp1252(asText(v)));
     }},
    {"ReadOnly", [](ControlEntry& c) { return Value(static_cast<QLineEdit*>(c.widget.data())->isReadOnly()); },
     [](ControlEntry& c, const Value& v) { static_cast<QLineEdit*>(c.widget.data())->setReadOnly(asBool(v)); }},
};

// Value is the 1-based position of the checked option, or 0 when none is checked. For example, the
// third option checked gives 3.
const PropertyRow kRadioRows[] = {
    {"Value",
     [](ControlEntry& c) {
       for (size_t i = 0; i < c.options.size(); ++i)
         if (c.options[i] && c.options[i]->isChecked()) return num(static_cast<int>(i) + 1);
       return num(0);
     },
     [](ControlEntry& c, const Value& v) {
       // The fraction is truncated. A value of 0 or one beyond the option count unchecks every
       // option.
       const int n = static_cast<int>(asNumber(v));
       // An exclusive QButtonGroup will not let its checked button be unchecked. Exclusivity is
       // therefore lifted while the options are set, so that clearing every option also works.
       c.group->setExclusive(false);
       for (size_t i = 0; i < c.options.size(); ++i) c.options[i]->setChecked(static_cast<int>(i) + 1 == n);
       c.group->setExclusive(true);
     }},
};

// The widget is checked with qobject_cast rather than cast. When it is not a QGroupBox, Caption
// reads as empty text and writes are ignored.
const PropertyRow kFrameRows[] = {
    {"Caption",
     [](ControlEntry& c) {
       auto* box = qobject_cast<QGroupBox*>(c.widget.data());
       return box ? text(box->title()) : Value(std::string());
     },
     [](ControlEntry& c, const Value& v) {
       if (auto* box = qobject_cast<QGroupBox*>(c.widget.data())) box->setTitle(fromCp1252(asText(v)));
     }},
};

// Menu items have no widget, only their QAction. Their Enabled row replaces the shared widget row.
const PropertyRow kMenuItemRows[] = {
    {"Enabled", [](ControlEntry& c) { return Value(c.action->isEnabled()); },
     [](ControlEntry& c, const Value& v) { c.action->setEnabled(asBool(v)); }},
    {"Checked", [](ControlEntry& c) { return Value(c.action->isChecked()); },
     [](ControlEntry& c, const Value& v) {
       // Qt ignores setChecked on an action that is not checkable. The first write of Checked
       // therefore turns the item into a checkable one.
       c.action->setCheckable(true);
       c.action->setChecked(asBool(v));
     }},
    {"Caption", [](ControlEntry& c) { return text(c.action->text()); },
     [](ControlEntry& c, const Value& v) { c.action->setText(fromCp1252(asText(v))); }},
};

// Custom controls have no table: their own object answers before any lookup here. The trailing
// return covers a value outside the enumerators.
std::span<const PropertyRow> rowsFor(ControlKind kind) {
  switch (kind) {
    case ControlKind::Label: return kLabelRows;
    case ControlKind::Hyperlink: return kHyperlinkRows;
    case ControlKind::Button: return kButtonRows;
    case ControlKind::TextBox: return kTextBoxRows;
    case ControlKind::RadioGroup: return kRadioRows;
    case ControlKind::Frame: return kFrameRows;
    case ControlKind::MenuItem: return kMenuItemRows;
    case ControlKind::Custom: return {};
  }
  return {};
}

// The kind's own table is searched first, so its rows win over the shared widget rows of the same
// name. For example, a menu item's Enabled uses the action.
const PropertyRow* findRow(ControlEntry& c, std::string_view property) {
  for (const PropertyRow& row : rowsFor(c.kind))
    if (sameName(row.name, property)) return &row;
  // The shared rows need a live widget. They are skipped for menu items, and also when the
  // QPointer has gone null because the widget was deleted.
  if (c.kind != ControlKind::MenuItem && c.widget)
    for (const PropertyRow& row : kWidgetRows)
      if (sameName(row.name, property)) return &row;
  return nullptr;
}

WindowEntry& windowOrError(std::string_view window) {
  WindowEntry* entry = findWindow(window);
  if (!entry) MSGTOOLKITERROR("Window: " + std::string(window) + " is not defined.");
  return *entry;
}

ControlEntry& controlOrError(std::string_view window, std::string_view control) {
  WindowEntry& w = windowOrError(window);
  ControlEntry* c = findControl(w, control);
  if (!c) MSGTOOLKITERROR("Control: " + std::string(control) + " Of " + std::string(window) + " not defined.");
  return *c;
}

// Builds a message such as "Property: Foo of Main is not defined." The function is declared never
// to return, so callers may go on as if the lookup succeeded.
[[noreturn]] void unknownProperty(std::string_view what, std::string_view property, std::string_view owner) {
  MSGTOOLKITERROR(std::string(what) + ": " + std::string(property) + " of " + std::string(owner) +
                  " is not defined.");
}

// ---- Windows ----
struct WindowRow {
  const char* name;
  Value (*get)(WindowEntry&);
  void (*set)(WindowEntry&, const Value&);
};

// Only a visible window has a known frame. A hidden one reports the stored outer size and position
// it was defined with.
bool framed(WindowEntry& w) { return w.window->isVisible(); }

const WindowRow kWindowRows[] = {
    {"Height", [](WindowEntry& w) { return num(framed(w) ? w.window->frameGeometry().height() : w.outerHeight); },
     [](WindowEntry& w, const Value& v) {
       // The stored outer size is updated first, and fitOuterGeometry then takes the frame's
       // margins off it. A hidden window keeps the value for its next fit.
       w.outerHeight = static_cast<int>(asNumber(v));
       w.window->fitOuterGeometry();
     }},
    {"Width", [](WindowEntry& w) { return num(framed(w) ? w.window->frameGeometry().width() : w.outerWidth); },
     [](WindowEntry& w, const Value& v) {
       w.outerWidth = static_cast<int>(asNumber(v));
       w.window->fitOuterGeometry();
     }},
    {"Row", [](WindowEntry& w) { return num(framed(w) ? w.window->frameGeometry().y() : w.y); },
     [](WindowEntry& w, const Value& v) {
       // Row and Col keep the entry's stored position in step with the window, so fitOuterGeometry
       // moves it to the same place later.
       w.y = static_cast<int>(asNumber(v));
       w.window->move(w.x, w.y);
     }},
    {"Col", [](WindowEntry& w) { return num(framed(w) ? w.window->frameGeometry().x() : w.x); },
     [](WindowEntry& w, const Value& v) {
       w.x = static_cast<int>(asNumber(v));
       w.window->move(w.x, w.y);
     }},
    {"Title", [](WindowEntry& w) { return text(w.window->windowTitle()); },
     [](WindowEntry& w, const Value& v) { w.window->setWindowTitle(fromCp1252(asText(v))); }},
    {"Enabled", [](WindowEntry& w) { return Value(w.window->isEnabled()); },
     [](WindowEntry& w, const Value& v) { w.window->setEnabled(asBool(v)); }},
    {"Visible", [](WindowEntry& w) { return Value(w.window->isVisible()); },
     [](WindowEntry& w, const Value& v) { w.window->setVisible(asBool(v)); }},
};

}  // namespace

// The property name matches without regard to case. Every window row has a getter, so any other
// name is reported as not defined.
Value GETPROPERTY(std::string_view window, std::string_view property) {
  WindowEntry& w = windowOrError(window);
  for (const WindowRow& row : kWindowRows)
    if (sameName(row.name, property)) return row.get(w);
  unknownProperty("Property", property, window);
}

// A row whose setter is null is passed over, so it would be reported as not defined rather than
// being called.
void SETPROPERTY(std::string_view window, std::string_view property, const Value& value) {
  WindowEntry& w = windowOrError(window);
  for (const WindowRow& row : kWindowRows)
    if (sameName(row.name, property) && row.set) return row.set(w, value);
  unknownProperty("Property", property, window);
}

// A custom control is asked first. When it declines the name, no table lookup follows: the
// property is reported for the control.
Value GETPROPERTY(std::string_view window, std::string_view control, std::string_view property) {
  ControlEntry& c = controlOrError(window, control);
  if (c.custom) {
    Value out;
    if (c.custom->getProperty(property, out)) return out;
    unknownProperty("Property", property, control);
  }
  // Reports both an unknown name and a row that has no getter.
  const PropertyRow* row = findRow(c, property);
  if (!row || !row->get) unknownProperty("Property", property, control);
  return row->get(c);
}

void SETPROPERTY(std::string_view window, std::string_view control, std::string_view property,
                 const Value& value) {
  ControlEntry& c = controlOrError(window, control);
  if (c.custom) {
    if (c.custom->setProperty(property, value)) return;
    unknownProperty("Property", property, control);
  }
  const PropertyRow* row = findRow(c, property);
  // A read-only property such as FontName or a hyperlink's Address ends here.
  if (!row || !row->set) unknownProperty("Property", property, control);
  row->set(c, value);
}

// Method names match without regard to case. Release only posts a close request, so the window's
// close rules still apply instead of the window being destroyed at once.
void DOMETHOD(std::string_view window, std::string_view method) {
  WindowEntry& w = windowOrError(window);
  if (sameName(method, "Center")) return centerWindow(w);
  if (sameName(method, "Activate")) return activateWindow(w);
  if (sameName(method, "Release")) return postCloseRequest(w);
  if (sameName(method, "Show")) return w.window->show();
  if (sameName(method, "Hide")) return w.window->hide();
  // SetFocus activates the window and does not choose a widget within it.
  if (sameName(method, "SetFocus")) {
    w.window->activateWindow();
    return;
  }
  unknownProperty("Method", method, window);
}

// Menu items have no widget, so apart from custom controls they accept no method.
void DOMETHOD(std::string_view window, std::string_view control, std::string_view method) {
  ControlEntry& c = controlOrError(window, control);
  if (c.custom) {
    if (c.custom->doMethod(method)) return;
    unknownProperty("Method", method, control);
  }
  if (c.widget) {
    if (sameName(method, "SetFocus")) return c.widget->setFocus(Qt::OtherFocusReason);
    // Show and Hide also reach every radio option, as the Visible property does.
    if (sameName(method, "Show") || sameName(method, "Hide")) {
      const bool show = sameName(method, "Show");
      for (auto& o : c.options) o->setVisible(show);
      return c.widget->setVisible(show);
    }
  }
  unknownProperty("Method", method, control);
}

// Answers without raising a usage error, unlike the property and method entry points.
bool ISWINDOWDEFINED(std::string_view window) { return findWindow(window) != nullptr; }

bool ISCONTROLDEFINED(std::string_view window, std::string_view control) {
  WindowEntry* w = findWindow(window);
  // False both when the window is unknown and when the control is missing from a known window.
  return w && findControl(*w, control);
}

}  // namespace quorvat::toolkit
