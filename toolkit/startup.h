// The toolkit's start-up, which the program's main runs before MAIN.
#pragma once

#include <functional>

namespace quorvat::toolkit {

// Creates the application object (kept until the process ends) and readies
// the toolkit: its own texts in English, its error log "ErrorLog.htm" in the
// folder that holds the program file. Calling it again does nothing.
void STARTTOOLKIT(int& argc, char** argv);

// STARTTOOLKIT, then the program's start procedure under the error handler.
// The program normally ends inside RELEASEALLWINDOWS; if the procedure
// returns, the result is 0.
int runProgram(int& argc, char** argv, const std::function<void()>& programMain);

}  // namespace quorvat::toolkit
