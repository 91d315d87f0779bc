// The window toolkit as the program calls it: windows and controls defined and
// addressed by name, the message loop, message boxes, the settings-file
// reader, the shell's open action and the error handler.
//
// This header has no Qt in it: program code includes it freely. Every text is
// CP1252 bytes; the toolkit converts at the Qt boundary. Names of windows,
// controls, properties and methods match without regard to case.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvat::toolkit {

// A property value: logical, number or text.
using Value = std::variant<std::monostate, bool, double, std::string>;
double asNumber(const Value& v);       // bool: 1/0, text: 0
bool asBool(const Value& v);
std::string asText(const Value& v);

using Handler = std::function<void()>;

struct Font {
  std::string face;  // "" = toolkit default ("Arial", 9)
  int points = 0;
  bool bold = false, italic = false, underline = false, strikeout = false;
};

// ---- Windows -------------------------------------------------------------
enum class WindowKind { Main, Modal, Child };

struct WindowDef {
  std::string name;
  std::string title;
  int x = 0, y = 0, width = 0, height = 0;  // outer size: frame and caption included
  WindowKind kind = WindowKind::Modal;
  std::string icon;            // resource name ("QZ"), file name, or "" for the standard icon
  bool sizable = true;
  bool minimizeBox = true;
  bool maximizeBox = true;
  bool sysMenu = true;
  Handler onInit, onRelease;   // none in this program, kept for completeness
};

void DEFINEWINDOW(const WindowDef& def);
void ENDWINDOW();
// The window whose definition is open ("" when none).
std::string definingWindow();

// ---- Controls (each belongs to the window being defined) -------------------
struct LabelDef {
  std::string name, text;
  int x = 0, y = 0, width = 120, height = 24;
  Font font;
  bool rightAlign = false, centerAlign = false, border = false;
};
void DEFINELABEL(const LabelDef& def);

struct RadioGroupDef {
  std::string name;
  int x = 0, y = 0;
  std::vector<std::string> options;
  int value = 0;               // 1-based; 0 none selected
  int width = 120;
  int spacing = 25;            // rows between options
  int optionHeight = 28;
  std::string tooltip;
  Font font;
  Handler onChange;
};
void DEFINERADIOGROUP(const RadioGroupDef& def);

struct ButtonDef {
  std::string name, caption;   // "&" marks the access key
  int x = 0, y = 0, width = 100, height = 28;
  std::string picture;         // picture button: resource or file name
  std::string tooltip;
  Font font;
  Handler action;
};
void DEFINEBUTTON(const ButtonDef& def);

struct TextBoxDef {
  std::string name, value;
  int x = 0, y = 0, width = 120, height = 24;
  int maxLength = 255;
  std::string tooltip;
  Font font;
  Handler onChange;            // every change of the text, typed or pasted
};
void DEFINETEXTBOX(const TextBoxDef& def);

struct HyperlinkDef {
  std::string name, caption, address;
  int x = 0, y = 0;
  int width = 0, height = 0;   // 0 = fitted to the caption / font size + 12
  Font font;
};
void DEFINEHYPERLINK(const HyperlinkDef& def);

struct FrameDef {
  std::string name, caption;
  int x = 0, y = 0, width = 0, height = 0;
  Font font;
};
void DEFINEFRAME(const FrameDef& def);

// Menus: DEFINEMAINMENU(); DEFINEPOPUP("&Jugadores"); MENUITEM(...)...
// ENDPOPUP(); ENDMENU();
void DEFINEMAINMENU();
void DEFINEPOPUP(std::string_view caption);
void MENUITEM(std::string_view caption, Handler action, std::string_view name = {});
void ENDPOPUP();
void ENDMENU();

// Status bar with items; the first item spans the bar, its width a minimum.
void DEFINESTATUSBAR(const Font& font = {});
void STATUSITEM(std::string_view text, int width, Handler action = {});
void ENDSTATUSBAR();

// ---- Properties and methods by name ------------------------------------------
// Window properties: "Height", "Width", "Row", "Col", "Title", "Enabled".
// Control properties: "Value", "Enabled", "Caption", ... (per kind).
// Methods: "Center", "Activate", "Release", "Show", "Hide", "SetFocus",
// "Refresh" (lists). An unknown window or control is a usage error
// (MSGTOOLKITERROR), which ends the program.
Value GETPROPERTY(std::string_view window, std::string_view property);
Value GETPROPERTY(std::string_view window, std::string_view control, std::string_view property);
void SETPROPERTY(std::string_view window, std::string_view property, const Value& value);
void SETPROPERTY(std::string_view window, std::string_view control, std::string_view property,
                 const Value& value);
void DOMETHOD(std::string_view window, std::string_view method);
void DOMETHOD(std::string_view window, std::string_view control, std::string_view method);
bool ISWINDOWDEFINED(std::string_view window);
bool ISCONTROLDEFINED(std::string_view window, std::string_view control);

// ---- Boxes -------------------------------------------------------------------
// Each goes through one box interface; tests may queue answers (box_seam.h).
// All but MSGSTOP first raise the error of a table or index that another
// program has cut short (platform::checkMappedFiles), as EXECUTE does.
void MSGINFO(std::string_view text, std::string_view title = "Information");
bool MSGYESNO(std::string_view text, std::string_view title);
void MSGSTOP(std::string_view text, std::string_view title);
// 350 wide; Ok/Enter gives the text as it stands, Cancel/Esc/close gives "".
std::string INPUTBOX(std::string_view prompt, std::string_view title,
                     std::string_view defaultText = {});

// ---- Program-wide --------------------------------------------------------------
std::string TOOLKITVERSION();
// Releases all windows, closes all tables and ends the process with code 0.
[[noreturn]] void RELEASEALLWINDOWS();
// The handle of the active window (opaque; 0 when none).
long long GETACTIVEWINDOW();
// Hands a request to the shell's open action (platform/shell.h); no result.
// First raises the error of a file cut short, as the boxes do.
void EXECUTE(long long owner, std::string_view verb, std::string_view file,
             std::string_view parameters, std::string_view folder, int showCommand);

// ---- Settings file (Windows private profile) -------------------------------------
std::string GETWINDOWSFOLDER();
// Chooses the settings file; when it cannot be opened, shows "Error opening a
// file INI. DOS ERROR: nn" and chooses none.
void BEGININI(std::string_view path);
std::string GETINI(std::string_view section, std::string_view key, std::string_view defaultValue);
void ENDINI();

// ---- Errors ---------------------------------------------------------------------
// Runs program code from a Qt event: a RuntimeError (or any std::exception)
// goes to the error handler, which logs to ErrorLog.htm beside the program
// file, closes all tables, shows "Program Error" and ends with exit code 0.
void runGuarded(const Handler& code);
// A wrong use of a window or control: ends the program as an unrecovered
// error does (log entry, through the HTML line writers; all tables closed;
// the stop box; all windows released).
[[noreturn]] void MSGTOOLKITERROR(std::string_view message);

}  // namespace quorvat::toolkit
