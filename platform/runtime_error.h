// The program's one run-time error type, and the stack of procedure frames
// that lets an error list the procedures that called it.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace quorvat {

// One procedure on the call stack: name and the line it was at.
struct ProcedureFrame {
  std::string name;
  int line = 0;
};

// A run-time error that the program does not recover from. It travels to the
// toolkit's error handler, which logs it, shows it and ends the program.
//
// text() forms the message as the program shows it:
//   "Error DBFCDX/1001  Open error: .\fidejl06.dbf (DOS Error 2)"
// i.e. "Error " subsystem "/" code, two blanks, description, ": ", the file
// name or (without one) the operation, and " (DOS Error n)" when osError != 0.
class RuntimeError : public std::exception {
 public:
  RuntimeError(std::string subsystem, int code, std::string description,
               std::string operation, int osError = 0);

  const std::string& subsystem() const { return m_subsystem; }
  int code() const { return m_code; }
  const std::string& description() const { return m_description; }
  // The file name or, without one, the operation's name.
  const std::string& operation() const { return m_operation; }
  // The system's (DOS) error number; 0 when the system reported none.
  int osError() const { return m_osError; }
  // The procedure frames active when the error was raised, innermost first.
  const std::vector<ProcedureFrame>& callers() const { return m_callers; }

  std::string text() const;
  const char* what() const noexcept override { return m_text.c_str(); }

 private:
  std::string m_subsystem;
  int m_code;
  std::string m_description;
  std::string m_operation;
  int m_osError;
  std::vector<ProcedureFrame> m_callers;
  std::string m_text;
};

// Subsystems and codes the program raises.
namespace errors {
inline constexpr const char* kDriver = "DBFCDX";   // table and index files
inline constexpr const char* kCommand = "DBCMD";   // table commands on an empty area
inline constexpr const char* kBase = "BASE";       // aliases and other runtime faults

inline constexpr int kOpenTable = 1001;       // "Open error", table file
inline constexpr int kOpenIndex = 1003;       // "Open error", index file
inline constexpr int kCreateIndex = 1006;     // "Create error", index file
inline constexpr int kReadTable = 1010;       // "Read error"
inline constexpr int kWriteFile = 1011;       // "Write error"
inline constexpr int kCorruption = 1012;      // "Corruption detected"
inline constexpr int kAreaNotInUse = 2001;    // "Workarea not in use"
inline constexpr int kNoAlias = 1002;         // "Alias does not exist"
inline constexpr int kNoField = 1004;         // "Field does not exist"
inline constexpr int kAliasInUse = 1011;      // "Alias already in use"
}  // namespace errors

// RAII guard that pushes a procedure frame for as long as it lives:
//   void BUSCAR() { ProcedureGuard guard("BUSCAR", __LINE__); ... }
class ProcedureGuard {
 public:
  ProcedureGuard(std::string_view name, int line);
  ~ProcedureGuard();
  ProcedureGuard(const ProcedureGuard&) = delete;
  ProcedureGuard& operator=(const ProcedureGuard&) = delete;
};

// The frames active now, innermost first.
std::vector<ProcedureFrame> currentProcedureStack();

}  // namespace quorvat
