// Inside the toolkit: what the property and method tables need of windows.
#pragma once

#include "toolkit/registry.h"

namespace quorvat::toolkit::detail {

void centerWindow(WindowEntry& entry);
void activateWindow(WindowEntry& entry);
void postCloseRequest(WindowEntry& entry);
// Gives each label with an access key the control that follows it as buddy.
void linkAccessKeys(WindowEntry& entry);

}  // namespace quorvat::toolkit::detail
