/*
 * Builds each error's message once, when the error is made, and keeps one process-wide stack of
 * procedure frames that ProcedureGuard pushes and pops. An error copies that stack, innermost
 * first, at the moment it is constructed.
 */
#include "platform/runtime_error.h"

namespace quorvat {
namespace {
std::vector<ProcedureFrame>& frameStack() {
  static std::vector<ProcedureFrame> stack;
  return stack;
}
}  // namespace

// m_text is declared after every field that text() reads, so it is initialised last and the
// message sees the finished values.
RuntimeError::RuntimeError(std::string subsystem, int code, std::string description,
                           std::string operation, int osError)
    : m_subsystem(std::move(subsystem)),
      m_code(code),
      m_description(std::move(description)),
      m_operation(std::move(operation)),
      m_osError(osError),
      m_callers(currentProcedureStack()),
      m_text(text()) {}

std::string RuntimeError::text() const {
  std::string t = "Error " + m_subsystem + "/" + std::to_string(m_code) + "  " + m_description;
  if (!m_operation.empty()) t += ": " + m_operation;
  if (m_osError != 0) t += " (DOS Error " + std::to_string(m_osError) + ")";
  return t;
}

ProcedureGuard::ProcedureGuard(std::string_view name, int line) {
  frameStack().push_back({std::string(name), line});
}

ProcedureGuard::~ProcedureGuard() { frameStack().pop_back(); }

std::vector<ProcedureFrame> currentProcedureStack() {
  const auto& s = frameStack();
  return {s.rbegin(), s.rend()};
}

}  // namespace quorvat
