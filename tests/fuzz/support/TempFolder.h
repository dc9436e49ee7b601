// A scratch program folder for a fuzz target, in memory where the machine has /dev/shm (file writes stay
// cheap), removed when the process ends normally. AppFolder points at it.
#pragma once

#include <string>

namespace fuzzsupport {

// Creates the folder once and sets AppFolder to it (with its trailing '/').
const std::string& ScratchProgramFolder();

}  // namespace fuzzsupport
