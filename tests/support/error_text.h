// The text of the program's run-time error that a call raises, or "no error".
#pragma once

#include <functional>
#include <string>

#include "platform/runtime_error.h"

namespace quorvat::testing {

inline std::string errorText(const std::function<void()>& call) {
  try {
    call();
  } catch (const RuntimeError& e) {
    return e.text();
  }
  return "no error";
}

}  // namespace quorvat::testing
