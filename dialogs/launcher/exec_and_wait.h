#pragma once
// ExecAndWait: starts another program (the consolidation helper) and
// waits until it has ended. The wait runs a local event loop, so the
// launcher's windows repaint and its timers fire while the program runs;
// the user's input waits. The program and its arguments are handed over
// as they are, without a shell between.
#include <string>
#include <vector>

namespace kz::launcher {

// Empty when the program was started and has ended (whatever its exit
// code); "Unable to execute: " and the command line when it could not be
// started.
std::string ExecAndWait(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace kz::launcher
