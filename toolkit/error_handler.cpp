/*
 * Carries a failure in program code to the end of the process. runGuarded catches what a handler
 * throws, and reportRuntimeError or MSGTOOLKITERROR pass endAfterError a callback that writes the
 * log entry, plus the stop box text. endAfterError then appends to the HTML log, closes the
 * tables, shows the box and releases all windows. The file keeps process-wide state: the exit
 * hook, the table-closing hook, a log path that defaults on first use, and a flag that stops a
 * report from nesting. With a hook installed, endProcess throws ProcessExit instead of ending, and
 * runGuarded absorbs it.
 */
#include "toolkit/error_handler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>

#include "engine/dates.h"
#include "logic/html/html_writer.h"
#include "platform/mapped_file.h"
#include "toolkit/box_seam.h"
#include "toolkit/toolkit.h"

namespace quorvat::toolkit {
namespace {

ExitHook g_exitHook;
std::function<void()> g_closeTables;
// This flag separates "never set" from "set to empty", and an empty path switches logging off.
bool g_logPathSet = false;
std::string g_logPath;
bool g_reporting = false;

// Writes that are cut short carry on from where they stopped; EINTR retries, while any other
// failure or a zero-byte write drops the rest without a report.
void writeAll(int fd, const std::string& bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

std::string timeOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char buf[16];
  // The format always gives eight characters, e.g. "14:05:09", which fits the 16-byte buffer.
  std::strftime(buf, sizeof buf, "%H:%M:%S", &local);
  return buf;
}

std::string dateLine() { return "Date:" + engine::todayText() + "  Time: " + timeOfDay(); }

std::string calledFrom(const ProcedureFrame& f) {
  return "Called from " + f.name + "(" + std::to_string(f.line) + ")";
}

}  // namespace

void setExitHook(ExitHook hook) { g_exitHook = std::move(hook); }
bool exitHookInstalled() { return static_cast<bool>(g_exitHook); }
void setCloseTablesHook(std::function<void()> hook) { g_closeTables = std::move(hook); }

void closeAllTables() {
  if (g_closeTables) g_closeTables();
}

void endProcess(int code) {
  if (!g_exitHook) {
    std::fflush(nullptr);
    // _Exit skips stream flushing, so output still buffered is flushed by hand first.
    std::_Exit(code);
  }
  g_exitHook(code);
  throw ProcessExit{code};
}

std::string programFolder() {
  char buf[4096];
  // readlink adds no terminator, so one byte is held back; a failure falls back to the current
  // folder.
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string path(buf, static_cast<size_t>(n));
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // "/opt/app/prog" gives "/opt/app", and "/prog" gives "/".
  return slash == 0 ? "/" : path.substr(0, slash);
}

void setErrorLogPath(std::string path) {
  g_logPath = std::move(path);
  g_logPathSet = true;
}

const std::string& errorLogPath() {
  if (!g_logPathSet) setErrorLogPath(programFolder() + "/ErrorLog.htm");
  return g_logPath;
}

int HTML_ERRORLOG() {
  const std::string& path = errorLogPath();
  if (path.empty()) return -1;
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd >= 0) return fd;
  // Any failure other than a missing file gives up; O_EXCL below makes only the creator write the
  // head.
  if (errno != ENOENT) return -1;
  fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  writeAll(fd,
           "<HTML><HEAD><TITLE>Error Log</TITLE></HEAD><BODY>\r\n"
           "<H1 Align=Center>Error Log</H1><BR>\r\n");
  return fd;
}

std::string errorBoxText(const std::string& text, const std::vector<ProcedureFrame>& callers) {
  std::string box = text;
  for (const ProcedureFrame& f : callers) {
    // The first frame with an empty name ends the list.
    if (f.name.empty()) break;
    box += "\r\n" + calledFrom(f);
  }
  return box;
}

// The one end of the program after an error, whichever road it came by: the
// entry in the error log (written by `writeEntry` to the log's handle, -1
// when the log cannot be written), all tables closed, the stop box, and all
// windows released, which ends the process with exit code 0.
[[noreturn]] void endAfterError(const std::function<void(int log)>& writeEntry, const std::string& boxText) {
  // A failure raised while a report is running ends the process at once, with no second log entry
  // or box.
  if (g_reporting) endProcess(0);  // a fault while reporting one: just end
  g_reporting = true;
  // Clears the flag when ProcessExit unwinds out of here under a test hook.
  struct Reset {
    ~Reset() { g_reporting = false; }
  } reset;

  const int fd = HTML_ERRORLOG();
  // The callback runs even when fd is -1, and each caller decides what to do then.
  writeEntry(fd);
  if (fd >= 0) ::close(fd);
  closeAllTables();
  MSGSTOP(boxText, "Program Error");
  RELEASEALLWINDOWS();
}

void reportRuntimeError(const std::string& text, const std::vector<ProcedureFrame>& callers) {
  endAfterError(
      [&](int fd) {
        if (fd < 0) return;
        std::string entry = dateLine() + "<BR>\r\n";
        entry += "Error: " + TOOLKITVERSION() + "<BR>\r\n";
        entry += text + "<BR>\r\n";
        for (const ProcedureFrame& f : callers) {
          if (f.name.empty()) break;
          entry += calledFrom(f) + "<BR>\r\n";
        }
        entry += "<HR>\r\n";
        writeAll(fd, entry);
      },
      errorBoxText(text, callers));
}

void runGuarded(const Handler& code) {
  std::string text;
  std::vector<ProcedureFrame> callers;
  try {
    if (code) code();
    platform::checkMappedFiles();  // a read that met a file cut short under its map
    return;
  } catch (const ProcessExit&) {
    return;
  } catch (const RuntimeError& e) {
    text = e.text();
    callers = e.callers();
  } catch (const std::exception& e) {
    text = std::string("Error BASE/0  ") + e.what();
    callers = currentProcedureStack();
  } catch (...) {
    text = "Error BASE/0  Unknown error";
    callers = currentProcedureStack();
  }
  // Under a hook, the report ends in ProcessExit, which is absorbed; any other throw from
  // reporting ends the process with code 0.
  try {
    reportRuntimeError(text, callers);
  } catch (const ProcessExit&) {
  } catch (...) {
    endProcess(0);
  }
}

void MSGTOOLKITERROR(std::string_view message) {
  const std::vector<ProcedureFrame> callers = currentProcedureStack();
  // This report writes its entry through the program's own line writers.
  endAfterError(
      [&](int fd) {
        html::HTML_LINETEXT(fd, dateLine());
        html::HTML_LINETEXT(fd, "Error: " + TOOLKITVERSION());
        html::HTML_LINETEXT(fd, message);
        for (const ProcedureFrame& f : callers) {
          if (f.name.empty()) break;
          html::HTML_LINETEXT(fd, calledFrom(f) + "\r\n");
        }
        html::HTML_LINE(fd);
      },
      errorBoxText(std::string(message), callers));
}

}  // namespace quorvat::toolkit
