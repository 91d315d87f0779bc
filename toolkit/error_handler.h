// The toolkit's error handler and error log, and the seams through which a
// test watches the end of the program without the process ending.
//
// runGuarded (toolkit.h) is the one road from Qt into program code. A
// RuntimeError or any other exception that reaches it is reported: an entry
// is appended to the error log, all tables are closed, the stop box "Program
// Error" shows the error text and the calling procedures, and all windows are
// released, which ends the process with exit code 0.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/runtime_error.h"

namespace quorvat::toolkit {

// Thrown by RELEASEALLWINDOWS when the exit hook returns (tests only): it
// unwinds the program code back to runGuarded, which absorbs it.
struct ProcessExit {
  int code = 0;
};

// Ends the process with the code. The default flushes stdio and ends at once;
// a test's hook records the code and returns.
using ExitHook = std::function<void(int code)>;
void setExitHook(ExitHook hook);   // an empty hook restores the default
bool exitHookInstalled();
// Closes all tables: the program installs its table engine's closing at
// start-up; until then (and with an empty hook) there is nothing to close.
void setCloseTablesHook(std::function<void()> hook);
void closeAllTables();
// Calls the exit hook; throws ProcessExit if it returns.
[[noreturn]] void endProcess(int code);

// The error log: "ErrorLog.htm" beside the program file unless set. An empty
// path switches logging off.
void setErrorLogPath(std::string path);
const std::string& errorLogPath();
// The folder that holds the program file (from /proc/self/exe).
std::string programFolder();
// Opens the error log at its end, creating it with the toolkit's own head
// when missing. Returns a page handle (a file descriptor), -1 when logging is
// off or the log cannot be created or opened.
int HTML_ERRORLOG();

// The stop box text for an error: the error text, then one line
// "Called from NAME(LINE)" per calling procedure, innermost first, joined by
// CR LF.
std::string errorBoxText(const std::string& text, const std::vector<ProcedureFrame>& callers);

// Reports an unrecovered error as runGuarded does (log, close tables, stop
// box, release all windows). Never returns.
[[noreturn]] void reportRuntimeError(const std::string& text,
                                     const std::vector<ProcedureFrame>& callers);

}  // namespace quorvat::toolkit
